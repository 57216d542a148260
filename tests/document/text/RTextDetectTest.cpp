// Text and binary detection over the first 1024 bytes.
#include "document/RTextDetect.h"
#include "document/RFile.h"

#include "TextTestSupport.h"

#include <QByteArray>
#include <memory>

namespace {
// Holds the return value of DetectFileKind and its two out-parameters.
struct Detected
{
    int result, endian, charSet;
};
Detected Detect(const QByteArray &bytes)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    // An empty input inserts nothing, leaving a document of size zero.
    if (!bytes.isEmpty())
        doc->InsertBytes(0, bytes.size(), bytes.constData(), -1, RFile::UndoNone);
    // endian and charSet start at 7, which no case expects, so an out-parameter the call leaves
    // unwritten is caught.
    Detected d{0, 7, 7};
    d.result = DetectFileKind(doc.get(), &d.endian, &d.charSet);
    return d;
}
} // namespace

TEST(TextDetect, DecisionTable)
{
    QByteArray printable1023(1023, 'a');
    QByteArray withZero = printable1023;
    // Inserting the zero makes the run 1024 bytes, with the zero well inside them.
    withZero.insert(500, '\0');
    QByteArray zeroWithNewlines = withZero;
    for (int i = 0; i < 20; ++i)
        zeroWithNewlines[i * 40] = '\n';
    QByteArray latin(1000, 'e');
    // Each 0xE9 is followed by 'e', which cannot continue a UTF-8 sequence.
    for (int i = 0; i < 100; ++i)
        latin[i * 10] = char(0xE9); // invalid as UTF-8
    QByteArray lateZero(2000, 'x');
    // The zero at 1500 lies past the first 1024 bytes, so the case expects the same result as
    // plain text.
    lateZero[1500] = '\0';
    QByteArray utf8;
    for (int i = 0; i < 100; ++i)
        utf8 += "\xC3\xA9t\xC3\xA9\n";
    QByteArray tabbed; // a tab-indented source, a tab on every line
    for (int i = 0; i < 60; ++i)
        tabbed += "\tint x = 1;\n\t\treturn x;\n";

    struct Case
    {
        const char *name;
        QByteArray bytes;
        Detected want;
    };
    const Case cases[] = {
        {"empty", QByteArray(), {-1, -1, -1}},
        {"two bytes", "ab", {0, -1, -1}},
        {"FF FE alone is too short for a mark", "\xFF\xFE", {1, -1, -1}},
        {"UTF-16 BE mark", QByteArray("\xFE\xFF\0A", 4), {0, 1, 4}},
        {"UTF-16 LE mark",
         QByteArray("\xFF\xFE"
                    "A\0",
                    4),
         {0, 0, 4}},
        {"UTF-8 mark", "\xEF\xBB\xBFx", {0, -1, 20}},
        {"EF BB BF alone", "\xEF\xBB\xBF", {0, -1, 20}},
        {"UTF-16LE Hello", QByteArray("H\0e\0l\0l\0o\0", 10), {0, 0, 4}},
        {"UTF-16BE Hello", QByteArray("\0H\0e\0l\0l\0o", 10), {0, 1, 4}},
        {"xml", "<?xml version=\"1.0\"?>\n<a/>", {2, -1, -1}},
        {"<<>", "<<>", {0, -1, -1}},
        {"tag after mark", "\xEF\xBB\xBF<a>", {2, -1, 20}},
        {"zero byte", withZero, {1, -1, -1}},
        {"zero byte with newlines", zeroWithNewlines, {1, -1, -1}},
        {"zero past 1024", lateZero, {0, -1, -1}},
        {"latin-1 accents", latin, {1, -1, -1}},
        {"utf-8 text", utf8, {0, -1, 20}},
        {"control bytes", QByteArray(100, '\x01'), {1, -1, -1}},
        {"tab-indented text", tabbed, {0, -1, -1}},
        {"form feeds", "page one\n\x0cpage two\n", {0, -1, -1}},
    };
    for (const Case &c : cases) {
        Detected d = Detect(c.bytes);
        EXPECT_EQ(d.result, c.want.result) << c.name;
        EXPECT_EQ(d.endian, c.want.endian) << c.name;
        EXPECT_EQ(d.charSet, c.want.charSet) << c.name;
    }
    // A null document gives -1 even with null out-pointers.
    EXPECT_EQ(DetectFileKind(nullptr, nullptr, nullptr), -1);
}
