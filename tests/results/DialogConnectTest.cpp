// The shared input dialogs, and the bridge's questions shown by them while
// a program waits on the worker thread.
#include "TestUtil.h"
#include "base/threads/RMessages.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileThread.h"
#include "lang/interp/ROutputSink.h"
#include "results/RDialogConnect.h"
#include "widgets/TFormAsk.h"
#include "widgets/TFormInput.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs source on the worker with the dialogs as the bridge's GUI side;
// answer acts on each modal dialog when it shows.
QString RunWithDialogs(const QByteArray &source, std::function<void(QWidget *)> answer, int *result)
{
    // The temporary directory holds the script file and outlives the whole run, because it is
    // destroyed only when this function returns.
    orvotest::TempDir dir;
    InstallLanguageBuiltins();
    QString path = dir.file("p.1sc");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(source);
    file.close();
    // The dialog bridge is the GUI side; the thread builds its own connect object from it, and
    // both are deleted by hand below, the connect first.
    auto *base = new RDialogConnect;
    RCompileThread thread(base);
    // A nonzero compile result stays in *result and skips the run, so callers see compile failures
    // through the same out value.
    RCompile compile;
    *result =
        compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0);
    // Set after compiling: the program's questions go through the thread's connect object to the
    // bridge's dialogs.
    compile.Connect = thread.connect;
    // The timer fires on the GUI thread every 10 ms while the nested loop below spins, so answer
    // may be called several times for a dialog that is still open.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget())
            answer(modal);
    });
    poll.start(10);
    if (*result == 0) {
        // The body replaces the thread's work, and Run's return value overwrites *result.
        thread.body = [&] { *result = compile.Run(); };
        // A nested event loop keeps the GUI thread serving the bridge's dialogs and the poll timer
        // until the worker finishes.
        QEventLoop loop;
        // Queued, so the quit runs from the GUI thread's own event queue rather than from the
        // worker thread.
        QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        thread.start();
        loop.exec();
        // The thread must be fully stopped before its connect object and the bridge are deleted.
        thread.wait();
    }
    // Zero-filled, so the text ends with a terminator even when GetReturnText writes nothing.
    char text[256] = {};
    compile.GetReturnText(text, sizeof text);
    delete thread.connect;
    delete base;
    // The run's wait cursor, shown for the script's thread, ends with it.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    return QString::fromUtf8(text);
}

} // namespace

TEST(DialogConnect, MessageBoxWithMaskZeroShowsOkAndReturnsIdOk)
{
    QStringList shown;
    int result = -1;
    QString text = RunWithDialogs(
        "return MessageBox(0, \"Title\", \"value %d\", 5);",
        [&](QWidget *modal) {
            // Other modal widgets are ignored; a later poll retries until the message box is
            // active.
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return;
            // The button texts go in first and the message text last, so with mask 0 the expected
            // list is the single OK button followed by the formatted text.
            for (QAbstractButton *button : box->buttons())
                shown.append(button->text());
            shown.append(box->text());
            // Clicking the only button closes the box and ends the script's wait.
            box->buttons().first()->click();
        },
        &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shown, (QStringList{"&OK", "value 5"}));
    // The return text starts with the value that MessageBox gave the script.
    EXPECT_TRUE(text.startsWith("1")) << text.toStdString();
}

// Escape answers a script's question with Cancel, or with No when there is
// no Cancel.
TEST(DialogConnect, EscapeAnswersMessageBoxWithCancelOrNo)
{
    // The first mask includes Cancel and the second does not; each pair holds the text that the
    // script's return should start with.
    for (auto [mask, expected] : {std::pair{"idYes + idNo + idCancel", "2"},
                                  std::pair{"idYes + idNo", "8"}}) {
        int result = -1;
        int polls = 0;
        QString text = RunWithDialogs(
            QByteArray("return MessageBox(") + mask + ", \"Title\", \"Sure?\");",
            [&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                if (!box)
                    return;
                // Only the first poll presses Escape; a later poll means the box stayed open.
                if (++polls == 1) {
                    QTest::keyClick(box, Qt::Key_Escape);
                    return;
                }
                // Still open: Escape did nothing; end the question with Yes.
                for (QAbstractButton *button : box->buttons())
                    if (button->text() == QStringLiteral("&Yes"))
                        button->click();
            },
            &result);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(text.startsWith(expected)) << mask << ": " << text.toStdString();
    }
}

