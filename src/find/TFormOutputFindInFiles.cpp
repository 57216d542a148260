/*
 * Implements the Find in Files panel: a grid over a result set it owns, where file rows group the
 * hit rows beneath them, plus a count-only set made on demand. Selecting a row selects its hit
 * only in a page that is already visible; activating a row opens or reuses a page for the file,
 * lends that page the panel's hits when it has none of its own, selects the hit and then gives
 * focus either to the page or back to the grid. Row data is copied out under the set's recursive
 * mutex before any page work, so the lock is not held while files open or pages change. The
 * constructor records the instance in a file-level pointer that Get returns and that the
 * destructor clears.
 */
#include "find/TFormOutputFindInFiles.h"

#include "base/threads/RMessages.h"
#include "find/RFindPanelHost.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "search/RFindHost.h"
#include "search/RFindRanges.h"
#include "widgets/RTableView.h"

#include <QAction>
#include <QKeyEvent>

#include <mutex>

namespace {
// Cleared by the destructor only when it still names that instance, so destroying an older panel
// cannot erase a newer one's registration.
TFormOutputFindInFiles *gOutputFindInFilesPanel = nullptr;

// The page showing an open document: the current page when it does, else
// the document's first page.
TFormEdit *FindInFilesPageOf(const QString &fileName)
{
    // A file that is not open yields null; callers that must show the hit then open it themselves.
    RFile *doc = RFindHost::Get()->FindOpenFile(fileName);
    if (!doc)
        return nullptr;
    // The current page is tried first, so a document shown in several pages keeps the page the
    // user is looking at.
    TFormEdit *current = RPageHost::Get()->CurrentPage();
    if (current && current->GetFile() == doc)
        return current;
    for (TFormEdit *page : RPageHost::Get()->OpenPages())
        if (page->GetFile() == doc)
            return page;
    // Reached when the document is open but no listed page holds it.
    return nullptr;
}
} // namespace

// m_results exists from construction, so ShownResults and the lock taken in SelectRowInPage and
// OpenHit always have a set; the count-only set is left null until GetResults asks for it.
TFormOutputFindInFiles::TFormOutputFindInFiles(QWidget *parent, Qt::WindowFlags flags)
    : RFindOutputPanel(2, parent), m_results(std::make_unique<RFindRanges>())
{
    setWindowFlags(windowFlags() | flags);
    setObjectName(QStringLiteral("TFormOutputFindInFiles"));
    ActionFindEnterShortcut = new QAction(this);
    ActionFindEnterShortcut->setObjectName(QStringLiteral("ActionFindEnterShortcut"));
    ActionFindEnterShortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    // With the widget context, Ctrl+Return fires only while the grid has focus; key presses the
    // shortcut misses are handled in eventFilter.
    ActionFindEnterShortcut->setShortcutContext(Qt::WidgetShortcut);
    Grid->addAction(ActionFindEnterShortcut);
    Grid->installEventFilter(this);
    connect(ActionFindEnterShortcut, &QAction::triggered, this,
            &TFormOutputFindInFiles::on_ActionFindEnterShortcut_triggered);
    connect(ActionClear, &QAction::triggered, this,
            &TFormOutputFindInFiles::on_ActionClear_triggered);
    gOutputFindInFilesPanel = this;
}

TFormOutputFindInFiles::~TFormOutputFindInFiles()
{
    if (gOutputFindInFilesPanel == this)
        gOutputFindInFilesPanel = nullptr;
    // The grid must not paint a set that is going.
    Grid->setModel(nullptr);
}

TFormOutputFindInFiles *TFormOutputFindInFiles::Get()
{
    return gOutputFindInFilesPanel;
}

// A nonzero countOnly gives the count-only set, made with CountOnly set on the first such call;
// later calls return that same object.
RFindRanges *TFormOutputFindInFiles::GetResults(int countOnly)
{
    if (!countOnly)
        return m_results.get();
    if (!m_countResults) {
        m_countResults = std::make_unique<RFindRanges>();
        m_countResults->CountOnly = 1;
    }
    return m_countResults.get();
}

QString TFormOutputFindInFiles::PanelTitle() const
{
    return m_results->ReplaceMode ? QStringLiteral("Replace in Files")
                                  : QStringLiteral("Find in Files");
}

