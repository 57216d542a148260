#include "DataToolsTestUtil.h"
#include "HeadlessRecorder.h"
#include "base/threads/RProgress.h"
#include "base/threads/RUiHooks.h"
#include "datatools/RCharConvert.h"
#include "document/RCharSet.h"
#include "document/RDataPage.h"
#include "document/RUndoLog.h"
#include "platform/RDrives.h"

#include <QProcess>
#include <QTextCodec>

using dttest::Bytes;
using dttest::Hex;

namespace {

struct Sets
{
    std::unique_ptr<RCharSet> ascii{new RCharSet(0, "&ASCII", "Windows-1252", "ASCII", 0, 0, 1)};
    std::unique_ptr<RCharSet> ansi{new RCharSet(1, "ANSI", "Windows-1252", "ANSI", 0, 0, 0)};
    std::unique_ptr<RCharSet> oem{new RCharSet(2, "OEM", "CP437", "OEM", 0, 0, 0)};
    std::unique_ptr<RCharSet> ebcdic{new RCharSet(3, "EBCDIC", "EBCDIC 037", "EBC", 0, 0, 1)};
    std::unique_ptr<RCharSet> utf16{new RCharSet(4, "Unicode", "UTF-16", "UNI", 0, 0, 0)};
    std::unique_ptr<RCharSet> utf8{new RCharSet(20, "UTF-8", "UTF-8", "UTF8", 0, 0, 0)};
};

// Converts memory and returns the bytes of the result ("<null>" for none).
QByteArray Convert(const QByteArray &in, RCharSet *from, int fromEndian, RCharSet *to, int toEndian,
                   int lf = 0, uint16_t repl = 0x3F, int mark = CONVERT_BOM_KEEP, Rint64 start = 0,
                   Rint64 *used = nullptr)
{
    std::unique_ptr<RFile> out(ConvertCharacters(
        nullptr, reinterpret_cast<const uint8_t *>(in.constData()), start, in.size() - start, from,
        fromEndian, to, toEndian, lf, repl, mark, false, used));
    if (!out)
        return QByteArray("<null>");
    return Bytes(out.get());
}

QByteArray Utf16(const QString &s, bool big)
{
    QByteArray b;
    for (QChar c : s) {
        const uint16_t u = c.unicode();
        if (big) {
            b.append(char(u >> 8));
            b.append(char(u));
        } else {
            b.append(char(u));
            b.append(char(u >> 8));
        }
    }
    return b;
}

QByteArray RunTool(const QString &program, const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted())
        return QByteArray("<no start>");
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

} // namespace

TEST(CharConvert, ByteOrderMarks)
{
    Sets s;
    const QByteArray text = Utf16(QStringLiteral("hi"), false);
    const QByteArray withMark = Hex("FFFE") + text;
    EXPECT_EQ(Convert(withMark, s.utf16.get(), 0, s.utf8.get(), 0, 0, 0x3F, CONVERT_BOM_WRITE),
              Hex("EFBBBF") + "hi");
    EXPECT_EQ(Convert(withMark, s.utf16.get(), 0, s.utf8.get(), 0, 0, 0x3F, CONVERT_BOM_REMOVE),
              QByteArray("hi"));
    // Kept marks reach the decoder like any other bytes (U+FEFF in UTF-8).
    EXPECT_EQ(Convert(withMark, s.utf16.get(), 0, s.utf8.get(), 0, 0, 0x3F, CONVERT_BOM_KEEP),
              Hex("EFBBBF") + "hi");
    // A UTF-8 mark never becomes text; only mode 1 at position 0 writes one,
    // and it is the target's own.
    const QByteArray u8 = Hex("EFBBBF") + "ab";
    EXPECT_EQ(Convert(u8, s.utf8.get(), 0, s.utf16.get(), 1, 0, 0x3F, CONVERT_BOM_REMOVE),
              Utf16(QStringLiteral("ab"), true));
    EXPECT_EQ(Convert(u8, s.utf8.get(), 0, s.utf16.get(), 1, 0, 0x3F, CONVERT_BOM_WRITE),
              Hex("FEFF") + Utf16(QStringLiteral("ab"), true));
    EXPECT_EQ(Convert(QByteArray("x") + u8, s.utf8.get(), 0, s.utf16.get(), 0, 0, 0x3F,
                      CONVERT_BOM_WRITE, 1),
              Utf16(QStringLiteral("ab"), false));
    // Only the source set's own mark counts: EF BB BF in an ANSI range is text,
    // and a two-byte range that is the UTF-16 mark is recognised.
    EXPECT_EQ(Convert(u8, s.ansi.get(), 0, s.utf8.get(), 0, 0, 0x3F, CONVERT_BOM_REMOVE),
              QByteArray("\xC3\xAF\xC2\xBB\xC2\xBF") + "ab");
    EXPECT_EQ(Convert(Hex("FFFE"), s.utf16.get(), 0, s.utf8.get(), 0, 0, 0x3F, CONVERT_BOM_REMOVE),
              QByteArray());
    EXPECT_EQ(Convert(Hex("FEFF"), s.utf16.get(), 1, s.utf8.get(), 0, 0, 0x3F, CONVERT_BOM_REMOVE),
              QByteArray());
    // Empty range: nothing to do, except writing a mark at position 0.
    EXPECT_EQ(Convert(QByteArray(), s.ansi.get(), 0, s.utf8.get(), 0), QByteArray("<null>"));
    EXPECT_EQ(Convert(QByteArray(), s.ansi.get(), 0, s.utf8.get(), 0, 0, 0x3F, CONVERT_BOM_WRITE),
              Hex("EFBBBF"));
}

