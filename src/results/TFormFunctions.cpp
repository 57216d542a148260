/*
 * Builds a tree of the built-in functions under six category items and turns tree actions into
 * editor insertions or help lookups. The tree is filled on demand by EnsureFilled, called from the
 * panel's paintEvent and from a filter on the tree's viewport, so the built-in table is read only
 * once something is drawn. Inserting encodes the item's name plus "(" for the current page and
 * writes it at the caret; help looks the name up in the built-in table before opening its topic.
 */
#include "results/TFormFunctions.h"

#include "config/RConfig.h"
#include "document/RCharSet.h"
#include "editor/REditOrvo.h"
#include "lang/builtins/RBuiltinTable.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "ui/RWidgetState.h"
#include "widgets/RDialogFrame.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTextCodec>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The single panel, returned by Get; the destructor clears it only if it still names that panel.
TFormFunctions *gFunctionsPanel = nullptr;

// The category items, in order; a table category indexes the first five.
const char *const kFunctionGroups[] = {"Interface", "I/O", "Math", "String", "Tools", "All"};
// Index of the "All" item, which takes every named function; functions in categories 0 to 4 also
// appear under their own item.
constexpr int kAllGroup = 5;

// The name and "(" in the page's character set and endian; a page
// without a set takes Latin-1.
QByteArray EncodeForPage(TFormEdit *page, const QString &text)
{
    // Needs a view with a character set; otherwise, or when encoding yields no bytes, the text is
    // converted to Latin-1.
    REditOrvo *view = page->CurrentView();
    if (view && view->charSet) {
        // No byte-order mark in front of a name written into the text.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QByteArray bytes =
            view->charSet->FromUnicode(view->bigEndian, text.constData(), int(text.size()), &state);
        if (!bytes.isEmpty())
            return bytes;
    }
    return text.toLatin1();
}

} // namespace

void RFunctionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // Copies the option so initStyleOption can fill in the item's text and state, then draws with
    // the widget's style, or the application style when no widget is given.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

TFormFunctions::TFormFunctions(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("FormFunctions"));
    resize(261, 295);
    setWindowTitle(QStringLiteral("Functions"));

    // The actions are created before connectSlotsByName so their on_<name>_triggered slots get
    // linked.
    ActionInsertFunction = new QAction(QStringLiteral("&Insert Function"), this);
    ActionInsertFunction->setObjectName(QStringLiteral("ActionInsertFunction"));
    ActionFunctionHelp = new QAction(QStringLiteral("&View Function Help"), this);
    ActionFunctionHelp->setObjectName(QStringLiteral("ActionFunctionHelp"));
    ActionAllowDocking = new QAction(QStringLiteral("&Allow Docking"), this);
    ActionAllowDocking->setObjectName(QStringLiteral("ActionAllowDocking"));
    ActionAllowDocking->setCheckable(true);

    verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    TreeFunctions = new QTreeWidget(this);
    TreeFunctions->setObjectName(QStringLiteral("TreeFunctions"));
    TreeFunctions->setFrameShape(QFrame::NoFrame);
    TreeFunctions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    TreeFunctions->setContextMenuPolicy(Qt::CustomContextMenu);
    // A placeholder header, hidden once the tree is filled.
    TreeFunctions->setHeaderLabels({QStringLiteral("1")});
    verticalLayout_2->addWidget(TreeFunctions);
    LabelFunctions = new QLabel(QStringLiteral("Select function and press F1 for help."), this);
    LabelFunctions->setObjectName(QStringLiteral("LabelFunctions"));
    LabelFunctions->setAlignment(Qt::AlignCenter);
    LabelFunctions->setWordWrap(true);
    QPalette labelPalette = LabelFunctions->palette();
    // Sets one fixed text colour for the active and inactive states and another for the disabled
    // state.
    labelPalette.setColor(QPalette::Active, QPalette::WindowText, QColor(0x91, 0x91, 0x91));
    labelPalette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0x91, 0x91, 0x91));
    labelPalette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x76, 0x74, 0x6C));
    LabelFunctions->setPalette(labelPalette);
    verticalLayout_2->addWidget(LabelFunctions);
    // Runs after the tree and actions exist; the context menu built later needs no by-name slot.
    QMetaObject::connectSlotsByName(this);

    gFunctionsPanel = this;
    m_delegate = new RFunctionsDelegate(TreeFunctions);
    TreeFunctions->setItemDelegate(m_delegate);
    // The tree covers the panel: its first paint fills it too.
    TreeFunctions->viewport()->installEventFilter(this);

    m_contextMenu = new QMenu(this);
    m_contextMenu->addAction(ActionInsertFunction);
    m_contextMenu->addAction(ActionFunctionHelp);
    m_contextMenu->addSeparator();
    m_contextMenu->addAction(ActionAllowDocking);
}

TFormFunctions::~TFormFunctions()
{
    if (gFunctionsPanel == this)
        gFunctionsPanel = nullptr;
}

TFormFunctions *TFormFunctions::Get()
{
    return gFunctionsPanel;
}

