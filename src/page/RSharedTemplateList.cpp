// The list of shared realtime template instances.
#include "page/RSharedTemplateList.h"

#include "base/containers/RList.h"
#include "lang/interp/RCompile.h"
#include "page/TFormEdit.h"

RSharedTemplateList::RSharedTemplateList() : m_list(new RList) {}

RSharedTemplateList::~RSharedTemplateList()
{
    // The list owns its instances, so each one is deleted before the container itself.
    for (int i = 0; i < m_list->Count; ++i)
        delete m_list->At<RCompile>(i);
    delete m_list;
}

int RSharedTemplateList::GetCount() const
{
    return m_list->Count;
}

RCompile *RSharedTemplateList::GetItem(int index) const
{
    // Out-of-range indexes, -1 included, give null, so FindByName can pass a failed IndexOfName
    // straight through.
    return index >= 0 && index < m_list->Count ? m_list->At<RCompile>(index) : nullptr;
}

int RSharedTemplateList::IndexOfName(const QString &name) const
{
    // Null entries are skipped and the first match wins, so a name appended twice is found at its
    // lower index.
    for (int i = 0; i < m_list->Count; ++i)
        if (RCompile *instance = m_list->At<RCompile>(i); instance && instance->FileName == name)
            return i;
    return -1;
}

RCompile *RSharedTemplateList::FindByName(const QString &name) const
{
    return GetItem(IndexOfName(name));
}

int RSharedTemplateList::IndexOf(const RCompile *instance) const
{
    for (int i = 0; instance && i < m_list->Count; ++i)
        if (m_list->At<RCompile>(i) == instance)
            return i;
    return -1;
}

int RSharedTemplateList::Append(RCompile *instance)
{
    m_list->Append(instance);
    // Append checks no names: the new entry always goes last, and its index is returned.
    return m_list->Count - 1;
}

namespace {
void RebindPages(const QList<TFormEdit *> &pages, RCompile *from, RCompile *to)
{
    for (TFormEdit *page : pages)
        if (page && page->templateResults == from)
            page->SetTemplateResults(to);
}
} // namespace

void RSharedTemplateList::Delete(int index, const QList<TFormEdit *> &pages)
{
    if (index < 0 || index >= m_list->Count)
        return;
    RCompile *instance = m_list->At<RCompile>(index);
    m_list->Delete(index);
    if (!instance)
        return;
    // A page never keeps pointing at a freed instance.
    RebindPages(pages, instance, nullptr);
    delete instance;
}

void RSharedTemplateList::AddOrReplace(RCompile *instance, const QList<TFormEdit *> &pages)
{
    // Only instances that allow sharing and have a line or bytes highlight function are taken; a
    // rejected instance stays with the caller and is not marked shared.
    if (!instance || !instance->HighlightSharing ||
        (instance->HighlightLineFunction == -1 && instance->HighlightBytesFunction == -1))
        return;
    const int index = IndexOfName(instance->FileName);
    if (index < 0) {
        Append(instance);
    } else if (RCompile *old = m_list->At<RCompile>(index); old != instance) {
        RebindPages(pages, old, instance);
        // The slot is overwritten in place, so the replacement keeps the old index.
        m_list->Items[index] = instance;
        delete old;
    }
    instance->HighlightShared = 1;
}

void RSharedTemplateList::Clear(const QList<TFormEdit *> &pages)
{
    // Deleting from the end keeps every remaining index valid: with three entries it deletes
    // indexes 2, 1, then 0.
    while (m_list->Count > 0)
        Delete(m_list->Count - 1, pages);
}
