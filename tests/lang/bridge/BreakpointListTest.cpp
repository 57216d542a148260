/*
 * Tests breakpoint lines kept sorted and without duplicates, and how they follow edits of their
 * source document. SourceDocument builds a ten-line document and a line index scanned over it. It
 * also registers an observer as a view, so each edit of the document reaches the index. A list
 * bound to that index through SetLineIndex can turn lines into byte positions. It shifts its lines
 * either when RecomputeLines is called or by itself, telling onChanged when lines change.
 * RBreakpointSets is written to a memory stream and read back at two record versions.
 */
#include "base/text/RCharSetIds.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "lang/interp/RBreakpoints.h"
#include <QByteArray>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

std::vector<Rint64> Lines(const RBreakpointList &list)
{
    std::vector<Rint64> lines;
    for (int i = 0; i < list.GetCount(); ++i)
        lines.push_back(list.GetLine(i));
    return lines;
}

// Ten lines "line0\n" .. "line9\n", six bytes each.
struct SourceDocument
{
    // The document is declared first, so it is built before the index and observer and destroyed
    // after them.
    std::unique_ptr<RFile> Document{NewFileObject(RFile::KindDocument, 0)};
    std::unique_ptr<RLineIndex> Index;
    std::unique_ptr<RLineIndexObserver> Observer;

    SourceDocument()
    {
        QByteArray text;
        for (int i = 0; i < 10; ++i)
            text += "line" + QByteArray::number(i) + "\n";
        Document->InsertBytes(0, text.size(), text.constData(), -1, RFile::UndoNone);
        Index.reset(new RLineIndex(Document.get(), CHARSET_ANSI, 0, 0));
        // Scanning the whole document before the observer is attached gives the index all ten line
        // starts.
        Index->ScanLinefeeds(0, Document->Size());
        Observer.reset(new RLineIndexObserver(Index.get()));
        Document->AddView(Observer.get());
    }
    // The observer is removed from the document before the members are destroyed, so the document
    // never keeps a pointer to a freed observer.
    ~SourceDocument() { Document->RemoveView(Observer.get()); }
};

} // namespace

TEST(BreakpointList, LinesStayUniqueAndIncreasing)
{
    RBreakpointList list;
    // The second 5 is kept only once. No line index is bound, so 11 is accepted and GetPosition
    // returns -1.
    for (Rint64 line : {5, 2, 8, 5, 11})
        list.AddLine(line);
    EXPECT_EQ(Lines(list), (std::vector<Rint64>{2, 5, 8, 11}));
    EXPECT_TRUE(list.HasLine(8));
    EXPECT_FALSE(list.HasLine(7));
    EXPECT_TRUE(list.HasLine(2));
    EXPECT_EQ(list.GetPosition(0), -1);
    // Moving a breakpoint past later ones drops them.
    list.SetLine(1, 9);
    EXPECT_EQ(Lines(list), (std::vector<Rint64>{2, 9, 11}));
    list.RemoveLine(9);
    EXPECT_EQ(Lines(list), (std::vector<Rint64>{2, 11}));
}

TEST(BreakpointList, FollowsEditsOfTheSource)
{
    SourceDocument source;
    RBreakpointList list;
    list.SetLineIndex(source.Index.get());
    for (Rint64 line : {1, 4, 7})
        list.AddLine(line);
    EXPECT_EQ(list.GetPosition(1), 24);
    // Deleting lines 2 and 3 moves the later breakpoints up by two lines.
    source.Document->DeleteBytes(12, 12, RFile::UndoNone);
    EXPECT_TRUE(list.RecomputeLines(12));
    EXPECT_EQ(Lines(list), (std::vector<Rint64>{1, 2, 5}));
    // Deleting a range holding the start of a breakpoint's line removes it.
    source.Document->DeleteBytes(10, 4, RFile::UndoNone);
    EXPECT_TRUE(list.RecomputeLines(10));
    EXPECT_EQ(Lines(list), (std::vector<Rint64>{1, 4}));
    // Inserting at the start of a breakpoint's line leaves it where it is.
    Rint64 start = list.GetPosition(1);
    source.Document->InsertBytes(start, 3, "ab\n", -1, RFile::UndoNone);
    // The new text ends in its own line feed, so the breakpoint's text still starts a line
    // numbered 4. RecomputeLines returns false because nothing changed.
    EXPECT_FALSE(list.RecomputeLines(start));
    EXPECT_EQ(Lines(list), (std::vector<Rint64>{1, 4}));
    // Two line feeds inserted at 0 add two lines, so 1 and 4 become 3 and 6.
    source.Document->InsertBytes(0, 6, "new\nx\n", -1, RFile::UndoNone);
    EXPECT_TRUE(list.RecomputeLines(0));
    EXPECT_EQ(Lines(list), (std::vector<Rint64>{3, 6}));
}

