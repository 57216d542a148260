/*
 * Builds and drives the Explorer panel. The directory, filter and root combo boxes each add to a
 * history list and are refilled from it, while a QFileSystemModel, made lazily by EnsureModel,
 * feeds the tree. SetDirectory adds an existing path to the directory history and can select and
 * expand it; expanding a tree node calls it too, so browsing feeds the history. A file-wide guard
 * flag stops the directory combo from starting a navigation while one is under way or the combos
 * are being refilled. Files open only through the static OpenFileHook, and nothing opens while it
 * is unset.
 */
#include "workspace/TFormExplorer.h"

#include "base/files/RFileUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "ui/RWidgetHelpers.h"

#include <QAction>
#include <QComboBox>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// One guard for all explorer panels: set while a panel changes its own
// directory combo or navigates.
bool gExplorerGuard = false;

// Sets the flag on construction and clears it on destruction, so every return path of the scope
// that holds it clears it again.
struct ExplorerGuard
{
    ExplorerGuard() { gExplorerGuard = true; }
    ~ExplorerGuard() { gExplorerGuard = false; }
};

// Text the root history and combo show for "no root"; SetRoot maps it back to an empty root path.
const QString kExplorerNoRoot = QStringLiteral("(none)");
} // namespace

// Lays out the directory combo on top, the tree stretched in the middle, and a row with the filter
// and root combos. No model is made here, so the file system is not read yet.
TFormExplorer::TFormExplorer(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("FormExplorer"));
    setWindowTitle(QStringLiteral("Explorer"));
    setAutoFillBackground(true);
    resize(221, 338);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    ComboDir = new QComboBox(this);
    ComboDir->setObjectName(QStringLiteral("ComboDir"));
    ComboDir->setEditable(true);
    ComboDir->setMinimumWidth(5);
    TreeExplorer = new QTreeView(this);
    TreeExplorer->setObjectName(QStringLiteral("TreeExplorer"));
    TreeExplorer->setFrameShape(QFrame::NoFrame);
    TreeExplorer->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeExplorer->header()->setStretchLastSection(false);
    auto *row = new QHBoxLayout;
    LabelFilter = new QLabel(QStringLiteral("Filter:"), this);
    ComboFilter = new QComboBox(this);
    ComboFilter->setObjectName(QStringLiteral("ComboFilter"));
    ComboFilter->setEditable(true);
    ComboFilter->setMinimumWidth(5);
    ComboFilter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    LabelRoot = new QLabel(QStringLiteral("Root:"), this);
    ComboRoot = new QComboBox(this);
    ComboRoot->setObjectName(QStringLiteral("ComboRoot"));
    ComboRoot->setEditable(true);
    ComboRoot->setMinimumWidth(5);
    ComboRoot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(LabelFilter);
    row->addWidget(ComboFilter);
    row->addStretch();
    row->addWidget(LabelRoot);
    row->addWidget(ComboRoot);
    layout->addWidget(ComboDir);
    layout->addWidget(TreeExplorer, 1);
    layout->addLayout(row);

    ActionExplorerOpen = new QAction(QIcon(QStringLiteral(":/Icons/resources/open_document_20.png")),
                                     QStringLiteral("&Open"), this);
    ActionAllowDocking = new QAction(QStringLiteral("Allow &Docking"), this);
    ActionAllowDocking->setCheckable(true);
    m_menu = new QMenu(this);
    m_menu->addAction(ActionExplorerOpen);
    m_menu->addSeparator();
    m_menu->addAction(ActionAllowDocking);
    // Seeds the root history so its combo offers the no-root choice; LoadExplorerState replaces it
    // only when stored entries exist.
    rootHistory.Add(kExplorerNoRoot);

    connect(TreeExplorer, &QWidget::customContextMenuRequested, this,
            &TFormExplorer::On_ExplorerContextMenu);
    connect(ComboRoot->lineEdit(), &QLineEdit::returnPressed, this,
            &TFormExplorer::On_ComboRoot_returnPressed);
    connect(ActionExplorerOpen, &QAction::triggered, this, &TFormExplorer::On_OpenTriggered);
    connect(TreeExplorer, &QTreeView::activated, this, &TFormExplorer::On_TreeActivated);
    connect(TreeExplorer, &QTreeView::expanded, this, &TFormExplorer::On_TreeExpanded);
    connect(ComboFilter, &QComboBox::activated, this,
            [this](int) { SetFilter(ComboFilter->currentText()); });
    connect(ComboRoot, &QComboBox::activated, this,
            [this](int index) { SetRoot(ComboRoot->itemText(index)); });
    // The guard check keeps a refill done during navigation from starting another one. A pick by
    // the user warns when the directory is gone.
    connect(ComboDir, &QComboBox::activated, this, [this](int) {
        if (!gExplorerGuard)
            SetDirectory(ComboDir->currentText(), true, true);
    });
}

