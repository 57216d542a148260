/*
 * Builds the shared fixture for the bookmark tests: an environment, a sink that keeps warnings
 * apart, a temporary directory that holds the bookmarks file, and one opened page made current.
 * Tests call the operations singleton through ops and read results back through the page's
 * bookmark compile. Open swaps in a new page and makes it current, so bookmarks stored for the old
 * one can be picked up again. The destructor clears the current page before releasing it, so the
 * host never points at a freed page.
 */
#pragma once
// A page of the recording host made current, with the program's message
// sink recording boxes and status texts, for the bookmark operations.
#include "../page/PageTestSupport.h"
#include "RecordingSink.h"

#include "base/containers/RQuickList.h"
#include "base/containers/RRangeList.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "results/TFormAddBookmark.h"

namespace bookmarktest {

// Keeps status warnings apart from status messages.
class Sink : public orvotest::RecordingSink
{
public:
    // Each warning goes into both lists, so tests that check status.last() also see warnings.
    void ShowStatusWarning(const QString &text, int, int) override
    {
        warnings.append(text);
        status.append(text);
    }
    QStringList warnings;
};

struct BookmarkPage
{
    pagetest::Environment env;
    Sink sink;
    QTemporaryDir dir;
    std::unique_ptr<pagetest::Page> p;
    // The operations object is a singleton shared by every fixture, so its state carries across
    // tests.
    TFormAddBookmark *ops = TFormAddBookmark::Get();

    explicit BookmarkPage(int size = 256)
    {
        // Pointing the bookmarks file into the temporary directory keeps each test's records out
        // of the others' way.
        env.config.BookmarkFileName = dir.filePath(QStringLiteral("Bookmarks.1bk"));
        Open(QByteArray(size, 'A'));
    }
    void Open(const QByteArray &bytes)
    {
        p = std::make_unique<pagetest::Page>(pagetest::OpenedDoc(dir, bytes),
                                             pagetest::MakeInterface(false), CHARSET_ANSI);
        env.host.current = p->page.get();
    }
    // The current page is cleared first, so nothing can reach the page while it is being released.
    ~BookmarkPage()
    {
        env.host.current = nullptr;
        p.reset();
    }
    TFormEdit *page() { return p->page.get(); }
    RCompile *compile() { return page()->bookmarkCompile; }
    // Returns 0 when the page has no bookmark compile, which is the case again after the last
    // bookmark is removed.
    int Count() { return compile() ? RBookmarkCompile::GetVariableCount(compile()) : 0; }
    RVariable *At(int i) { return RBookmarkCompile::GetVariable(compile(), i); }
    QString NameAt(int i) { return QString::fromUtf8(At(i)->Name ? At(i)->Name : ""); }
    // A plain bookmark of ints (type row 4 is int).
    int Add(Rint64 start, const QString &name, Rint64 count = -1, int moves = 0)
    {
        return ops->CreateBookmark(page(), start, name, IntType(), count, 0, -1, 0x00FF00, moves);
    }
    // Looks up the builtin type whose BaseType is 4 and returns its row, or -1 if the table has
    // none.
    static int IntType()
    {
        for (int i = 0; i < BUILTIN_TYPE_COUNT; ++i)
            if (BuiltinTypes[i].BaseType == 4)
                return i;
        return -1;
    }
};

} // namespace bookmarktest
