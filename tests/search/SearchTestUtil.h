/*
 * Helpers that build a document from given bytes, read it back whole, and wrap an RFind with its
 * page and settings. A test changes Engine::settings and then calls Setup or SetupReplace, which
 * hand the page and settings to the find. All() then runs a find-all into a fresh hit set and
 * flattens the first file's hits into (start, length) pairs, the same shape the naive reference
 * searches return.
 */
#pragma once
// Documents with known bytes for the search tests.
#include "document/RFile.h"
#include "document/RUndoLog.h"
#include "search/RFind.h"
#include "search/RFindRanges.h"

#include "TestUtil.h"
#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>
#include <vector>

namespace searchtest {

inline std::unique_ptr<RFile> MakeDoc(const QByteArray &bytes)
{
    std::unique_ptr<RFile> f(NewFileObject(RFile::KindDocument, 0));
    // Empty input skips the insert and leaves an empty document; the fill uses UndoNone, so it is
    // not recorded for undo.
    if (!bytes.isEmpty())
        f->InsertBytes(0, bytes.size(), bytes.constData(), -1, RFile::UndoNone);
    f->EnsureUndoLog();
    return f;
}

inline QByteArray Contents(RFile *f)
{
    // The buffer is sized to the whole document and filled by one read from offset 0.
    QByteArray out(int(f->Size()), '\0');
    f->ReadBytes(0, f->Size(), out.data());
    return out;
}

// An engine set up over a document with the given settings.
struct Engine
{
    RFind find;
    RFindFilePage page;
    RFindSettings settings{1};
    // The page is built over the caller's file, so that file must outlive the Engine.
    explicit Engine(RFile *f, bool textMode = false, int bom = 0) : page(f, textMode, bom) {}
    void Setup(const QString &value, int type, int endian = 0, int charSet = 1)
    {
        find.SetupFind(&page, settings, value, nullptr, 0, type, endian, charSet, 0, 0);
    }
    void SetupReplace(const QString &value, int type, const QString &repl, int replType = -1,
                      int charSet = 1)
    {
        // A negative replType makes the replace text use the same type as the find text.
        find.SetupReplace(&page, settings, value, nullptr, 0, type, 0, charSet, 0, 0,
                          replType < 0 ? type : replType, repl, nullptr, 0);
    }
    // Every hit of the document as (start, length).
    std::vector<std::pair<Rint64, Rint64>> All()
    {
        RFindRanges set;
        find.FindAll(&set, 0);
        std::vector<std::pair<Rint64, Rint64>> out;
        // A search with no hits records no file, so the result is an empty vector.
        if (set.GetFileCount() > 0) {
            RFindHitList *h = set.GetFile(0)->Hits;
            for (int i = 0; i < h->GetCount(); ++i)
                out.push_back({h->GetItem(i).start, h->GetItem(i).length});
        }
        return out;
    }
};

using Hits = std::vector<std::pair<Rint64, Rint64>>;

} // namespace searchtest
