#pragma once
// What the document-state, environment and clipboard built-ins need from the
// main window: the program-wide list of open pages, each page's document,
// template and saved position, the editor state of a page and the mouse
// wheel setting. Programs run in the worker thread, so an installed access
// must answer the editor questions from a snapshot the GUI thread made or by
// asking the GUI thread through the bridge; it must never read widgets from
// the worker. The default serves runs without a main window: no open pages,
// and a view state of zeros.
#include "base/Types.h"
#include <QByteArray>
#include <QString>

class RClipboard;
class RCompile;
class RFile;
class TFormEdit;

struct RPageViewState
{
    Rint64 Cursor = 0;
    Rint64 SelectionStart = 0;
    Rint64 SelectionSize = 0;
    Rint64 StartingAddress = 0;
    int BytesPerRow = 16;
    int CharSet = 0;
    // The document's own sector size, else its Edit As interface's.
    int SectorSize = 512;
    bool Focused = false;
    // Text mode, and the length of the byte-order mark text starts after.
    bool TextMode = false;
    int BomLength = 0;
    QString InterfaceName; // with its "&" marks
};

class RStateAccess
{
public:
    virtual ~RStateAccess();
    // Pages in the program-wide list of open pages.
    virtual int OpenPageCount();
    // The page the editor shows in front; null when there is none.
    virtual TFormEdit *CurrentPage();
    virtual RFile *PageFile(TFormEdit *page);
    virtual QString PageFileName(TFormEdit *page);
    // The compile whose results the page shows, and its template's path.
    virtual RCompile *PageTemplateCompile(TFormEdit *page);
    virtual QString PageTemplateFileName(TFormEdit *page);
    // Where a run left its read position on the page.
    virtual Rint64 SavedPosition(TFormEdit *page);
    virtual void SetSavedPosition(TFormEdit *page, Rint64 position);
    virtual RPageViewState ViewState(TFormEdit *page);
    virtual int MouseWheelScrollSpeed();
    virtual void SetMouseWheelScrollSpeed(int speed);
    // The compile that holds the page's bookmarks, or null.
    virtual RCompile *PageBookmarkCompile(TFormEdit *page);

    // The program's clipboard: the main window's access carries these out
    // on the GUI thread and returns once the slot holds the data. The
    // default keeps its own slots and never reaches the system clipboard.
    virtual int ClipboardSlot();
    // The current slot's bytes; false without data.
    virtual bool ClipboardData(QByteArray *bytes);
    // Replaces the current slot's bytes and publishes them as plain data.
    // 0, or -1 when the slot could not take them.
    virtual int ClipboardPut(const QByteArray &bytes, int charSet, int byteOrder);

    static RStateAccess *Get();
    // Installs a replacement (null restores the default); not owned.
    static void Install(RStateAccess *access);
};
