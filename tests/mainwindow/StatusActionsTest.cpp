// The status bar's commands and menus, Convert and the progress bar, driven
// through the real window: the document's bytes, undo texts, status texts,
// menu entries and the pixels of the bar.
#include "FileTestSupport.h"

#include "base/threads/RProgress.h"
#include "datatools/RCharConvert.h"
#include "document/RCharSet.h"
#include "document/RLineIndex.h"
#include "document/RUndoLog.h"
#include "platform/REscapeFilter.h"
#include "widgets/RStatusLabel.h"
#include "widgets/TFormInput.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using mwtest::MainWindowTest;

namespace {

// Makes an open document stand for a drive or a process.
struct DeviceAccess : RFile
{
    // Names SetDeviceType through DeviceAccess, then calls it on any RFile through the member
    // pointer, so doc needs no cast.
    static void Set(RFile *doc, int type) { (doc->*(&DeviceAccess::SetDeviceType))(type); }
};

// The time FakeClock returns; StatusProgressTest installs FakeClock with RProgress::SetClock, so
// tests move time by hand.
Rint64 gFakeNow = 0;
Rint64 FakeClock()
{
    return gFakeNow;
}

// Replaces the range and convert dialogs by hooks that record what they were offered and answer
// from the static fields. The fields are static because the hooks capture nothing.
class StatusActionsTest : public MainWindowTest
{
protected:
    // The range dialog's answer: accepted flag, size and fill byte; what it
    // was offered.
    static inline int sizeAccept = 0;
    static inline Rint64 sizeAnswer = 0;
    static inline int fillAnswer = 0;
    // What the range hook last received; -1 for the size means the hook was never called.
    static inline int offeredType = 0;
    static inline Rint64 offeredSize = -1;
    // Counts calls of both hooks, so a test can tell whether any dialog would have shown.
    static inline int dialogCalls = 0;
    static inline int convertAccept = 0;
    static inline TFormOrvoEd::RConvertChoices convertAnswer;
    // The clock replaced by StatusProgressTest; TearDown puts it back only if one was saved.
    RProgress::ClockFn savedClock = nullptr;

    // Before each test both hooks refuse and the counters are zero; sizeAnswer and fillAnswer keep
    // their last values.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        sizeAccept = 0;
        dialogCalls = 0;
        offeredType = 0;
        offeredSize = -1;
        // The answer is written into size and fill even when refusing; the return value is the
        // accept flag.
        TFormOrvoEd::RangeDialogHook = [](int type, Rint64 *, Rint64 *size, int *fill) {
            ++dialogCalls;
            offeredType = type;
            offeredSize = *size;
            *size = sizeAnswer;
            *fill = fillAnswer;
            return sizeAccept;
        };
        convertAccept = 0;
        // The choices are overwritten only when accepting, so a refusal leaves them as the command
        // set them.
        TFormOrvoEd::ConvertDialogHook = [](TFormEdit *, TFormOrvoEd::RConvertChoices *c) {
            ++dialogCalls;
            if (convertAccept)
                *c = convertAnswer;
            return convertAccept;
        };
    }

    // Both reporters lose their Cancel request and are finished, so a bar left by a failed test
    // does not carry into the next one.
    void TearDown() override
    {
        for (RProgress *p : {RProgress::GetGui(), RProgress::GetCompile()}) {
            p->CancelButton.store(0);
            p->Finish();
        }
        if (savedClock)
            RProgress::SetClock(savedClock);
        TFormOrvoEd::RangeDialogHook = nullptr;
        TFormOrvoEd::ConvertDialogHook = nullptr;
        MainWindowTest::TearDown();
    }

    TFormEdit *OpenBytes(const QByteArray &bytes, const QString &name = QStringLiteral("a.bin"))
    {
        TFormEdit *page = Open(MakeFile(name, bytes));
        EXPECT_TRUE(page);
        return page;
    }

    // The undo actions are refreshed first, since their text is read from ActionEditUndo.
    QString UndoText()
    {
        w->UpdateUndoRedoActions();
        return w->ActionEditUndo->text();
    }

