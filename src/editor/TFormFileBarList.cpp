/*
 * A popup list for the editor's file bar. One shared instance is built in code. ShowList places it
 * above or below the button or label that opened it, marks that opener, sets the six command
 * buttons for the list's kind, and fills a tree from entry strings. Clicking or activating an
 * entry hides the popup and passes the entry's value to the select hook. Hiding also saves the
 * popup's size for that kind and clears the opener's mark. Sizes per kind live in one shared state
 * block that ReadState and WriteState load and save.
 */
#include "editor/TFormFileBarList.h"
#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "config/RStateBlocks.h"
#include "editor/RScrollAreaOrvo.h"
#include "syntax/RTheme.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RStatusLabel.h"
#include "widgets/RToolButton.h"
#include "widgets/RTreeView.h"
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>
#include <QSizeGrip>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The shared popup; a QPointer lets Shared build a new one after the old one is destroyed.
QPointer<TFormFileBarList> gFileBarList;
void (*gSelectHook)(TFormEdit *, int, const QString &) = nullptr;
QIcon (*gIconHook)(const QString &, const QString &) = nullptr;

const char *const kFolderIcon = ":/Icons/resources/folder_open_16.png";

// The sizes per kind, shared by the configuration and the popup.
RFileBarListState &FileBarSizes()
{
    // The built-in block is used when it exists, else a function-local static, so every reader and
    // writer uses the same object.
    if (RFileBarListState *state = RStateBlocks::BuiltIn<RFileBarListState>(23))
        return *state;
    static RFileBarListState fallback;
    return fallback;
}

QIcon EntryIcon(const QString &iconFile, const QString &entry)
{
    // A set icon hook decides every icon; otherwise an empty file name gives an empty icon.
    if (gIconHook)
        return gIconHook(iconFile, entry);
    return iconFile.isEmpty() ? QIcon() : QIcon(QStringLiteral(":/Icons/resources/") + iconFile);
}

// The commands of each kind, Button1 to Button6; empty names are hidden.
const char *const kKindActions[TFormFileBarList::KindCount][6] = {
    {"ActionViewInterfacesToggleHex", "ActionViewWordWrap", "ActionViewEndianToggle",
     "ActionViewInterfacesEdit", "", ""},
    {"ActionScriptNew", "ActionScriptOpen", "ActionScriptEdit", "ActionScriptEditList",
     "ActionScriptRepository", ""},
    {"ActionTemplateNew", "ActionTemplateOpen", "ActionTemplateEdit", "ActionTemplateEditList",
     "ActionTemplateRepository", "ActionTemplateRunOffset"},
    {"ActionFileOpenRunTemplate", "", "", "", "", ""},
    {"ActionViewSyntaxEdit", "ActionViewSyntaxRun", "ActionViewSyntaxTree", "", "", ""},
    {"", "", "", "", "", ""},
};

// Group rows store the int 1 in UserRole while entries store strings there, so the type check
// keeps an entry whose value is "1" from passing as a group.
bool IsGroupRow(const QTreeWidgetItem *item)
{
    const QVariant mark = item->data(0, Qt::UserRole);
    return mark.typeId() == QMetaType::Int && mark.toInt() == 1;
}

} // namespace

// ---- RCenterElideDelegate

void RCenterElideDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem copy(option);
    // Only the option's elide mode is changed before the default painting: Navigation lists cut
    // long text in the middle, the others at the end.
    copy.textElideMode = middleElide ? Qt::ElideMiddle : Qt::ElideRight;
    QStyledItemDelegate::paint(painter, copy, index);
}

// ---- TFormFileBarList

