// The View option setters: values written into the current page's Edit As
// interface and shown by every page that shares it.
#include "FileTestSupport.h"

#include "datatools/RByteOperation.h"
#include "editor/REditOrvo.h"
#include "tools/TFormOperation.h"
#include "widgets/RStatusLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

using mwtest::MainWindowTest;

namespace {

// Adds one helper to the main window fixture so each test can open a scratch file and, when asked,
// switch it to a named Edit As in a single step.
class ViewSetters : public MainWindowTest
{
protected:
    // Builds a file from the bytes under the given name and opens it; an empty interface name
    // keeps the Edit As the open chose. A failed switch only records a failed expectation, and the
    // page is still returned, so callers check it with ASSERT_TRUE.
    TFormEdit *OpenAs(const QString &name, const QByteArray &bytes, const QString &interfaceName)
    {
        TFormEdit *page = Open(MakeFile(name, bytes));
        EXPECT_TRUE(page);
        if (page && !interfaceName.isEmpty())
            EXPECT_EQ(w->ChangeFileInterface(page, interfaceName, false, false), 0);
        return page;
    }
};

} // namespace

TEST_F(ViewSetters, LineWidthOnlyChangesHexInterfacesAndRefusesTheTextOne)
{
    TFormEdit *hex = OpenAs(QStringLiteral("a.bin"), QByteArray(300, '\x11'), QString());
    ASSERT_TRUE(hex && hex->IsHexMode());
    RFileInterface *hexFi = hex->GetInterface();
    TFormEdit *text = OpenAs(QStringLiteral("t.txt"), "one\ntwo\n", QStringLiteral("&Text"));
    ASSERT_TRUE(text);
    RFileInterface *textFi = text->GetInterface();
    // Both widths are taken before the refused call, so the checks below prove the refusal left
    // each interface untouched.
    const int hexWidth = hexFi->bytesPerLine;
    const int textWidth = textFi->bytesPerLine;

    // The text page was opened last and is current, so the setter refuses it with exactly one
    // error instead of changing any width.
    w->SetLineWidth(8);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("Linefeeds for the 'Text' Edit As must have a non-fixed "
                                        "width. Choose another Edit As using 'View > Edit As'."));
    EXPECT_EQ(textFi->bytesPerLine, textWidth);
    EXPECT_EQ(hexFi->bytesPerLine, hexWidth);

    // Another text interface: silently nothing.
    ASSERT_EQ(w->ChangeFileInterface(text, QStringLiteral("&Code"), false, false), 0);
    // Code is another text Edit As, but this time no message is added: errors still holds only the
    // first one.
    const int codeWidth = text->GetInterface()->bytesPerLine;
    w->SetLineWidth(8);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(text->GetInterface()->bytesPerLine, codeWidth);

    // A hex page takes it, and so does its view.
    w->SetCurrentFile(hex, false);
    // With the hex page current, 8 reaches the interface, the page's row width and the checked
    // menu entry.
    w->SetLineWidth(8);
    EXPECT_EQ(hexFi->bytesPerLine, 8);
    EXPECT_EQ(hex->GetBytesPerRow(), 8);
    EXPECT_TRUE(w->ActionViewWidth8->isChecked());
    // 0 is stored as is and selects the FixedAuto menu entry.
    w->SetLineWidth(0);
    EXPECT_EQ(hexFi->bytesPerLine, 0);
    EXPECT_TRUE(w->ActionViewWidthFixedAuto->isChecked());

    // A page with a width of its own keeps the change to itself.
    hex->SetBytesPerRowOverride(12);
    // Once the page has an override, the setter writes the override (12 becomes 4) and leaves the
    // shared interface's width at 0, so other pages using that interface keep their width.
    w->SetLineWidth(4);
    EXPECT_EQ(hex->bytesPerRowOverride, 4);
    EXPECT_EQ(hexFi->bytesPerLine, 0);
    EXPECT_EQ(hex->GetBytesPerRow(), 4);
}