    // A separator shows as "-", so whole menus compare as lists of strings.
    static QStringList Texts(QMenu *menu)
    {
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
};

// ---- Set File Size

TEST_F(StatusActionsTest, SetFileSizeGrowsShrinksOrReportsNoChange)
{
    // Every case starts from "ABCD". Size 4 is unchanged; 7 with fill 0xAB appends three fill
    // bytes; 1 and 0 delete three and four bytes from the end.
    const struct
    {
        Rint64 size;
        int fill;
        QByteArray bytes;
        QString message;
        QString undo;
    } cases[] = {
        {4, 0x11, QByteArray("ABCD"), QStringLiteral("File size not changed."), QString()},
        {7, 0xAB, QByteArray("ABCD\xAB\xAB\xAB"), QStringLiteral("Inserted: 3 bytes"),
         QStringLiteral("&Undo Set End of File")},
        {1, 0, QByteArray("A"), QStringLiteral("Deleted: 3 bytes"),
         QStringLiteral("&Undo Set End of File")},
        {0, 0, QByteArray(), QStringLiteral("Deleted: 4 bytes"),
         QStringLiteral("&Undo Set End of File")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        // A new file name for each case (s0.bin, s1.bin, ...), so no undo steps from an earlier
        // case mix in.
        TFormEdit *page = OpenBytes("ABCD", QStringLiteral("s%1.bin").arg(n++));
        ASSERT_TRUE(page);
        RFile *doc = page->GetFile();
        sizeAccept = 1;
        sizeAnswer = c.size;
        fillAnswer = c.fill;
        w->ActionEditSetFileSize->trigger();
        // The dialog is offered type 3 and the current size, 4.
        EXPECT_EQ(offeredType, 3);
        EXPECT_EQ(offeredSize, 4);
        EXPECT_EQ(Bytes(doc), c.bytes);
        EXPECT_EQ(w->GetStatusMessage(), c.message);
        if (c.undo.isEmpty()) {
            // No undo step for an unchanged size.
            EXPECT_FALSE(doc->UndoLog() && doc->UndoLog()->UndoCount() > 0);
            EXPECT_FALSE(w->ActionEditUndo->isEnabled());
        } else {
            EXPECT_EQ(UndoText(), c.undo);
            // Undo brings back the four original bytes.
            w->ActionEditUndo->trigger();
            EXPECT_EQ(Bytes(doc), QByteArray("ABCD"));
        }
    }
}

TEST_F(StatusActionsTest, SetFileSizeCancelledOrOnADriveChangesNothing)
{
    TFormEdit *page = OpenBytes("ABCD");
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();

    // The hook refuses even with 100 as its answer, so the size stays 4.
    sizeAccept = 0;
    sizeAnswer = 100;
    w->ActionEditSetFileSize->trigger();
    EXPECT_EQ(dialogCalls, 1);
    EXPECT_EQ(doc->Size(), 4);

    for (int device : {int(RFile::DeviceLogicalDrive), int(RFile::DevicePhysicalDrive)}) {
        // For drives the command stops with an error before asking, although the hook would
        // accept.
        DeviceAccess::Set(doc, device);
        sizeAccept = 1;
        errors.clear();
        w->ActionEditSetFileSize->trigger();
        EXPECT_EQ(errors, QStringList{QStringLiteral("Cannot change the size of a drive.")});
    }
    DeviceAccess::Set(doc, RFile::DeviceProcess);
    errors.clear();
    w->ActionEditSetFileSize->trigger();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Cannot change the size of a process.")});
    // The dialog was never offered for them.
    EXPECT_EQ(dialogCalls, 1);
    EXPECT_EQ(doc->Size(), 4);
    // Back to an ordinary file so teardown closes it as one.
    DeviceAccess::Set(doc, RFile::DeviceFile);
}

// 1 << 40 is 1,099,511,627,776 bytes. The growth is held as one added block, and the last four
// bytes read back as the fill.
TEST_F(StatusActionsTest, GrowingToOneTebibyteAddsOneFillBlock)
{
    TFormEdit *page = OpenBytes("ABCD");
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    const int64_t blocks = doc->Blocks().Count();
    sizeAccept = 1;
    sizeAnswer = Rint64(1) << 40;
    fillAnswer = 0x5A;
    w->ActionEditSetFileSize->trigger();
    EXPECT_EQ(doc->Size(), Rint64(1) << 40);
    EXPECT_EQ(doc->Blocks().Count(), blocks + 1);
    uint8_t tail[4] = {};
    ASSERT_EQ(doc->ReadBytes(doc->Size() - 4, 4, tail), 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(tail), 4), QByteArray("\x5A\x5A\x5A\x5A"));
    EXPECT_EQ(w->StatusField(3)->text().isEmpty(), false);
}

// ---- Convert

TEST_F(StatusActionsTest, ConvertReencodesTheWholeDocumentAndSwitchesTheInterface)
{
    TFormEdit *page = OpenBytes("AB\r\nC", QStringLiteral("t.txt"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->IsTextMode());
    RFile *doc = page->GetFile();
    const int ansi = page->GetCharSetIndex();

    // Cancelled: nothing happens.
    w->ActionToolsConvert->trigger();
    // The first trigger is refused, since SetUp leaves convertAccept at 0.
    EXPECT_EQ(dialogCalls, 1);
    EXPECT_EQ(Bytes(doc), QByteArray("AB\r\nC"));

    convertAccept = 1;
    convertAnswer = TFormOrvoEd::RConvertChoices();
    convertAnswer.sourceCharSet = ansi;
    convertAnswer.targetCharSet = CHARSET_UNICODE;
    convertAnswer.bomChoice = CONVERT_BOM_KEEP;
    w->ActionToolsConvert->trigger();
    // Each of the five bytes, CR and LF included, becomes two bytes, low byte first, giving 10.
    EXPECT_EQ(Bytes(doc), QByteArray("A\0B\0\r\0\n\0C\0", 10));
    EXPECT_EQ(page->GetCharSetIndex(), CHARSET_UNICODE);
    ASSERT_TRUE(page->GetInterface());
    EXPECT_EQ(page->GetInterface()->name, QStringLiteral("&Unicode"));
    // The recent-set names, asked for one, now start with the target set.
    EXPECT_EQ(config.GetRecentCharSetNames(false, 1, true), QStringList{"&Unicode"});
    EXPECT_EQ(UndoText(), QStringLiteral("&Undo Convert"));
    // The field shows the set's status-bar indicator, and a new one as soon
    // as the settings change.
    EXPECT_EQ(w->StatusField(7)->text(), QStringLiteral("UNI"));
    // Changing the set's status text in the config and refreshing the field shows the new
    // indicator.
    config.FindCharSet(CHARSET_UNICODE)->status = QStringLiteral("U16");
    w->UpdateStatusCharSet();
    EXPECT_EQ(w->StatusField(7)->text(), QStringLiteral("U16"));
}

TEST_F(StatusActionsTest, ConvertOfASelectionLeavesTheRestAndThePageSettings)
{
    TFormEdit *page = OpenBytes("abcdef", QStringLiteral("t.txt"));
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    const int ansi = page->GetCharSetIndex();
    // Offset 2, length 2 selects "cd". With range 1 only these are widened, giving "abc\0d\0ef".
    page->SetSelection(2, 2, 0);
    convertAccept = 1;
    convertAnswer = TFormOrvoEd::RConvertChoices();
    convertAnswer.range = 1;
    convertAnswer.sourceCharSet = ansi;
    convertAnswer.targetCharSet = CHARSET_UNICODE;
    w->ActionToolsConvert->trigger();
    EXPECT_EQ(Bytes(doc), QByteArray("abc\0d\0ef", 8));
    // Only a whole-document conversion changes the page's character set.
    EXPECT_EQ(page->GetCharSetIndex(), ansi);

    // Nothing to convert: 0 and no undo step.
    const int undo = doc->UndoLog() ? doc->UndoLog()->UndoCount() : 0;
    EXPECT_EQ(w->ConvertDocument(page, 0, 0, ansi, 0, CHARSET_UNICODE, 0, 0, 32, -1), 0);
    EXPECT_EQ(doc->UndoLog() ? doc->UndoLog()->UndoCount() : 0, undo);
    // A range past the end is refused without touching the document.
    EXPECT_LT(w->ConvertDocument(page, 4, 100, ansi, 0, CHARSET_UNICODE, 0, 0, 32, -1), 0);
    EXPECT_EQ(Bytes(doc), QByteArray("abc\0d\0ef", 8));
}

TEST_F(StatusActionsTest, LinefeedMenuConvertsTheLineFeedsOfATextPage)
{
    TFormEdit *page = OpenBytes("a\nb\n", QStringLiteral("t.txt"));
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    // The about-to-show handler is called directly; it fills field 8's menu as showing it would.
    w->On_StatusBar_LinefeedsAboutToShow();
    QMenu *menu = w->StatusField(8)->menu;
    EXPECT_EQ(Texts(menu), (QStringList{"Convert to CRLF (DOS)", "Convert to LF (Unix)",
                                        "Convert to CR (Mac)"}));
    // Rebuilt on every show, never growing.
    w->On_StatusBar_LinefeedsAboutToShow();
    ASSERT_EQ(menu->actions().size(), 3);
    // The first entry turns each LF into CRLF, and the field then reads CRLF.
    menu->actions()[0]->trigger();
    EXPECT_EQ(Bytes(doc), QByteArray("a\r\nb\r\n"));
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Converted linefeeds to CRLF (DOS)."));
    EXPECT_EQ(w->StatusField(8)->text(), QStringLiteral("CRLF"));

    // A hex page has no line-feed entries.
    TFormEdit *hex = OpenBytes(QByteArray("\x00\x01\x02", 3), QStringLiteral("h.bin"));
    ASSERT_TRUE(hex);
    ASSERT_TRUE(hex->IsHexMode());
    // The same handler on a hex page empties the menu.
    w->On_StatusBar_LinefeedsAboutToShow();
    EXPECT_TRUE(menu->isEmpty());
}

// ---- Field menus

TEST_F(StatusActionsTest, FieldMenusHoldTheirEntriesOnce)
{
    TFormEdit *page = OpenBytes("ABCDEFGH");
    ASSERT_TRUE(page);
    // Each handler runs twice, so a menu that added entries without clearing would hold
    // duplicates.
    for (int i = 0; i < 2; ++i) {
        w->On_StatusBar_PositionAboutToShow();
        w->On_StatusBar_SizeAboutToShow();
        w->On_StatusBar_OffsetAboutToShow();
    }
    QMenu *position = w->StatusField(1)->menu, *size = w->StatusField(3)->menu;
    // The entries at 1 and 3 are compared with themselves; only the one at 1 is checked to be a
    // separator.
    EXPECT_EQ(position->actions(),
              (QList<QAction *>{w->MenuFilePosition->menuAction(), position->actions()[1],
                                w->ActionEditCopyPosition, position->actions()[3],
                                w->ActionSearchGoto}));
    EXPECT_TRUE(position->actions()[1]->isSeparator());
    EXPECT_EQ(size->actions().size(), 5);
    EXPECT_EQ(size->actions()[0], w->MenuFileSize->menuAction());
    EXPECT_EQ(size->actions()[4], w->ActionEditSetFileSize);
    EXPECT_EQ(w->StatusField(4)->menu->actions(),
              (QList<QAction *>{w->ActionViewStartingAddress, w->ActionViewClearStartingAddress}));

    // The value menu follows the selection.
    QMenu *value = w->StatusField(2)->menu;
    w->On_StatusBar_ValueAboutToShow();
    EXPECT_EQ(value->actions(), QList<QAction *>{w->MenuSelectionValue->menuAction()});
    // With no selection the value menu holds MenuSelectionValue. Selecting 3 bytes from offset 1
    // swaps it for MenuSelectionSize.
    page->SetSelection(1, 3, 0);
    w->On_StatusBar_ValueAboutToShow();
    EXPECT_EQ(value->actions(), QList<QAction *>{w->MenuSelectionSize->menuAction()});

    // Edit As: the two actions and a separator before the generated list.
    QMenu *editAs = w->StatusField(5)->menu;
    w->On_StatusBar_InterfacesAboutToShow();
    w->On_StatusBar_InterfacesAboutToShow();
    ASSERT_GE(editAs->actions().size(), 3);
    EXPECT_EQ(editAs->actions()[0], w->ActionViewInterfacesToggleHex);
    EXPECT_EQ(editAs->actions()[1], w->ActionViewInterfacesEdit);
    EXPECT_TRUE(editAs->actions()[2]->isSeparator());
}

// A text page whose character set has a byte order shows it in the endian
// field, and a click there turns it; a UTF-8 text page shows none.
TEST_F(StatusActionsTest, EndianFieldOfAUtf16TextPage)
{
    // Shown, since field visibility depends on the window being shown.
    frame->show();
    // A byte-order mark, then "hi\n" at two bytes per character. The field starts at LIT, and the
    // click turns the endian to 1 and the text to BIG.
    TFormEdit *wide = OpenBytes(QByteArray("\xFF\xFEh\0i\0\n\0", 8), QStringLiteral("w.txt"));
    ASSERT_TRUE(wide && wide->IsTextMode());
    RCharSet *set = GetCharSet(wide->GetCharSetIndex());
    ASSERT_TRUE(set && set->hasByteOrder) << "opened as UTF-16";
    w->UpdateAllStatusFields();
    RStatusLabel *field = w->StatusField(10);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("LIT"));
    // Clicked 4 pixels in at mid height; processEvents lets the click's handling finish.
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(4, field->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(wide->GetEndian(), 1);
    EXPECT_EQ(field->text(), QStringLiteral("BIG"));

    TFormEdit *plain = OpenBytes("hi\n", QStringLiteral("p.txt"));
    ASSERT_TRUE(plain && plain->IsTextMode());
    w->UpdateAllStatusFields();
    // On the one-byte text page the endian field is hidden.
    EXPECT_FALSE(field->isVisible());
}

// The syntax field of a text page that a template colours, without a
// syntax of its own, names the template.
TEST_F(StatusActionsTest, SyntaxFieldNamesTheTemplateOfAPageWithoutSyntax)
{
    TFormEdit *page = OpenBytes("plain words\n", QStringLiteral("n.log"));
    ASSERT_TRUE(page && page->IsTextMode());
    // With no syntax the field reads Plain. After a template is set, it reads the template file's
    // base name followed by "(Template)".
    page->SetSyntax(-1, true);
    w->UpdateStatusSyntax();
    EXPECT_EQ(w->StatusField(6)->text(), QStringLiteral("Plain"));
    page->SetFileBarTemplate(QStringLiteral("/somewhere/LogLines.bt"), true);
    w->UpdateStatusSyntax();
    EXPECT_EQ(w->StatusField(6)->text(), QStringLiteral("LogLines(Template)"));
}

TEST_F(StatusActionsTest, CharSetMenuOffersConversionsToFlaggedAndRecentSets)
{
    TFormEdit *page = OpenBytes("abc", QStringLiteral("t.txt"));
    ASSERT_TRUE(page);
    // With recent sets on and EBCDIC marked used, the convert submenu lists the flagged sets, a
    // separator, EBCDIC, a separator and More.
    config.CharSetsRecent = 1;
    config.MarkCharSetUsed(config.FindCharSet(CHARSET_EBCDIC));
    QMenu *menu = w->StatusField(7)->menu;
    w->On_StatusBar_CharSetsAboutToShow();
    w->On_StatusBar_CharSetsAboutToShow();
    EXPECT_EQ(menu->actions()[0], w->ActionViewCharSetDefault);
    QMenu *convert = menu->actions().last()->menu();
    ASSERT_TRUE(convert);
    EXPECT_EQ(convert->title(), QStringLiteral("&Convert to"));
    EXPECT_EQ(Texts(convert).join('|').toStdString(),
              (QStringList{"Convert to ASCII+A&NSI", "Convert to &Unicode", "Convert to UTF-&8",
                           "-", "Convert to &EBCDIC", "-", "&More..."})
                  .join('|')
                  .toStdString());

    // With the option off only the flagged sets remain.
    config.CharSetsRecent = 0;
    w->On_StatusBar_CharSetsAboutToShow();
    EXPECT_EQ(Texts(convert).size(), 6);
    EXPECT_EQ(convert->actions().last(), w->ActionViewCharSetMore);
}

// ---- Progress bar

class StatusProgressTest : public StatusActionsTest
{
protected:
    // The fake clock starts at 100000, and the frame must be exposed before visibility and pixels
    // can be checked.
    void SetUp() override
    {
        StatusActionsTest::SetUp();
        gFakeNow = 100000;
        savedClock = RProgress::SetClock(&FakeClock);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }

    // Advances the clock past the first refresh and reports units done.
    static void Advance(RProgress *p, Rint64 units)
    {
        gFakeNow += 2001;
        p->Update(units);
        // Lets the window react to the update.
        QCoreApplication::processEvents();
    }
};

TEST_F(StatusProgressTest, BarReplacesFieldsThreeToFiveAndCapsAt96)
{
    TFormEdit *page = OpenBytes("ABCDEFGH");
    ASSERT_TRUE(page);
    // The starting-address field is empty, so hidden, without an address.
    bool shown[6] = {};
    // Visibility of fields 3 to 5 is recorded so it can be compared after Finish.
    for (int i = 3; i <= 5; ++i)
        shown[i] = w->StatusField(i)->isVisible();
    ASSERT_TRUE(shown[3] && shown[5]);
    // The bar must end within the right edge of field 5.
    const int fieldsRight = w->StatusField(5)->geometry().right();

    RProgress *gui = RProgress::GetGui();
    gui->Start(1000);
    // 500 of 1000 units puts the bar at 50.
    Advance(gui, 500);
    ASSERT_TRUE(w->IsProgressBarShown());
    QProgressBar *bar = w->findChild<QProgressBar *>(QStringLiteral("StatusProgressBar"));
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_EQ(bar->value(), 50);
    for (int i = 3; i <= 5; ++i)
        EXPECT_FALSE(w->StatusField(i)->isVisible()) << i;
    // A GUI-thread operation has no Cancel button (Escape cancels it).
    EXPECT_FALSE(
        w->findChild<QToolButton *>(QStringLiteral("ButtonProgressCancel"))->isVisible());
    // A status refresh does not bring the fields back over the bar.
    w->UpdateAllStatusFields();
    EXPECT_FALSE(w->StatusField(3)->isVisible());

    // Pixels: the chunk colour fills the left half only.
    QCoreApplication::processEvents();
    const QImage image = w->statusBar()->grab().toImage();
    const QRect g = bar->geometry();
    const int y = g.center().y();
    const QColor chunk = bar->palette().color(QPalette::Highlight);
    // A colour counts as the chunk colour when its red, green and blue differences sum to less
    // than 40.
    auto near = [&](QColor c) {
        return std::abs(c.red() - chunk.red()) + std::abs(c.green() - chunk.green()) +
                   std::abs(c.blue() - chunk.blue()) <
               40;
    };
    const qreal dpr = image.devicePixelRatio();
    // Logical coordinates are scaled by the grab's device pixel ratio before reading a pixel.
    auto pixel = [&](int x) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
    // A quarter in lies inside the half-filled chunk; three quarters in, and 3 pixels from the
    // right, do not.
    EXPECT_TRUE(near(pixel(g.left() + g.width() / 4)));
    EXPECT_FALSE(near(pixel(g.left() + g.width() * 3 / 4)));
    EXPECT_FALSE(near(pixel(g.right() - 3)));
    EXPECT_LE(g.right(), fieldsRight + 2);

    // Done and beyond: never above 96.
    Advance(gui, 600);
    // With 1100 units reported against a total of 1000, the bar still shows only 96.
    EXPECT_EQ(bar->value(), 96);

    // Finish hides the bar, and the fields return to the visibility recorded before.
    gui->Finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->IsProgressBarShown());
    EXPECT_FALSE(bar->isVisible());
    for (int i = 3; i <= 5; ++i)
        EXPECT_EQ(w->StatusField(i)->isVisible(), shown[i]) << i;
}

TEST_F(StatusProgressTest, CancelButtonShowsWhileASourceAsksAndCancelsIt)
{
    TFormEdit *page = OpenBytes("ABCDEFGH");
    ASSERT_TRUE(page);
    // The run thread's reporter, driven here, asking for the button.
    RProgress *run = RProgress::GetCompile();
    // The compile reporter is started and asks for the button; after 10 units the bar shows with a
    // visible Cancel.
    run->Start(100, true, false);
    run->CancelButton.store(1);
    Advance(run, 10);
    ASSERT_TRUE(w->IsProgressBarShown());
    QToolButton *cancel = w->findChild<QToolButton *>(QStringLiteral("ButtonProgressCancel"));
    ASSERT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    // The bar and the button together stay within the fields they cover.
    EXPECT_LT(w->findChild<QProgressBar *>(QStringLiteral("StatusProgressBar"))->geometry().right(),
              cancel->geometry().left());

    QTest::mouseClick(cancel, Qt::LeftButton);
    // A click on the button cancels the reporter.
    EXPECT_TRUE(run->IsCancelled());

    // The request ends: the button goes with the bar.
    run->CancelButton.store(0);
    // ReportCancellation is off while the cancelled run finishes, and set back to 1 for later
    // tests.
    run->ReportCancellation.store(0);
    run->Finish();
    run->ReportCancellation.store(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->IsProgressBarShown());
    EXPECT_FALSE(cancel->isVisible());
}

TEST_F(StatusProgressTest, EscapeInsideAModalProgressLoopCancels)
{
    TFormEdit *page = OpenBytes("ABCDEFGH");
    ASSERT_TRUE(page);
    // The filter turns Escape anywhere in the application into a cancel of the GUI reporter.
    auto *filter = REscapeFilter::InstallOnApplication([] { RProgress::CancelGui(); });
    RProgress *gui = RProgress::GetGui();
    gui->Start(1000, true, false);
    QEventLoop loop;
    // The operation polls while a modal loop runs; Escape reaches it there.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (gui->IsCancelled())
            loop.quit();
    });
    // The poll ends the loop once cancelled. Escape is sent after 20 ms, and the 3-second timer
    // ends the loop if it never is, so the test cannot hang.
    poll.start(5);
    QTimer::singleShot(20, [&] { QTest::keyClick(page->window(), Qt::Key_Escape); });
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(gui->IsCancelled());
    gui->ReportCancellation.store(0);
    gui->Finish();
    gui->ReportCancellation.store(1);
    // Deleting the filter removes it from the application.
    delete filter;
}


