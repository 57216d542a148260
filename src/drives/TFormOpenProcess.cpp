/*
 * Builds and runs the Open Process dialog: a sorted list of processes, the heaps and modules of
 * the selected one, options for which bytes to open, and a painted map of the process's readable
 * memory. FillProcessList enumerates processes into m_processes, and each row keeps its index into
 * that list, so sorting never breaks the link. Selecting a row loads a new RProcess into m_current
 * and refills the heap and module trees, whose rows stay in heap and module order for
 * IsHeapSelected and OpenSelected. OpenSelected checks and saves the options, loads a separate
 * RProcess into m_result with the chosen bytes and accepts, and TakeResultProcess then hands that
 * object over. Options, histories and geometry persist in state block row 21; CaptureState saves
 * the geometry.
 */
#include "drives/TFormOpenProcess.h"

#include "base/containers/RList.h"
#include "base/containers/RListInt.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "document/RProcess.h"
#include "syntax/RTheme.h"
#include "ui/RPaintHelpers.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RGroupBox.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// State block row that holds ROpenProcessState.
const int kOpenProcessRow = 21;
// Role that stores a process row's index into m_processes.
const int kProcessListIndexRole = Qt::UserRole;

// The program's integer notation, decimal unless marked hex.
Rint64 ParseProcessNumber(const QString &text, bool *ok)
{
    int error = 0, negative = 0;
    // ok is true only when ParseInteger reports no error; the negative flag it fills in is
    // discarded.
    const Rint64 v = ParseInteger(text.trimmed(), 1, &error, true, false, &negative);
    *ok = error == 0;
    Q_UNUSED(negative);
    return v;
}

void AddProcessHistory(QStringList &history, const QString &text, int maximum)
{
    // The text moves to the front with no duplicates left, and the list is cut to the maximum,
    // never below 1. Adding "b" to {a, b, c} with a maximum of 2 gives {b, a}.
    history.removeAll(text);
    history.prepend(text);
    while (history.size() > std::max(maximum, 1))
        history.removeLast();
}

QTreeWidget *MakeProcessTree(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setColumnCount(headers.size());
    tree->setHeaderLabels(headers);
    tree->setRootIsDecorated(false);
    return tree;
}

} // namespace

// Outside any namespace: the resource's initialiser is a global name.
static QIcon ProcessChipIcon()
{
    Q_INIT_RESOURCE(drives_icons);
    static const QIcon icon(QStringLiteral(":/Icons/resources/chip_16.png"));
    return icon;
}

bool QProcessWidgetItem::operator<(const QTreeWidgetItem &other) const
{
    // Column 1, the process ID, compares as numbers, so 9 sorts before 10. Other columns compare
    // their text case-sensitively, and a negative sort column counts as column 0.
    const QTreeWidget *tree = treeWidget();
    const int column = tree ? tree->sortColumn() : 0;
    if (tree && column == 1)
        return text(1).toInt() < other.text(1).toInt();
    return text(column < 0 ? 0 : column).compare(other.text(column < 0 ? 0 : column),
                                                 Qt::CaseSensitive) < 0;
}

void RProcessOpenItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // The index is kept in a mutable member because drawDisplay is not given one; drawDisplay
    // reads it to learn which column it is drawing.
    m_index = index;
    QItemDelegate::paint(painter, option, index);
}

void RProcessOpenItemDelegate::drawDisplay(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QRect &rect, const QString &text) const
{
    // Only Flags cells (column 2) whose text starts with "Read" get a swatch; every other cell
    // draws normally.
    if (m_index.column() != 2 || !text.startsWith(QLatin1String("Read"))) {
        QItemDelegate::drawDisplay(painter, option, rect, text);
        return;
    }
    const RTheme &theme = RTheme::Current();
    // Text that is exactly "Read" uses theme slot 101, and any longer text uses slot 102, the same
    // two slots the memory map's bars use.
    const int slot = text == QLatin1String("Read") ? 101 : 102;
    const int h = option.rect.height() - 1;
    const int x = rect.left(), y = option.rect.top();
    painter->save();
    painter->setPen(theme.GetColor(97));
    painter->setBrush(theme.GetColor(slot));
    // The swatch is a square sized to the row's height minus margins, and the text is moved right
    // past it.
    painter->drawRect(QRect(QPoint(x + 2, y + 2), QPoint(x + h - 2, y + h - 2)));
    painter->restore();
    QRect moved = rect;
    moved.setLeft(rect.left() + h - 3);
    QItemDelegate::drawDisplay(painter, option, moved, text);
}

