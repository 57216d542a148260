/*
 * Writes bookmark stores to in-memory streams and reads them into an RCompile. A store holds user
 * types with named constants and variables with nested members. The tests check the variables,
 * types and constants that come out, and that rewriting them gives the same bytes. They also cover
 * older versions that lack parts of the layout, and stores that are cut short or inconsistent,
 * which must be refused with no variables kept. Other tests check that bookmarks read into a
 * compile move with edits of a bound document, and that the installed factory builds RBookmarkSet
 * objects that are RBookmarkCompile.
 */
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/streams/RStream.h"
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "value/RValue.h"
#include <QByteArray>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// One user type, COLOURS, with constants RED = 1 and BLUE = 2, and two variables: header, with one
// member tag, and a plain mark at 120. The type index 256 used by the constants and by header is
// the index the stored type gets once read, as FindType confirms in the round-trip test.
RBookmarkStore SampleStore()
{
    RBookmarkStore store;
    RBookmarkStore::Type type;
    type.name = QStringLiteral("COLOURS");
    type.flags = int64_t(0x800000) | (int64_t(1) << 35);
    type.baseCode = 5;
    type.arraySize = -1;
    type.elementSize = 4;
    for (int i = 0; i < 2; ++i) {
        RBookmarkStore::Constant c;
        c.name = i ? QStringLiteral("BLUE") : QStringLiteral("RED");
        c.typeIndex = 256;
        c.valueType = 5;
        c.valueLength = 0;
        int64_t payload = i + 1;
        // The payload is stored as the raw 8 bytes of an int64, in host byte order.
        c.data = QByteArray(reinterpret_cast<const char *>(&payload), 8);
        type.constants.push_back(c);
    }
    store.types.push_back(type);
    RBookmarkStore::Variable header;
    header.name = QStringLiteral("header");
    // The position is above 2^32, so the test also checks that 64-bit positions survive the store.
    header.position = 0x123456789;
    header.size = 8;
    header.flags = int64_t(0x40000000) | (int64_t(1) << 40);
    header.typeIndex = 256;
    header.color = RColor(0x112233, 0x445566);
    RBookmarkStore::Variable member;
    member.name = QStringLiteral("tag");
    member.position = 0x123456789 + 4;
    member.size = 4;
    // The array count and duplicate index are checked on the member after reading, so they must
    // survive as well.
    member.arrayCount = 2;
    member.duplicate = 1;
    member.typeIndex = 5;
    header.members.push_back(member);
    store.variables.push_back(header);
    RBookmarkStore::Variable plain;
    plain.name = QStringLiteral("mark");
    plain.position = 120;
    plain.size = 1;
    store.variables.push_back(plain);
    return store;
}

// open_memstream fills its buffer and size only once the stream is flushed or closed, so fclose
// must come before the copy; the buffer is then released with free.
QByteArray Written(const std::function<void(FILE *)> &write)
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&buffer, &size);
    write(stream);
    fclose(stream);
    QByteArray bytes(buffer, int(size));
    free(buffer);
    return bytes;
}

int ReadFrom(RCompile &compile, QByteArray bytes, int version)
{
    // The bytes are taken by value, so the stream reads this local copy and the caller's array is
    // never touched. ReadStore returns 0 on success and -1 when the store is refused.
    FILE *stream = fmemopen(bytes.data(), size_t(bytes.size()), "rb");
    int result = compile.ReadStore(stream, version);
    fclose(stream);
    return result;
}

RVariable *Top(RCompile &compile, int i)
{
    return RBookmarkCompile::GetVariable(&compile, i);
}

} // namespace

TEST(BookmarkStore, VersionSixRoundTrips)
{
    RBookmarkStore store = SampleStore();
    QByteArray bytes = Written([&](FILE *f) { store.WriteStore(f, 6); });
    RCompile compile;
    ASSERT_EQ(ReadFrom(compile, bytes, 6), 0);
    ASSERT_EQ(RBookmarkCompile::GetVariableCount(&compile), 2);
    RVariable *header = Top(compile, 0);
    EXPECT_STREQ(header->Name, "header");
    EXPECT_EQ(header->Start, 0x123456789);
    EXPECT_EQ(header->Flags, 0x40000000ull | (1ull << 40));
    EXPECT_EQ(header->Rare().Colors.fore, 0x112233);
    // Colours read from a store mark the compile as having colours, just as if they had been set.
    EXPECT_TRUE(compile.AnyColorSet) << "stored colours count as given";
    ASSERT_TRUE(header->Members);
    RVariable *tag = header->Members->At<RVariable>(0);
    EXPECT_EQ(tag->Parent, header);
    EXPECT_EQ(tag->ArrayCount, 2);
    EXPECT_EQ(tag->DuplicateIndex, 1);
    EXPECT_EQ(compile.UserTypeCount(), 1);
    EXPECT_EQ(compile.FindType("COLOURS", false), 256);
    int64_t blue = 0;
    EXPECT_TRUE(compile.GetConstantInt("BLUE", &blue));
    EXPECT_EQ(blue, 2);
    // Written again, the store is the same bytes.
    QByteArray again = Written([&](FILE *f) { compile.WriteStore(f, 6); });
    EXPECT_EQ(again, bytes);
}