void TFormOutputFindInFiles::SelectRowInPage(int row)
{
    QString fileName;
    Rint64 start = 0, size = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_results->Mutex);
        // Out-of-range rows and file rows carry no hit, so the grid's move leaves every page
        // untouched.
        if (row < 0 || row >= m_results->GetRowCount() || m_results->IsFileRow(row))
            return;
        fileName = m_results->GetRowFile(row)->FileName;
        start = m_results->GetRowStart(row);
        size = m_results->GetRowSize(row);
    }
    TFormEdit *page = FindInFilesPageOf(fileName);
    // Merely moving through the grid never opens a file or switches pages; a hit is selected only
    // in a page already on screen.
    if (page && page->isVisible())
        SelectHitInPage(page, start, size);
}

void TFormOutputFindInFiles::OpenHit(int row, int activate)
{
    if (row < 0)
        return;
    QString fileName;
    Rint64 start = 0, size = 0;
    int entry = -1;
    bool fileRow = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_results->Mutex);
        if (row >= m_results->GetRowCount())
            return;
        fileRow = m_results->IsFileRow(row);
        if (!fileRow) {
            entry = m_results->GetRowFileIndex(row);
            fileName = m_results->GetRowFile(row)->FileName;
            start = m_results->GetRowStart(row);
            size = m_results->GetRowSize(row);
        }
    }
    // File rows hold no hit; activating one is passed to ToggleFile and nothing is opened.
    if (fileRow) {
        ToggleFile(row);
        return;
    }
    RFindPanelHost *host = RFindPanelHost::Get();
    TFormEdit *page = FindInFilesPageOf(fileName);
    if (page) {
        host->MakeCurrent(page);
        // A page's own results stay; only an empty one borrows the file's hits.
        RFindRanges *own = page->GetFindResults(0);
        if (!own || own->GetTotalCount() == 0) {
            page->ShowFindInFilesResults(m_results.get(), entry);
            // After lending, the page's find ranges take the panel's replace flag, and
            // RefreshResults redraws the grid to match.
            page->GetFindRanges()->ReplaceMode = m_results->ReplaceMode.load();
            RefreshResults();
        }
    } else {
        // A file with no page is opened through the host; if that fails the activation stops with
        // nothing selected.
        page = host->OpenFile(fileName);
        if (!page)
            return;
        page->ShowFindInFilesResults(m_results.get(), entry);
        page->GetFindRanges()->ReplaceMode = m_results->ReplaceMode.load();
        RefreshResults();
    }
    SelectHitInPage(page, start, size);
    host->UpdateFindActions();
    // OpenHit(row, 1) from ActivateRow moves focus to the page; 0 from Ctrl+Return reactivates
    // this window and the grid so the user can step on to the next hit.
    if (activate) {
        host->FocusPage(page);
    } else {
        activateWindow();
        Grid->setFocus();
    }
}

void TFormOutputFindInFiles::on_ActionFindEnterShortcut_triggered()
{
    const QModelIndex current = Grid->currentIndex();
    // With no current cell, -1 makes OpenHit return at once.
    OpenHit(current.isValid() ? current.row() : -1, 0);
}

void TFormOutputFindInFiles::on_ActionClear_triggered()
{
    // The current page is invalidated afterwards since it may have been drawing hits lent from the
    // cleared set.
    RFindPanelHost::Get()->ClearFindInFilesResults();
    if (TFormEdit *page = RPageHost::Get()->CurrentPage())
        page->On_InvalidateAll(1);
    RefreshResults();
    ShowStatusMessage(QStringLiteral("Cleared find in files."));
}

bool TFormOutputFindInFiles::eventFilter(QObject *watched, QEvent *event)
{
    // The grid would take Ctrl+Return as a plain activation (which moves the
    // focus to the page) whenever the shortcut did not fire first.
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            ActionFindEnterShortcut->trigger();
            // Returning true consumes the key, so the grid never sees it as an activation.
            return true;
        }
    }
    return RFindOutputPanel::eventFilter(watched, event);
}

void TFormOutputFindInFiles::ImportFile(const QString &path)
{
    // The import fills the listed set, not the count-only one.
    m_results->ImportCSV(path, nullptr, 1);
}
