// Endian, character set and byte-order mark of a page, and converted
// bytes replacing a range.
#include "PageTestSupport.h"
#include "HeadlessRecorder.h"

#include "base/threads/RUiHooks.h"
#include "document/RFileUnix.h"
#include "document/RUndoLog.h"

#include <gtest/gtest.h>

using namespace pagetest;

namespace {

// A document of a fixed size, as a drive is.
class FixedSizeDoc : public RFileUnix
{
public:
    explicit FixedSizeDoc(const QByteArray &bytes) : RFileUnix(RFile::KindDocument)
    {
        // The logical-drive type gives the fixed size the conversion test relies on; the bytes are
        // placed at offset 0.
        SetDeviceType(RFile::DeviceLogicalDrive);
        InsertBytes(0, bytes.size(), bytes.constData(), 0, -1, true);
    }
};

std::unique_ptr<RFile> MemoryDoc(const QByteArray &bytes)
{
    // A temporary object holds the converted bytes; callers release it into ReplaceConvertedBytes,
    // so the unique_ptr no longer deletes it.
    std::unique_ptr<RFile> d(NewFileObject(RFile::KindTemporary, 0));
    d->InsertBytes(0, bytes.size(), bytes.constData(), 0, -1);
    return d;
}

} // namespace

TEST(PageEndian, SwitchingAUtf16PageRewritesItsMarkAsOneStep)
{
    Environment env;
    Page p(QByteArray("\xFF\xFE" "a\0b\0", 6), true, CHARSET_UNICODE);
    p.doc->EnsureUndoLog();
    TFormEdit *e = p.page.get();
    // FF FE at the start is taken as a 2-byte mark.
    ASSERT_EQ(e->bomLength, 2);
    const int steps = p.doc->UndoLog()->UndoCount();
    // Big endian rewrites the mark to FE FF in place, leaves the text bytes as they are and
    // records exactly one undo step.
    e->SetEndian(REndian::Big);
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("\xFE\xFF" "a\0b\0", 6));
    EXPECT_EQ(p.doc->UndoLog()->UndoCount(), steps + 1);
    EXPECT_EQ(RUndoLog::GetOperationName(p.doc->UndoLog()->CurrentUndoKind()),
              QStringLiteral("Set Byte-Order-Mark (Big Endian)"));
    e->SetEndian(REndian::Little);
    EXPECT_EQ(ReadAll(p.doc.get()).left(2), QByteArray("\xFF\xFE"));
    EXPECT_EQ(RUndoLog::GetOperationName(p.doc->UndoLog()->CurrentUndoKind()),
              QStringLiteral("Set Byte-Order-Mark (Little Endian)"));
    // A mark that already reads right for the endian is left alone.
    p.doc->OverwriteBytes(0, 2, "\xFE\xFF", 0, -1);
    const int before = p.doc->UndoLog()->UndoCount();
    // The field is reset so that the call is not a repeat of the current endian; the count must
    // still stay the same because the bytes already read FE FF.
    e->endian = 0;
    e->SetEndian(REndian::Big);
    EXPECT_EQ(p.doc->UndoLog()->UndoCount(), before);

    // UTF-8 pages and pages without a mark change no bytes.
    Page u(QByteArray("\xEF\xBB\xBFxy"), true, CHARSET_UTF8);
    // A UTF-8 mark has no byte order to change, and a UTF-16 page without a mark gets none added.
    u.page->SetEndian(REndian::Big);
    EXPECT_EQ(ReadAll(u.doc.get()), QByteArray("\xEF\xBB\xBFxy"));
    Page n(QByteArray("a\0b\0", 4), true, CHARSET_UNICODE);
    n.page->SetEndian(REndian::Big);
    EXPECT_EQ(ReadAll(n.doc.get()), QByteArray("a\0b\0", 4));
}

