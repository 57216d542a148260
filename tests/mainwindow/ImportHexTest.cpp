// Importing text encodings of binary data into new pages, directly and
// through File > Import Hex with the dialog's filter choice.
#include "FileDialogAnswers.h"
#include "FileTestSupport.h"
#include "base/files/RFileFilters.h"

#include "config/RConfig.h"
#include "io/RImport.h"
#include "mainwindow/RMainWindowServices.h"
#include "results/TFormOutput.h"

#include <QApplication>
#include <QFileDialog>
#include <QListView>
#include <QTimer>

#include <algorithm>

using mwtest::MainWindowTest;

namespace {

// One Intel Hex record with its checksum (or a wrong one).
QByteArray IntelRecord(int type, int address, const QByteArray &data, bool badSum = false)
{
    // Builds count, address and type bytes, then the data, then the checksum, as Intel Hex lays
    // them out.
    QByteArray r;
    // The count byte holds the data length; the tests pass at most 17 bytes.
    r.append(char(data.size()));
    // Big-endian address: high byte first; char() keeps the low eight bits.
    r.append(char(address >> 8));
    r.append(char(address));
    r.append(char(type));
    r.append(data);
    uint8_t sum = 0;
    for (char c : r)
        sum = uint8_t(sum + uint8_t(c));
    // The checksum is the two's complement of the byte sum, so all bytes with it sum to 0 mod 256;
    // e.g. type 4 with data 0001 sums to 7 and gets F9. badSum adds one to make it wrong.
    r.append(char(uint8_t(-sum) + (badSum ? 1 : 0)));
    // The record text is ':' and uppercase hex, ending in a newline.
    return ':' + r.toHex().toUpper() + '\n';
}

class ImportHexTest : public MainWindowTest
{
protected:
    // Answers the file dialogs the window opens; Pick queues an answer.
    orvotest::FileDialogAnswers fileDialogs;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Any dialog with no Pick queued returns an empty name, which the import treats as cancel.
        fileDialogs.Always(QString());
    }
};

TEST_F(ImportHexTest, HexTextOpensAModifiedUntitledPageWithANumberedNameWhenTaken)
{
    // An open document already has the name the import would take.
    const QString taken = MakeFile(QStringLiteral("data"), QByteArray("xyz"));
    ASSERT_NE(Open(taken), nullptr);
    const QString text = MakeFile(QStringLiteral("data.txt"), QByteArray("01 02 0A ff\n10\n"));
    const int before = PageCount();

    TFormEdit *page = nullptr;
    // Returns 0 on success and hands back the new page; true asks for messages.
    EXPECT_EQ(w->ImportHexFile(text, IMPORT_HEXTEXT, true, &page), 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page, gCurrentEditor);
    EXPECT_EQ(PageCount(), before + 1);
    RFile *doc = page->GetFile();
    EXPECT_EQ(doc->Name(), taken + QStringLiteral("1"));
    EXPECT_TRUE(doc->IsUntitled());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(QFile::exists(doc->Name())) << "nothing is created on disk";
    // Digits are read case-insensitively across lines and blanks: five pairs, five bytes.
    EXPECT_EQ(Bytes(doc), QByteArray::fromHex("01020aff10"));
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Imported: 5 bytes"));
}

TEST_F(ImportHexTest, IntelHexWithAnAddressRecordStartsThereAndSaysSo)
{
    // The type 4 record sets the upper 16 address bits to 0001, the type 0 record holds twelve
    // bytes at offset 0, and type 1 ends the file.
    QByteArray hex = IntelRecord(4, 0, QByteArray::fromHex("0001"));
    hex += IntelRecord(0, 0x0000, QByteArray::fromHex("0102030405060708090A0B0C"));
    hex += IntelRecord(1, 0, QByteArray());
    const QString path = MakeFile(QStringLiteral("fw.hex"), hex);

    TFormEdit *page = nullptr;
    EXPECT_EQ(w->ImportHexFile(path, IMPORT_INTEL, true, &page), 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray::fromHex("0102030405060708090A0B0C"));
    // 0x0001 << 16 gives 0x10000, i.e. 65536.
    EXPECT_EQ(page->GetStartingAddress(), 0x10000);
    // Counts are shown in decimal and in hex: 12 is Ch and 65536 is 10000h.
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Imported Intel Hex: 12 [Ch] bytes (Starting address: 65536 [10000h])"));
}

