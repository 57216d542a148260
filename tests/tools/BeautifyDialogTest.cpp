// The Beautify dialog over the stand-in modules (an upper-casing astyle):
// loading option texts, the checks, the preview and its revert, option
// files, and Format > Beautify.
#include "../mainwindow/FileTestSupport.h"

#include "config/RStateBlocks.h"
#include "texttools/RBeautifier.h"
#include "tools/TFormBeautify.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLibrary>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString kStubDir = QStringLiteral(ORVO_BEAUTIFY_STUB_DIR);

class BeautifyDialogTest : public mwtest::MainWindowTest
{
protected:
    // Loading the astyle module here lets the test reach the stub's control functions. A library
    // opened twice by the same path in one process shares one copy of its globals.
    QLibrary astyle{kStubDir + QStringLiteral("/liborvo-beautify-astyle.so")};

    // The module directory is pointed at the stubs before anything loads. Upper-casing makes
    // beautified text differ from the input, and resetting the state keeps one test's options from
    // leaking into the next.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RBeautifier::SetModuleDir(kStubDir);
        ASSERT_TRUE(astyle.load()) << qPrintable(astyle.errorString());
        Behave(1); // upper case
        *State() = RBeautifyState();
    }
    // Clearing the module directory stops later tests from picking up the stubs.
    void TearDown() override
    {
        *State() = RBeautifyState();
        RBeautifier::SetModuleDir(QString());
        MainWindowTest::TearDown();
    }
    // This is the dialog's shared state block. Writing through it changes what the dialog reads
    // the next time it is prepared.
    static RBeautifyState *State() { return RStateBlocks::BuiltIn<RBeautifyState>(49); }
    // Looks up the stub's C-named setter and calls it as a void(int) function.
    void Behave(int b) { reinterpret_cast<void (*)(int)>(astyle.resolve("stub_set_behaviour"))(b); }
    TFormBeautify *Dialog(TFormEdit *page, int mode)
    {
        TFormBeautify *d = TFormBeautify::Instance(frame);
        d->Prepare(mode, page);
        return d;
    }
    // Error boxes are modal and would block the test. A timer firing every 5 ms picks up the
    // active modal message box, keeps its text and closes it, while warnings are switched on only
    // for the length of the action.
    template<class F>
    QString ErrorOf(F &&action)
    {
        QString text;
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->text();
                box->done(0);
            }
        });
        SetNoWarningsMode(false);
        closer.start();
        action();
        closer.stop();
        SetNoWarningsMode(true);
        return text;
    }
};

TEST_F(BeautifyDialogTest, ObjectiveCDefaultReportsUnsupportedNamesAndDropsThem)
{
    State()->showPreview = 0;
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.m"), "int x;\n"));
    ASSERT_TRUE(page);
    TFormBeautify *d = Dialog(page, BEAUTIFY_MODE_OBJECTIVE_C);
    // The built-in Objective-C option text holds a name this beautifier does not take. Preparing
    // the dialog reports that name in the status bar and leaves it out of the option text.
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Unsupported beautify option 'unpad-param-type' found."));
    const QString text = d->GetOptionText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("mode=objc\nstyle=allman\nindent=spaces=4\n")))
        << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("unpad")));
    EXPECT_TRUE(text.contains(QStringLiteral("\npad-method-colon=after\n")));
    // A mode outside the list opens on C/C++.
    d = Dialog(page, -1);
    EXPECT_EQ(d->CurrentMode(), 0);
    EXPECT_EQ(d->ListMode->currentRow(), 0);
}

TEST_F(BeautifyDialogTest, OptionTextsLoadAndWriteBack)
{
    State()->showPreview = 0;
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.c"), "int x;\n"));
    TFormBeautify *d = Dialog(page, BEAUTIFY_MODE_C);
    // The leading "--" is dropped. On write-back, mode comes first, then entries with values, then
    // bare flags. Combo index 1 is the tab indent.
    d->SetOptionText(QStringLiteral("--pad-oper\nindent=tab=8\nbreak-blocks=all\npad-include"));
    EXPECT_EQ(d->ComboIndent->currentIndex(), 1);
    EXPECT_EQ(d->EditIndent->text(), QStringLiteral("8"));
    EXPECT_EQ(d->GetOptionText(),
              QStringLiteral("mode=c\nindent=tab=8\nbreak-blocks=all\npad-oper\npad-include\n"));

    // JSON has no force-tab: no indent entry is written back.
    d->SetMode(BEAUTIFY_MODE_JSON);
    // Force-tab has no JSON entry, so the combo is left with no selection (-1) and nothing for the
    // indent is written.
    d->SetOptionText(QStringLiteral("indent=force-tab"));
    EXPECT_EQ(d->ComboIndent->currentIndex(), -1);
    EXPECT_EQ(d->GetOptionText(), QStringLiteral("mode=json\n"));
}

TEST_F(BeautifyDialogTest, ChecksRefuseBadNumbers)
{
    State()->showPreview = 0;
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.c"), "int x;\n"));
    TFormBeautify *d = Dialog(page, BEAUTIFY_MODE_C);
    // Zero, negative and non-numeric sizes each make ValidateOptions return -1 and show the same
    // message.
    for (const char *bad : {"0", "-2", "x"}) {
        d->EditIndent->setText(QLatin1String(bad));
        EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(d->ValidateOptions(true), -1); }),
                  QStringLiteral("Error: Enter a valid number of characters per indent."))
            << bad;
    }
    d->EditIndent->clear();
    EXPECT_EQ(d->ValidateOptions(true), 0) << "an empty indent size is fine";

    // 49 is one below the allowed range of 50 to 200, so Beautify refuses and the dialog is not
    // accepted.
    d->SetOptionText(QStringLiteral("max-code-length=49"));
    EXPECT_EQ(ErrorOf([&] { d->buttonBeautify->click(); }),
              QStringLiteral("Error: Enter a valid number for 'max-code-length' between 50 and "
                             "200."));
    EXPECT_NE(d->result(), QDialog::Accepted);
}