TEST(PageEndian, TheInterfacesMarkIsWrittenAsOneUndoableStep)
{
    Environment env;
    auto fi = MakeInterface(true);
    fi->byteOrderMark = 1;
    Page p(edittest::MakeDoc(QByteArray("\xFF\xFE" "a\0", 4)), std::move(fi), CHARSET_UNICODE);
    p.doc->EnsureUndoLog();
    TFormEdit *e = p.page.get();
    // With endian 1 the written mark is FE FF, which replaces the FF FE in the file.
    e->endian = 1;
    e->WriteInterfaceByteOrderMark();
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("\xFE\xFF" "a\0", 4));
    // One undo takes the whole change back.
    e->Undo();
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("\xFF\xFE" "a\0", 4));

    // Without the option the mark goes.
    p.fi->byteOrderMark = 0;
    // With the option off, the 2-byte mark is removed and only the text remains.
    e->WriteInterfaceByteOrderMark();
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("a\0", 2));
}

TEST(PageEndian, CharacterSetSetters)
{
    Environment env;
    Page p(QByteArray("abc"), true);
    TFormEdit *e = p.page.get();
    e->SetUseDefaultCharSet(true);
    // Setting the index the page already has keeps it following the interface; a different set, or
    // a set object, turns that off and updates the index.
    e->SetCharSet(e->charSetIndex);
    EXPECT_EQ(e->charSetFollowsInterface, 1);
    e->SetCharSet(CHARSET_UTF8);
    EXPECT_EQ(e->charSetIndex, CHARSET_UTF8);
    EXPECT_EQ(e->charSet, GetCharSet(CHARSET_UTF8));
    EXPECT_EQ(e->charSetFollowsInterface, 0);
    e->SetUseDefaultCharSet(true);
    e->SetCharSetObject(GetCharSet(CHARSET_UNICODE));
    EXPECT_EQ(e->charSetIndex, CHARSET_UNICODE);
    EXPECT_EQ(e->charSetFollowsInterface, 0);
}

TEST(PageEndian, ConvertedBytesReplaceARange)
{
    Environment env;
    Page p(QByteArray("hello world"), true);
    p.doc->EnsureUndoLog();
    TFormEdit *e = p.page.get();
    // Six bytes replace the five of "hello", so the range and its replacement may differ in size;
    // with 49 the step is named Change Case.
    EXPECT_EQ(e->ReplaceConvertedBytes(MemoryDoc("HELLO!").release(), 0, 5, 49, 0), 0);
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("HELLO! world"));
    EXPECT_EQ(RUndoLog::GetOperationName(p.doc->UndoLog()->CurrentUndoKind()),
              QStringLiteral("Change Case"));
    e->Undo();
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("hello world"));
    // Large output passes its blocks to the document.
    const QByteArray big(5000, 'z');
    // 5000 bytes replace the 5 bytes of "world", from offset 6 to the end.
    EXPECT_EQ(e->ReplaceConvertedBytes(MemoryDoc(big).release(), 6, 5, 48, 0), 0);
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("hello ") + big);
}

TEST(PageEndian, AFixedSizeDocumentTakesOnlySameSizeConversions)
{
    Environment env;
    Page p(std::make_unique<FixedSizeDoc>(QByteArray("abcdef")), MakeInterface(true),
           CHARSET_ANSI);
    TFormEdit *e = p.page.get();
    // The recorder is cleared so that the box counted below comes from this call.
    orvotest::Recorder()->ClearRecord();
    // Four bytes for three would grow the file, so the call is refused with -89, the file is
    // unchanged and one message box is shown.
    EXPECT_EQ(e->ReplaceConvertedBytes(MemoryDoc("XYZW").release(), 0, 3, 48, 0), -89);
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("abcdef"));
    ASSERT_EQ(orvotest::Recorder()->Boxes().size(), 1);
    EXPECT_TRUE(orvotest::Recorder()->Boxes().first().Text.endsWith(QStringLiteral(
        "Could not perform conversion since bytes cannot be inserted into the file.")));
    // One byte for three would shrink the file, and it is refused the same way.
    EXPECT_EQ(e->ReplaceConvertedBytes(MemoryDoc("X").release(), 0, 3, 48, 0), -89);
    EXPECT_TRUE(orvotest::Recorder()->Boxes().last().Text.endsWith(QStringLiteral(
        "Could not perform conversion since bytes cannot be deleted from the file.")));
    // Three bytes for three keep the size, so the conversion goes through.
    EXPECT_EQ(e->ReplaceConvertedBytes(MemoryDoc("XYZ").release(), 0, 3, 48, 0), 0);
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("XYZdef"));
}