void TFormExplorer::ApplyFont()
{
    // Compares first, so an unchanged font is not set again.
    if (gConfig && TreeExplorer->font() != gConfig->FontWorkspace)
        TreeExplorer->setFont(gConfig->FontWorkspace);
}

void TFormExplorer::paintEvent(QPaintEvent *event)
{
    // EnsureModel returns at once after its first call, so only the first paint does any work.
    EnsureModel();
    QWidget::paintEvent(event);
}

// Makes the model once. Its root path is empty, names that do not match the filter are hidden
// rather than greyed, and each stored column width other than -1 is applied. It then returns to
// the latest directory if that still exists, without a warning.
void TFormExplorer::EnsureModel()
{
    if (m_model)
        return;
    m_model = new QFileSystemModel(this);
    m_model->setRootPath(QString());
    m_model->setNameFilterDisables(false);
    m_model->setFilter(QDir::Files | QDir::Drives | QDir::AllDirs | QDir::Hidden |
                       QDir::NoDotAndDotDot);
    TreeExplorer->setModel(m_model);
    TreeExplorer->header()->setStretchLastSection(false);
    for (int i = 0; i < 4; ++i)
        if (columnWidths[i] != -1)
            TreeExplorer->header()->resizeSection(i, columnWidths[i]);
    // Only the first history entry is tried; a missing directory is skipped silently.
    if (dirHistory.GetCount() > 0 && DirectoryExists(dirHistory.Get(0)))
        SetDirectory(dirHistory.Get(0), true, false);
    // Only the edit text changes; the model has no name filters yet, so every file is listed.
    ComboFilter->setEditText(QStringLiteral("*"));
    ComboRoot->setEditText(QString());
}

void TFormExplorer::RefillCombo(QComboBox *box, const RHistoryList &history)
{
    // Signals are blocked so the combo's own handlers stay quiet during the refill, and the
    // earlier blocking state is then restored. The current index is 0 (the first history entry),
    // or -1 for an empty history.
    const bool blocked = box->blockSignals(true);
    FillComboBox(box, history, false);
    box->setCurrentIndex(box->count() ? 0 : -1);
    box->blockSignals(blocked);
}

// Returns at once while the guard is set, so a call made again from the tree's expanded signal or
// the combo is dropped. An empty or missing path changes nothing and warns only when warn is true.
// Without a model, only the history and combo change.
void TFormExplorer::SetDirectory(const QString &path, bool select, bool warn)
{
    if (gExplorerGuard)
        return;
    ExplorerGuard guard;
    if (!path.isEmpty() && DirectoryExists(path)) {
        dirHistory.Add(path);
        RefillCombo(ComboDir, dirHistory);
        // expand() emits expanded, which reaches On_TreeExpanded and SetDirectory again; the guard
        // held here drops that call.
        if (select && m_model) {
            const QModelIndex index = m_model->index(path);
            if (index.isValid()) {
                TreeExplorer->setCurrentIndex(index);
                TreeExplorer->expand(index);
                TreeExplorer->scrollTo(index, QAbstractItemView::PositionAtTop);
            }
        }
    } else if (warn) {
        ShowWarning(QStringLiteral("Directory '") + path + QStringLiteral("' could not be found."));
    }
}

