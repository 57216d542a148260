/*
 * Shows the current page's disassembly compile in a template results view and keeps that listing
 * in step with edits to the page. UpdateView either refreshes the existing binding or drops the
 * old page's connections, binds the new page and compile, and listens for data invalidations.
 * On_PageDataChanged marks the listing stale when an edit touches the byte range of the compile's
 * first variable and posts a single zero-delay rebuild; Redisassemble discards that variable's
 * value and builds its rows again. m_page, m_compile, m_stale and m_redisassemblyPosted carry the
 * state between these steps.
 */
#include "tools/TFormOutputDisasm.h"

#include "ui/RWidgetState.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RConfigVersions.h"
#include "config/RStateBlocks.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"
#include "widgets/RTableView.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

// Falls back to a function-local object when block 44 is not available, so callers can always
// dereference the result.
ROutputDisasmState *TFormOutputDisasm::State()
{
    static ROutputDisasmState fallback;
    ROutputDisasmState *s = RStateBlocks::BuiltIn<ROutputDisasmState>(44);
    return s ? s : &fallback;
}

TFormOutputDisasm::TFormOutputDisasm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormOutputDisasm"));
    setWindowTitle(QStringLiteral("Disassembler"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setSpacing(0);
    GridDisasm = new RTemplateView(this);
    GridDisasm->setObjectName(QStringLiteral("GridDisasm"));
    GridDisasm->setFrameShape(QFrame::NoFrame);
    verticalLayout->addWidget(GridDisasm);
    // Each action is parented to the panel, so Qt deletes it with the panel, and gets the object
    // name its slot is named after.
    auto action = [this](const char *name, const char *text) {
        auto *a = new QAction(QLatin1String(text), this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    ActionExportCSV = action("ActionExportCSV", "Export CS&V...");
    ActionExportXML = action("ActionExportXML", "Export X&ML...");
    ActionClear = action("ActionClear", "C&lear");
    ActionAllowDocking = action("ActionAllowDocking", "&Allow Docking");
    ActionAllowDocking->setCheckable(true);
    // Connected by hand: the view holds actions of the same names.
    connect(ActionExportCSV, &QAction::triggered, this,
            &TFormOutputDisasm::on_ActionExportCSV_triggered);
    connect(ActionExportXML, &QAction::triggered, this,
            &TFormOutputDisasm::on_ActionExportXML_triggered);
    connect(ActionClear, &QAction::triggered, this, &TFormOutputDisasm::on_ActionClear_triggered);
    connect(ActionAllowDocking, &QAction::triggered, this,
            &TFormOutputDisasm::on_ActionAllowDocking_triggered);
    connect(GridDisasm, &QWidget::customContextMenuRequested, this,
            &TFormOutputDisasm::on_GridDisasm_customContextMenuRequested);

    ROutputDisasmState *s = State();
    // The view is given addresses inside the state structure rather than values, so later changes
    // to those fields, such as the export's temporary address format, are seen by the view.
    GridDisasm->SetColumnState(7, s->columns.widths, s->columns.formats, &s->view[0], &s->view[1],
                               &s->view[2], nullptr);
    if (gConfig)
        setFont(gConfig->FontOutputPanel);
}

TFormOutputDisasm::~TFormOutputDisasm()
{
    // With the source detached first, the view holds no reference to the page or compile once the
    // panel is gone.
    GridDisasm->SetSource(nullptr, nullptr, 0);
}

void TFormOutputDisasm::UpdateView()
{
    RPageHost *host = RPageHost::Get();
    TFormEdit *page = host ? host->CurrentPage() : nullptr;
    RCompile *compile = page ? page->DisasmCompile() : nullptr;
    // Same page, same compile and the view already showing it: only a stale listing is rebuilt
    // before the refresh.
    if (page == m_page && compile == m_compile && GridDisasm->Results() == compile) {
        if (m_stale)
            Redisassemble();
        GridDisasm->Refresh();
        return;
    }
    // Every connection from the previous page to this panel is dropped, so its edits cannot mark
    // the new listing stale.
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    m_compile = compile;
    // A freshly bound compile starts out current; a pending stale mark belonged to the old one.
    m_stale = false;
    if (page) {
        // Only invalidations that report changed data pass on; a whole-page invalidation arrives
        // as -1, -1, which On_PageDataChanged always treats as touching the listing.
        connect(page, &TFormEdit::onInvalidateRange, this,
                [this](qlonglong start, qlonglong end, int dataChanged) {
                    if (dataChanged)
                        On_PageDataChanged(start, end);
                });
        connect(page, &TFormEdit::onInvalidateByte, this, [this](qlonglong pos, int dataChanged) {
            if (dataChanged)
                On_PageDataChanged(pos, pos);
        });
        connect(page, &TFormEdit::onInvalidateAll, this, [this](int dataChanged) {
            if (dataChanged)
                On_PageDataChanged(-1, -1);
        });
    }
    GridDisasm->SetSource(page, compile, 0);
}

void TFormOutputDisasm::On_PageDataChanged(qlonglong start, qlonglong end)
{
    // The listing covers Start to Start + Size of the compile's first variable; without variables
    // there is nothing to rebuild.
    RCompile *compile = m_compile;
    RVariable *op = compile && compile->Variables && compile->Variables->Count > 0
                        ? compile->Variables->At<RVariable>(0)
                        : nullptr;
    if (!op)
        return;
    // A change after the listing leaves it as it is.
    if (start >= 0 && (start >= op->Start + op->Size || end < op->Start))
        return;
    // With op at Start 0x100 and Size 0x20, an edit of 0x120..0x130 is skipped because its start
    // reaches Start + Size, while 0xF0..0x100 counts since its end equals Start.
    m_stale = true;
    // Edits come a key at a time: the listing is made again once they rest.
    if (m_redisassemblyPosted || !isVisible())
        return;
    // Only one rebuild is posted at a time; while the panel is hidden nothing is posted and
    // m_stale stays set, so the next UpdateView, as from showEvent, rebuilds instead.
    m_redisassemblyPosted = true;
    // With the panel as context object, Qt drops the callback if the panel is destroyed before it
    // runs.
    QTimer::singleShot(0, this, [this] {
        m_redisassemblyPosted = false;
        // Checked again because, since the post, the panel may have been hidden or rebound by
        // UpdateView, which clears m_stale.
        if (isVisible() && m_stale) {
            Redisassemble();
            GridDisasm->Refresh();
        }
    });
}

void TFormOutputDisasm::Redisassemble()
{
    // Cleared first so the early return below also leaves no stale mark.
    m_stale = false;
    RCompile *compile = m_compile;
    if (!compile || !compile->Variables || compile->Variables->Count == 0)
        return;
    RVariable *op = compile->Variables->At<RVariable>(0);
    // The instruction table goes with the bytes it was read from; the rows
    // are made again, opened as they were.
    RList *rows = RVariableRows::GetRowList(compile, 0);
    // Whether row 0 was expanded is read before the value is deleted, then applied to the rebuilt
    // row 0.
    const bool opened = rows && rows->Count > 0 && rows->At<RVariableRow>(0)->IsExpanded();
    delete op->Value;
    // Nulled right after the delete so the variable keeps no pointer to freed memory while its
    // rows are built again.
    op->Value = nullptr;
    rows = RVariableRows::BuildRowList(compile, 0, 1, 0, 0);
    if (opened && rows && rows->Count > 0)
        RVariableRows::ExpandRow(compile, rows, 0, 1, 0, 0);
}

// Leaves m_stale and any posted rebuild alone; a posted callback then finds m_compile null and
// Redisassemble returns early.
void TFormOutputDisasm::Unbind()
{
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = nullptr;
    m_compile = nullptr;
    GridDisasm->SetSource(nullptr, nullptr, 0);
}

void TFormOutputDisasm::RefreshIfVisible()
{
    if (isVisible())
        UpdateView();
}

void TFormOutputDisasm::SaveViewPosition()
{
    RPageHost *host = RPageHost::Get();
    TFormEdit *page = host ? host->CurrentPage() : nullptr;
    if (!page)
        return;
    const QModelIndex current = GridDisasm->currentIndex();
    // -1 records that no cell was current; RestoreViewPosition then skips the cell.
    page->disasmRow = current.isValid() ? current.row() : -1;
    page->disasmColumn = current.isValid() ? current.column() : -1;
    page->disasmScrollX = GridDisasm->horizontalScrollBar()->value();
    page->disasmScrollY = GridDisasm->verticalScrollBar()->value();
}

void TFormOutputDisasm::RestoreViewPosition()
{
    RPageHost *host = RPageHost::Get();
    TFormEdit *page = host ? host->CurrentPage() : nullptr;
    if (!page)
        return;
    // The cell is restored only when one was recorded and its row still exists in the current
    // model; the scroll offsets are always set, and QScrollBar clamps them to its range.
    if (page->disasmRow != -1 && page->disasmColumn != -1 && GridDisasm->model() &&
        page->disasmRow < GridDisasm->model()->rowCount())
        GridDisasm->setCurrentIndex(
            GridDisasm->model()->index(page->disasmRow, page->disasmColumn));
    GridDisasm->horizontalScrollBar()->setValue(page->disasmScrollX);
    GridDisasm->verticalScrollBar()->setValue(page->disasmScrollY);
}

void TFormOutputDisasm::ApplyFont()
{
    // Returns without configuration or when the font is already current, sparing a row-height
    // recalculation.
    if (!gConfig || gConfig->FontOutputPanel == font())
        return;
    setFont(gConfig->FontOutputPanel);
    GridDisasm->setFont(gConfig->FontOutputPanel);
    GridDisasm->UpdateRowHeight();
}

void TFormOutputDisasm::ApplyFontAndWidths()
{
    ApplyFont();
    GridDisasm->ApplyColumnWidths(7);
}

void TFormOutputDisasm::ReadState(FILE *stream, int version)
{
    if (RStateBlock *block = RStateBlocks::Get(44))
        block->Read(stream, version);
}

void TFormOutputDisasm::WriteState(FILE *stream)
{
    // Written with the current configuration version, whatever version ReadState was given.
    if (RStateBlock *block = RStateBlocks::Get(44))
        block->Write(stream, RConfigVersion::kConfigVersion);
}

void TFormOutputDisasm::on_ActionExportCSV_triggered()
{
    // The addresses go out as plain numbers while exported.
    ROutputDisasmState *s = State();
    // The first column's format is swapped only around the hook call and restored afterwards, hook
    // or not; the view sees the swap through the address it was given in the constructor.
    const int32_t saved = s->columns.formats[0];
    s->columns.formats[0] = 10001;
    if (ExportCSVHook)
        ExportCSVHook(QStringLiteral("Disasm"), GridDisasm);
    s->columns.formats[0] = saved;
}

void TFormOutputDisasm::on_ActionExportXML_triggered()
{
    if (ExportXMLHook)
        ExportXMLHook(QStringLiteral("Disasm"), GridDisasm);
}

void TFormOutputDisasm::on_ActionClear_triggered()
{
    RPageHost *host = RPageHost::Get();
    TFormEdit *page = host ? host->CurrentPage() : nullptr;
    if (!page)
        return;
    // Unbind comes first so the view releases the compile before the page clears its disassembly;
    // UpdateView then binds whatever the page now offers, and the page's saved position is applied
    // to it.
    Unbind();
    page->ClearDisassembly();
    UpdateView();
    RestoreViewPosition();
    ShowStatusMessage(QStringLiteral("Cleared disassembler."));
}

void TFormOutputDisasm::on_ActionAllowDocking_triggered(bool checked)
{
    State()->dockable = checked ? 1 : 0;
    SetDockable(this, checked);
}

void TFormOutputDisasm::on_GridDisasm_customContextMenuRequested(const QPoint &pos)
{
    // Built once on first request and reused; action states and the docking check are refreshed on
    // every popup.
    if (!m_menu) {
        m_menu = new QMenu(this);
        GridDisasm->AddCopyMenu(m_menu);
        m_menu->addSeparator();
        m_menu->addAction(ActionExportCSV);
        m_menu->addAction(ActionExportXML);
        m_menu->addSeparator();
        if (QMenu *formats = GridDisasm->GetDisplayFormatMenu())
            m_menu->addMenu(formats);
        m_menu->addSeparator();
        m_menu->addAction(ActionClear);
        m_menu->addSeparator();
        m_menu->addAction(ActionAllowDocking);
    }
    GridDisasm->UpdateActions();
    UpdateDockActions(this, ActionAllowDocking, nullptr);
    PopupMenuAtHeader(GridDisasm, m_menu, pos);
}

void TFormOutputDisasm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Binding on show picks up a page switch or a stale mark that arrived while the panel was
    // hidden.
    UpdateView();
}
