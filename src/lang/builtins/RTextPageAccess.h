#pragma once
// What the text built-ins need from the page that shows the document: its
// line index while it shows text, and the text view's geometry, which the
// main window reads on the GUI thread for the worker. The default serves
// runs without a main window: a line index scanned from the compile's
// document for each call, no view (the geometry questions fail) and no
// other open file than the compile's document.
#include "base/Types.h"
#include <memory>

class RCompile;
class RLineIndex;
class RFile;
class RDataPage;

class RTextPageAccess
{
public:
    virtual ~RTextPageAccess();
    // The line index of the compile's page, or null when the page shows no
    // text. A shared pointer so the default can hand out one it made.
    virtual std::shared_ptr<RLineIndex> LineIndex(RCompile *compile);
    // Absolute address at a displayed column of a line; -1 on failure.
    virtual Rint64 ColumnToAddress(RCompile *compile, Rint64 line, int column);
    // Displayed column of an absolute address; -1 on failure.
    virtual int AddressToColumn(RCompile *compile, Rint64 address);
    // The document of entry number of the compile's open files; null when
    // there is none (the default knows the compile's document as number 0).
    virtual RFile *FileOfNumber(RCompile *compile, int number);
    // The page the data tools (sorting) work on. The default stands for the
    // compile's document with the line index of LineIndex().
    virtual std::unique_ptr<RDataPage> DataPage(RCompile *compile);

    static RTextPageAccess *Get();
    // Installs a replacement (null restores the default); not owned.
    static void Install(RTextPageAccess *access);
};
