#pragma once
// What the text built-ins need from the page that shows the document: its
// line index while it shows text, and the text view's geometry, which the
// main window reads on the GUI thread for the worker. The default serves
// runs without a main window: a line index scanned from the compile's
// document for each call and no view (the geometry questions fail).
#include "base/Types.h"
#include <memory>

class RCompile;
class RLineIndex;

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

    static RTextPageAccess *Get();
    // Installs a replacement (null restores the default); not owned.
    static void Install(RTextPageAccess *access);
};
