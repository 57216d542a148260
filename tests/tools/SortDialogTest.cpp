// The Sort dialog over real pages: the type follows the page, the checks
// refuse bad entries, the field preview, and Tools > Sort sorting the page.
#include "../mainwindow/FileTestSupport.h"

#include "texttools/RSort.h"
#include "tools/TFormSort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// Resets the saved sort settings before and after each test, so one test's choices are not the
// next test's defaults.
class SortDialogTest : public mwtest::MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RSortSettings::Saved() = RSortSettings();
    }
    void TearDown() override
    {
        RSortSettings::Saved() = RSortSettings();
        MainWindowTest::TearDown();
    }
    // Runs an action that shows one error box; its text (the box is closed).
    template<class F>
    QString ErrorOf(F &&action)
    {
        // A 5 ms timer polls for a modal message box, takes its text and closes it. It fires
        // inside the box's own event loop, which is what lets the action return. The result is
        // empty if no box appeared.
        QString text;
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->text();
                box->done(0);
            }
        });
        // Warnings are shown only between these two calls. Outside them no box opens for the timer
        // to catch.
        SetNoWarningsMode(false);
        closer.start();
        action();
        closer.stop();
        SetNoWarningsMode(true);
        return text;
    }
    TFormSort *Dialog(TFormEdit *page)
    {
        // One shared dialog instance, prepared again for each page it is shown for.
        TFormSort *d = TFormSort::Instance(frame);
        d->Prepare(page);
        return d;
    }
};

TEST_F(SortDialogTest, TypeFollowsThePageAndTextNeedsTextMode)
{
    TFormEdit *hex = Open(MakeFile(QStringLiteral("h.bin"), QByteArray(64, 'x')));
    ASSERT_TRUE(hex && hex->IsHexMode());
    TFormSort *d = Dialog(hex);
    EXPECT_TRUE(d->RadioBinary->isChecked());
    EXPECT_EQ(d->RadioBinary->text(), QStringLiteral("Bi&nary Records"));
    EXPECT_FALSE(d->RadioSelection->isEnabled()) << "no selection";
    d->RadioText->click();
    // Text-line sorting on a page shown in hex mode is refused with an error, and the dialog is
    // not accepted.
    EXPECT_EQ(ErrorOf([&] { d->buttonSort->click(); }),
              QStringLiteral("Error: Could not sort text lines. File must be displaying data in "
                             "text mode."));
    EXPECT_NE(d->result(), QDialog::Accepted);

    TFormEdit *text = Open(MakeFile(QStringLiteral("t.txt"), "b\na\n"));
    ASSERT_TRUE(text);
    d = Dialog(text);
    EXPECT_TRUE(d->RadioText->isChecked());
}