TFormFileBarList::TFormFileBarList(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormFileBarList"));
    setWindowTitle(QStringLiteral("List"));
    resize(204, 279);
    verticalLayout_3 = new QVBoxLayout(this);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    verticalLayout_3->addWidget(frame);
    verticalLayout_2 = new QVBoxLayout(frame);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    ListInspector = new QTreeWidget(frame);
    ListInspector->setObjectName(QStringLiteral("ListInspector"));
    ListInspector->setHeaderLabels({QStringLiteral("1")});
    ListInspector->setFrameShape(QFrame::NoFrame);
    ListInspector->setRootIsDecorated(false);
    verticalLayout_2->addWidget(ListInspector);
    Line = new QFrame(frame);
    Line->setObjectName(QStringLiteral("Line"));
    Line->setFrameShape(QFrame::HLine);
    Line->setFrameShadow(QFrame::Plain);
    verticalLayout_2->addWidget(Line);
    Frame = new QFrame(frame);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setFrameShape(QFrame::NoFrame);
    Frame->setAutoFillBackground(false);
    verticalLayout_2->addWidget(Frame);
    verticalLayout = new QVBoxLayout(Frame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(2);
    verticalLayout->setContentsMargins(4, 4, 4, 8);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    verticalLayout->addLayout(horizontalLayout);
    horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    RToolButton **buttons[6] = {&Button1, &Button2, &Button3, &Button4, &Button5, &Button6};
    for (int i = 0; i < 6; ++i) {
        auto *button = new RToolButton(Frame);
        button->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        button->setIconSize(QSize(20, 20));
        button->setText(QStringLiteral("..."));
        horizontalLayout->addWidget(button);
        *buttons[i] = button;
    }
    horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Must come after the children get their object names, which is how the on_ListInspector_
    // slots find their signals.
    QMetaObject::connectSlotsByName(this);

    ListInspector->header()->hide();
    ListInspector->setIndentation(10);
    delegate = new RCenterElideDelegate(ListInspector);
    ListInspector->setItemDelegateForColumn(0, delegate);
    // The size grip is a plain child, so PlaceSizeGrip moves it to a corner by hand after each
    // resize.
    sizeGrip = new QSizeGrip(this);
    sizeGrip->resize(sizeGrip->sizeHint());
    PlaceSizeGrip();
}

TFormFileBarList *TFormFileBarList::Shared()
{
    // Built on first use as a Qt::Popup parented to the dialog frame; later calls return the same
    // object.
    if (!gFileBarList)
        gFileBarList = new TFormFileBarList(GetDialogFrame(), Qt::Popup);
    return gFileBarList;
}

void TFormFileBarList::SetSelectHook(void (*hook)(TFormEdit *, int, const QString &))
{
    gSelectHook = hook;
}

void TFormFileBarList::SetIconHook(QIcon (*hook)(const QString &, const QString &))
{
    gIconHook = hook;
}

void TFormFileBarList::ShowList(int newKind, TFormEdit *newPage, QToolButton *button,
                                RStatusLabel *label, const QString &current,
                                const QStringList &entries, int runScript, int newAbove)
{
    // Empty entries or an out-of-range kind return at once and leave the popup and the openers
    // unchanged.
    if (entries.isEmpty() || newKind < 0 || newKind >= KindCount)
        return;
    // The previous opener is released first, so only one button or label shows the open state.
    ReleaseOpeners();
    openerButton = button;
    openerLabel = label;
    if (auto *tool = qobject_cast<RToolButton *>(button))
        tool->SetPopupOpen(1);
    if (label)
        label->SetHighlighted(1);

    delegate->middleElide = newKind == Navigation ? 1 : 0;
    above = newAbove;
    // When the popup opens above, the list goes below the line, next to the opener; when it opens
    // below, the list goes on top.
    verticalLayout_2->removeWidget(ListInspector);
    verticalLayout_2->removeWidget(Line);
    if (above) {
        verticalLayout_2->insertWidget(1, Line);
        verticalLayout_2->insertWidget(2, ListInspector);
    } else {
        verticalLayout_2->insertWidget(0, Line);
        verticalLayout_2->insertWidget(0, ListInspector);
    }

    kind = newKind;
    page = newPage;
    SetButtons(runScript);
    Fill(entries, current);

    // Above: the popup's bottom meets the anchor's top. Below: its top meets the anchor's bottom,
    // 2 pixels to the left.
    QWidget *anchor = button ? static_cast<QWidget *>(button) : label;
    const QSize size = GetKindSize(kind);
    QRect g(QPoint(0, 0), size);
    if (anchor) {
        const QPoint global = anchor->mapToGlobal(QPoint(0, 0));
        if (above)
            g.moveTopLeft(QPoint(global.x(), global.y() - size.height()));
        else
            g.moveTopLeft(QPoint(global.x() - 2, global.y() + anchor->height()));
    }
    QPalette palette = Line->palette();
    palette.setColor(QPalette::All, QPalette::WindowText,
                     RTheme::Current().GetDescriptionTextColor());
    Line->setPalette(palette);

    setGeometry(g);
    KeepOnScreen(this, true, anchor);
    setEnabled(true);
    show();
    PlaceSizeGrip();
    ListInspector->setFocus(Qt::OtherFocusReason);
}

void TFormFileBarList::SetButtons(int runScript)
{
    QObject *window = GetEditorMainWindow();
    RToolButton *buttons[6] = {Button1, Button2, Button3, Button4, Button5, Button6};
    for (int i = 0; i < 6; ++i) {
        QString name = QString::fromLatin1(kKindActions[kind][i]);
        // The run-on-file kind swaps its first command for the script one when runScript is set.
        if (kind == RunOnFile && i == 0 && runScript)
            name = QStringLiteral("ActionFileOpenRunScript");
        // The template run button needs a page to run on.
        if (kind == Templates && i == 5 && !page)
            name.clear();
        buttons[i]->setVisible(!name.isEmpty());
        if (name.isEmpty())
            continue;
        // Actions are found by object name among the main window's children; when none is found,
        // the button's default action is left as it was.
        if (auto *action = window ? window->findChild<QAction *>(name) : nullptr)
            buttons[i]->setDefaultAction(action);
    }
}

void TFormFileBarList::Fill(const QStringList &entries, const QString &current)
{
    // Entry grammar: "!>" closes a group after sorting it, ">" closes one unsorted, "<" or "{"
    // opens a group named by the rest of the entry ("{" marks a syntax group), and anything else
    // is an item.
    ListInspector->clear();
    const bool byPosition = kind == Navigation && !current.isEmpty();
    // In Navigation, current holds an index into entries; marker lines are counted too, so "3"
    // picks the fourth string in entries.
    const int position = byPosition ? current.toInt() : 0;
    QTreeWidgetItem *group = nullptr;
    bool syntaxGroup = false;
    QTreeWidgetItem *chosen = nullptr;
    static const char *const kKindIcons[] = {"", "script_16.png",   "template_16.png",
                                             "", "template_16.png", ""};
    for (int i = 0; i < entries.size(); ++i) {
        const QString &entry = entries.at(i);
        if (entry.startsWith(QLatin1String("!>"))) {
            if (group) {
                group->sortChildren(0, Qt::AscendingOrder);
                // "(none)" ends its group: sorting would put it first.
                for (int c = group->childCount() - 1; c >= 0; --c)
                    if (group->child(c)->text(0).startsWith(QLatin1String("(none"))) {
                        group->addChild(group->takeChild(c));
                        break;
                    }
            }
            group = nullptr;
            continue;
        }
        if (entry.startsWith(QLatin1Char('>'))) {
            group = nullptr;
            continue;
        }
        if (entry.startsWith(QLatin1Char('<')) || entry.startsWith(QLatin1Char('{'))) {
            group = new QTreeWidgetItem(ListInspector, {entry.mid(1)});
            group->setIcon(0, QIcon(QString::fromLatin1(kFolderIcon)));
            group->setData(0, Qt::UserRole, 1);
            syntaxGroup = entry.startsWith(QLatin1Char('{'));
            continue;
        }
        auto *item =
            group ? new RTooltipTreeWidgetItem(group) : new RTooltipTreeWidgetItem(ListInspector);
        QString shown = entry;
        QString value;
        QString icon;
        if (kind == Navigation) {
            // Navigation items carry their index as "Nav:<i>".
            value = QStringLiteral("Nav:%1").arg(i);
        } else if (kind != Interfaces) {
            if (syntaxGroup && group) {
                shown = StripAmpersands(entry);
                value = QStringLiteral("*syntax:") + entry;
                icon = kind == Syntax ? QStringLiteral("syntax_16.png")
                                      : QString::fromLatin1(kKindIcons[kind]);
            } else {
                // Items show the file name only; the full entry is stored as the value only when
                // it differs from what is shown.
                shown = ExtractFileName(entry);
                if (shown != entry)
                    value = entry;
                icon = QString::fromLatin1(kKindIcons[kind]);
            }
            item->setIcon(0, EntryIcon(icon, entry));
        }
        item->setText(0, shown);
        if (!value.isEmpty())
            item->setData(0, Qt::UserRole, value);
        // If several entries qualify, the last one becomes current.
        const bool qualifies = byPosition ? i == position : entry == current;
        if (qualifies)
            chosen = item;
    }
    ListInspector->expandAll();
    if (chosen) {
        ListInspector->setCurrentItem(chosen);
        chosen->setSelected(true);
    }
}

void TFormFileBarList::on_ListInspector_itemClicked(QTreeWidgetItem *item)
{
    ApplyItem(item);
}

void TFormFileBarList::on_ListInspector_itemActivated(QTreeWidgetItem *item)
{
    ApplyItem(item);
}

void TFormFileBarList::ApplyItem(QTreeWidgetItem *item)
{
    if (!item || IsGroupRow(item))
        return;
    hide();
    const QString stored = item->data(0, Qt::UserRole).toString();
    // Entries with no stored value pass their shown text.
    const QString value = stored.isEmpty() ? item->text(0) : stored;
    if (gSelectHook)
        gSelectHook(page, kind, value);
}

bool TFormFileBarList::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(e);
        auto *button = qobject_cast<QWidget *>(openerButton.data());
        // A press that HidePopupOnWidgetClick reports for the opener is consumed here and does not
        // reach the frame.
        if (button && HidePopupOnWidgetClick(this, mouse, button))
            return true;
        if (openerLabel && HidePopupOnWidgetClick(this, mouse, openerLabel))
            return true;
        break;
    }
    case QEvent::Resize:
        PlaceSizeGrip();
        break;
    case QEvent::Show:
        ListInspector->setFocus(Qt::OtherFocusReason);
        break;
    case QEvent::Hide:
        // Saving the size per kind on hide lets GetKindSize reopen that kind at the same size.
        if (kind >= 0 && kind < KindCount) {
            FileBarSizes().widths[kind] = width();
            FileBarSizes().heights[kind] = height();
        }
        ReleaseOpeners();
        break;
    default:
        break;
    }
    return QFrame::event(e);
}