ROpenProcessState &TFormOpenProcess::State()
{
    // When the block is missing or of another type, a static object stands in, and settings
    // changed then stay in memory only.
    static ROpenProcessState fallback;
    auto *block =
        dynamic_cast<RStateBlockOf<ROpenProcessState> *>(RStateBlocks::Get(kOpenProcessRow));
    return block ? block->Data : fallback;
}

TFormOpenProcess::TFormOpenProcess(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormOpenProcess"));
    setWindowTitle(QStringLiteral("Open Process"));
    resize(656, 481);
    ActionHelp = AddHelpAction(this, QStringLiteral("ActionHelp"));

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("vboxLayout"));
    outer->setSpacing(4);
    outer->setContentsMargins(4, 4, 4, 4);
    Frame = new RFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setFrameShape(QFrame::StyledPanel);
    Frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(Frame, 1);
    auto *row = new QHBoxLayout(Frame);
    row->setSpacing(4);
    row->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    row->addLayout(left, 1);
    auto *lists = new QHBoxLayout;
    left->addLayout(lists, 1);

    auto *groupList = new QGroupBox(QStringLiteral("Process List"), Frame);
    groupList->setObjectName(QStringLiteral("GroupProcessList"));
    auto *listLayout = new QVBoxLayout(groupList);
    listLayout->setContentsMargins(8, 4, 8, 8);
    auto *select = new QLabel(QStringLiteral("Select a process to open:"), groupList);
    select->setObjectName(QStringLiteral("LabelSelectProcess"));
    listLayout->addWidget(select);
    TreeProcesses = MakeProcessTree(groupList, "TreeProcesses",
                                    {QStringLiteral("Process Name"), QStringLiteral("Process ID")});
    TreeProcesses->setSortingEnabled(true);
    TreeProcesses->sortByColumn(0, Qt::AscendingOrder);
    listLayout->addWidget(TreeProcesses);
    lists->addWidget(groupList, 2);

    auto *frameProcess = new QFrame(Frame);
    frameProcess->setObjectName(QStringLiteral("FrameProcess"));
    frameProcess->setFrameShape(QFrame::NoFrame);
    frameProcess->setLineWidth(0);
    auto *processLayout = new QVBoxLayout(frameProcess);
    processLayout->setSpacing(4);
    processLayout->setContentsMargins(4, 4, 4, 4);
    LabelProcess = new QLabel(QStringLiteral("Process"), frameProcess);
    LabelProcess->setObjectName(QStringLiteral("LabelProcess"));
    QFont bold = LabelProcess->font();
    bold.setWeight(QFont::Bold);
    LabelProcess->setFont(bold);
    processLayout->addWidget(LabelProcess);
    auto *tabsLayout = new QVBoxLayout;
    tabsLayout->setSpacing(0);
    Tabs = new QTabBar(frameProcess);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    tabsLayout->addWidget(Tabs);
    auto *widgetTabs = new QWidget(frameProcess);
    widgetTabs->setObjectName(QStringLiteral("WidgetTabs"));
    auto *stackLayout = new QVBoxLayout(widgetTabs);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    Stack = new QStackedWidget(widgetTabs);
    Stack->setObjectName(QStringLiteral("Stack"));
    stackLayout->addWidget(Stack);
    tabsLayout->addWidget(widgetTabs, 1);
    processLayout->addLayout(tabsLayout, 1);
    TreeHeaps = MakeProcessTree(Stack, "TreeHeaps",
                                {QStringLiteral("Address"), QStringLiteral("Size"),
                                 QStringLiteral("Flags"), QStringLiteral("State"),
                                 QStringLiteral("Type"), QStringLiteral("Module")});
    TreeHeaps->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TreeHeaps->setItemDelegate(new RProcessOpenItemDelegate(TreeHeaps));
    TreeModules = MakeProcessTree(Stack, "TreeModules",
                                  {QStringLiteral("Address"), QStringLiteral("Size"),
                                   QStringLiteral("Name")});
    TreeModules->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Stack->addWidget(TreeHeaps);
    Stack->addWidget(TreeModules);
    lists->addWidget(frameProcess, 3);

    GroupOptions = new RGroupBox(Frame);
    GroupOptions->setObjectName(QStringLiteral("GroupOptions"));
    GroupOptions->SetTitle(QStringLiteral("Op&tions"));
    auto *options = new QHBoxLayout(GroupOptions);
    options->setContentsMargins(9, 4, 9, 8);
    auto *openOptions = new QGroupBox(QStringLiteral("Open Options"), GroupOptions);
    openOptions->setObjectName(QStringLiteral("GroupOpenOptions"));
    auto *openLayout = new QVBoxLayout(openOptions);
    openLayout->setSpacing(4);
    openLayout->setContentsMargins(8, 4, 8, 4);
    CheckWriteableBytes = new QCheckBox(QStringLiteral("Open only &Writeable Bytes"), openOptions);
    CheckReadOnly = new QCheckBox(QStringLiteral("Open as &Read Only"), openOptions);
    CheckCustomRange = new QCheckBox(QStringLiteral("Open C&ustom Range"), openOptions);
    CheckSelectedHeaps = new QCheckBox(QStringLiteral("O&pen Selected Heaps"), openOptions);
    const char *checkNames[4] = {"CheckWriteableBytes", "CheckReadOnly", "CheckCustomRange",
                                 "CheckSelectedHeaps"};
    QCheckBox *checks[4] = {CheckWriteableBytes, CheckReadOnly, CheckCustomRange,
                            CheckSelectedHeaps};
    for (int i = 0; i < 4; ++i) {
        checks[i]->setObjectName(QLatin1String(checkNames[i]));
        openLayout->addWidget(checks[i]);
    }
    options->addWidget(openOptions);
    auto *customRange = new QGroupBox(QStringLiteral("Custom Range"), GroupOptions);
    customRange->setObjectName(QStringLiteral("GroupCustomRange"));
    auto *grid = new QGridLayout(customRange);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(18, 4, 18, 4);
    LabelStart = new QLabel(QStringLiteral("Start:"), customRange);
    LabelStart->setObjectName(QStringLiteral("LabelStart"));
    ComboStart = new QComboBox(customRange);
    ComboStart->setObjectName(QStringLiteral("ComboStart"));
    ComboStart->setEditable(true);
    LabelSize = new QLabel(QStringLiteral("Size:"), customRange);
    LabelSize->setObjectName(QStringLiteral("LabelSize"));
    ComboSize = new QComboBox(customRange);
    ComboSize->setObjectName(QStringLiteral("ComboSize"));
    ComboSize->setEditable(true);
    for (QComboBox *c : {ComboStart, ComboSize})
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    grid->addWidget(LabelStart, 0, 0);
    grid->addWidget(ComboStart, 0, 1);
    grid->addWidget(LabelSize, 1, 0);
    grid->addWidget(ComboSize, 1, 1);
    options->addWidget(customRange, 1);
    left->addWidget(GroupOptions);

    PaintBox = new RPaintBox(Frame);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    PaintBox->setMinimumSize(64, 16);
    PaintBox->setFrameShape(QFrame::StyledPanel);
    PaintBox->setFrameShadow(QFrame::Raised);
    row->addWidget(PaintBox);

    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    outer->addWidget(ButtonBox);
    // Only OpenSelected accepts.
    m_open = SetDialogButtons(this, ButtonBox, QStringLiteral("&Open"), QStringLiteral("&Cancel"),
                              QStringLiteral("&Help"), &m_cancel, &m_help);

    Tabs->addTab(QStringLiteral("Heaps"));
    Tabs->addTab(QStringLiteral("Modules"));
    Tabs->setExpanding(false);
    Tabs->setUsesScrollButtons(false);
    GroupOptions->resizeWindow = 0;
    GroupOptions->SetCollapsible(1);

    // The options group's expansion and the window size come from the saved state; the size is
    // used only when both dimensions are positive.
    const ROpenProcessState &s = State();
    GroupOptions->SetExpanded(s.optionsExpanded, 0);
    if (s.width > 0 && s.height > 0)
        resize(s.width, s.height);
    ClearWindowIcon(this);
    CenterOnParent(this);
    // columnWidths is one flat array of 2 process, 6 heap and 3 module columns in that order, with
    // k counting across the trees. A width of 0 keeps the default, and CaptureState writes the
    // same layout.
    QTreeWidget *trees[3] = {TreeProcesses, TreeHeaps, TreeModules};
    const int counts[3] = {2, 6, 3};
    for (int t = 0, k = 0; t < 3; ++t)
        for (int c = 0; c < counts[t]; ++c, ++k)
            if (s.columnWidths[k] > 0)
                trees[t]->setColumnWidth(c, s.columnWidths[k]);
    // sort keeps the column in its low 12 bits and sets 0x1000 for descending order, matching how
    // CaptureState encodes it.
    TreeProcesses->sortByColumn(s.sort & 0xFFF,
                                (s.sort & 0x1000) ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Slots are connected before the tab is restored, so restoring tab 1 fires
    // on_Tabs_currentChanged, which renames the heaps check box. Stack is also set directly, since
    // restoring tab 0 fires no signal.
    QMetaObject::connectSlotsByName(this);
    Tabs->setCurrentIndex(std::clamp(s.tab, 0, 1));
    Stack->setCurrentIndex(Tabs->currentIndex());
}

