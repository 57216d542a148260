/*
 * Exercises RStringList, an owning list of strings with public Count, Capacity and Items, and
 * RHistoryList, a list kept newest first and capped at Maximum. Tests build lists with Append,
 * Insert and SetCount, then read them back through Texts to check growth, deletion, sorting and
 * comparison. Stream tests write into a tmpfile, rewind it and read back, so every write must come
 * before the rewind. The damaged-stream cases check what stays in the list after a failed read.
 */
#include "base/containers/RStringList.h"
#include "base/streams/RStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Deleter for ScratchFile: the tmpfile is closed when its owner leaves scope, and the C library
// removes a tmpfile when it is closed.
struct FileCloser
{
    void operator()(FILE *F) const { std::fclose(F); }
};
using ScratchFile = std::unique_ptr<FILE, FileCloser>;

// Holds null when tmpfile fails, which is why the tests check F with ASSERT_TRUE before writing.
ScratchFile NewScratchFile()
{
    return ScratchFile(std::tmpfile());
}

// Copies the list through Get, which gives an empty QString for a null slot, so lists with empty
// slots can be compared as text.
QStringList Texts(const RStringList &L)
{
    QStringList Out;
    for (int i = 0; i < L.Count; ++i)
        Out << L.Get(i);
    return Out;
}

// Adds from the back because Add puts each entry first; {c, b, a} adds a, then b, then c and reads
// back as c, b, a.
void Fill(RHistoryList &H, const QStringList &MostRecentFirst)
{
    for (int i = MostRecentFirst.size() - 1; i >= 0; --i)
        H.Add(MostRecentFirst[i]);
}

} // namespace

TEST(RStringListTest, OwnsCopiesAndGrowsLikeRList)
{
    RStringList L;
    QString Text = QStringLiteral("one");
    // Append stores its own copy, so changing Text afterwards leaves "one" in the list, as the
    // check below shows.
    L.Append(Text);
    Text = QStringLiteral("changed");
    EXPECT_EQ(L.Capacity, 2);
    // A null argument appends an empty slot, read back as "" at index 2.
    L.Append(nullptr);
    // The third element overflows capacity 2 and grows it to 4.
    L.Insert(1, QStringLiteral("two"));
    EXPECT_EQ(L.Capacity, 4);
    // An index equal to Count appends at the end.
    L.Insert(3, QStringLiteral("end"));
    EXPECT_EQ(Texts(L), (QStringList{"one", "two", "", "end"}));
    EXPECT_EQ(L.IndexOf(QStringLiteral("end")), 3);
    // IndexOf matches case-sensitively, so "ONE" is not found.
    EXPECT_EQ(L.IndexOf(QStringLiteral("ONE")), -1);
    // Delete shifts later items down but keeps Capacity at 4; Clear drops both the count and the
    // capacity to 0.
    L.Delete(0);
    EXPECT_EQ(Texts(L), (QStringList{"two", "", "end"}));
    EXPECT_EQ(L.Capacity, 4);
    L.Clear();
    EXPECT_EQ(L.GetCount(), 0);
    EXPECT_EQ(L.Capacity, 0);
}

TEST(RStringListTest, SetCountExposesEmptySlotsAndDropsTail)
{
    RStringList L;
    L.Append(QStringLiteral("a"));
    L.Append(QStringLiteral("b"));
    // Raising Count past Capacity sets Capacity to exactly the new count, 5, and the new slots
    // hold null.
    L.SetCount(5);
    EXPECT_EQ(L.Capacity, 5);
    EXPECT_EQ(L.Items[3], nullptr);
    EXPECT_EQ(L.Get(3), QString());
    // Items is public, so a slot can be filled directly, and IndexOf then finds the string at 4.
    L.Items[4] = new QString(QStringLiteral("e"));
    EXPECT_EQ(L.IndexOf(QStringLiteral("e")), 4);
    // Shrinking the count drops the tail entries.
    L.SetCount(1);
    EXPECT_EQ(Texts(L), (QStringList{"a"}));
    L.SetCount(3); // the dropped slots come back empty, not stale
    EXPECT_EQ(L.Items[1], nullptr);
    // Lowering Capacity to 1 while three slots are in use also cuts Count to 1, which leaves only
    // "a".
    L.SetCapacity(1);
    EXPECT_EQ(Texts(L), (QStringList{"a"}));
}

