#pragma once
// The page side of what the interpreter asks of pages: a page's document,
// its endian and its template colour ranges. The main window installs it
// with RPageServices::Install.
#include "lang/builtins/RStateAccess.h"
#include "lang/builtins/RTextPageAccess.h"
#include "lang/interp/RPageServices.h"

class RPageAccess : public RPageServices
{
public:
    RFile *PageDocument(TFormEdit *page) override;
    int PageEndian(TFormEdit *page) override;
    int PageCharSet(TFormEdit *page) override;
    RRangeList *TemplateColorRanges(TFormEdit *page, bool create) override;
    QList<TFormEdit *> OpenPages() override;
    void RememberUndoState(TFormEdit *page) override;
    void ReportScriptModifications(TFormEdit *page) override;
    void ResetSavedPosition(TFormEdit *page) override;
};

// The clipboard pages copy to and paste from (GUI thread). The current
// slot's bytes as a paste would take them (the system clipboard's text
// while another program owns it); false without data.
bool ReadPageClipboardBytes(QByteArray *bytes);
// Replaces the current slot's bytes with plain data and publishes them (the
// system clipboard too while slot 0 is current). 0, or -1.
int WritePageClipboardBytes(const QByteArray &bytes, int charSet, int byteOrder);

// The page side of the state built-ins: documents and names of pages, the
// saved read position and the view state snapshot each page keeps, so a
// run on the worker thread never reads a widget.
class RPageStateAccess : public RStateAccess
{
public:
    int OpenPageCount() override;
    TFormEdit *CurrentPage() override;
    RFile *PageFile(TFormEdit *page) override;
    QString PageFileName(TFormEdit *page) override;
    Rint64 SavedPosition(TFormEdit *page) override;
    void SetSavedPosition(TFormEdit *page, Rint64 position) override;
    RPageViewState ViewState(TFormEdit *page) override;
    RCompile *PageBookmarkCompile(TFormEdit *page) override;
    RCompile *PageTemplateCompile(TFormEdit *page) override;
    QString PageTemplateFileName(TFormEdit *page) override;
    // The settings record's wheel speed; a new one reaches the open views.
    int MouseWheelScrollSpeed() override;
    void SetMouseWheelScrollSpeed(int speed) override;
    // The main window's clipboard, reached on the GUI thread.
    int ClipboardSlot() override;
    bool ClipboardData(QByteArray *bytes) override;
    int ClipboardPut(const QByteArray &bytes, int charSet, int byteOrder) override;
};

// The page side of the text built-ins: the line index of the compile's page
// while it shows text, columns as its main view lays the text out, the
// documents of the run's open pages and the page the sorting tools work
// on. The main window installs it with RTextPageAccess::Install. Runs
// without a page keep the default answers.
class RPageTextAccess : public RTextPageAccess
{
public:
    std::shared_ptr<RLineIndex> LineIndex(RCompile *compile) override;
    Rint64 ColumnToAddress(RCompile *compile, Rint64 line, int column) override;
    int AddressToColumn(RCompile *compile, Rint64 address) override;
    RFile *FileOfNumber(RCompile *compile, int number) override;
    std::unique_ptr<RDataPage> DataPage(RCompile *compile) override;

    // The address at a display column of a line, through the page's main
    // view (wrap rows count on from the row before); -1 when the page shows
    // no text or the line does not exist. GUI thread.
    static Rint64 AddressOfColumn(TFormEdit *page, Rint64 line, int column);
    // The display column of an address in its line; -1 as above.
    static int ColumnOfAddress(TFormEdit *page, Rint64 address);
};