// File > Import of Intel Hex or S-records whose only fault is a checksum
// opens every byte with the warning naming the line; a line that is no
// record names its line and opens no page with bytes that cannot be
// trusted; looser text encodings keep the document with a warning.
TEST_F(ImportHexTest, ChecksumErrorsOpenWithAWarningWhileBadRecordsOpenNothing)
{
    // A checksum error on line 12 is reported as line 12, not the code.
    QByteArray hex, data;
    for (int i = 0; i < 11; ++i) {
        hex += IntelRecord(0, i * 4, QByteArray::fromHex("A1B2C3D4"));
        data += QByteArray::fromHex("A1B2C3D4");
    }
    hex += IntelRecord(0, 44, QByteArray::fromHex("01020304"), true);
    // The bad record's bytes are still expected in the page, since a checksum error keeps every
    // byte.
    data += QByteArray::fromHex("01020304");
    hex += IntelRecord(1, 0, QByteArray());
    const QString path = MakeFile(QStringLiteral("bad.hex"), hex);
    const QString sums = MakeFile(QStringLiteral("sums.s19"), QByteArray("S00600004844521B\n"
                                                                         "S1070000A1B2C3D40E\n"
                                                                         "S107000401020304E0\n"
                                                                         "S9030000FC\n"));
    // An S-record file whose third line is no record.
    const QString srec = MakeFile(QStringLiteral("bad.s19"),
                                  QByteArray("S00600004844521B\n"
                                             "S1070000A1B2C3D40E\n"
                                             "hello\n"
                                             "S9030000FC\n"));
    // The last entry is "All Files (*)", which leaves the type to detection, so .hex and .s19 are
    // read as their record formats.
    const QString allFiles = w->GetImportFilters().split(QStringLiteral(";;")).last();
    struct Opened
    {
        QString path;
        QByteArray bytes;
        QString warning;
    };
    const Opened opened[] = {
        {path, data, QStringLiteral("Invalid checksum detected on line 12 of file 'bad.hex'.")},
        {sums, QByteArray::fromHex("A1B2C3D401020304"),
         QStringLiteral("Invalid checksum detected on line 3 of file 'sums.s19'.")},
    };
    for (const Opened &c : opened) {
        errors.clear();
        const int before = PageCount();
        // DialogFileFilter turns the filter into the form the dialog shows, so the pick selects
        // that entry.
        fileDialogs.Pick(c.path, DialogFileFilter(allFiles));
        w->ActionFileImportHex->trigger();
        ASSERT_EQ(PageCount(), before + 1) << c.path.toStdString();
        EXPECT_EQ(Bytes(gCurrentEditor->GetFile()), c.bytes) << c.path.toStdString();
        EXPECT_TRUE(gCurrentEditor->GetFile()->IsModified());
        // Checksum warnings go to the status bar, not to the error list.
        EXPECT_EQ(w->GetStatusMessage(), c.warning);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    }

    const int before = PageCount();
    // Counting live documents shows that the rejected import leaves no document object behind.
    const int documents = int(RFile::LiveFiles().size());
    errors.clear();
    fileDialogs.Pick(srec, DialogFileFilter(allFiles));
    w->ActionFileImportHex->trigger();
    // A line that is no record is an error, and no page or document remains.
    EXPECT_EQ(errors,
              QStringList{QStringLiteral("Invalid text bytes detected on line 3 of file 'bad.s19'.")});
    EXPECT_EQ(PageCount(), before);
    EXPECT_EQ(int(RFile::LiveFiles().size()), documents);

    TFormEdit *page = nullptr;
    const QString text = MakeFile(QStringLiteral("odd.txt"), QByteArray("0102\nzz 03\n"));
    // A bad hex-text line returns 2, unlike the negative failure codes, and names its line in the
    // status bar.
    EXPECT_EQ(w->ImportHexFile(text, IMPORT_HEXTEXT, true, &page), 2);
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Invalid text bytes detected on line 2 of file 'odd.txt'."));
}