TEST(CharConvert, LineFeedsAreRewritten)
{
    Sets s;
    EXPECT_EQ(Convert("a\r\nb\rc\nd", s.ansi.get(), 0, s.ansi.get(), 0, 1),
              QByteArray("a\nb\nc\nd"));
    EXPECT_EQ(Convert("a\nb", s.ansi.get(), 0, s.ansi.get(), 0, 2), QByteArray("a\r\nb"));
    EXPECT_EQ(Convert("a\nb", s.ansi.get(), 0, s.ebcdic.get(), 0, 4), Hex("8115") + Hex("82"));
    EXPECT_EQ(Convert("a\r\n", s.ansi.get(), 0, s.utf16.get(), 1, 12), Hex("00612028"));
    // A CR LF pair split between two chunks is still one line feed.
    QByteArray split(8191, 'x');
    split += "\r\ny";
    QByteArray expect(8191, 'x');
    expect += "\ny";
    EXPECT_EQ(Convert(split, s.ansi.get(), 0, s.ansi.get(), 0, 1), expect);
    // The same across a UTF-16 chunk end.
    QByteArray wide = Utf16(QString(4095, QLatin1Char('x')) + "\r\ny", false);
    EXPECT_EQ(Convert(wide, s.utf16.get(), 0, s.utf8.get(), 0, 1), expect.mid(4096));
    // Line-feed families of the source set.
    const QString ls = QString(QChar(0x2028)) + QChar(0x85) + QChar(0x0C) + QChar(0x2029);
    EXPECT_EQ(Convert(Utf16(ls, false), s.utf16.get(), 0, s.ansi.get(), 0, 1),
              QByteArray("\n\n\n\n"));
    EXPECT_EQ(Convert(Hex("15"), s.ebcdic.get(), 0, s.ansi.get(), 0, 1), QByteArray("\n"));
    EXPECT_EQ(Convert(Hex("0C"), s.ansi.get(), 0, s.ansi.get(), 0, 1), Hex("0C"));
}

TEST(CharConvert, ReplacementOfWhatTheTargetCannotHold)
{
    Sets s;
    // Sets limited to characters below 0x80 get the replacement's low byte.
    EXPECT_EQ(Convert("caf\xC3\xA9", s.utf8.get(), 0, s.ascii.get(), 0, 0, 0x3F),
              QByteArray("caf?"));
    // NUL and unreadable input become the encoded replacement.
    EXPECT_EQ(Convert(Hex("6100FF62"), s.utf8.get(), 0, s.utf16.get(), 0, 0, 0x2022),
              Utf16(QString("a") + QChar(0x2022) + QChar(0x2022) + "b", false));
    // A character the target has no code for.
    EXPECT_EQ(Convert("\xE2\x82\xAC\xE4\xB8\x80", s.utf8.get(), 0, s.ansi.get(), 0, 0, 0x23),
              QByteArray("\x80#"));
}

TEST(CharConvert, SurrogatePairsStayTogether)
{
    Sets s;
    const QByteArray smile("\xF0\x9F\x98\x80");
    const QByteArray wide = Convert(smile, s.utf8.get(), 0, s.utf16.get(), 0);
    EXPECT_EQ(wide, Hex("3DD800DE"));
    EXPECT_EQ(Convert(wide, s.utf16.get(), 0, s.utf8.get(), 0), smile);
    // A pair split by a chunk end.
    QByteArray longWide = Utf16(QString(4095, QLatin1Char('a')), false) + wide;
    QByteArray back = Convert(longWide, s.utf16.get(), 0, s.utf8.get(), 0);
    EXPECT_EQ(back, QByteArray(4095, 'a') + smile);
}