TEST_F(BeautifyDialogTest, PreviewThenCancelRestoresThePage)
{
    State()->showPreview = 1;
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "int value" + QByteArray::number(i) + " = 0;\n";
    TFormEdit *page = Open(MakeFile(QStringLiteral("p.c"), text));
    ASSERT_TRUE(page);
    // The preview beautifies only the selected bytes 10 to 49. The test checks that only that span
    // comes back upper-cased.
    page->SetSelection(10, 40, 0);
    page->SetCursorPosition(50, RNavReason::None);
    page->SetTopLine(20);
    const Rint64 top = page->GetTopLine();
    TFormBeautify *d = Dialog(page, BEAUTIFY_MODE_C);
    EXPECT_TRUE(d->PreviewRunMade());
    EXPECT_EQ(Bytes(page->GetFile()).mid(10, 40), text.mid(10, 40).toUpper());
    // Another change: reverted, then previewed again.
    d->ComboBrace->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's choice
    // would send it.
    emit d->ComboBrace->activated(1);
    EXPECT_EQ(Bytes(page->GetFile()).mid(10, 40), text.mid(10, 40).toUpper());
    // Cancel undoes the preview and also restores the selection, cursor and top line saved when
    // the dialog was prepared.
    d->buttonCancel->click();
    EXPECT_EQ(Bytes(page->GetFile()), text);
    EXPECT_EQ(page->GetSelectionStart(), 10);
    EXPECT_EQ(page->GetSelectionSize(), 40);
    EXPECT_EQ(page->GetCursorPosition(), 50);
    EXPECT_EQ(page->GetTopLine(), top);
}

TEST_F(BeautifyDialogTest, LargeTextHasNoPreview)
{
    const QString path = dir.filePath(QStringLiteral("large.c"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // This writes a zero-filled file of 50,000,000 bytes, too large for a preview. After a
        // 100-byte selection the preview is offered again, because the limit follows the text that
        // would be beautified.
        ASSERT_TRUE(f.resize(50000000));
    }
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    TFormBeautify *d = Dialog(page, BEAUTIFY_MODE_C);
    EXPECT_EQ(d->CheckPreview->text(), QStringLiteral("Show Preview (not available)"));
    EXPECT_FALSE(d->CheckPreview->isEnabled());
    EXPECT_FALSE(d->PreviewRunMade());
    page->SetSelection(0, 100, 0);
    d = Dialog(page, BEAUTIFY_MODE_C);
    EXPECT_EQ(d->CheckPreview->text(), QStringLiteral("Show Preview"));
}

TEST_F(BeautifyDialogTest, OptionFilesRoundTrip)
{
    State()->showPreview = 0;
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.c"), "int x;\n"));
    TFormBeautify *d = Dialog(page, BEAUTIFY_MODE_C);
    d->SetOptionText(QStringLiteral("style=kr\nindent=force-tab=3\nmax-code-length=120\n"
                                    "align-pointer=middle\nbreak-elseifs"));
    const QString before = d->GetOptionText();
    const QString path = dir.filePath(QStringLiteral("opts.astylerc"));
    // Export and import both return 0 on success, and the round trip must rebuild the same option
    // text.
    ASSERT_EQ(d->ExportOptionFile(path), 0);
    d->SetOptionText(QString());
    ASSERT_NE(d->GetOptionText(), before);
    ASSERT_EQ(d->ImportOptionFile(path), 0);
    EXPECT_EQ(d->GetOptionText(), before);
    EXPECT_EQ(State()->lastOptionFile, path);

    // A file far larger than any option file is not read.
    const QString huge = MakeFile(QStringLiteral("huge.ini"), QByteArray((1 << 20) + 1, '#'));
    // The file is (1 << 20) + 1 = 1,048,577 bytes. The import fails with -1 and leaves the current
    // options as they were.
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(d->ImportOptionFile(huge), -1); }),
              QStringLiteral("Error: Could not read from file '%1'.").arg(huge));
    EXPECT_EQ(d->GetOptionText(), before);
}

TEST_F(BeautifyDialogTest, FormatBeautifyRunsAndRemembersTheMode)
{
    State()->showPreview = 0;
    TFormEdit *page = Open(MakeFile(QStringLiteral("r.c"), "int x;\n"));
    ASSERT_TRUE(page);
    // The dialog runs modally inside the Format > Beautify handler, so a zero-delay single shot
    // acts from within its event loop to pick Java and press Beautify.
    QTimer::singleShot(0, [] {
        TFormBeautify *d = TFormBeautify::Instance(nullptr);
        d->ListMode->setCurrentRow(BEAUTIFY_MODE_JAVA);
        d->buttonBeautify->click();
    });
    w->on_ActionFormatBeautify_triggered();
    EXPECT_EQ(Bytes(page->GetFile()), "INT X;\n");
    EXPECT_EQ(page->GetBeautifyMode(), BEAUTIFY_MODE_JAVA);
    EXPECT_TRUE(State()->optionTexts[BEAUTIFY_MODE_JAVA].startsWith(QStringLiteral("mode=java\n")));
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Beautified code."));

    // Beautify Again: the stored text, no dialog; nothing left to change.
    w->on_ActionFormatBeautifyAgain_triggered();
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("No changes were made. Code already beautified."));
    // Undo takes back the first beautify in a single step.
    page->Undo();
    EXPECT_EQ(Bytes(page->GetFile()), "int x;\n");
}

} // namespace