// A script that runs long on the run thread brings up the bar with its Cancel
// button after the usual delay, and the button stops the script.
TEST_F(StatusActionsTest, ALongScriptShowsTheBarAndItsCancelStopsIt)
{
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    const QString spin = MakeFile(QStringLiteral("spin.1sc"), "int64 s = 0;\nwhile (1) { s++; }\n");
    // The call returns 0 while the endless script keeps running on the run thread.
    ASSERT_EQ(w->RunScriptOrTemplate(1, nullptr, spin, 0, QString(), 1, nullptr), 0);
    QToolButton *cancel = nullptr;
    // Waits up to 15 seconds for the Cancel button to appear.
    const bool shown = QTest::qWaitFor(
        [&] {
            cancel = w->findChild<QToolButton *>(QStringLiteral("ButtonProgressCancel"));
            return cancel && cancel->isVisible();
        },
        15000);
    if (!shown)
        RProgress::GetCompile()->Cancel(); // let the run end before the window goes
    ASSERT_TRUE(shown) << "no Cancel button while the script runs";
    EXPECT_TRUE(w->IsProgressBarShown());
    QProgressBar *bar = w->findChild<QProgressBar *>(QStringLiteral("StatusProgressBar"));
    EXPECT_TRUE(bar->isVisible());
    // No total to count against: the bar shows work going on.
    EXPECT_EQ(bar->maximum(), 0);

    // The click stops the script. WaitForRuns lets the run thread end, then the bar must go within
    // 5 seconds.
    QTest::mouseClick(cancel, Qt::LeftButton);
    WaitForRuns();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->IsProgressBarShown(); }, 5000));
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Script cancelled by user."));
}

// A dialog that runs a long operation is disabled meanwhile and afterwards
// takes keys where it took them before.
TEST_F(StatusProgressTest, ADialogDisabledDuringAnOperationGetsItsFocusBack)
{
    QDialog dialog(frame);
    auto *before = new QLineEdit(&dialog);
    // Focus is put on the second edit, so its return is not simply focus landing on the first.
    auto *edit = new QLineEdit(&dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(before);
    layout->addWidget(edit);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    RProgress *gui = RProgress::GetGui();
    // Starting the operation disables the dialog. After Finish and pending events it is enabled
    // again, focus is back on edit, and typed keys reach it.
    gui->Start(1000, true, false);
    EXPECT_FALSE(dialog.isEnabled());
    gui->Finish();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, QStringLiteral("ok"));
    EXPECT_EQ(edit->text(), QStringLiteral("ok"));
}

} // namespace