TEST(CharConvert, RoundTripsBetweenSets)
{
    Sets s;
    QByteArray ascii;
    for (int c = 0x20; c < 0x7F; ++c)
        ascii.append(char(c));
    // (Control characters do not pass through OEM, which shows them as symbols.)
    RCharSet *chain[] = {s.utf8.get(), s.utf16.get(), s.ebcdic.get(),
                         s.oem.get(),  s.utf16.get(), s.utf8.get()};
    QByteArray cur = ascii;
    for (int i = 0; i + 1 < 6; ++i)
        cur = Convert(cur, chain[i], i % 2, chain[i + 1], (i + 1) % 2);
    EXPECT_EQ(cur, ascii);
    // OEM bytes through UTF-8 and back, the display symbols included.
    QByteArray all;
    for (int c = 1; c < 256; ++c)
        all.append(char(c));
    QByteArray u8 = Convert(all, s.oem.get(), 0, s.utf8.get(), 0);
    EXPECT_EQ(Convert(u8, s.utf8.get(), 0, s.oem.get(), 0), all);
    QByteArray w = Convert(all, s.oem.get(), 0, s.utf16.get(), 1);
    EXPECT_EQ(Convert(w, s.utf16.get(), 1, s.oem.get(), 0), all);
}

TEST(CharConvert, AgreesWithIconv)
{
    ORVO_REQUIRE_TOOL("iconv");
    Sets s;
    QByteArray ebcdicBytes;
    for (int c = 0x40; c < 0x100; ++c)
        ebcdicBytes.append(char(c));
    EXPECT_EQ(Convert(ebcdicBytes, s.ebcdic.get(), 0, s.utf8.get(), 0),
              RunTool("iconv", {"-f", "IBM037", "-t", "UTF-8"}, ebcdicBytes));
    QByteArray text("Hello, World! 0123456789 [abc] {xyz} @#$%");
    EXPECT_EQ(Convert(text, s.ansi.get(), 0, s.ebcdic.get(), 0),
              RunTool("iconv", {"-f", "ISO-8859-1", "-t", "IBM037"}, text));
    if (QTextCodec::codecForName("IBM500")) {
        RCharSet ibm500(90, "IBM500", "IBM500", "500", 2, 0, 0);
        EXPECT_EQ(Convert(ebcdicBytes, &ibm500, 0, s.utf8.get(), 0),
                  RunTool("iconv", {"-f", "IBM500", "-t", "UTF-8"}, ebcdicBytes));
        EXPECT_EQ(Convert(text, s.ansi.get(), 0, &ibm500, 0),
                  RunTool("iconv", {"-f", "ISO-8859-1", "-t", "IBM500"}, text));
    }
    // OEM outside the control positions, where the program shows symbols.
    QByteArray oemBytes;
    for (int c = 0x20; c < 0x100; ++c)
        if (c != 0x7F)
            oemBytes.append(char(c));
    EXPECT_EQ(Convert(oemBytes, s.oem.get(), 0, s.utf8.get(), 0),
              RunTool("iconv", {"-f", "CP437", "-t", "UTF-8"}, oemBytes));
    // UTF-8 to UTF-16 of mixed text.
    const QByteArray mixed("gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80 end\n");
    EXPECT_EQ(Convert(mixed, s.utf8.get(), 0, s.utf16.get(), 0),
              RunTool("iconv", {"-f", "UTF-8", "-t", "UTF-16LE"}, mixed));
}

TEST(CharConvert, ConvertRangeInPlace)
{
    orvotest::TempDir dir;
    Sets s;
    auto doc = dttest::MakeDoc(dir, QByteArray("xy") + Utf16(QStringLiteral("abc"), false) + "Z");
    RDocumentPage page(doc.get());
    // The UTF-16 range has odd length: its last byte stays as it was.
    EXPECT_EQ(
        ConvertRange(&page, 2, 7, s.utf16.get(), 0, s.utf8.get(), 0, 0, 0x3F, CONVERT_BOM_KEEP), 6);
    EXPECT_EQ(Bytes(doc.get()), QByteArray("xyabcZ"));
    ASSERT_NE(doc->UndoLog(), nullptr);
    EXPECT_EQ(doc->UndoLog()->CurrentUndoKind(), 48);
    doc->UndoLog()->Undo();
    EXPECT_EQ(Bytes(doc.get()), QByteArray("xy") + Utf16(QStringLiteral("abc"), false) + "Z");
    EXPECT_EQ(
        ConvertRange(&page, 0, 0, s.utf16.get(), 0, s.utf8.get(), 0, 0, 0x3F, CONVERT_BOM_KEEP), 0);
}

