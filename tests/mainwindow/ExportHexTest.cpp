// File > Export Hex on the current page, with the dialog's answers played
// by its seam.
#include "FileTestSupport.h"

#include "io/RExport.h"

#include <QDir>

using mwtest::MainWindowTest;

namespace {

class ExportHexTest : public MainWindowTest
{
protected:
    // Answers copied into the dialog's out-parameter, but only when accept is true.
    static inline TFormOrvoEd::RExportAnswers reply;
    static inline bool accept = true;
    static inline QString proposed;
    static inline int offeredType = -1;
    static inline int shown = 0;

    // Plays the export dialog through the hook. Each call counts itself and records the type and
    // file name the window offered. A false accept returns false and leaves a unchanged, which
    // plays Cancel. Otherwise it copies reply and returns true.
    static bool Dialog(int lastType, const QString &defaultName, TFormOrvoEd::RExportAnswers &a)
    {
        ++shown;
        offeredType = lastType;
        proposed = defaultName;
        if (!accept)
            return false;
        a = reply;
        return true;
    }

    // The statics outlive each test, so every one is reset here. Only then does the hook point at
    // Dialog.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        reply = TFormOrvoEd::RExportAnswers();
        accept = true;
        proposed.clear();
        offeredType = -1;
        shown = 0;
        TFormOrvoEd::ExportDialogHook = &Dialog;
    }

    void TearDown() override
    {
        // Clearing the hook keeps Dialog and its statics from being reached once this fixture is
        // gone.
        TFormOrvoEd::ExportDialogHook = nullptr;
        MainWindowTest::TearDown();
    }

    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        // An unreadable file yields "<missing>" rather than an empty array, so a failed comparison
        // shows why.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(ExportHexTest, ExportsTheRangeAndRemembersTheType)
{
    ASSERT_NE(Open(MakeFile(QStringLiteral("sample.bin"), QByteArray::fromHex("00112233445566"))),
              nullptr);
    // The last type is S19, so the dialog is offered S19 and a sample.s19 name. The chosen type
    // then replaces it once the export succeeds.
    config.ExportLastType = EXPORT_S19;
    reply.type = EXPORT_HEXTEXT;
    reply.fileName = dir.filePath(QStringLiteral("out.txt"));
    // Start 2 and size 3 over the bytes 00 11 22 33 44 55 66 select offsets 2 to 4. Those give "22
    // 33 44" once simplified() folds the row's spacing and line end.
    reply.rangeStart = 2;
    reply.rangeSize = 3;
    reply.bytesPerRow = 16;
    // Action states are only refreshed by this call, so it must follow Open before isEnabled is
    // checked.
    w->UpdateAllActions(false);
    ASSERT_TRUE(w->ActionFileExportHex->isEnabled());
    w->ActionFileExportHex->trigger();

    EXPECT_EQ(offeredType, EXPORT_S19);
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/sample.s19"))) << proposed.toStdString();
    EXPECT_EQ(Read(reply.fileName).simplified(), QByteArray("22 33 44"));
    EXPECT_EQ(config.ExportLastType, EXPORT_HEXTEXT);
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Exported file '") + reply.fileName + QStringLiteral("'."));
    EXPECT_TRUE(errors.isEmpty());
    // No leftovers of the write beside the output.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // Cancelled: nothing is written and the type stays.
    accept = false;
    // A fresh name makes any write on Cancel visible as a new file.
    reply.fileName = dir.filePath(QStringLiteral("other.txt"));
    w->ActionFileExportHex->trigger();
    EXPECT_FALSE(QFile::exists(reply.fileName));
    EXPECT_EQ(config.ExportLastType, EXPORT_HEXTEXT);
}

TEST_F(ExportHexTest, FailuresShowTheirTextAndNeverTouchAnExistingFile)
{
    ASSERT_NE(Open(MakeFile(QStringLiteral("data.bin"), QByteArray(64, 'x'))), nullptr);
    struct Case
    {
        int type, bytesPerRow;
        bool words;
        Rint64 address;
        const char *error;
    };
    // Each case breaks one rule. Its error text must be the only one raised, both for a new name
    // and for an existing file. In the Intel 8 case, 0xFFF0 plus the 64 bytes ends at 0x10030,
    // past 0xFFFF.
    const Case cases[] = {
        {EXPORT_INTEL16, 15, true, 0, "When exporting shorts, the bytes per row must be even."},
        {EXPORT_BASE64, 16, false, 0, "Bytes per row must be a multiple of 3."},
        {EXPORT_UUENCODE, 66, false, 0,
         "Cannot export more than 63 bytes per row for uuencoded data."},
        {EXPORT_HEXTEXT, 0, false, 0, "File could not be opened for writing."},
        {EXPORT_INTEL8, 16, false, 0xFFF0,
         "Could not export. File format does not support output or addresses this large."},
    };
    for (const Case &c : cases) {
        // A new name leaves no file; an existing one keeps its bytes.
        for (bool existing : {false, true}) {
            // Errors are compared as a whole list, so they are cleared on every pass.
            errors.clear();
            reply.type = c.type;
            reply.bytesPerRow = c.bytesPerRow;
            reply.wordAddresses = c.words;
            reply.startAddress = c.address;
            reply.rangeSize = 64;
            reply.fileName = dir.filePath(existing ? QStringLiteral("keep.txt")
                                                   : QStringLiteral("new.txt"));
            // The file is rewritten with known bytes before each existing-name pass, so its
            // survival can be checked.
            if (existing)
                MakeFile(QStringLiteral("keep.txt"), QByteArray("old contents"));
            w->ActionFileExportHex->trigger();
            EXPECT_EQ(errors, QStringList{QLatin1String(c.error)}) << c.error;
            if (existing)
                EXPECT_EQ(Read(reply.fileName), QByteArray("old contents")) << c.error;
            else
                EXPECT_FALSE(QFile::exists(reply.fileName)) << c.error;
        }
    }
    // Only data.bin and keep.txt may remain. new.txt and any temporary file must be gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary files remain";
}

TEST_F(ExportHexTest, EnabledWithAPageOnly)
{
    w->UpdateAllActions(false);
    // With no page open, the action must be disabled.
    EXPECT_FALSE(w->ActionFileExportHex->isEnabled()) << "no page";
    ASSERT_NE(Open(MakeFile(QStringLiteral("a.bin"), QByteArray("abc"))), nullptr);
    w->UpdateAllActions(false);
    EXPECT_TRUE(w->ActionFileExportHex->isEnabled());
}

TEST(ExportHexFilters, SeventeenTypesInOrderWithoutAllFiles)
{
    // The filter string is split on ";;". There must be 17 entries with Uuencoding last, so no
    // further catch-all entry follows it.
    const QStringList filters = TFormOrvoEd::GetExportFilters().split(QStringLiteral(";;"));
    ASSERT_EQ(filters.size(), 17);
    EXPECT_EQ(filters.first(), QStringLiteral("Hex Text (*.txt)"));
    EXPECT_EQ(filters.at(7), QStringLiteral("Intel 16-Bit Hex Code (*.hex)"));
    EXPECT_EQ(filters.at(13), QStringLiteral("Web Page (HTML) (*.html;*.htm)"));
    EXPECT_EQ(filters.last(), QStringLiteral("Uuencoding (*.uue;*.uu)"));
}

} // namespace
