#pragma once
// The popup under (or above) a file bar button or status label: the Edit As
// interfaces, scripts, templates, the file to run on opening, the syntax or
// the navigation history, with the main window's commands that fit the list
// as buttons. One popup serves them all; its size is kept per kind of list.
#include <QFrame>
#include <QPointer>
#include <QStyledItemDelegate>

#include <cstdio>

class QHBoxLayout;
class QSizeGrip;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class RStatusLabel;
class RToolButton;
class TFormEdit;

// Elides in the middle (navigation entries) or at the right.
class RCenterElideDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    int middleElide = 0;
};

class TFormFileBarList : public QFrame
{
    Q_OBJECT

public:
    enum Kind { Interfaces, Scripts, Templates, RunOnFile, Syntax, Navigation, KindCount };

    explicit TFormFileBarList(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The shared popup, made on the first call as a child of the main window.
    static TFormFileBarList *Shared();

    // Entries: "<title" or "{title" (a syntax group) opens a group, ">" closes
    // it, "!>" closes it sorted; any other string is an entry.
    void ShowList(int kind, TFormEdit *page, QToolButton *openerButton, RStatusLabel *openerLabel,
                  const QString &current, const QStringList &entries, int runScript, int above);

    // The sizes per kind in the configuration file.
    static void ReadState(FILE *stream, int version);
    static void WriteState(FILE *stream);
    // The size a kind opens at: the stored one, or the kind's default when
    // the stored one is below the popup's minimum or beyond the screen.
    QSize GetKindSize(int kind) const;

    // Where a choice goes: the page applies it (kind, value).
    static void SetSelectHook(void (*hook)(TFormEdit *page, int kind, const QString &value));
    // The icon of an entry row: an icon file under the resources, or empty
    // for the icon of the entry's file type.
    static void SetIconHook(QIcon (*hook)(const QString &iconFile, const QString &entry));

    QVBoxLayout *verticalLayout_3;
    QFrame *frame;
    QVBoxLayout *verticalLayout_2;
    QTreeWidget *ListInspector;
    QFrame *Line;
    QFrame *Frame;
    QVBoxLayout *verticalLayout;
    QHBoxLayout *horizontalLayout;
    RToolButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6;

    TFormEdit *page = nullptr;
    int kind = 0;
    QSizeGrip *sizeGrip;
    int above = 0;
    QPointer<QObject> openerButton;
    QPointer<RStatusLabel> openerLabel;
    RCenterElideDelegate *delegate;

public slots:
    void on_ListInspector_itemClicked(QTreeWidgetItem *item);
    void on_ListInspector_itemActivated(QTreeWidgetItem *item);

protected:
    bool event(QEvent *event) override;

private:
    void PlaceSizeGrip();
    void SetButtons(int runScript);
    void Fill(const QStringList &entries, const QString &current);
    void ApplyItem(QTreeWidgetItem *item);
    void ReleaseOpeners();
};