TEST(BookmarkStore, OldVersionsRead)
{
    RBookmarkStore store = SampleStore();
    // Version 1 has no type block.
    store.variables[0].typeIndex = 5;
    QByteArray v1 = Written([&](FILE *f) { store.WriteStore(f, 1); });
    RCompile compile;
    ASSERT_EQ(ReadFrom(compile, v1, 1), 0);
    EXPECT_EQ(compile.UserTypeCount(), 0);
    ASSERT_EQ(RBookmarkCompile::GetVariableCount(&compile), 2);
    EXPECT_EQ(Top(compile, 1)->Start, 120);
    // Version 2 constants carry no type index.
    QByteArray v2 = Written([&](FILE *f) { store.WriteStore(f, 2); });
    // The same compile reads the version 2 store, so the user type count of 1 comes from this read
    // alone.
    ASSERT_EQ(ReadFrom(compile, v2, 2), 0);
    EXPECT_EQ(compile.UserTypeCount(), 1);
    RNamedConstant *red = compile.FindConstant("RED");
    ASSERT_TRUE(red);
    // With no stored type index, the constant reads with type index 0.
    EXPECT_EQ(red->TypeIndex, 0);
}

TEST(BookmarkStore, DamagedStoresAreRejectedWhole)
{
    RBookmarkStore store = SampleStore();
    QByteArray bytes = Written([&](FILE *f) { store.WriteStore(f, 6); });
    RCompile compile;
    // Cut anywhere, the store reads as nothing.
    for (int cut : {2, 10, int(bytes.size() / 2), int(bytes.size() - 1)}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(ReadFrom(compile, bytes.left(cut), 6), -1);
        EXPECT_EQ(RBookmarkCompile::GetVariableCount(&compile), 0);
    }
    // A count far beyond the stream.
    QByteArray huge = Written([&](FILE *f) {
        WriteInt32(0, f);
        WriteInt32(0x7fffffff, f);
    });
    // The count cannot be satisfied by the bytes that follow, so the read fails instead of using
    // it.
    EXPECT_EQ(ReadFrom(compile, huge, 6), -1);
    // A type index past the stored types.
    store.variables[1].typeIndex = 300;
    QByteArray badType = Written([&](FILE *f) { store.WriteStore(f, 6); });
    EXPECT_EQ(ReadFrom(compile, badType, 6), -1);
    EXPECT_EQ(RBookmarkCompile::GetVariableCount(&compile), 0);
}

// Four 2-byte bookmarks at 99, 105, 120 and 130 sit in a 300-byte document. Only b130 carries
// FlagMovesWithCursor.
TEST(BookmarkStore, BookmarksFollowEdits)
{
    RBookmarkStore store;
    for (int64_t at : {99, 105, 120, 130}) {
        RBookmarkStore::Variable v;
        v.name = QStringLiteral("b%1").arg(at);
        v.position = at;
        v.size = 2;
        v.flags = at == 130 ? RBookmarkCompile::FlagMovesWithCursor : 0;
        store.variables.push_back(v);
    }
    QByteArray bytes = Written([&](FILE *f) { store.WriteStore(f, 6); });
    // The document moves the bookmarks; the compile follows its edits.
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->New(QStringLiteral("Untitled1"), false);
    const std::vector<uint8_t> fill(300, 'a');
    doc->InsertBytes(0, Rint64(fill.size()), fill.data(), -1, RFile::UndoNone);
    RCompile compile;
    ASSERT_EQ(ReadFrom(compile, bytes, 6), 0);
    // Binding ties the compile to this document, so FollowEdit can adjust its bookmarks to the
    // document's changes.
    RBookmarkCompile::Bind(&compile, doc.get());
    const auto deleted = [&](Rint64 p, Rint64 n) {
        doc->DeleteBytes(p, n, RFile::UndoNone);
        return RBookmarkCompile::FollowEdit(&compile, doc.get(), RFile::ChangeDelete, p, n, false);
    };
    const auto inserted = [&](Rint64 p, Rint64 n) {
        doc->InsertBytes(p, n, fill.data(), -1, RFile::UndoNone);
        return RBookmarkCompile::FollowEdit(&compile, doc.get(), RFile::ChangeInsert, p, n, false);
    };
    // Deleting bytes 100 to 109 removes b105, which lies inside the range, and moves b120 back by
    // 10 to 110. b99 starts before the range and stays at 99; the flagged b130 stays at 130.
    EXPECT_EQ(deleted(100, 10), 3);
    ASSERT_EQ(RBookmarkCompile::GetVariableCount(&compile), 3);
    EXPECT_EQ(Top(compile, 0)->Start, 99);
    EXPECT_STREQ(Top(compile, 1)->Name, "b120");
    EXPECT_EQ(Top(compile, 1)->Start, 110);
    EXPECT_EQ(Top(compile, 2)->Start, 130);
    // Inserting 4 bytes at 99, exactly at b99's start, pushes it to 103, while the flagged
    // bookmark stays at 130.
    EXPECT_EQ(inserted(99, 4), 1);
    EXPECT_EQ(Top(compile, 0)->Start, 103);
    EXPECT_EQ(Top(compile, 2)->Start, 130);
    EXPECT_EQ(deleted(0, 2), 1);
}

TEST(BookmarkStore, FactoryMakesBookmarkCompiles)
{
    // The factory is cleared right after Create, so later calls to Create elsewhere do not keep
    // using it.
    RBookmarkCompile::InstallFactory();
    RBookmarkSet *set = RBookmarkSet::Create();
    RBookmarkSet::Factory = nullptr;
    RBookmarkStore store = SampleStore();
    QByteArray bytes = Written([&](FILE *f) { store.WriteStore(f, 6); });
    FILE *stream = fmemopen(bytes.data(), size_t(bytes.size()), "rb");
    EXPECT_EQ(set->ReadStore(stream, 6), 0);
    fclose(stream);
    EXPECT_EQ(set->GetVariableCount(), 2);
    // Setting a colour through the set's interface is read back by index: the background of
    // bookmark 1 is 2.
    set->SetVariableColor(1, RColor(1, 2));
    EXPECT_EQ(set->GetVariableColor(1).back, 2);
    EXPECT_NE(dynamic_cast<RBookmarkCompile *>(set), nullptr);
    delete set;
}