TEST(RStringListTest, SortAndDiffers)
{
    RStringList A, B;
    for (const char *S : {"pear", "Apple", "apple", "b", ""})
        A.Append(QString::fromLatin1(S));
    // The sorted order puts the empty string first and uppercase "Apple" before "apple".
    A.Sort();
    EXPECT_EQ(Texts(A), (QStringList{"", "Apple", "apple", "b", "pear"}));

    for (const QString &S : Texts(A))
        B.Append(S);
    // Differs gives 0 for lists of equal count and equal strings, and 1 otherwise.
    EXPECT_EQ(A.Differs(B), 0);
    B.Delete(1);
    B.Insert(1, QStringLiteral("APPLE"));
    EXPECT_EQ(A.Differs(B), 1); // case matters
    B.Delete(4);
    EXPECT_EQ(A.Differs(B), 1); // count differs
    // Two empty lists compare equal.
    RStringList Empty1, Empty2;
    EXPECT_EQ(Empty1.Differs(Empty2), 0);
}

// Insert accepts 0..Count and Delete accepts 0..Count-1. Any other index stops the process with a
// message that names the method, the condition and the class, and these are matched here as
// regular expressions.
TEST(RStringListDeathTest, BadIndexesStop)
{
    RStringList L;
    L.Append(QStringLiteral("x"));
    EXPECT_DEATH(L.Insert(-1, QStringLiteral("y")),
                 "RStringList::Insert.*Index >= 0 && Index <= Count.*RStringList");
    EXPECT_DEATH(L.Insert(2, QStringLiteral("y")), "Index >= 0 && Index <= Count");
    EXPECT_DEATH(L.Delete(1), "RStringList::Delete.*Index >= 0 && Index < Count.*RStringList");
}

TEST(RStringListTest, StreamRoundTripAndCountZero)
{
    ScratchFile F = NewScratchFile();
    ASSERT_TRUE(F);
    RStringList Out;
    Out.Append(QStringLiteral("first"));
    Out.Append(QString());
    // The UTF-8 input gives a non-ASCII string, which checks that characters outside ASCII survive
    // the round trip.
    Out.Append(QString::fromUtf8("\xc3\xa4\xe2\x82\xac"));
    WriteStringList(Out, F.get());
    RStringList Empty;
    // An empty list follows in the same file and is stored as a count of 0.
    WriteStringList(Empty, F.get());
    std::rewind(F.get());

    RStringList In;
    // The stale "old" entry shows that reading replaces the list instead of appending to it.
    In.Append(QStringLiteral("old"));
    ASSERT_TRUE(ReadStringList(In, F.get()));
    EXPECT_EQ(In.Differs(Out), 0);
    ASSERT_TRUE(ReadStringList(In, F.get())); // stored count 0 empties the list
    EXPECT_EQ(In.GetCount(), 0);
}

TEST(RStringListTest, DamagedCountLeavesListEmpty)
{
    ScratchFile F = NewScratchFile();
    ASSERT_TRUE(F);
    // Claims a million strings but holds only one, so the read fails and even the stale "old"
    // entry is gone.
    WriteInt32(1000000, F.get());
    WriteString(QStringLiteral("only one"), F.get());
    std::rewind(F.get());
    RStringList In;
    In.Append(QStringLiteral("old"));
    EXPECT_FALSE(ReadStringList(In, F.get()));
    EXPECT_EQ(In.GetCount(), 0);

    // Truncated in the middle: keeps the strings read so far.
    ScratchFile G = NewScratchFile();
    // Three strings are promised and two are complete; the third length prefix runs past the end
    // of the file.
    WriteInt32(3, G.get());
    WriteString(QStringLiteral("a"), G.get());
    WriteString(QStringLiteral("b"), G.get());
    WriteInt32(50, G.get()); // third string claims more than is left
    std::rewind(G.get());
    EXPECT_FALSE(ReadStringList(In, G.get()));
    EXPECT_EQ(Texts(In), (QStringList{"a", "b"}));
}