TEST_F(ImportHexTest, FailuresOpenNothingAndReportOnlyWhenAsked)
{
    const QString empty = MakeFile(QStringLiteral("empty.txt"), QByteArray("\n  \n"));
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    const int before = PageCount();
    const int documents = int(RFile::LiveFiles().size());
    // A non-null start value shows that ImportHexFile writes nullptr on failure.
    TFormEdit *page = reinterpret_cast<TFormEdit *>(1);

    // Blank lines only: -2 with a status message.
    EXPECT_EQ(w->ImportHexFile(empty, IMPORT_HEXTEXT, true, &page), -2);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("File '") + empty +
                                         QStringLiteral("' did not contain any data to import."));
    // A missing file gives -1, reported in the error list rather than the status bar.
    EXPECT_EQ(w->ImportHexFile(missing, IMPORT_HEXTEXT, true, &page), -1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("File '") + missing +
                                  QStringLiteral("' could not be opened.")});
    // A type no import knows gives -3.
    EXPECT_EQ(w->ImportHexFile(empty, 12, true, &page), -3);
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Unknown data format for file '") + empty + QStringLiteral("'."));

    // Unreported failures say nothing.
    errors.clear();
    // With reporting off the same codes come back with no message in either place.
    EXPECT_EQ(w->ImportHexFile(missing, IMPORT_HEXTEXT, false, &page), -1);
    EXPECT_EQ(w->ImportHexFile(empty, IMPORT_HEXTEXT, false, &page), -2);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(w->GetStatusMessage().contains(QStringLiteral("did not contain")));

    EXPECT_EQ(PageCount(), before);
    EXPECT_EQ(int(RFile::LiveFiles().size()), documents) << "the document object is freed";
}

// File > Import of records that hold binary bytes opens them in hex, the
// way opening a binary file does; records of plain text open as text.
TEST_F(ImportHexTest, ImportedRecordsOpenAsWhatTheyHold)
{
    const QByteArray binary = QByteArray::fromHex("00FF0180FE7F00000102030405C3B10000");
    const QString intel = MakeFile(QStringLiteral("fw.hex"),
                                   IntelRecord(0, 0, binary) + IntelRecord(1, 0, QByteArray()));
    const QString text = MakeFile(QStringLiteral("notes.hex"),
                                  IntelRecord(0, 0, QByteArray("plain words\n")) +
                                      IntelRecord(1, 0, QByteArray()));
    const QString allFiles = w->GetImportFilters().split(QStringLiteral(";;")).last();
    struct Case
    {
        QString path;
        bool hex;
    };
    // Each case opens one page; the mixed bytes must open in hex, the words as text.
    for (const Case &c : {Case{intel, true}, Case{text, false}}) {
        const int before = PageCount();
        fileDialogs.Pick(c.path, DialogFileFilter(allFiles));
        w->ActionFileImportHex->trigger();
        ASSERT_EQ(PageCount(), before + 1) << c.path.toStdString();
        TFormEdit *page = gCurrentEditor;
        EXPECT_EQ(page->IsHexMode(), c.hex) << c.path.toStdString();
        EXPECT_EQ(Bytes(page->GetFile()), c.hex ? binary : QByteArray("plain words\n"));
    }
}

TEST_F(ImportHexTest, DetectImportTypeByNameThenByContent)
{
    const QString intelBody = QString::fromLatin1(IntelRecord(0, 0, QByteArray("AB")));
    struct Case
    {
        const char *name;
        QString content;
        int type;
    };
    // The name decides first, ignoring case (b.JAVA): a.c and c.hex win over their "01 02"
    // content. .dat and .txt leave it to content: an Intel record, groups of 0/1 digits, or a C
    // array.
    const Case cases[] = {
        {"a.c", QStringLiteral("01 02"), IMPORT_SOURCECODE},
        {"b.JAVA", QString(), IMPORT_SOURCECODE},
        {"c.hex", QStringLiteral("01 02"), IMPORT_INTEL},
        {"d.s28", QString(), IMPORT_MOTOROLA},
        {"e.b64", QString(), IMPORT_BASE64},
        {"f.uu", QString(), IMPORT_UUENCODE},
        {"g.dat", intelBody, IMPORT_INTEL},
        {"h.txt", QStringLiteral("01100011 00001111\n"), IMPORT_BINARYTEXT},
        {"i.txt", QStringLiteral("char a[] = { 1, 2 };\n"), IMPORT_SOURCECODE},
    };
    for (const Case &c : cases) {
        // Empty content makes an empty file, so those cases are decided by name alone.
        const QString path = MakeFile(QLatin1String(c.name), c.content.toLatin1());
        EXPECT_EQ(TFormOrvoEd::DetectImportType(path), c.type) << c.name;
    }
    // Unreadable and blank files are tried as hex text, so the import says
    // why; content that no rule decides stays unknown.
    EXPECT_EQ(TFormOrvoEd::DetectImportType(dir.filePath(QStringLiteral("gone.bin"))),
              IMPORT_HEXTEXT);
    EXPECT_EQ(TFormOrvoEd::DetectImportType(MakeFile(QStringLiteral("blank.dat"), "\n \n")),
              IMPORT_HEXTEXT);
    // Content that no rule matches gives -1.
    EXPECT_EQ(TFormOrvoEd::DetectImportType(
                  MakeFile(QStringLiteral("noise.dat"), QByteArray("\x01\x89PNG\x1a\n", 7))),
              -1);
}