TEST_F(ViewSetters, TextPagesOnlyShowCharactersOnTheLeftAndNothingOnTheRight)
{
    TFormEdit *text = OpenAs(QStringLiteral("t.txt"), "abc\n", QStringLiteral("&Text"));
    ASSERT_TRUE(text);
    RFileInterface *fi = text->GetInterface();
    const QString leftWarning =
        QStringLiteral("Currently, text editing is only supported using the char data type.");
    const QString rightWarning = QStringLiteral(
        "The right area must be hidden while in text editing mode. Choose another Edit As.");
    // One setter call per case: which area, the value passed, and whether a warning is expected.
    // In every case the stored areas must stay 1 and -1, so only a value equal to what a text page
    // already holds goes through without a warning.
    struct Case
    {
        bool left;
        int value;
        bool refused;
    };
    for (const Case &c : {Case{true, 0, true}, Case{true, 2, true}, Case{true, 3, true},
                          Case{true, 4, true}, Case{true, 1, false}, Case{false, 0, true},
                          Case{false, 1, true}, Case{false, 4, true}, Case{false, -1, false}}) {
        // Reset before each case so an error or change from one case cannot leak into the next.
        errors.clear();
        fi->leftArea = 1;
        fi->rightArea = -1;
        if (c.left)
            w->SetLeftArea(c.value);
        else
            w->SetRightArea(c.value);
        // Names the case in the failure output of the three checks below.
        const QString what = QStringLiteral("%1 %2").arg(c.left).arg(c.value);
        EXPECT_EQ(errors,
                  c.refused ? QStringList{c.left ? leftWarning : rightWarning} : QStringList())
            << what.toStdString();
        EXPECT_EQ(fi->leftArea, 1) << what.toStdString();
        EXPECT_EQ(fi->rightArea, -1) << what.toStdString();
    }

    // Hex pages take every area, and their views show it.
    TFormEdit *hex = OpenAs(QStringLiteral("a.bin"), QByteArray(64, '\0'), QString());
    ASSERT_TRUE(hex && hex->IsHexMode());
    errors.clear();
    // No warning now, because the hex page opened just above is the current one.
    w->SetLeftArea(3);
    w->SetRightArea(4);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(hex->GetInterface()->leftArea, 3);
    // The view fields show the areas reach the page's main view, not only the interface.
    EXPECT_EQ(hex->MainView()->leftAreaFormat, 3);
    EXPECT_EQ(hex->MainView()->rightAreaFormat, 4);
    // Values no command offers are ignored.
    w->SetLeftArea(9);
    w->SetRightArea(-2);
    EXPECT_EQ(hex->GetInterface()->leftArea, 3);
    EXPECT_EQ(hex->GetInterface()->rightArea, 4);
}

TEST_F(ViewSetters, TabAndIndentWidthsReachEveryPageOfTheInterfaceOnly)
{
    TFormEdit *first = OpenAs(QStringLiteral("one.txt"), "a\tb\n", QStringLiteral("&Text"));
    TFormEdit *second = OpenAs(QStringLiteral("two.txt"), "c\td\n", QStringLiteral("&Text"));
    TFormEdit *code = OpenAs(QStringLiteral("x.c"), "int x;\n", QStringLiteral("&Code"));
    ASSERT_TRUE(first && second && code);
    // Both text pages must share one interface object for this test to show propagation through
    // it.
    ASSERT_EQ(first->GetInterface(), second->GetInterface());
    // Taken first, to prove the Code interface's pages are not changed by setters aimed at the
    // Text one.
    const int codeTabs = code->MainView()->tabSize;

    w->SetCurrentFile(first, false);
    w->SetTabSize(8);
    w->SetIndentSize(2);
    // Each page's main view and split view get the tab size, and the main view gets the indent
    // size.
    for (TFormEdit *page : {first, second}) {
        EXPECT_EQ(page->MainView()->tabSize, 8);
        EXPECT_EQ(page->SplitView()->tabSize, 8);
        EXPECT_EQ(page->MainView()->indentSize, 2);
    }
    EXPECT_EQ(code->MainView()->tabSize, codeTabs);
    EXPECT_TRUE(w->ActionViewTabs8->isChecked());
    EXPECT_TRUE(w->ActionViewTabsIndent2->isChecked());
    // Status field 9 shows the current tab size at the end of its text.
    EXPECT_TRUE(w->StatusField(9)->text().endsWith(QStringLiteral("8")));

    // Zero is stored as asked; the views keep drawing with their last stop.
    w->SetTabSize(0);
    EXPECT_EQ(first->GetInterface()->tabSize, 0);
    EXPECT_EQ(first->MainView()->tabSize, 8);
    EXPECT_TRUE(w->ActionViewTabsCustom->isChecked());
}

