/*
 * Connects script and built-in code to editor pages. The plain accessors read a page's document,
 * byte order, character set, colours and saved script position, and give neutral values for a null
 * page. Calls from a run that need the GUI go through WaitOnGuiThread and first check that the
 * page is still open. Without a run page they fall back to the RTextPageAccess or RStateAccess
 * versions. RPageDataPage gives a run a snapshot of the page's selection, caret and tab width, and
 * queues its own selection and caret changes back to the page.
 */
#include "page/RPageAccess.h"

#include "base/threads/RUiHooks.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RClipboard.h"
#include "document/RDataPage.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "lang/builtins/RUiAccess.h"
#include "lang/interp/RCompile.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

RFile *RPageAccess::PageDocument(TFormEdit *page)
{
    return page ? page->GetFile() : nullptr;
}

int RPageAccess::PageEndian(TFormEdit *page)
{
    return page ? page->GetEndian() : 0;
}

int RPageAccess::PageCharSet(TFormEdit *page)
{
    // A null page reads as CHARSET_ANSI.
    return page ? page->GetCharSetIndex() : CHARSET_ANSI;
}

RRangeList *RPageAccess::TemplateColorRanges(TFormEdit *page, bool create)
{
    return page ? page->GetTemplateColors(create) : nullptr;
}

QList<TFormEdit *> RPageAccess::OpenPages()
{
    return RPageHost::Get()->OpenPages();
}

int RPageStateAccess::OpenPageCount()
{
    return int(RPageHost::Get()->OpenPages().size());
}

TFormEdit *RPageStateAccess::CurrentPage()
{
    return RPageHost::Get()->CurrentPage();
}

RFile *RPageStateAccess::PageFile(TFormEdit *page)
{
    return page ? page->GetFile() : nullptr;
}

QString RPageStateAccess::PageFileName(TFormEdit *page)
{
    return page ? page->GetFileName() : QString();
}

Rint64 RPageStateAccess::SavedPosition(TFormEdit *page)
{
    // A null page's saved position reads as 0, the value ResetSavedPosition also sets.
    return page ? page->GetScriptPos() : 0;
}

void RPageStateAccess::SetSavedPosition(TFormEdit *page, Rint64 position)
{
    if (page)
        page->SetScriptPos(position);
}

RPageViewState RPageStateAccess::ViewState(TFormEdit *page)
{
    return page ? page->GetViewState() : RPageViewState();
}

void RPageAccess::ResetSavedPosition(TFormEdit *page)
{
    if (page)
        page->SetScriptPos(0);
}

void RPageAccess::RememberUndoState(TFormEdit *page)
{
    if (page)
        page->RememberUndoState();
}

void RPageAccess::ReportScriptModifications(TFormEdit *page)
{
    if (page)
        page->ReportScriptModifications(-1);
}

namespace {

// Runs work on the GUI thread and waits for it; at once when the caller is
// the GUI thread. Work dropped because the main window went away leaves
// the caller's defaults.
void WaitOnGuiThread(const std::function<void()> &work)
{
    // RUiHooks is asked first with the wait flag; when it does not take the work, RunOnGuiThread
    // runs it instead.
    if (!RUiHooks::RunOnGuiThread(work, true))
        RunOnGuiThread(work);
}

// Whether a page a run holds is still open (GUI thread).
bool IsOpenPage(TFormEdit *page)
{
    // Membership in the host's list of open pages is tested by pointer, so a closed page is
    // recognised without being dereferenced.
    return page && RPageHost::Get()->OpenPages().contains(page);
}

// The page a sort works on: what it needs of the page taken on the GUI
// thread when the run asks for it; a new selection and caret go back to
// the page through its queue, and only while it is still open.
class RPageDataPage : public RDocumentPage
{
public:
    // m_keep holds a share of the line index, so the raw pointer given to RDocumentPage stays
    // valid as long as this object.
    RPageDataPage(TFormEdit *page, RFile *file, int endian, RCharSet *charSet,
                  std::shared_ptr<RLineIndex> lines)
        : RDocumentPage(file, endian, charSet, lines.get()), m_page(page), m_keep(std::move(lines))
    {}
    void SetSelection(Rint64 start, Rint64 size) override
    {
        RDocumentPage::SetSelection(start, size);
        TFormEdit *page = m_page;
        // The update is posted to the application object's thread, or run at once when already on
        // it. It checks that the page is still open when it runs, so the run never waits and a
        // closed page is skipped.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [page, start, size] {
            if (IsOpenPage(page))
                page->SetSelection(start, size, 1);
        });
    }
    void SetCursor(Rint64 position) override
    {
        RDocumentPage::SetCursor(position);
        TFormEdit *page = m_page;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [page, position] {
            if (IsOpenPage(page))
                page->SetCursorPosition(position, RNavReason::None);
        });
    }
    // Writes the page's selection and caret into the base members directly, so nothing is sent
    // back to the page, and sets the tab width.
    void Take(const RPageViewState &state, int tabWidth)
    {
        m_selStart = state.SelectionStart;
        m_selSize = state.SelectionSize;
        m_cursor = state.Cursor;
        SetTabWidth(tabWidth);
    }