TFormOpenProcess::~TFormOpenProcess()
{
    // Frees the list, the loaded process and any result that was not taken.
    FreeProcessList(m_processes);
    delete m_current;
    delete m_result;
}

int TFormOpenProcess::FillProcessList()
{
    FreeProcessList(m_processes);
    m_processes = nullptr;
    // An accepted result belongs to its document by now.
    m_result = nullptr;
    m_processes = EnumerateProcesses();
    // Returns -1 when no process is listed, before either tree is touched.
    if (!m_processes || m_processes->Count == 0)
        return -1;
    TreeProcesses->clear();
    for (int i = 0; i < m_processes->Count; ++i) {
        const auto *p = static_cast<const RProcess *>(m_processes->Items[i]);
        auto *item = new QProcessWidgetItem(TreeProcesses);
        item->setText(0, p->Name());
        item->setIcon(0, ProcessChipIcon());
        item->setData(0, kProcessListIndexRole, i);
        item->setText(1, QString::number(p->Id()));
    }
    FillHeapList();
    FillModuleList();
    ROpenProcessState &s = State();
    // The last process is found by ID first, then by name; failing both, the top row in the
    // current sort order is used, which exists because the list is not empty.
    QTreeWidgetItem *item = FindProcessItem(s.lastProcessId, s.lastProcessName);
    if (!item)
        item = TreeProcesses->topLevelItem(0);
    TreeProcesses->setCurrentItem(item);
    TreeProcesses->scrollToItem(item);
    // Loads the chosen process and fills its heap and module lists.
    SelectProcess(item->data(0, kProcessListIndexRole).toInt());

    CheckReadOnly->setChecked(s.readOnly != 0);
    CheckWriteableBytes->setChecked(s.writeableOnly != 0);
    CheckCustomRange->setChecked(s.customRange != 0);
    CheckSelectedHeaps->setChecked(s.selectedHeaps != 0);
    // Enabled states follow the restored check boxes.
    UpdateOptionStates();
    const QString start = s.startText, size = s.sizeText;
    ComboStart->clear();
    ComboStart->addItems(s.startHistory);
    ComboStart->setEditText(start);
    ComboSize->clear();
    ComboSize->addItems(s.sizeHistory);
    ComboSize->setEditText(size);
    // The painted map needs the restored range parsed.
    ParseCustomRange();
    // Typing a name picks its process.
    TreeProcesses->setFocus();
    return 0;
}

