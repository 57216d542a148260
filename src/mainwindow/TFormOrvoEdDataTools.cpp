// Tools > Convert, the Operations menu, Tools > Disassemble and its panel,
// and the base converter.
#include "mainwindow/TFormOrvoEd.h"

#include "base/streams/RStreamIO.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "datatools/RCharConvert.h"
#include "document/RCharSet.h"
#include "document/RDataPage.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"
#include "tools/TFormBaseConverter.h"
#include "tools/TFormConverter.h"
#include "tools/TFormDisasm.h"
#include "tools/TFormOperation.h"
#include "tools/TFormOutputDisasm.h"
#include "tools/RDataToolsSupport.h"

#include <QDockWidget>
#include <QKeySequence>
#include <QPointer>

#include <climits>
#include <functional>

namespace {

// A built-in block that first takes the open dialog's sizes when written.
template<class T> class RDataToolStateBlock : public RStateBlockOf<T>
{
public:
    // The block starts from a copy of the built-in data of its row.
    explicit RDataToolStateBlock(const T &data) : RStateBlockOf<T>(data) {}
    void Serialize(RStreamIO &io) override
    {
        // On writing, the main window first stores the geometry of any open dialogs, so the
        // written data is current. Reading goes straight to the base block.
        if (io.IsWriting() && gMainWindow)
            gMainWindow->StoreDataToolsState();
        RStateBlockOf<T>::Serialize(io);
    }
    // The clone is a plain RStateBlockOf, so copies do not trigger the store again.
    RStateBlock *Clone() const override { return new RStateBlockOf<T>(this->Data); }
};

template<class T> void DataToolsWrapRow(int row)
{
    T *current = RStateBlocks::BuiltIn<T>(row);
    // A row with no built-in data, or one already wrapped, is left alone, so a second install
    // registers nothing new.
    if (!current || dynamic_cast<RDataToolStateBlock<T> *>(RStateBlocks::Get(row)))
        return;
    RStateBlocks::Register(row, new RDataToolStateBlock<T>(*current));
}

// Data-tool dialogs are parented to the main window's top-level window.
QWidget *DataToolsParent(TFormOrvoEd *window)
{
    return window->window();
}

// These flags give a dialog with a title, a system menu and a close button.
constexpr Qt::WindowFlags kDataToolsFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

} // namespace

void TFormOrvoEd::InstallDataTools(TFormOrvoEd *window)
{
    // A null window clears all four hooks, so the tool classes stop calling back into the main
    // window.
    if (!window) {
        TFormOutputDisasm::ExportCSVHook = nullptr;
        TFormOutputDisasm::ExportXMLHook = nullptr;
        TFormBaseConverter::HiddenHook = nullptr;
        TFormBaseConverter::CharSetHook = nullptr;
        return;
    }
    TFormOutputDisasm::ExportCSVHook = [](const QString &name, RTemplateView *view) {
        // Each hook looks up gMainWindow when it is called. Without a main window, exports return
        // -1.
        return gMainWindow ? gMainWindow->ExportViewCSV(name, view) : -1;
    };
    TFormOutputDisasm::ExportXMLHook = [](const QString &name, RTemplateView *view) {
        return gMainWindow ? gMainWindow->ExportViewXML(name, view) : -1;
    };
    TFormBaseConverter::HiddenHook = [] {
        if (gMainWindow)
            gMainWindow->UpdateToolsMenu(false);
    };
    TFormBaseConverter::CharSetHook = [](int *endian) -> RCharSet * {
        TFormEdit *page = gCurrentEditor;
        // Without a current page, the hook returns null and leaves *endian untouched.
        if (!page)
            return nullptr;
        *endian = page->GetEndian();
        return page->charSet;
    };
    // The four wrapped rows make saved state pick up live dialog sizes.
    DataToolsWrapRow<RBaseConverterState>(11);
    DataToolsWrapRow<ROperationDialogState>(12);
    DataToolsWrapRow<RConvertDialogState>(18);
    DataToolsWrapRow<RIntValuesState>(43);
}

void TFormOrvoEd::StoreDataToolsState()
{
    // Only dialogs already created store their geometry. The base converter counts only while its
    // guarded pointer still holds one.
    if (m_converterDialog)
        m_converterDialog->StoreGeometry();
    if (m_operationDialog)
        m_operationDialog->StoreGeometry();
    if (m_disasmDialog)
        m_disasmDialog->StoreGeometry();
    if (auto *b = qobject_cast<TFormBaseConverter *>(baseConverterWindow.data()))
        b->StoreState();
}

// ---- Convert