private:
    TFormEdit *m_page;
    std::shared_ptr<RLineIndex> m_keep;
};

} // namespace

std::shared_ptr<RLineIndex> RPageTextAccess::LineIndex(RCompile *compile)
{
    if (!compile->Page)
        return RTextPageAccess::LineIndex(compile);
    // The page publishes it with its view state: no wait for the GUI.
    return compile->Page->GetTextLines();
}

// Walks the wrapped rows of the line. Each row except the last subtracts its own column count
// until the column falls inside one, and then the column's x maps to an address. Example: rows of
// 40 and 30 columns and column 55 skip the first row and look up column 15 of the second. Gives -1
// outside text mode, for a bad line or column, or when a view lookup fails.
Rint64 RPageTextAccess::AddressOfColumn(TFormEdit *page, Rint64 line, int column)
{
    std::shared_ptr<RLineIndex> lines = page->GetTextLines();
    REditOrvo *view = page->MainView();
    if (!lines || !view->textMode || column < 0 || line < 0 || line >= lines->GetLineCount())
        return -1;
    const double origin = std::max(0.0, view->textLeftMargin);
    const double width = std::max(view->charWidth, 1.0);
    const int rows = std::max(1, view->LineRowCount(line));
    for (int w = 0; w < rows; ++w) {
        int columns = column;
        if (w + 1 < rows) {
            // The row's own columns: the address past its end gives them all.
            double x = 0;
            if (!view->GetTextPositionX(INT64_MAX / 2, line, w, &x, &columns))
                return -1;
            // When the view reports no column count, it is estimated from the row end's x past the
            // margin, in character widths.
            if (columns < 0)
                columns = int(std::llround((x - origin) / width));
            if (column >= columns) {
                column -= columns;
                continue;
            }
        }
        // The character whose cell holds the column: every column of a
        // tab gives the tab.
        Rint64 address = -1;
        // The +1 puts x just inside the column's cell instead of on its left edge.
        const double x = origin + column * width + 1;
        if (!view->TextXToAddress(int(std::min<double>(x, INT_MAX)), line, w, &address, nullptr,
                                  nullptr, true))
            return -1;
        return address;
    }
    return -1;
}

int RPageTextAccess::ColumnOfAddress(TFormEdit *page, Rint64 address)
{
    if (!page->GetTextLines() || !page->MainView()->textMode)
        return -1;
    Rint64 line = 0;
    int column = 0;
    // The column counts only when GetLineColumnOfAddress reports a positive result; otherwise -1.
    return page->GetLineColumnOfAddress(address, &line, &column) > 0 ? column : -1;
}

Rint64 RPageTextAccess::ColumnToAddress(RCompile *compile, Rint64 line, int column)
{
    TFormEdit *page = compile->Page;
    if (!page)
        return RTextPageAccess::ColumnToAddress(compile, line, column);
    Rint64 address = -1;
    // The view's layout is read on the GUI thread while the run waits; address stays -1 when the
    // page has closed.
    WaitOnGuiThread([&] {
        if (IsOpenPage(page))
            address = AddressOfColumn(page, line, column);
    });
    return address;
}