QTreeWidgetItem *TFormOpenProcess::FindProcessItem(int id, const QString &name) const
{
    // Maps a row to its process through the list index stored in the row.
    auto processOf = [this](QTreeWidgetItem *item) {
        return static_cast<const RProcess *>(
            m_processes->Items[item->data(0, kProcessListIndexRole).toInt()]);
    };
    // An ID match anywhere beats a name match, so the same process is found again even if another
    // process of that name sorts first. A process started again under a new ID is still found by
    // name.
    for (int i = 0; i < TreeProcesses->topLevelItemCount(); ++i)
        if (processOf(TreeProcesses->topLevelItem(i))->Id() == id)
            return TreeProcesses->topLevelItem(i);
    for (int i = 0; i < TreeProcesses->topLevelItemCount(); ++i)
        if (processOf(TreeProcesses->topLevelItem(i))->Name() == name)
            return TreeProcesses->topLevelItem(i);
    return nullptr;
}

void TFormOpenProcess::SelectProcess(int listIndex)
{
    // Indices outside the list are ignored.
    if (!m_processes || listIndex < 0 || listIndex >= m_processes->Count)
        return;
    const auto *listed = static_cast<const RProcess *>(m_processes->Items[listIndex]);
    delete m_current;
    // A new RProcess is built from the listed name and ID and loaded, leaving the listed entry
    // unchanged.
    m_current = new RProcess(listed->Name(), listed->Id());
    m_current->Load();
    // The process is remembered at once, not only when it is opened.
    State().lastProcessId = m_current->Id();
    State().lastProcessName = m_current->Name();
    // A process with no heaps is shown as unreadable, and the tooltip carries its access error.
    if (m_current->GetHeapCount() >= 1)
        LabelProcess->setText(m_current->Name() + QStringLiteral(": ") +
                              QString::number(m_current->GetHeapCount()) +
                              QStringLiteral(" heaps, ") +
                              QString::number(m_current->GetModuleCount()) +
                              QStringLiteral(" modules"));
    else
        LabelProcess->setText(m_current->Name() + QStringLiteral(": (Could not read process)"));
    LabelProcess->setToolTip(m_current->AccessError());
    FillHeapList();
    FillModuleList();
    PaintBox->update();
}