bool TFormFunctions::EnsureFilled()
{
    // A non-empty tree means it is already filled, so every later paint returns at once.
    if (TreeFunctions->topLevelItemCount() > 0)
        return true;
    QTreeWidgetItem *groups[6];
    for (int i = 0; i < 6; ++i)
        groups[i] = new QTreeWidgetItem(TreeFunctions, {QString::fromLatin1(kFunctionGroups[i])});
    for (int i = 0; i < BUILTIN_FUNCTION_COUNT; ++i) {
        const RBuiltinFunction &f = BuiltinFunctions[i];
        // Table entries with no name are skipped.
        if (!f.Name)
            continue;
        const QString name = QString::fromLatin1(f.Name);
        // A function whose category lies outside 0 to 4 appears only under All.
        if (f.Category >= 0 && f.Category < kAllGroup)
            new QTreeWidgetItem(groups[f.Category], {name});
        new QTreeWidgetItem(groups[kAllGroup], {name});
    }
    // The placeholder header is hidden once there are real items.
    TreeFunctions->setHeaderHidden(true);
    return true;
}

void TFormFunctions::paintEvent(QPaintEvent *event)
{
    EnsureFilled();
    QWidget::paintEvent(event);
}

bool TFormFunctions::eventFilter(QObject *watched, QEvent *event)
{
    // Returns the base result so the paint still goes ahead after filling.
    if (event->type() == QEvent::Paint && watched == TreeFunctions->viewport())
        EnsureFilled();
    return QWidget::eventFilter(watched, event);
}

void TFormFunctions::InsertFunction(QTreeWidgetItem *item)
{
    // Top-level items are categories, not functions, and are ignored, as is a null item.
    if (!item || !item->parent())
        return;
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    if (!page)
        return;
    // For an item named Foo this writes Foo( in the page's encoding.
    const QByteArray bytes = EncodeForPage(page, item->text(0) + QLatin1Char('('));
    // A negative result means nothing was written, so focus is left where it is.
    if (page->WriteBytesAtCursor(reinterpret_cast<const uchar *>(bytes.constData()),
                                 bytes.size(), 34, 35) < 0)
        return;
    // Brings the page's window forward and then focuses its editor, so typing continues after the
    // parenthesis.
    page->activateWindow();
    page->FocusEditor();
}

int TFormFunctions::ShowFunctionHelp(QTreeWidgetItem *item)
{
    if (!item || !item->parent())
        return 0;
    const QString name = item->text(0);
    for (int i = 0; i < BUILTIN_FUNCTION_COUNT; ++i) {
        // Only names found in the built-in table open help, returning 1; categories, a null item
        // or unknown names return 0.
        if (BuiltinFunctions[i].Name && name == QLatin1String(BuiltinFunctions[i].Name)) {
            ShowWidgetHelpTopic(name.toUtf8().constData());
            return 1;
        }
    }
    return 0;
}

int TFormFunctions::ShowHelpIfFocused()
{
    // Help applies only while the tree has focus; otherwise the result is 0.
    if (!TreeFunctions->hasFocus())
        return 0;
    return ShowFunctionHelp(TreeFunctions->currentItem());
}

void TFormFunctions::UpdateFont()
{
    // gConfig may be null, and the font is set only when it differs.
    if (gConfig && font() != gConfig->FontInspector)
        setFont(gConfig->FontInspector);
}

void TFormFunctions::on_TreeFunctions_itemActivated(QTreeWidgetItem *item, int)
{
    InsertFunction(item);
}

void TFormFunctions::on_TreeFunctions_itemClicked(QTreeWidgetItem *, int)
{
    // Clicking gives the tree focus, so ShowHelpIfFocused works right after a mouse selection.
    if (!TreeFunctions->hasFocus())
        TreeFunctions->setFocus(Qt::MouseFocusReason);
}

void TFormFunctions::on_TreeFunctions_customContextMenuRequested(const QPoint &pos)
{
    QTreeWidgetItem *current = TreeFunctions->currentItem();
    const bool function = current && current->parent();
    // Insert and help are hidden for category items and when nothing is current.
    ActionInsertFunction->setVisible(function);
    ActionFunctionHelp->setVisible(function);
    UpdateDockActions(this, ActionAllowDocking, nullptr);
    QPoint global = TreeFunctions->mapToGlobal(pos);
    // Shifts the popup down by the header height while the header shows; once the tree is filled
    // the header is hidden and the shift is 0.
    global.ry() += TreeFunctions->header()->isHidden() ? 0 : TreeFunctions->header()->height();
    m_contextMenu->popup(global);
}

void TFormFunctions::on_ActionInsertFunction_triggered(bool)
{
    InsertFunction(TreeFunctions->currentItem());
}

void TFormFunctions::on_ActionFunctionHelp_triggered(bool)
{
    ShowFunctionHelp(TreeFunctions->currentItem());
}

void TFormFunctions::on_ActionAllowDocking_triggered(bool checked)
{
    // Unlike the breakpoints and call stack panels, this one writes the docking choice to no state
    // block.
    SetDockable(this, checked);
}