TEST_F(ImportHexTest, ImportHexStoresTheChosenFilterAndImportsEveryFile)
{
    const QStringList filters = TFormOrvoEd::GetImportFilters().split(QStringLiteral(";;"));
    // Ten entries: all supported types first, hex text second, all files last.
    ASSERT_EQ(filters.size(), 10);
    EXPECT_EQ(filters.first(), QStringLiteral("All Supported Import Types (*.txt;*.c;*.cpp;*.java;"
                                              "*.hex;*.s19;*.s28;*.s37;*.b64;*.uue;*.uu)"));
    EXPECT_EQ(filters.at(1), QStringLiteral("Hex Text (*.txt)"));
    EXPECT_EQ(filters.last(), QStringLiteral("All Files (*)"));

    // Three hex texts (one of them looks like Intel Hex) and a record file.
    const QString intel = QString::fromLatin1(IntelRecord(0, 0, QByteArray("AB")) +
                                              IntelRecord(1, 0, QByteArray()));
    const QStringList files = {
        MakeFile(QStringLiteral("one.txt"), QByteArray("41 42")),
        MakeFile(QStringLiteral("two.txt"), QByteArray("4344")),
        MakeFile(QStringLiteral("three.txt"), intel.toLatin1()),
    };
    struct Case
    {
        QString filter;
        int stored;
        QByteArray thirdBytes; // hex text reads the record's digits as bytes
    };
    // Hex Text stores 1 and reads the Intel-looking file as plain digits; the other two choices
    // detect the record and give "AB".
    const Case cases[] = {
        {filters.at(1), 1, QByteArray::fromHex(intel.toLatin1())},
        {filters.last(), 10, QByteArray("AB")},
        {filters.first(), 0, QByteArray("AB")},
    };
    for (const Case &c : cases) {
        const int before = PageCount();
        // The dialog shows the stored entries with blank-separated patterns.
        fileDialogs.Pick(files, DialogFileFilter(c.filter));
        w->ActionFileImportHex->trigger();
        // The chosen entry is saved in config.ImportHexFilter as the number the table lists for
        // it.
        EXPECT_EQ(config.ImportHexFilter, c.stored) << c.stored;
        ASSERT_EQ(PageCount(), before + 3) << c.stored;
        // The dialog hands the picked files back in its own order.
        QList<QByteArray> got, want{QByteArray("AB"), QByteArray("CD"), c.thirdBytes};
        for (int i = 0; i < 3; ++i)
            got << Bytes(gEditorList->At<TFormEdit>(before + i)->GetFile());
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.stored;
    }

    // The stored filter is preselected next time; cancelling imports nothing.
    config.ImportHexFilter = 3;
    // Cleared so only the next two dialogs are recorded.
    fileDialogs.shown.clear();
    const int before = PageCount();
    w->ActionFileImportHex->trigger();
    EXPECT_EQ(PageCount(), before);
    // A number that names no entry preselects "All Files (*)".
    config.ImportHexFilter = 42;
    w->ActionFileImportHex->trigger();
    ASSERT_EQ(fileDialogs.shown.size(), 2);
    EXPECT_EQ(fileDialogs.shown[0].selectedFilter, QStringLiteral("Binary Text (*.txt)"));
    EXPECT_EQ(fileDialogs.shown[1].selectedFilter, QStringLiteral("All Files (*)"));
}

} // namespace