TEST(RHistoryListTest, AddMovesToFrontAndTrims)
{
    RHistoryList H(3);
    Fill(H, {"c", "b", "a"});
    EXPECT_EQ(H.ToStringList(), (QStringList{"c", "b", "a"}));
    // Adding an entry that is already present moves it to the front instead of adding a duplicate.
    H.Add(QStringLiteral("b"));
    EXPECT_EQ(H.ToStringList(), (QStringList{"b", "c", "a"}));
    // With Maximum 3, the new entry pushes the oldest one, "a", off the end.
    H.Add(QStringLiteral("d"));
    EXPECT_EQ(H.ToStringList(), (QStringList{"d", "b", "c"}));
    H.Add(H.Get(2)); // an entry of the list itself
    EXPECT_EQ(H.ToStringList(), (QStringList{"c", "d", "b"}));
}

TEST(RHistoryListTest, CaseRule)
{
    RHistoryList Exact(10);
    Exact.Add(QStringLiteral("find"));
    // By default, entries that differ only in case are distinct, so both stay.
    Exact.Add(QStringLiteral("Find"));
    EXPECT_EQ(Exact.ToStringList(), (QStringList{"Find", "find"}));

    RHistoryList Loose(10);
    // With IgnoreCase set, "Find" replaces "find" and moves to the front, so the newest spelling
    // is kept.
    Loose.IgnoreCase = 1;
    Loose.Add(QStringLiteral("x"));
    Loose.Add(QStringLiteral("find"));
    Loose.Add(QStringLiteral("y"));
    Loose.Add(QStringLiteral("Find"));
    EXPECT_EQ(Loose.ToStringList(), (QStringList{"Find", "y", "x"}));
    EXPECT_EQ(Loose.IndexOf(QStringLiteral("FIND")), 0);
    // Remove matches without case and returns how many entries it took out: 1 the first time, then
    // 0.
    EXPECT_EQ(Loose.Remove(QStringLiteral("X")), 1);
    EXPECT_EQ(Loose.Remove(QStringLiteral("X")), 0);
}

TEST(RHistoryListTest, RemoveDeleteAtClearAndSetMaximum)
{
    RHistoryList H(10);
    Fill(H, {"e", "d", "c", "b", "a"});
    // A negative index is ignored and does not stop the process.
    H.DeleteAt(-1);
    EXPECT_EQ(H.GetCount(), 5);
    H.DeleteAt(1);
    EXPECT_EQ(H.ToStringList(), (QStringList{"e", "c", "b", "a"}));
    // Lowering the maximum trims the list at once, keeping the newest entries.
    H.SetMaximum(1);
    EXPECT_EQ(H.ToStringList(), (QStringList{"e"}));
    EXPECT_EQ(H.Maximum, 1);
    H.Clear();
    EXPECT_EQ(H.GetCount(), 0);
}

TEST(RHistoryListTest, ReadKeepsStoredEntriesAndMaximumUntilNextChange)
{
    ScratchFile F = NewScratchFile();
    ASSERT_TRUE(F);
    RHistoryList Stored(20);
    for (int i = 0; i < 10; ++i)
        Stored.Add(QString::number(i));
    Stored.Maximum = 5; // as a file written with a lowered maximum would hold
    // Write stores the entries first and the maximum after them.
    Stored.Write(F.get());
    std::rewind(F.get());

    RHistoryList H(30);
    H.Add(QStringLiteral("old"));
    // Read takes the entries and the maximum as stored, so 10 entries sit under a maximum of 5
    // with no trimming yet.
    ASSERT_TRUE(H.Read(F.get()));
    EXPECT_EQ(H.GetCount(), 10);
    EXPECT_EQ(H.Maximum, 5);
    EXPECT_EQ(H.Get(0), QStringLiteral("9"));
    // The next Add applies the maximum: "new" goes first and only 9 down to 6 remain.
    H.Add(QStringLiteral("new"));
    EXPECT_EQ(H.GetCount(), 5);
    EXPECT_EQ(H.ToStringList(), (QStringList{"new", "9", "8", "7", "6"}));
}

TEST(RHistoryListTest, ReadOfTruncatedStreamKeepsMaximum)
{
    ScratchFile F = NewScratchFile();
    WriteInt32(1, F.get());
    WriteString(QStringLiteral("x"), F.get()); // maximum missing
    std::rewind(F.get());
    RHistoryList H(7);
    // The entry reads but the maximum does not, so Read fails yet keeps "x" and the old maximum of
    // 7.
    EXPECT_FALSE(H.Read(F.get()));
    EXPECT_EQ(H.Maximum, 7);
    EXPECT_EQ(H.ToStringList(), (QStringList{"x"}));
}
