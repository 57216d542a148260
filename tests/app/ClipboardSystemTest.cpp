// The system clipboard and the selection through QClipboard: text produced
// only when asked, the limit for other programs, data of other programs, the
// import decoders, and the X11 selection under Xvfb.
#include "base/text/RCharSetIds.h"
#include "HeadlessRecorder.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "document/RCharSet.h"
#include "document/RClipboardGeneric.h"
#include "document/RFile.h"
#include "io/RImport.h"
#include "io/RIoServices.h"

#include "TestUtil.h"
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Sets up fresh global settings for one test: it makes their char sets the defaults, empties the
// char-set cache and clears the recorder, because the tests compare the exact list of recorded
// status texts. The destructor deletes gConfig and empties the cache again. Declared as the first
// of a test's locals, it is destroyed last, after every clipboard and document that reads the
// settings.
struct ClipSettings
{
    ClipSettings()
    {
        CreateSettings();
        gConfig->SetDefaultCharSets(gConfig->CharSets);
        FreeCharSetCache();
        orvotest::Recorder()->ClearRecord();
    }
    ~ClipSettings()
    {
        delete gConfig;
        FreeCharSetCache();
    }
};

// Writes the bytes to path, replacing any older content. When sparseSize is above zero, the file
// is extended to that size with zero bytes, so ("x", 20000000) gives a 20,000,000-byte file
// without streaming all of it. The file is then opened as a document. The EXPECTs only record
// failures, so the caller still gets the object.
std::unique_ptr<RFile> DocWith(const QString &path, const QByteArray &bytes, Rint64 sparseSize = 0)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    if (sparseSize > 0)
        f.resize(sparseSize);
    f.close();
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    EXPECT_EQ(doc->Open(path, true), 0);
    return doc;
}

// Fills a clipboard slot from a whole document: the slot's own file receives every byte of doc,
// then SetData publishes the slot with the given char set and no page. A failing ASSERT here
// leaves only this helper, not the calling test.
void CopyInto(RClipboard &clip, int slot, RFile *doc, int charSet)
{
    clip.SetCurrentSlot(slot);
    RFile *target = clip.GetCurrentFile();
    ASSERT_EQ(doc->CopyRangeTo(0, doc->Size(), target), doc->Size());
    ASSERT_EQ(clip.SetData(-1, nullptr, charSet, 0, 1, 0, -1), 0);
}

// Reports a fixed document and selection range. The fields stay writable after the clipboard is
// bound to the page, so a test can move the selection and see what the clipboard reads next.
struct Page : RClipboardPage
{
    RFile *doc = nullptr;
    Rint64 start = 0, size = 0;
    RFile *GetClipboardDocument() override { return doc; }
    Rint64 GetSelectionStart() override { return start; }
    Rint64 GetSelectionSize() override { return size; }
};

} // namespace