// The real file dialog over a folder of encoded files: each filter of
// the import dialog lists the files of its patterns, and the chosen entry
// comes back as the stored filter text.
TEST_F(ImportHexTest, TheImportDialogsFiltersListTheirFiles)
{
    // The real QFileDialog runs, so the test reads its list itself.
    fileDialogs.Stop(); // this test reads the dialog's list itself
    // e.bin matches no import pattern, so the all-types entry must leave it out.
    for (const char *name : {"a.hex", "b.s19", "c.s28", "d.uue", "e.bin"})
        MakeFile(QString::fromLatin1(name), "x");
    const QString filters = TFormOrvoEd::GetImportFilters();
    const struct
    {
        QString filter;
        QStringList listed;
    } cases[] = {
        {RImport::FilterText(IMPORT_MOTOROLA), {"b.s19", "c.s28"}},
        {RImport::FilterText(IMPORT_UUENCODE), {"d.uue"}},
        {RImport::AllTypesFilterText(), {"a.hex", "b.s19", "c.s28", "d.uue"}},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.filter.toStdString());
        QStringList listed;
        QString selected = t.filter;
        // GetOpenFileNames blocks in the modal dialog, so a timer polls it every 20 ms.
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // Uses the dialog's child view named "listView"; until it and its model exist the tick
            // does nothing.
            auto *view = dialog ? dialog->findChild<QListView *>(QStringLiteral("listView")) : nullptr;
            if (!view || !view->model())
                return;
            const QModelIndex root = view->rootIndex();
            QStringList names;
            for (int r = 0; r < view->model()->rowCount(root); ++r)
                names << view->model()->index(r, 0, root).data().toString();
            // The folder is read in the background: wait for its files.
            if (names.size() < t.listed.size() && timer.property("ticks").toInt() < 100) {
                timer.setProperty("ticks", timer.property("ticks").toInt() + 1);
                return;
            }
            timer.stop();
            listed = names;
            // Rejecting ends the dialog; `selected` still comes back with the entry that was
            // shown.
            dialog->reject();
        });
        timer.start();
        // `selected` goes in to preselect the filter and comes back with the chosen entry's text.
        RFileDialog::GetOpenFileNames(w, QStringLiteral("Import File"), dir.path(), filters,
                                      &selected);
        listed.sort();
        EXPECT_EQ(listed.join(',').toStdString(), t.listed.join(',').toStdString());
        EXPECT_EQ(selected.toStdString(), t.filter.toStdString());
    }
}

// A script's ImportFile opens the data as a page of the window, which then
// is the script's current document; the user's import settings stay.
TEST_F(ImportHexTest, AScriptImportOpensAPageThatBecomesItsDocument)
{
    TFormEdit *first = Open(MakeFile(QStringLiteral("first.bin"), QByteArray("abc")));
    ASSERT_NE(first, nullptr);
    const QString text = MakeFile(QStringLiteral("hex.txt"), QByteArray("41 42 43 44\n"));
    // Saved so the test can show that ImportFile's arguments do not change the user's settings.
    const QString fill = gConfig->ImportByte;
    const int before = PageCount();
    // Prints r, whether a file is open, the size and byte 3 as a character: "41 42 43 44" gives
    // "ABCD", so "import 0 1 4 D".
    const QString script = MakeFile(
        QStringLiteral("imp.1sc"),
        QStringLiteral("int r = ImportFile(IMPORT_HEXTEXT, \"%1\", 1, 7);\n"
                       "Printf(\"import %d %d %d %c\\n\", r, GetFileNum() > 0, FileSize(), "
                       "ReadByte(3));\n")
            .arg(text)
            .toUtf8());
    ASSERT_EQ(w->RunScriptOrTemplate(1, first, script, 0, QString(), 1, nullptr), 0);
    // Waits for the script to finish before any check.
    WaitForRuns();
    ASSERT_EQ(PageCount(), before + 1);
    TFormEdit *imported = nullptr;
    // Finds the imported page by its bytes rather than by its position in the list.
    for (int i = 0; i < gEditorList->GetCount(); ++i)
        if (auto *page = gEditorList->At<TFormEdit>(i); page != first && page->GetFile())
            if (Bytes(page->GetFile()) == QByteArray("ABCD"))
                imported = page;
    EXPECT_NE(imported, nullptr) << "the imported data shows in a page";
    EXPECT_TRUE(w->OutputPanel()->GetText().contains(QStringLiteral("import 0 1 4 D")))
        << w->OutputPanel()->GetText().toStdString();
    // The 1 and 7 passed to ImportFile leave ImportByte unchanged and IntelHexAddressMode at 0.
    EXPECT_EQ(gConfig->ImportByte, fill);
    EXPECT_EQ(gConfig->IntelHexAddressMode, 0);
}