void TFormOpenProcess::FillHeapList()
{
    TreeHeaps->clear();
    if (!m_current)
        return;
    const int style = gConfig ? gConfig->HexDisplayFormat : 0;
    const bool lower = gConfig && gConfig->LowercaseHex;
    // Rows follow heap order and TreeHeaps does not sort, so row i is heap i, which IsHeapSelected
    // and OpenSelected depend on.
    for (int i = 0; i < m_current->GetHeapCount(); ++i) {
        const RProcessHeap &h = m_current->GetHeap(i);
        // Hex size in the configured letter case and with the configured hex marker; with no
        // configuration, style 0 and uppercase are used.
        QString size = QString::number(qulonglong(h.size), 16);
        size = lower ? size.toLower() : size.toUpper();
        auto *item = new QTreeWidgetItem(TreeHeaps);
        item->setText(0, RProcess::FormatHeapAddress(h.start, style));
        item->setText(1, AddHexMarkerString(size, style));
        item->setText(2, RProcess::GetHeapAccessText(h));
        item->setText(3, RProcess::GetHeapStateText(h));
        item->setText(4, RProcess::GetHeapTypeText(h));
        item->setText(5, m_current->GetHeapModuleName(h));
    }
}

void TFormOpenProcess::FillModuleList()
{
    TreeModules->clear();
    if (!m_current)
        return;
    const int style = gConfig ? gConfig->HexDisplayFormat : 0;
    for (int i = 0; i < m_current->GetModuleCount(); ++i) {
        const RProcessModule &m = m_current->GetModule(i);
        auto *item = new QTreeWidgetItem(TreeModules);
        item->setText(0, RProcess::FormatHeapAddress(m.start, style));
        // Module sizes use a fixed uppercase hex form with an "h" suffix, whatever the configured
        // style; rows follow module order, so row m is module m.
        item->setText(1, QString::asprintf("%llXh", (unsigned long long)m.size));
        item->setText(2, m.name);
    }
}

void TFormOpenProcess::UpdateOptionStates()
{
    // Custom range and selected heaps exclude each other: each box disables the other while it is
    // checked, and the start and size fields are enabled only with a custom range.
    const bool range = CheckCustomRange->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{LabelStart, ComboStart, LabelSize, ComboSize})
        w->setEnabled(range);
    CheckSelectedHeaps->setEnabled(!range);
    CheckCustomRange->setEnabled(!CheckSelectedHeaps->isChecked());
}

void TFormOpenProcess::ParseCustomRange()
{
    bool okStart = false, okSize = false;
    // Both values become 0 if either fails to parse. Only the painted map reads them, and a size
    // of 0 draws no range marker.
    m_rangeStart = ParseProcessNumber(ComboStart->currentText(), &okStart);
    m_rangeSize = ParseProcessNumber(ComboSize->currentText(), &okSize);
    if (!okStart || !okSize)
        m_rangeStart = m_rangeSize = 0;
}