TEST(SystemClipboard, TextIsMadeOnlyWhenAskedAndConvertedToUtf8)
{
    ClipSettings settings;
    orvotest::TempDir dir;
    auto doc = DocWith(dir.file(QStringLiteral("a.txt")), QByteArray("caf\xe9 ok"));
    RClipboardGeneric clip;
    CopyInto(clip, 0, doc.get(), CHARSET_ANSI);
    EXPECT_EQ(clip.OwnsClipboard(0), 1);
    const QMimeData *offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    // The marker type comes first and plain text second. The marker carries no bytes, since the
    // content stays in the slot file.
    EXPECT_EQ(offered->formats(),
              (QStringList{RClipboardGeneric::BinaryMimeType(), QStringLiteral("text/plain")}));
    EXPECT_TRUE(offered->data(RClipboardGeneric::BinaryMimeType()).isEmpty());
    // Asking for text/plain converts the ANSI bytes: the single byte 0xE9 becomes 0xC3 0xA9 in
    // UTF-8, so seven input bytes give eight.
    EXPECT_EQ(offered->data(QStringLiteral("text/plain")), QByteArray("caf\xc3\xa9 ok"));

    // Pasting inside the program takes the document itself.
    uint8_t *data = nullptr;
    RFile *got = nullptr;
    Rint64 size = 0;
    int cs = 0, order = 0;
    double column = 0;
    QString type;
    // While this clipboard owns the offer, GetData returns the slot's file instead of a byte
    // buffer and reports the marker type.
    ASSERT_EQ(clip.GetData(&data, &got, &size, &cs, &order, &column, &type), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(got, clip.SlotFile(0));
    EXPECT_EQ(type, RClipboardGeneric::BinaryMimeType());

    // At exit a small copy is left behind as plain text, no longer ours.
    EXPECT_EQ(clip.FlushOnExit(), 0);
    // The marker is gone from the offer, and the text is the same UTF-8 conversion as before.
    const QMimeData *left = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(left->data(QStringLiteral("text/plain")), QByteArray("caf\xc3\xa9 ok"));
    EXPECT_EQ(clip.OwnsClipboard(0), 0);
}

TEST(SystemClipboard, OtherProgramsGetNothingOverTheLimit)
{
    ClipSettings settings;
    // The document made below is 20,000,000 bytes, twice this limit.
    gConfig->LimitClipboard = 1;
    gConfig->ClipboardLimit = 10000000;
    orvotest::TempDir dir;
    auto doc = DocWith(dir.file(QStringLiteral("big.bin")), QByteArray("x"), 20000000);
    RClipboardGeneric clip;
    CopyInto(clip, 0, doc.get(), CHARSET_ANSI);
    // Nothing is produced before someone asks.
    EXPECT_TRUE(orvotest::Recorder()->StatusTexts(RRecordedStatus::Message).isEmpty());

    // Only this request produces the text: it comes back empty, and exactly one cancellation
    // message is recorded.
    const QByteArray text =
        QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(orvotest::Recorder()->StatusTexts(RRecordedStatus::Message),
              QStringList{
                  QStringLiteral("Clipboard operation cancelled since clipboard limit reached.")});

    // Inside the program the paste still has all of it.
    RFile *got = nullptr;
    Rint64 size = 0;
    QString type;
    // Null pointers skip the outputs this caller does not need. The reported size is the full
    // 20,000,000 bytes, so the limit is not applied to this paste.
    ASSERT_EQ(clip.GetData(nullptr, &got, &size, nullptr, nullptr, nullptr, &type), 0);
    EXPECT_EQ(size, 20000000);

    // Over the limit nothing is left behind at exit, unless asked for.
    gConfig->UseSystemClipboard = 0;
    gConfig->LimitClipboard = 0;
    clip.FlushOnExit();
    EXPECT_EQ(clip.OwnsClipboard(0), 1);
}

TEST(SystemClipboard, DataOfOtherPrograms)
{
    ClipSettings settings;
    RClipboardGeneric clip;
    // Text set through QClipboard without the marker is foreign, so slot 0 is not owned.
    QGuiApplication::clipboard()->setText(QStringLiteral("hello"));
    EXPECT_EQ(clip.OwnsClipboard(0), 0);
    clip.SetCurrentSlot(0);
    uint8_t *data = nullptr;
    // The outputs start with values the checks do not expect (a non-null file, -5 for char set and
    // order), so the checks prove that each one is written.
    RFile *got = reinterpret_cast<RFile *>(1);
    Rint64 size = 0;
    int cs = -5, order = -5;
    double column = 0;
    QString type;
    ASSERT_EQ(clip.GetData(&data, &got, &size, &cs, &order, &column, &type), 0);
    // For foreign data GetData returns a byte buffer that the caller owns, and the test frees it
    // through unique_ptr<uint8_t[]>.
    std::unique_ptr<uint8_t[]> owned(data);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(data), int(size)), QByteArray("hello"));
    EXPECT_EQ(cs, CHARSET_UTF8);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(type, QStringLiteral("text/plain"));
    EXPECT_TRUE(clip.GetFormats().contains(QStringLiteral("text/plain")));

    // UTF-16 looking bytes, a missing type, and our marker asked for by name.
    auto *mime = new QMimeData;
    // Every second byte is zero, which GetData reports as CHARSET_UNICODE. Asking for the marker
    // type, which is not offered here, still returns the text.
    mime->setData(QStringLiteral("text/plain"), QByteArray("h\0i\0", 4));
    QGuiApplication::clipboard()->setMimeData(mime);
    type = RClipboardGeneric::BinaryMimeType();
    ASSERT_EQ(clip.GetData(&data, &got, &size, &cs, &order, &column, &type), 0);
    owned.reset(data);
    EXPECT_EQ(cs, CHARSET_UNICODE);
    // A type the offer lacks fails with -1 and leaves a null buffer.
    type = QStringLiteral("text/html");
    EXPECT_EQ(clip.GetData(&data, &got, &size, &cs, &order, &column, &type), -1);
    EXPECT_EQ(data, nullptr);
}

TEST(SystemClipboard, PastedIntelHexWithABadChecksumNamesItsLine)
{
    ClipSettings settings;
    RIoImportExportService service;
    // The import needs the service. It is removed right after the import, before any ASSERT can
    // end the test, so no later test finds it installed.
    RImportExportService::Install(&service);
    QByteArray text;
    for (int line = 1; line <= 8; ++line) {
        const int address = (line - 1) * 4;
        const uint8_t bytes[4] = {uint8_t(line), uint8_t(line + 1), uint8_t(line + 2),
                                  uint8_t(line + 3)};
        int sum = 4 + (address >> 8) + (address & 0xFF);
        QByteArray rec = QByteArray(":04") +
                         QByteArray::number(address, 16).rightJustified(4, '0').toUpper() + "00";
        for (uint8_t b : bytes) {
            rec += QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
            sum += b;
        }
        int check = (-sum) & 0xFF;
        if (line == 7)
            check = (check + 1) & 0xFF;
        rec += QByteArray::number(check, 16).rightJustified(2, '0').toUpper();
        text += rec + "\n";
    }
    text += ":00000001FF\n";
    std::unique_ptr<RFile> doc(ImportClipboardText(
        nullptr, reinterpret_cast<const uint8_t *>(text.constData()), text.size(), IMPORT_INTEL));
    RImportExportService::Install(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(
        orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning),
        QStringList{QStringLiteral("Invalid checksum detected on line 7 of clipboard data.")});
    // The decoded bytes are still pasted.
    ASSERT_EQ(doc->Size(), 32);
    uint8_t b[32];
    ASSERT_EQ(doc->ReadBytes(0, 32, b), 32);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[24], 7);
    EXPECT_EQ(b[31], 11);
}