namespace {
class CancelOnPoll : public RProgressUi
{
public:
    void ProcessEvents() override { RProgress::GetGui()->Cancel(); }
};
} // namespace

TEST(CharConvert, CancelLeavesDocumentUnchanged)
{
    orvotest::TempDir dir;
    Sets s;
    QByteArray data(40000, 'q');
    auto doc = dttest::MakeDoc(dir, data);
    RDocumentPage page(doc.get());
    CancelOnPoll ui;
    RUiHooks::Install(nullptr, &ui);
    const Rint64 r = ConvertRange(&page, 0, data.size(), s.ansi.get(), 0, s.utf16.get(), 0, 0, 0x3F,
                                  CONVERT_BOM_KEEP);
    RUiHooks::Uninstall();
    EXPECT_EQ(r, -1);
    EXPECT_EQ(Bytes(doc.get()), data);
}

TEST(CharConvert, Utf8DecodingMatchesTheCodec)
{
    // Well-formed and malformed UTF-8, also split across chunk ends, decodes
    // as the codec decodes it.
    Sets s;
    QTextCodec *codec = QTextCodec::codecForName("UTF-8");
    ASSERT_NE(codec, nullptr);
    const char *const samples[] = {"plain ascii",
                                   "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80",
                                   "bad \xC3 here",
                                   "\xE0\x80\xAF overlong",
                                   "\xED\xA0\x80 surrogate",
                                   "\xF4\x90\x80\x80 too big",
                                   "cut \xE2\x82"};
    for (const char *sample : samples) {
        SCOPED_TRACE(QByteArray(sample).toHex().toStdString());
        QByteArray in(sample);
        // Malformed bytes cut by a read boundary decode as the stateful codec
        // decides; only well-formed text is checked there.
        const bool wellFormed = QString::fromUtf8(in).toUtf8() == in;
        for (int pad : {0, 8190, 8191, (1 << 20) - 2, (1 << 20) - 1}) {
            if (!wellFormed && pad >= (1 << 20) - 2)
                continue;
            QByteArray text = QByteArray(pad, 'x') + in;
            QTextCodec::ConverterState st(QTextCodec::IgnoreHeader);
            QString expect = codec->toUnicode(text.constData(), text.size(), &st);
            for (QChar &c : expect)
                if (c.unicode() == 0)
                    c = QChar(0x3F);
            QByteArray expectBytes = Utf16(expect, false);
            // U+FFFD becomes the replacement '?' (3F 00).
            expectBytes.replace(QByteArray("\xFD\xFF", 2), QByteArray("\x3F\x00", 2));
            EXPECT_EQ(Convert(text, s.utf8.get(), 0, s.utf16.get(), 0, 0, 0x3F)
                          .mid(2 * pad)
                          .toHex()
                          .toStdString(),
                      expectBytes.mid(2 * pad).toHex().toStdString())
                << pad;
        }
    }
}

TEST(CharConvert, ConvertOnADriveOverwritesInPlaceAsOneStep)
{
    // A drive keeps its size: the conversion overwrites, and its undo step
    // takes an overwrite label instead of failing on the insert kind.
    orvotest::TempDir dir;
    Sets s;
    const QString path = dir.file("disk.img");
    QByteArray data(1024, 'a');
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    RDrives::SetFileDisk(0, path.toStdString(), 512);
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, RFile::DevicePhysicalDrive));
    ASSERT_EQ(doc->Open(QStringLiteral("Physical Drive 0:"), false), 0);
    ASSERT_FALSE(doc->IsPlainFile());
    doc->EnsureUndoLog();
    orvotest::Recorder()->ClearRecord();
    RDocumentPage page(doc.get());
    EXPECT_EQ(ConvertRange(&page, 0, 16, s.ansi.get(), 0, s.ebcdic.get(), 0, 0, 0x3F,
                           CONVERT_BOM_KEEP),
              16);
    EXPECT_EQ(Bytes(doc.get()).left(17), QByteArray(16, '\x81') + 'a');
    EXPECT_FALSE(orvotest::Recorder()
                     ->StatusTexts(RRecordedStatus::Warning)
                     .contains(QStringLiteral("Internal error: undo stack")));
    ASSERT_NE(doc->UndoLog(), nullptr);
    EXPECT_EQ(doc->UndoLog()->UndoCount(), 1);
    doc->UndoLog()->Undo();
    EXPECT_EQ(Bytes(doc.get()), data);
    doc.reset();
    RDrives::ClearFileDisks();
}