int TFormOpenProcess::CheckOptions()
{
    // A process without heaps cannot be opened; the error message adds the access error when there
    // is one.
    if (!m_current || m_current->GetHeapCount() == 0) {
        QString text = QStringLiteral("The process '") + (m_current ? m_current->Name() : QString()) +
                       QStringLiteral("' could not be read.");
        // Which rule refused it and what the user can do about it.
        if (m_current && !m_current->AccessError().isEmpty())
            text += QLatin1Char('\n') + m_current->AccessError();
        ShowError(text);
        return -1;
    }
    // The range is checked only when it is used: the start must be at least 0 and the size above
    // 0.
    if (CheckCustomRange->isChecked()) {
        bool ok = false;
        const Rint64 start = ParseProcessNumber(ComboStart->currentText(), &ok);
        if (!ok || start < 0) {
            ShowError(QStringLiteral("Invalid custom range start."));
            ComboStart->setFocus();
            return -1;
        }
        const Rint64 size = ParseProcessNumber(ComboSize->currentText(), &ok);
        if (!ok || size <= 0) {
            ShowError(QStringLiteral("Invalid custom range size."));
            ComboSize->setFocus();
            return -1;
        }
    }
    // Options are saved only after they pass, with non-empty texts moved to the front of their
    // histories.
    ROpenProcessState &s = State();
    s.readOnly = CheckReadOnly->isChecked();
    s.writeableOnly = CheckWriteableBytes->isChecked();
    s.customRange = CheckCustomRange->isChecked();
    s.selectedHeaps = CheckSelectedHeaps->isChecked();
    s.startText = ComboStart->currentText();
    s.sizeText = ComboSize->currentText();
    if (!s.startText.isEmpty())
        AddProcessHistory(s.startHistory, s.startText, s.startHistoryMaximum);
    if (!s.sizeText.isEmpty())
        AddProcessHistory(s.sizeHistory, s.sizeText, s.sizeHistoryMaximum);
    return 0;
}

void TFormOpenProcess::OpenSelected()
{
    if (CheckOptions() != 0)
        return;
    // The range is parsed again, and ok is overwritten; the values matter only with a custom
    // range, which CheckOptions has already validated.
    bool ok = false;
    const Rint64 start = ParseProcessNumber(ComboStart->currentText(), &ok);
    const Rint64 size = ParseProcessNumber(ComboSize->currentText(), &ok);
    delete m_result;
    // m_result is a second, freshly loaded RProcess, so the selection is applied without altering
    // m_current, which the dialog keeps showing.
    m_result = new RProcess(m_current->Name(), m_current->Id());
    m_result->Load();
    const ROpenProcessState &s = State();
    // access is 7 when only writeable bytes are wanted and 1 otherwise, and it is passed to the
    // selection call unchanged.
    const int access = s.writeableOnly == 1 ? 7 : 1;
    int result = 0;
    if (s.selectedHeaps) {
        // The saved tab decides between modules and heaps. Row indices are module or heap indices,
        // since both trees keep that order.
        const bool modules = s.tab == 1;
        QTreeWidget *tree = modules ? TreeModules : TreeHeaps;
        RListInt chosen;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->isSelected())
                chosen.Append(i);
        result = modules ? m_result->SelectModules(access, chosen)
                         : m_result->SelectHeaps(access, chosen);
    } else if (s.customRange) {
        result = m_result->SelectRange(access, start, size);
    } else {
        result = m_result->SelectAccess(access);
    }
    // A negative result keeps the dialog open and discards the result. A result of 1 means only
    // part could be read, and the dialog still accepts, with a warning.
    if (result < 0) {
        ShowError(QStringLiteral("No valid bytes were selected for read from the process."));
        delete m_result;
        m_result = nullptr;
        return;
    }
    if (result == 1)
        ShowStatusWarning(QStringLiteral("Part of the selected range of bytes could not be read."),
                          -1, 0);
    else
        ClearStatusMessage();
    accept();
}

QString GetProcessTitle(const RProcess *process)
{
    // The title reads like "Process: name (1234)".
    return QStringLiteral("Process: ") + process->Name() + QStringLiteral(" (") +
           QString::number(process->Id()) + QLatin1Char(')');
}

RProcess *TFormOpenProcess::TakeResultProcess()
{
    // Ownership passes to the caller, so neither the destructor nor the next FillProcessList
    // touches this object.
    RProcess *p = m_result;
    m_result = nullptr;
    return p;
}

void TFormOpenProcess::CaptureState()
{
    ROpenProcessState &s = State();
    // Geometry, column widths and sort are saved here; the open options are saved by CheckOptions.
    s.optionsExpanded = GroupOptions->expanded;
    s.width = width();
    s.height = height();
    QTreeWidget *trees[3] = {TreeProcesses, TreeHeaps, TreeModules};
    const int counts[3] = {2, 6, 3};
    for (int t = 0, k = 0; t < 3; ++t)
        for (int c = 0; c < counts[t]; ++c, ++k)
            s.columnWidths[k] = trees[t]->columnWidth(c);
    QHeaderView *header = TreeProcesses->header();
    // Same encoding the constructor reads: the column in the low bits, plus 0x1000 when
    // descending.
    s.sort = header->sortIndicatorSection() |
             (header->sortIndicatorOrder() == Qt::DescendingOrder ? 0x1000 : 0);
}