TEST_F(ViewSetters, StatusFormatsRefreshTheFieldsWithoutReapplyingTheInterface)
{
    TFormEdit *hex = OpenAs(QStringLiteral("a.bin"), QByteArray(300, '\x11'), QString());
    ASSERT_TRUE(hex);
    RFileInterface *fi = hex->GetInterface();
    // Cursor at 255 and a selection of 200 bytes give known numbers: the 300-byte size reads 12C
    // in hex, and 200 selected reads C8.
    hex->SetCursorPosition(255, RNavReason::None);
    hex->SetSelection(16, 200, 1);
    w->UpdateAllStatusFields();
    // Number of bar builds so far; compared at the end to show format changes only refresh the
    // status fields.
    const int builds = hex->buildFileBarCalls;

    w->ActionViewStatusSizeHex->trigger();
    EXPECT_EQ(fi->statusSizeFormat, R_FORMAT_HEX);
    // Field 3 shows the size; hex must appear and the decimal form must be gone.
    EXPECT_TRUE(w->StatusField(3)->text().contains(QStringLiteral("12C")) &&
                !w->StatusField(3)->text().contains(QStringLiteral("300")))
        << w->StatusField(3)->text().toStdString();
    w->ActionViewStatusSizeDec->trigger();
    EXPECT_TRUE(w->StatusField(3)->text().contains(QStringLiteral("300")) &&
                !w->StatusField(3)->text().contains(QStringLiteral("12C")))
        << w->StatusField(3)->text().toStdString();
    EXPECT_TRUE(w->ActionViewStatusSizeDec->isChecked());

    w->ActionViewStatusSelectionHex->trigger();
    EXPECT_TRUE(w->StatusField(2)->text().contains(QStringLiteral("C8")) &&
                !w->StatusField(2)->text().contains(QStringLiteral("200")))
        << w->StatusField(2)->text().toStdString();
    w->ActionViewStatusSelectionDec->trigger();
    EXPECT_TRUE(w->StatusField(2)->text().contains(QStringLiteral("200")) &&
                !w->StatusField(2)->text().contains(QStringLiteral("C8")))
        << w->StatusField(2)->text().toStdString();

    w->ActionViewStatusPosOctal->trigger();
    EXPECT_EQ(fi->statusPositionFormat, R_FORMAT_OCTAL);
    w->ActionViewStatusValueBinary->trigger();
    EXPECT_EQ(fi->statusValueFormat, R_FORMAT_BINARY);
    EXPECT_TRUE(w->ActionViewStatusValueBinary->isChecked());
    // Codes outside the table change nothing.
    w->SetStatusValueFormat(11);
    EXPECT_EQ(fi->statusValueFormat, R_FORMAT_BINARY);

    // The page was never laid out again.
    EXPECT_EQ(hex->buildFileBarCalls, builds);
}