void TFormFileBarList::PlaceSizeGrip()
{
    const int x = width() - sizeGrip->width();
    // The grip sits at the bottom right, or at the top right when the popup opens above.
    const int y = above ? 0 : height() - sizeGrip->height();
    sizeGrip->move(x, y);
    sizeGrip->raise();
}

void TFormFileBarList::ReleaseOpeners()
{
    if (auto *tool = qobject_cast<RToolButton *>(openerButton.data()))
        tool->SetPopupOpen(0);
    if (openerLabel)
        openerLabel->SetHighlighted(0);
    openerButton = nullptr;
    openerLabel = nullptr;
}

QSize TFormFileBarList::GetKindSize(int which) const
{
    const RFileBarListState defaults;
    const QSize fallback(defaults.widths[which], defaults.heights[which]);
    const QSize stored(FileBarSizes().widths[which], FileBarSizes().heights[which]);
    const QSize least = minimumSizeHint().expandedTo(minimumSize());
    QSize screen(16384, 16384);
    if (QScreen *s = QApplication::primaryScreen())
        screen = s->availableGeometry().size();
    // A stored size is used only if it is no smaller than the popup's minimum and fits the primary
    // screen's available area (16384 square without a screen); otherwise the defaults apply.
    if (stored.width() < least.width() || stored.height() < least.height() ||
        stored.width() > screen.width() || stored.height() > screen.height())
        return fallback;
    return stored;
}

void TFormFileBarList::ReadState(FILE *stream, int version)
{
    // Both Read and Write go to the same shared block that ShowList and the Hide handler use.
    FileBarSizes().Read(stream, version);
}

void TFormFileBarList::WriteState(FILE *stream)
{
    FileBarSizes().Write(stream);
}