TFormConverter *TFormOrvoEd::ConverterDialog()
{
    // The dialog is created on first use and kept afterwards.
    if (!m_converterDialog)
        m_converterDialog = new TFormConverter(DataToolsParent(this));
    return m_converterDialog;
}

bool TFormOrvoEd::StartConvertJob(TFormEdit *page)
{
    TFormConverter *dialog = m_converterDialog;
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!dialog || !doc)
        return false;
    const Rint64 size = doc->Size();
    Rint64 start = 0, length = size;
    // Range 1 with a selection converts just that selection; otherwise the whole document is used.
    // Example: a 1000-byte file with bytes 100 to 149 selected gives start 100, length 50, and
    // whole false.
    if (dialog->GetRange() == 1 && page->GetSelectionSize() > 0) {
        start = page->GetSelectionStart();
        length = page->GetSelectionSize();
    }
    const bool whole = start == 0 && length == size;
    RCharSet *source = dialog->GetSourceCharSet();
    RCharSet *target = dialog->GetTargetCharSet();
    const int fromEndian = dialog->GetSourceEndian();
    const int toEndian = dialog->GetTargetEndian();
    const int lineFeed = dialog->GetLinefeedType();
    const int mark = dialog->GetMarkMode();
    // The replacement character is truncated to 16 bits.
    const uint16_t replacement = uint16_t(dialog->GetReplacement());
    // The refusals (a drive, a blocked document) come before the job.
    if (doc->IsEditBlocked(1))
        return false;
    // Both lambdas capture by value, so the job does not read the dialog after it starts.
    auto work = [=](RDataPage *data) -> Rint64 {
        return ConvertRange(data, start, length, source, fromEndian, target, toEndian, lineFeed,
                            replacement, mark);
    };
    auto done = [=](TFormEdit *p, Rint64 converted) {
        if (!gMainWindow)
            return;
        // The converted count is capped at INT_MAX before it reaches FinishConvert.
        const int result = converted > INT_MAX ? INT_MAX : int(converted);
        gMainWindow->FinishConvert(p, whole, result, source, target, fromEndian, toEndian,
                                   toEndian, lineFeed);
    };
    // True only when StartDataToolJob returned a job.
    return StartDataToolJob(page, DATATOOL_OP_CONVERT, work, done) != nullptr;
}

// ---- Hex Operations

TFormOperation *TFormOrvoEd::OperationForm()
{
    if (!m_operationDialog)
        m_operationDialog = new TFormOperation(DataToolsParent(this));
    return m_operationDialog;
}

// ---- Disassemble

TFormDisasm *TFormOrvoEd::DisasmDialog()
{
    if (!m_disasmDialog)
        m_disasmDialog = new TFormDisasm(DataToolsParent(this));
    return m_disasmDialog;
}

TFormOutputDisasm *TFormOrvoEd::DisasmPanel() const
{
    return m_disasmPanel;
}

QWidget *TFormOrvoEd::CreateDisasmPanel(QDockWidget *dock)
{
    m_disasmPanel = new TFormOutputDisasm(dock);
    return m_disasmPanel;
}

void TFormOrvoEd::DisasmPageLeaving()
{
    // The disassembly view position is kept when the page is left.
    if (m_disasmPanel)
        m_disasmPanel->SaveViewPosition();
}

void TFormOrvoEd::DisasmPageEntered()
{
    if (!m_disasmPanel)
        return;
    // The view is rebuilt for the entered page before the saved position is reapplied to it.
    m_disasmPanel->UpdateView();
    m_disasmPanel->RestoreViewPosition();
    m_disasmPanel->RefreshIfVisible();
}

// ---- Base converter

TFormBaseConverter *TFormOrvoEd::BaseConverterDialog(bool create)
{
    // The cast yields null when the window is gone or is not a base converter. A new one is made
    // only when create is set.
    auto *dialog = qobject_cast<TFormBaseConverter *>(baseConverterWindow.data());
    if (!dialog && create) {
        dialog = new TFormBaseConverter(DataToolsParent(this), kDataToolsFlags);
        baseConverterWindow = dialog;
        TFormBaseConverter::ApplySavedGeometry(dialog);
    }
    return dialog;
}

void TFormOrvoEd::ShowBaseConverter(bool show)
{
    // Hiding never creates the converter.
    TFormBaseConverter *dialog = BaseConverterDialog(show);
    if (!dialog)
        return;
    if (show) {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    } else {
        dialog->hide();
    }
}

void TFormOrvoEd::RestoreBaseConverter()
{
    // The converter reappears only if its saved state recorded it as visible.
    if (TFormBaseConverter::State()->visible)
        ShowBaseConverter(true);
}