void TFormOpenProcess::on_ButtonBox_clicked(QAbstractButton *button)
{
    // The three buttons are the ones SetDialogButtons returned in the constructor.
    if (button == m_open)
        OpenSelected();
    else if (button == m_cancel)
        reject();
    else if (button == m_help)
        on_ActionHelp_triggered();
}

void TFormOpenProcess::on_ActionHelp_triggered()
{
    ShowWidgetHelpTopic("EditingProcesses");
}

void TFormOpenProcess::on_TreeProcesses_currentItemChanged(QTreeWidgetItem *current,
                                                           QTreeWidgetItem *)
{
    // A null current row, as while the tree is being cleared, is ignored.
    if (current)
        SelectProcess(current->data(0, kProcessListIndexRole).toInt());
}

void TFormOpenProcess::on_TreeProcesses_itemActivated(QTreeWidgetItem *, int)
{
    // Activating a row opens the current process through the same checks as the Open button.
    OpenSelected();
}

void TFormOpenProcess::on_Tabs_currentChanged(int index)
{
    // The tab is stored in the state, where OpenSelected reads it to choose between modules and
    // heaps; the check box label follows the tab.
    Stack->setCurrentIndex(index);
    State().tab = index;
    PaintBox->update();
    CheckSelectedHeaps->setText(index == 1 ? QStringLiteral("O&pen Selected Modules")
                                           : QStringLiteral("O&pen Selected Heaps"));
}

void TFormOpenProcess::on_ComboStart_editTextChanged(const QString &)
{
    // Every edit reparses the range and repaints the map.
    ParseCustomRange();
    PaintBox->update();
}

void TFormOpenProcess::on_ComboSize_editTextChanged(const QString &)
{
    ParseCustomRange();
    PaintBox->update();
}

void TFormOpenProcess::on_CheckCustomRange_clicked()
{
    // The enabled states change, and so does the marker the map draws.
    UpdateOptionStates();
    PaintBox->update();
}

void TFormOpenProcess::on_CheckSelectedHeaps_clicked()
{
    UpdateOptionStates();
    PaintBox->update();
}

void TFormOpenProcess::on_CheckWriteableBytes_clicked()
{
    PaintBox->update();
}

void TFormOpenProcess::on_TreeHeaps_itemSelectionChanged()
{
    PaintBox->update();
}

void TFormOpenProcess::on_TreeModules_itemSelectionChanged()
{
    PaintBox->update();
}

bool TFormOpenProcess::IsHeapSelected(int heap) const
{
    // On the Modules tab, a heap counts as selected when its module's row is selected; heaps
    // without a module never count.
    if (Tabs->currentIndex() == 1) {
        const int m = m_current->GetHeap(heap).moduleIndex;
        QTreeWidgetItem *row = m >= 0 ? TreeModules->topLevelItem(m) : nullptr;
        return row && row->isSelected();
    }
    // On the Heaps tab, row heap is that heap.
    QTreeWidgetItem *row = TreeHeaps->topLevelItem(heap);
    return row && row->isSelected();
}

void TFormOpenProcess::DrawProcessBar(QPainter &painter, int left, int top, int right, int bottom,
                                      int flags, bool selected) const
{
    const RTheme &theme = RTheme::Current();
    // A selected bar is an outline box in slots 103 and 104, shifted one pixel up and left. The
    // pen is left on slot 97 for the caller's next lines.
    if (selected) {
        painter.setBrush(theme.GetColor(103));
        painter.setPen(theme.GetColor(104));
        painter.drawRect(QRect(QPoint(left - 1, top - 1), QPoint(right - 1, bottom - 1)));
        painter.setPen(theme.GetColor(97));
        return;
    }
    int slot = 0;
    // An unselected bar's colour follows its flags: flags & 6 (the values 2 or 4) picks slot 102,
    // otherwise flags & 1 picks slot 101, and otherwise nothing is drawn. Its bottom line uses the
    // caller's pen.
    if (flags & 6)
        slot = 102;
    else if (flags & 1)
        slot = 101;
    else
        return;
    FillBox(painter, left, top, right, bottom, theme.GetColorValue(slot));
    painter.drawLine(left, bottom, right - 1, bottom);
}

