#pragma once
// Template instances that colour documents in real time and allow sharing:
// one compiled instance serves every page that needs the same template, so
// it is not run again for each. The list owns its instances; pages bound to
// one only point at it.
#include <QList>
#include <QString>

class RCompile;
class RList;
class TFormEdit;

class RSharedTemplateList
{
public:
    RSharedTemplateList();
    // Deletes the instances still held.
    ~RSharedTemplateList();
    RSharedTemplateList(const RSharedTemplateList &) = delete;
    RSharedTemplateList &operator=(const RSharedTemplateList &) = delete;

    int GetCount() const;
    RCompile *GetItem(int index) const;
    // By name, case-sensitive: the first match, or null / -1.
    RCompile *FindByName(const QString &name) const;
    int IndexOfName(const QString &name) const;
    int IndexOf(const RCompile *instance) const;
    bool Contains(const RCompile *instance) const { return IndexOf(instance) >= 0; }
    int Append(RCompile *instance);
    // Deletes the instance at the index and drops the entry; the pages
    // bound to it are bound to nothing first.
    void Delete(int index, const QList<TFormEdit *> &pages);
    // Adds a realtime instance that allows sharing, replacing (and
    // deleting) an instance of the same name after rebinding its pages to
    // the new one; marks the instance shared. Others are left alone.
    void AddOrReplace(RCompile *instance, const QList<TFormEdit *> &pages);
    // Deletes every instance after unbinding the pages that show one.
    void Clear(const QList<TFormEdit *> &pages);

private:
    RList *m_list;
};