TEST_F(ViewSetters, EndianGoesToTheInterfaceThePageAndTheStatusBar)
{
    TFormEdit *hex = OpenAs(QStringLiteral("a.bin"), QByteArray(16, '\x01'), QString());
    ASSERT_TRUE(hex);
    // 1 selects big endian: interface, page and status field 10 all follow, and the Big action is
    // checked.
    w->SetCurrentPageEndian(1);
    EXPECT_EQ(hex->GetInterface()->endian, 1);
    EXPECT_EQ(hex->GetEndian(), 1);
    EXPECT_EQ(w->StatusField(10)->text(), QStringLiteral("BIG"));
    EXPECT_TRUE(w->ActionViewEndianBig->isChecked());
    // The Little action takes the same path back to 0, shown as LIT.
    w->ActionViewEndianLittle->trigger();
    EXPECT_EQ(hex->GetEndian(), 0);
    EXPECT_EQ(hex->GetInterface()->endian, 0);
    EXPECT_EQ(w->StatusField(10)->text(), QStringLiteral("LIT"));
}

// Plays the user at the next Hex Operations dialog: notes the operation it
// shows, types the operand and presses OK or Cancel.
static void AnswerOperationDialog(bool accept, const QString &operand, QStringList *shown)
{
    // Allocated on the heap and deleted by itself, because the helper returns before the next
    // command opens the dialog.
    auto *timer = new QTimer;
    // Shared poll budget: about 250 ticks of 20 ms, so roughly five seconds before giving up when
    // no dialog shows.
    auto left = std::make_shared<int>(250);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto *dialog = qobject_cast<TFormOperation *>(QApplication::activeModalWidget());
        if (!dialog && --*left > 0)
            return;
        // Reached with a dialog found or with the budget spent; stopping here means each call
        // answers at most one dialog.
        timer->deleteLater();
        timer->stop();
        if (!dialog)
            return;
        *shown << dialog->LabelCurrent->text();
        dialog->EditOperand->setText(operand);
        QAbstractButton *button = accept ? dialog->ButtonOK : dialog->ButtonCancel;
        // Queued so the click runs inside the dialog's own modal loop after this handler returns.
        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    });
    timer->start(20);
}

TEST_F(ViewSetters, OperationDialogRunsOnlyWithAPageAndPerformsWhenAccepted)
{
    // Without a page the command does nothing and its entries are off.
    w->ShowToolsOperationDialog(1);
    // No modal widget means the command returned without opening a dialog.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    w->UpdateToolsMenu(false);
    EXPECT_FALSE(w->ActionToolsOperationAdd->isEnabled());
    EXPECT_FALSE(w->ActionToolsOperations->isEnabled());

    TFormEdit *page = OpenAs(QStringLiteral("a.bin"), QByteArray(16, '\0'), QString());
    ASSERT_TRUE(page);
    frame->show();
    // Copy of the starting bytes, all zero, to compare against later.
    const QByteArray zeros = Bytes(page->GetFile());
    // Expected label text: the operation's name followed by a colon.
    auto title = [](int op) { return GetHexOperationName(op) + QLatin1Char(':'); };
    QStringList shown;
    // Cancelled: the bytes stay.
    AnswerOperationDialog(false, QStringLiteral("7"), &shown);
    // Runs the dialog modally; the armed helper answers Cancel and the call then returns.
    w->ShowToolsOperationDialog(19);
    EXPECT_EQ(shown, QStringList{title(19)});
    EXPECT_EQ(Bytes(page->GetFile()), zeros);
    // Numbers outside the list open nothing.
    for (int op : {20, -1})
        w->ShowToolsOperationDialog(op);
    // No helper was armed for 20 and -1, and shown is unchanged, so neither opened a dialog.
    EXPECT_EQ(shown, QStringList{title(19)});
    // Accepted: the operation runs on the page.
    AnswerOperationDialog(true, QStringLiteral("7"), &shown);
    w->ShowToolsOperationDialog(1);
    EXPECT_EQ(shown, (QStringList{title(19), title(1)}));
    // The bytes may change after the dialog returns, so the test waits up to five seconds for
    // them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Bytes(page->GetFile()) != zeros; }, 5000));
    // Operand 7 under operation 1 leaves 7 in the first of the former zero bytes.
    EXPECT_EQ(Bytes(page->GetFile()).at(0), 7);
}