void TFormOpenProcess::on_PaintBox_paint(QWidget *box, QPainter *painter)
{
    const int W = box->width(), H = box->height();
    // A box under 9 pixels wide or high draws nothing.
    if (W < 9 || H < 9)
        return;
    const RTheme &theme = RTheme::Current();
    SetBoxShadowColors(0xFFFFFF);
    const uint64_t total = m_current ? uint64_t(m_current->ReadableSize()) : 0;
    // With nothing readable, an empty box in slots 108 and 107 is drawn.
    if (!m_current || m_current->GetHeapCount() == 0 || total == 0) {
        DrawBox(*painter, 4, 4, W - 2, H - 2, theme.GetColorValue(108), theme.GetColorValue(107),
                false);
        return;
    }
    DrawBox(*painter, 4, 4, W - 2, H - 2, theme.GetColorValue(98), theme.GetColorValue(97), false);
    // Readable bytes map linearly onto H - 8 pixels through each heap's localStart: with a total
    // of 1000 and H = 108, a heap ending at 250 ends at pixel 25.
    const uint64_t span = uint64_t(H - 8);
    auto bottomOf = [&](uint64_t end) { return int(end * span / total); };
    painter->setPen(QColor(0x40, 0x40, 0x40));
    const int n = m_current->GetHeapCount();
    int top = 0;
    // First pass draws unselected bars. top advances only past drawn heaps, so a heap ending above
    // the current top, less than a pixel after the previous one, is skipped.
    for (int i = 0; i < n; ++i) {
        const RProcessHeap &h = m_current->GetHeap(i);
        if (!h.IsReadable())
            continue;
        const int y = bottomOf(uint64_t(h.localStart) + uint64_t(h.size));
        if (top > y)
            continue;
        if (!IsHeapSelected(i))
            DrawProcessBar(*painter, 5, top + 5, W - 3, y + 5, h.flags, false);
        top = y + 1;
    }
    painter->setPen(theme.GetColor(97));
    top = 0;
    // Second pass draws the selected bars over the first; here top advances for every readable
    // heap.
    for (int i = 0; i < n; ++i) {
        const RProcessHeap &h = m_current->GetHeap(i);
        if (!h.IsReadable())
            continue;
        const int y = bottomOf(uint64_t(h.localStart) + uint64_t(h.size));
        if (IsHeapSelected(i))
            DrawProcessBar(*painter, 5, top + 5, W - 3, y + 5, h.flags, true);
        top = y + 1;
    }
    // The marker of what will be opened, from the boxes as they are now.
    painter->setPen(theme.GetColor(97));
    top = 0;
    // Third pass draws a line at x = 1 beside the bytes the current options would open. Under
    // writeable-only, a heap that is not writeable gets no line, whichever other option is set.
    for (int i = 0; i < n; ++i) {
        const RProcessHeap &h = m_current->GetHeap(i);
        if (!h.IsReadable())
            continue;
        const uint64_t end = uint64_t(h.localStart) + uint64_t(h.size);
        if (CheckWriteableBytes->isChecked() && !h.IsWriteable()) {
            top = bottomOf(end) + 1;
        } else if (CheckSelectedHeaps->isChecked()) {
            // On the Modules tab, heaps without a module neither draw nor move top.
            if (Tabs->currentIndex() == 1 && h.moduleIndex < 0)
                continue;
            const int y = bottomOf(end);
            if (IsHeapSelected(i))
                painter->drawLine(1, top + 5, 1, y + 6);
            top = y + 1;
        } else if (CheckCustomRange->isChecked()) {
            // Heap and range addresses are inclusive, and their overlap, shifted to local offsets,
            // gives the marker. A heap at 0x1000 of 0x100 bytes with localStart 0 and a range from
            // 0x1080 of 0x200 bytes give a = 0x80 and b = 0x100.
            const uint64_t hs = uint64_t(h.start), he = hs + uint64_t(h.size) - 1;
            const uint64_t rs = uint64_t(m_rangeStart);
            const uint64_t re = m_rangeSize > 0 ? rs + uint64_t(m_rangeSize) - 1 : rs;
            if (m_rangeSize <= 0 || he < rs || re < hs) {
                top = bottomOf(end) + 1;
                continue;
            }
            const uint64_t a = uint64_t(h.localStart) + (std::max(hs, rs) - hs);
            const uint64_t b = a + (std::min(he, re) - std::max(hs, rs) + 1);
            painter->drawLine(1, bottomOf(a) + 5, 1, bottomOf(b) + 6);
            top = bottomOf(b) + 1;
        } else {
            // With no option set, the whole heap is marked.
            const int y = bottomOf(end);
            painter->drawLine(1, top + 5, 1, y + 6);
            top = y + 1;
        }
    }
}