// Records the root (an empty text as the no-root entry), sets the model's root path and points the
// tree at it. Example: "(none)" gives an empty root and an invalid index, so the tree shows the
// model's top level and the status is cleared. A path the model cannot index shows a status
// warning, and the tree still gets the invalid index.
void TFormExplorer::SetRoot(const QString &text)
{
    EnsureModel();
    rootHistory.Add(text.isEmpty() ? kExplorerNoRoot : text);
    RefillCombo(ComboRoot, rootHistory);
    const QString root = text == kExplorerNoRoot ? QString() : text;
    m_model->setRootPath(root);
    const QModelIndex index = root.isEmpty() ? QModelIndex() : m_model->index(root);
    if (root.isEmpty() || index.isValid()) {
        // For an empty root this does nothing (empty path, warn false); a valid root is added to
        // the directory history without being selected.
        SetDirectory(root, false, false);
        ClearStatusMessage();
    } else {
        ShowStatusWarning(QStringLiteral("Invalid root directory '") + root + QStringLiteral("'."));
    }
    TreeExplorer->setRootIndex(index);
    ComboRoot->setEditText(root);
}

// Splits on commas, semicolons and spaces and turns each "*.*" into "*". Example: "*.cpp;*.h *.*"
// gives {"*.cpp", "*.h", "*"}.
QStringList TFormExplorer::SplitFilter(const QString &text)
{
    QStringList masks;
    QString mask;
    for (QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(' ')) {
            masks << (mask == QLatin1String("*.*") ? QStringLiteral("*") : mask);
            mask.clear();
        } else {
            mask += c;
        }
    }
    if (!mask.isEmpty())
        masks << (mask == QLatin1String("*.*") ? QStringLiteral("*") : mask);
    return masks;
}

// Empty text is ignored, so the model's masks are never cleared here. Otherwise the text goes to
// the history and combo first, then to the model as masks.
void TFormExplorer::SetFilter(const QString &text)
{
    if (text.isEmpty())
        return;
    filterHistory.Add(text);
    RefillCombo(ComboFilter, filterHistory);
    EnsureModel();
    m_model->setNameFilters(SplitFilter(text));
}

// Refills all three combos under the guard so that no navigation starts, and shows the no-root
// entry as empty edit text. A headerHeight of zero or less leaves the header alone.
void TFormExplorer::RefreshCombos(int headerHeight)
{
    {
        ExplorerGuard guard;
        RefillCombo(ComboFilter, filterHistory);
        RefillCombo(ComboDir, dirHistory);
        RefillCombo(ComboRoot, rootHistory);
        if (ComboRoot->currentText() == kExplorerNoRoot)
            ComboRoot->setEditText(QString());
    }
    if (headerHeight > 0)
        TreeExplorer->header()->setFixedHeight(headerHeight);
}

void TFormExplorer::On_ExplorerContextMenu(const QPoint &pos)
{
    m_menu->popup(TreeExplorer->viewport()->mapToGlobal(pos));
}

// Enter on an emptied root field clears the root.
void TFormExplorer::On_ComboRoot_returnPressed()
{
    if (ComboRoot->currentText().isEmpty())
        SetRoot(QString());
}

// Opens the current item whether it is a file or a folder, unlike activation. Nothing happens
// without a model, a current item or a hook.
void TFormExplorer::On_OpenTriggered()
{
    if (!m_model || !TreeExplorer->currentIndex().isValid())
        return;
    if (OpenFileHook)
        OpenFileHook(m_model->filePath(TreeExplorer->currentIndex()));
}

// Only files are passed to the hook; activating a folder does nothing here.
void TFormExplorer::On_TreeActivated(const QModelIndex &index)
{
    if (m_model && index.isValid() && !m_model->isDir(index) && OpenFileHook)
        OpenFileHook(m_model->filePath(index));
}

// A folder that is expanded is recorded in the directory history without selection or warning.
// During a guarded navigation the call is dropped.
void TFormExplorer::On_TreeExpanded(const QModelIndex &index)
{
    if (m_model)
        SetDirectory(m_model->filePath(index), false, false);
}
