// The bookmarks file reader and the showing of its sets: every set is loaded,
// bound to a document, built into rows whose names, values and colours are
// asked for, and opened row by row; what is read writes back, and that
// writes back to the same bytes.
#include "FuzzSupport.h"

#include "base/containers/RList.h"
#include "base/containers/RRangeList.h"
#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariableRows.h"

#include <memory>

static RFile *gDocument = nullptr;

// Shows one set as the bookmarks panel would, with a bounded number of rows.
static void ShowSet(RCompile *compile)
{
    RBookmarkCompile::Bind(compile, gDocument);
    RList *rows = RVariableRows::BuildRowList(compile, 0, 1, 0, 0);
    for (int i = 0; i < rows->Count && i < 64; ++i) {
        RRowTexts::GetRowName(compile, rows, i, true);
        RRowTexts::GetRowValue(compile, rows, i, 0);
        RRowTexts::GetRowValueType(compile, rows, i);
        if (RVariableRows::GetRowExpandState(compile, rows, i) == 0 && rows->Count < 200000)
            RVariableRows::ExpandRow(compile, rows, i, 1, 0, 0);
    }
    RRangeList ranges(RRangeList::NoText);
    compile->CollectAllColorRanges(&ranges);
    RList path;
    for (Rint64 position : {Rint64(0), Rint64(1), Rint64(77), gDocument->Size() - 1})
        RVariableRows::FindRowAtPosition(compile, position, &path);
    RVariableRows::ClearRows(&path);
    RVariableRows::FreeRowLists(compile);
    compile->File = nullptr;
}

// Reads the bookmarks file at path, shows every set and writes them to
// target; false when the file was not read.
static bool Pass(const QString &path, const QString &target, QByteArray *written)
{
    RConfig config;
    config.BookmarkFileName = path;
    config.OldBookmarkNames.clear();
    int32_t version = 0;
    if (!RBookmarksFile::ReadBookmarkFile(config, version)) {
        RBookmarksFile::ClearBookmarkFiles(config);
        return false;
    }
    for (int i = 0; i < config.BookmarkFiles.Count; ++i) {
        RBookmarkFile *entry = config.BookmarkFiles.At<RBookmarkFile>(i);
        if (auto *set =
                dynamic_cast<RBookmarkCompile *>(RBookmarksFile::LoadBookmarkSet(config, entry)))
            ShowSet(set->compile);
    }
    config.BookmarkFileName = target;
    const bool wrote = RBookmarksFile::WriteBookmarkFile(config);
    RBookmarksFile::ClearBookmarkFiles(config);
    if (!wrote)
        orvofuzz::Broken("bookmarks that were read could not be written");
    *written = orvofuzz::Read(target);
    return true;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    orvofuzz::Init(argc, argv);
    RBookmarkCompile::InstallFactory();
    // A document of 1 MiB that takes no memory: one block of fill bytes.
    gDocument = NewFileObject(RFile::KindTemporary, 0);
    gDocument->New(QStringLiteral("document.bin"), false);
    gDocument->InsertBytes(0, 1 << 20, nullptr, 0x5A, RFile::UndoNone);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = orvofuzz::Write(QStringLiteral("Bookmark.1bk"), data, size);
    QByteArray first, second;
    if (Pass(path, orvofuzz::Path(QStringLiteral("First.1bk")), &first)) {
        if (!Pass(orvofuzz::Path(QStringLiteral("First.1bk")),
                  orvofuzz::Path(QStringLiteral("Second.1bk")), &second))
            orvofuzz::Broken("written bookmarks could not be read back");
        if (second != first)
            orvofuzz::Broken("bookmarks read back do not write the same bytes");
    }
    orvofuzz::EndInput();
    return 0;
}