TEST(BreakpointSets, StoredRecord)
{
    RBreakpointSets sets;
    RBreakpointList *a = sets.Find(QStringLiteral("/src/a.bt"), true);
    a->AddLine(3);
    a->AddLine(Rint64(1) << 32 | 7); // stored as its low 32 bits
    sets.Find(QStringLiteral("/src/empty.bt"), true);
    sets.SetRunToCursor(QStringLiteral("/src/a.bt"), 9);
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    sets.Write(out);
    fclose(out);
    QByteArray bytes(buffer, int(size));
    free(buffer);

    RBreakpointSets old;
    FILE *in = fmemopen(bytes.data(), size_t(bytes.size()), "rb");
    // A reader at version 10005 still returns 0 but reads no lists from this record; at 10006 both
    // lists come back.
    EXPECT_EQ(old.Read(in, 10005), 0);
    fclose(in);
    EXPECT_EQ(old.lists.Count, 0);

    RBreakpointSets read;
    in = fmemopen(bytes.data(), size_t(bytes.size()), "rb");
    EXPECT_EQ(read.Read(in, 10006), 0);
    fclose(in);
    ASSERT_EQ(read.lists.Count, 2);
    EXPECT_EQ(Lines(*read.Find(QStringLiteral("/src/a.bt"), false)), (std::vector<Rint64>{3, 7}));
    EXPECT_EQ(read.Find(QStringLiteral("/src/empty.bt"), false)->GetCount(), 0);
    // Run-to-cursor is not part of the record, so the read sets have none. On the original sets,
    // the check on "/src/A.bt" fails, so paths match with case kept.
    EXPECT_FALSE(read.HasRunToCursor());
    EXPECT_TRUE(sets.GetRunToCursor(QStringLiteral("/src/a.bt")));
    EXPECT_FALSE(sets.GetRunToCursor(QStringLiteral("/src/A.bt")));

    // A count beyond the record is refused.
    QByteArray cut = bytes.left(bytes.size() - 5);
    RBreakpointSets damaged;
    in = fmemopen(cut.data(), size_t(cut.size()), "rb");
    EXPECT_EQ(damaged.Read(in, 10006), -1);
    fclose(in);
}

TEST(BreakpointList, FollowsEditsOnItsOwnAndTellsWhoShowsIt)
{
    SourceDocument source;
    RBreakpointList list;
    list.SetLineIndex(source.Index.get());
    for (Rint64 line : {1, 4, 7})
        list.AddLine(line);
    int told = 0;
    // onChanged counts the notices the list gives, so each check below shows whether an edit
    // changed any line.
    list.onChanged = [&] { ++told; };
    // No one asks the list to recompute: each edit reaches it.
    source.Document->DeleteBytes(12, 12, RFile::UndoNone);
    EXPECT_EQ(Lines(list), (std::vector<Rint64>{1, 2, 5}));
    EXPECT_EQ(told, 1);
    source.Document->DeleteBytes(10, 4, RFile::UndoNone);
    EXPECT_EQ(Lines(list), (std::vector<Rint64>{1, 4}));
    EXPECT_EQ(told, 2);
    // An edit that changes no breakpoint's line is not news.
    const Rint64 start = list.GetPosition(1);
    source.Document->InsertBytes(start, 3, "ab\n", -1, RFile::UndoNone);
    // Overwriting one byte keeps every line feed where it is.
    source.Document->OverwriteBytes(0, 1, "L", -1, RFile::UndoNone);
    EXPECT_EQ(Lines(list), (std::vector<Rint64>{1, 4}));
    EXPECT_EQ(told, 2);
    // A list no longer bound hears nothing.
    list.SetLineIndex(nullptr);
    source.Document->DeleteBytes(0, 6, RFile::UndoNone);
    EXPECT_EQ(told, 2);
}