// ---- the selection, under a real X server

static bool InXvfbChild()
{
    // The test binary runs this test twice. The parent starts a copy of itself under xvfb-run with
    // this variable set, and only that copy takes the selection branch.
    return qgetenv("ORVO_CLIPBOARD_XVFB") == "1";
}

TEST(SelectionClipboard, UnderXvfb)
{
    if (InXvfbChild()) {
        // Runs in the child under Xvfb: the selection follows the page's selection.
        ASSERT_TRUE(QGuiApplication::clipboard()->supportsSelection());
        ClipSettings settings;
        orvotest::TempDir dir;
        auto doc = DocWith(dir.file(QStringLiteral("s.txt")), QByteArray("0123456789abcdef"));
        Page page;
        page.doc = doc.get();
        page.start = 10;
        page.size = 4;
        RClipboardGeneric clip;
        clip.SetSelectionSource(&page);
        // Slot 10 carries the selection here, and owning it does not make slot 0 owned.
        clip.SetCurrentSlot(10);
        clip.GetCurrentFile();
        ASSERT_EQ(clip.SetData(-1, &page, CHARSET_ANSI, 0, 1, 0, -1), 0);
        EXPECT_EQ(clip.OwnsClipboard(10), 1);
        EXPECT_EQ(clip.OwnsClipboard(0), 0);

        // Another process reads the selection while this one serves it.
        QProcess reader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVO_CLIPBOARD_READER"), QStringLiteral("1"));
        env.remove(QStringLiteral("ORVO_CLIPBOARD_XVFB"));
        reader.setProcessEnvironment(env);
        // The reader is this same binary running only ReaderChild. The Xvfb variable is removed so
        // the reader does not start over as the selection child.
        reader.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=SelectionClipboard.ReaderChild")});
        QDeadlineTimer deadline(20000);
        // This process serves the selection through its own event loop, so it keeps processing
        // events while it waits. A plain blocking wait would leave the reader's request unanswered
        // until the 20-second deadline.
        while (reader.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            reader.waitForFinished(20);
        }
        const QString out = QString::fromUtf8(reader.readAllStandardOutput());
        // Bytes 10 to 13 of 0123456789abcdef are abcd.
        EXPECT_TRUE(out.contains(QStringLiteral("SELECTION:[abcd]"))) << out.toStdString();

        // The selection's text is taken from the page's current selection.
        page.start = 0;
        page.size = 3;
        // The range now covers bytes 0 to 2 after SetData, and a fresh read gives 012.
        EXPECT_EQ(QGuiApplication::clipboard()
                      ->mimeData(QClipboard::Selection)
                      ->data(QStringLiteral("text/plain")),
                  QByteArray("012"));
        // With a 2-byte limit and a 3-byte selection, SlotText(10) gives the Int -1 instead of
        // text.
        gConfig->LimitClipboard = 1;
        gConfig->ClipboardLimit = 2;
        EXPECT_TRUE(clip.SlotText(10).typeId() == QMetaType::Int);
        EXPECT_EQ(clip.SlotText(10).toInt(), -1);
        return;
    }
    ORVO_REQUIRE_TOOL("xvfb-run");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // xcb makes Qt use the X server that xvfb-run starts, and -a lets xvfb-run pick a free display
    // number.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ORVO_CLIPBOARD_XVFB"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("xvfb-run"),
                {QStringLiteral("-a"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=SelectionClipboard.UnderXvfb")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
    // Without a usable X server the test is skipped rather than failed.
    if (out.contains("could not connect to display") || out.contains("xcb\" platform plugin"))
        GTEST_SKIP() << "no X server could be started: " << out.constData();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    // The PASSED line shows that the filtered test really ran, which an exit code of 0 alone would
    // not.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

TEST(SelectionClipboard, ReaderChild)
{
    // In a plain run this reports a skip; only the selection test's reader sets the variable.
    if (qgetenv("ORVO_CLIPBOARD_READER") != "1")
        GTEST_SKIP() << "runs only as the reader of the selection test";
    const QMimeData *d = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
    ASSERT_NE(d, nullptr);
    // The text goes to stdout between brackets and is flushed at once, so the parent's
    // readAllStandardOutput finds it.
    std::printf("SELECTION:[%s]\n", d->data(QStringLiteral("text/plain")).constData());
    std::fflush(stdout);
}