int RPageTextAccess::AddressToColumn(RCompile *compile, Rint64 address)
{
    TFormEdit *page = compile->Page;
    if (!page)
        return RTextPageAccess::AddressToColumn(compile, address);
    int column = -1;
    // The column stays -1 when the page has closed or the work never ran.
    WaitOnGuiThread([&] {
        if (IsOpenPage(page))
            column = ColumnOfAddress(page, address);
    });
    return column;
}

RFile *RPageTextAccess::FileOfNumber(RCompile *compile, int number)
{
    // The pages open when the run began, in their order.
    if (!compile->Files || compile->Files->Count == 0)
        return RTextPageAccess::FileOfNumber(compile, number);
    // Out of range numbers give null rather than falling back to the default lookup.
    if (number < 0 || number >= compile->Files->Count)
        return nullptr;
    TFormEdit *page = compile->Files->At<TFormEdit>(number);
    return page ? page->GetFile() : nullptr;
}

std::unique_ptr<RDataPage> RPageTextAccess::DataPage(RCompile *compile)
{
    TFormEdit *page = compile->Page;
    if (!page)
        return RTextPageAccess::DataPage(compile);
    // result stays null when the page closed before the GUI ran the work, and then the default
    // data page is used.
    std::unique_ptr<RPageDataPage> result;
    WaitOnGuiThread([&] {
        if (!IsOpenPage(page))
            return;
        result = std::make_unique<RPageDataPage>(page, page->GetFile(), page->GetEndian(),
                                                 page->charSet, page->GetTextLines());
        // The tab width comes from the page's interface, at least 1, or 4 when the page has no
        // interface.
        result->Take(page->GetViewState(),
                     page->GetInterface() ? std::max(1, page->GetInterface()->tabSize) : 4);
    });
    if (!result)
        return RTextPageAccess::DataPage(compile);
    return result;
}

RCompile *RPageStateAccess::PageBookmarkCompile(TFormEdit *page)
{
    return page ? page->bookmarkCompile : nullptr;
}

RCompile *RPageStateAccess::PageTemplateCompile(TFormEdit *page)
{
    return page ? page->templateResults : nullptr;
}

QString RPageStateAccess::PageTemplateFileName(TFormEdit *page)
{
    // Stays empty when the page is no longer open.
    QString name;
    WaitOnGuiThread([&] {
        if (IsOpenPage(page))
            name = page->templateName;
    });
    return name;
}

int RPageStateAccess::MouseWheelScrollSpeed()
{
    // Without a configuration, the RStateAccess version supplies and stores the speed.
    return gConfig ? gConfig->MouseWheelLines : RStateAccess::MouseWheelScrollSpeed();
}

void RPageStateAccess::SetMouseWheelScrollSpeed(int speed)
{
    if (!gConfig)
        return RStateAccess::SetMouseWheelScrollSpeed(speed);
    // On the GUI thread the speed is stored in the configuration and pushed to the main and split
    // views of every open page. Null views are skipped.
    WaitOnGuiThread([speed] {
        if (!gConfig)
            return;
        gConfig->MouseWheelLines = speed;
        for (TFormEdit *page : RPageHost::Get()->OpenPages())
            if (page)
                for (REditOrvo *view : {page->MainView(), page->SplitView()})
                    if (view)
                        view->SetWheelLines(speed);
    });
}

int RPageStateAccess::ClipboardSlot()
{
    int slot = 0;
    // The clipboard slot is read on the GUI thread; 0 stays when the work does not run.
    WaitOnGuiThread([&] { slot = TFormEdit::Clipboard()->CurrentSlot(); });
    return slot;
}

bool RPageStateAccess::ClipboardData(QByteArray *bytes)
{
    bool got = false;
    // Cleared first, so a call whose work is dropped returns false with empty bytes.
    bytes->clear();
    WaitOnGuiThread([&] { got = ReadPageClipboardBytes(bytes); });
    return got;
}

int RPageStateAccess::ClipboardPut(const QByteArray &bytes, int charSet, int byteOrder)
{
    int result = -1;
    // -1 stays when the work does not run.
    WaitOnGuiThread([&] { result = WritePageClipboardBytes(bytes, charSet, byteOrder); });
    return result;
}