TEST(DialogConnect, CancelledInputNumberReturnsBadValue)
{
    int result = -1;
    QString text = RunWithDialogs(
        "int64 n = InputNumber(\"t\", \"c\", \"3\"); return n == -534276583;",
        [&](QWidget *modal) {
            // Rejecting the input dialog is the cancel; the script returns 1 only when n equals
            // the constant it compares against.
            if (auto *dialog = qobject_cast<TFormInput *>(modal))
                dialog->reject();
        },
        &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(text.startsWith("1")) << text.toStdString();
}

TEST(DialogConnect, InputNumberParsesTheEnteredText)
{
    int result = -1;
    QString text = RunWithDialogs(
        "return InputNumber(\"t\", \"c\", \"3\");",
        [&](QWidget *modal) {
            if (auto *dialog = qobject_cast<TFormInput *>(modal)) {
                // The entered text is hexadecimal, so the script should return 0x20, which is 32.
                dialog->EditValue->setText("0x20");
                dialog->accept();
            }
        },
        &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(text.startsWith("32")) << text.toStdString();
}

TEST(DialogConnect, QuestionsWithACheckBoxShowTheSharedBoxAsPlainText)
{
    RDialogConnect bridge;
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    int buttons = 0;
    // On_MessageBoxWithCheck blocks in the dialog's modal loop, and this zero-delay timer runs
    // inside that loop once the shared dialog is up.
    QTimer::singleShot(0, [&] {
        TFormAsk *ask = TFormAsk::Shared();
        shown = ask->LabelMessage->text();
        format = ask->LabelMessage->textFormat();
        buttons = ask->ButtonBox->buttons().size();
        ask->CheckBox->click();
        // The second button is "&Show Code", whose id 4 becomes the result; clicking the check box
        // first sets checked to 1.
        ask->buttons[1]->click();
    });
    int checked = 0, result = -1;
    // The buttons come as text and id pairs; empty texts with id -1 add no button, which is why
    // only two show.
    bridge.On_MessageBoxWithCheck(2, "Use &lt;optimize=false&gt; in <b>t.bt</b>", "Do not show",
                                  &checked, "&Continue", 0, "&Show Code", 4, QString(), -1,
                                  QString(), -1, QString(), &result);
    // The entities are decoded, but the bold tags stay literal because the label shows plain text.
    EXPECT_EQ(shown, "Use <optimize=false> in <b>t.bt</b>");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(result, 4);
    EXPECT_EQ(checked, 1);
}

TEST(DialogConnect, RadioAndSignedNumbersThroughTheBridge)
{
    RDialogConnect bridge;
    // Rejecting overwrites the starting value 5 with -1.
    QTimer::singleShot(0, [] { TFormInputRadio::Shared()->reject(); });
    int choice = 5;
    bridge.On_InputRadio("t", "c", {"a", "b"}, 1, &choice);
    EXPECT_EQ(choice, -1);
    // OK keeps the default index 1.
    QTimer::singleShot(0, [] { TFormInputRadio::Shared()->ButtonOk->click(); });
    bridge.On_InputRadio("t", "c", {"a", "b"}, 1, &choice);
    EXPECT_EQ(choice, 1);

    // Accepting the default text "-5" shows that the parse keeps the sign and reports no error.
    QTimer::singleShot(0, [] { TFormInput::Shared()->ButtonOk->click(); });
    Rint64 number = 0;
    int error = -9;
    bridge.On_InputNumber("t", "c", "-5", &number, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(number, -5);
}

TEST(DialogConnect, ABatchRunOpensNoDialogAndReportsEachQuestion)
{
    // The hook is a captureless lambda, so it reaches the list only through a static, which is
    // cleared in case this test runs again.
    static QStringList reported;
    reported.clear();
    SetNoWarningsMode(true);
    SetBatchMode(true);
    SetSilentBoxHook([](int, const QString &text) { reported.append(text); });
    QStringList opened;
    int result = -1;
    const QString text = RunWithDialogs(
        "int ok = MessageBox(idOk | idCancel, \"T\", \"first?\");\n"
        "int yes = MessageBox(idYes | idNo, \"T\", \"second?\");\n"
        "int64 n = InputNumber(\"N\", \"number?\", \"3\");\n"
        "string s = InputString(\"S\", \"text?\", \"kept\");\n"
        "string f = InputOpenFileName(\"OpenTitle\", \"*.bin\");\n"
        "string g = InputSaveFileName(\"SaveTitle\", \"*.bin\");\n"
        "string d = InputDirectory(\"DirTitle\", \".\");\n"
        "int r = InputRadioButtonBox(\"R\", \"pick?\", 1, \"a\", \"b\");\n"
        "return ok == idCancel && yes == idYes && n == -534276583 && s == \"\" && f == \"\" &&\n"
        "       g == \"\" && d == \"\" && r == -1;",
        [&](QWidget *modal) {
            // Nothing may open; one that did is closed so the test ends.
            opened.append(modal->metaObject()->className());
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        },
        &result);
    // The modes are reset before any assertion, so a failed assert below cannot leave batch mode
    // on for later tests.
    SetSilentBoxHook(nullptr);
    SetBatchMode(false);
    SetNoWarningsMode(false);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(text.startsWith("1")) << text.toStdString();
    EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString();
    // The escape answer of a box; a cancelled dialog for every input.
    ASSERT_EQ(reported.size(), 8) << reported.join(" | ").toStdString();
    EXPECT_EQ(reported[0], "first?");
    // filter matches substrings, so each input's title or prompt must appear in exactly one
    // report.
    for (const char *asked : {"number?", "text?", "pick?", "OpenTitle", "SaveTitle", "DirTitle"})
        EXPECT_EQ(reported.filter(QString::fromLatin1(asked)).size(), 1) << asked;

    // A question with a check box answers with its default button and
    // remembers nothing.
    SetNoWarningsMode(true);
    RDialogConnect bridge;
    int checked = 0, answer = -1;
    // Button ids are 0 for Continue and 1 for Show Code; the answer should be 0 and checked should
    // stay 0.
    bridge.On_MessageBoxWithCheck(2, "Use &lt;optimize=false&gt;", "Do not show", &checked,
                                  "&Continue", 0, "&Show Code", 1, QString(), -1, QString(), -1,
                                  QString(), &answer);
    SetNoWarningsMode(false);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(checked, 0);
    // Nothing is left open after the batch run.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