TEST_F(SortDialogTest, EntriesAreChecked)
{
    TFormEdit *hex = Open(MakeFile(QStringLiteral("h.bin"), QByteArray(64, 'x')));
    ASSERT_TRUE(hex);
    TFormSort *d = Dialog(hex);
    struct Case
    {
        const char *recordSize;
        int keyType;
        const char *keyLength;
        const char *keyOffset;
        const char *error;
    };
    // Each case gets exactly one entry wrong. Key type 4 with no length passes, so case 3 fails
    // only because type 10 needs a string length.
    const Case cases[] = {
        {"x", 4, "", "0", "Invalid Record Size."},
        {"0", 4, "", "0", "Invalid Record Size."},
        {"8", 10, "", "0", "Invalid String length value."},
        {"8", 4, "", "z", "Invalid Key Offset value."},
    };
    for (const Case &c : cases) {
        d->ComboRecordSize->setEditText(QLatin1String(c.recordSize));
        d->ComboDataType->setCurrentIndex(c.keyType);
        d->EditDataTypeSize->setText(QLatin1String(c.keyLength));
        d->ComboKeyOffset->setEditText(QLatin1String(c.keyOffset));
        int result = 0;
        const QString shown = ErrorOf([&] { result = d->ValidateOptions(); });
        EXPECT_EQ(shown, QStringLiteral("Error: ") + QLatin1String(c.error)) << qPrintable(shown);
        EXPECT_EQ(result, -1) << c.recordSize << " " << c.keyOffset;
    }
    d->ComboKeyOffset->setEditText(QStringLiteral("-2"));
    d->ComboDataType->setCurrentIndex(4);
    // A negative key offset passes the check.
    EXPECT_EQ(d->ValidateOptions(), 0) << "a signed offset is allowed";

    // Text lines: column and custom delimiter.
    TFormEdit *text = Open(MakeFile(QStringLiteral("t.txt"), "b\na\n"));
    d = Dialog(text);
    d->CheckColumn->setChecked(true);
    d->ComboColumn->setEditText(QStringLiteral("0"));
    EXPECT_EQ(ErrorOf([&] { d->ValidateOptions(); }),
              QStringLiteral("Error: Enter a Column number greater than zero."));
    // "0x10" passes the check, and StoreOptions reads it as 16, so the hex prefix is parsed the
    // same way in both places.
    d->ComboColumn->setEditText(QStringLiteral("0x10"));
    EXPECT_EQ(d->ValidateOptions(), 0);
    RSortSettings stored;
    d->StoreOptions(&stored);
    EXPECT_EQ(stored.startColumn, 16) << "the check and the store read alike";
    d->CheckDelimiter->setChecked(true);
    // Index 5 needs the custom delimiter text, but only while the delimiter check box is on.
    d->ComboDelimiter->setCurrentIndex(5);
    d->EditDelimiter->clear();
    EXPECT_EQ(ErrorOf([&] { d->ValidateOptions(); }),
              QStringLiteral("Error: Enter a custom delimiter."));
    d->CheckDelimiter->setChecked(false);
    EXPECT_EQ(d->ValidateOptions(), 0) << "only while the delimiter is used";
}

TEST_F(SortDialogTest, FieldListShowsTheFirstLine)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("c.txt"),
                                    "name,size,date,abcdefghijklmnopqrstuvwxy\nx,1,2,3\n"));
    ASSERT_TRUE(page);
    TFormSort *d = Dialog(page);
    d->CheckDelimiter->click();
    d->ComboDelimiter->setCurrentIndex(0);
    // The key list always has 30 entries. The first four carry the first line's fields; a field
    // longer than 20 characters is cut to 20 followed by "...".
    ASSERT_EQ(d->ComboKey->count(), 30);
    EXPECT_EQ(d->ComboKey->itemText(0), QStringLiteral("1 (name)"));
    EXPECT_EQ(d->ComboKey->itemText(1), QStringLiteral("2 (size)"));
    EXPECT_EQ(d->ComboKey->itemText(2), QStringLiteral("3 (date)"));
    EXPECT_EQ(d->ComboKey->itemText(3), QStringLiteral("4 (abcdefghijklmnopqrst...)"));
    EXPECT_EQ(d->ComboKey->itemText(4), QStringLiteral("5"));
    EXPECT_EQ(d->ComboKey->itemText(29), QStringLiteral("30"));
}

TEST_F(SortDialogTest, ToolsSortSortsThePage)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("s.txt"), "b\nc\na\n"));
    ASSERT_TRUE(page);
    // The saved range is the selection, but there is none: the whole file.
    QTimer::singleShot(0, [] {
        TFormSort *d = TFormSort::Instance(nullptr);
        EXPECT_TRUE(d->isVisible());
        d->RadioDown->setChecked(true);
        d->buttonSort->click();
    });
    w->on_ActionToolsSort_triggered();
    // The sort runs in the background, so the test waits up to 10 seconds for it to end, then
    // briefly lets pending events finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsSortRunning(); }, 10000));
    QTest::qWait(20);
    EXPECT_EQ(Bytes(page->GetFile()), "c\nb\na\n");
    EXPECT_EQ(RSortSettings::Saved().descending, 1);
    // With no selection the whole file is sorted, yet the saved range setting stays 1.
    EXPECT_EQ(RSortSettings::Saved().rangeMode, 1) << "the saved range stays";

    // Cancel leaves the page alone.
    QTimer::singleShot(0, [] { TFormSort::Instance(nullptr)->buttonCancel->click(); });
    w->on_ActionToolsSort_triggered();
    EXPECT_EQ(Bytes(page->GetFile()), "c\nb\na\n");
}

} // namespace
