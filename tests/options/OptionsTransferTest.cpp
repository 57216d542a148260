// Import and export of all settings, and opening the dialog with a
// highlight to add.
#include "FileDialogAnswers.h"
#include "OptionsTestSupport.h"

#include "config/records/RHighlight.h"
#include "mainwindow/RMainWindowServices.h"

#include <QFileInfo>

namespace {

using optest::OptionsTest;

class OptionsTransfer : public OptionsTest
{
protected:
    // Records each file dialog the window shows (kind, title, start folder, preselected names,
    // filters) in shown, and gives it the queued answer.
    orvotest::FileDialogAnswers fileDialogs;
    // Forgets the dialogs recorded so far and answers every later one with path; an empty path
    // means the dialog is cancelled.
    void AnswerFileDialogs(const QString &path)
    {
        fileDialogs.Clear();
        fileDialogs.Always(path);
    }
    // ASSERT_TRUE in a void helper returns only from this helper, so a file that cannot be opened
    // fails the test but does not stop the test body.
    static void WriteBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The settings record as a whole configuration file at path.
    void WriteConfigTo(const QString &path)
    {
        const QString saved = config.ConfigFileName;
        config.ConfigFileName = path;
        RConfigFile::Write(config);
        config.ConfigFileName = saved;
    }
};

// The incoming file holds HistorySize 33 while memory goes back to 16, so a changed HistorySize
// would show that memory took the imported file.
TEST_F(OptionsTransfer, ImportAllSettingsKeepsEachEarlierFileAndRestarts)
{
    const QString live = config.ConfigFileName;
    const QString incoming = dir.filePath(QStringLiteral("incoming.cfg"));
    config.HistorySize = 33;
    WriteConfigTo(incoming);
    const QByteArray imported = FileBytes(incoming);
    config.HistorySize = 16;
    AnswerFileDialogs(incoming);
    const QString question = QStringLiteral(
        "Loading this file will change all settings and requires restarting the application. "
        "Are you sure you wish to continue?");
    // Cancel at the question: nothing moves.
    WriteBytes(live, "first");
    // Answer index 1 is the question's second button, so the import stops before the file is
    // moved.
    boxAnswers = {1};
    Run(0, [](TFormOptions *d) { d->ButtonImport->click(); });
    EXPECT_EQ(boxes, QStringList{question});
    EXPECT_EQ(FileBytes(live), QByteArray("first"));
    EXPECT_TRUE(restarts.isEmpty());

    // Each round puts new bytes in the live file so that .old1 and .old2 can be told apart: round
    // 1 must keep "first" and round 2 "second", with neither overwritten.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        WriteBytes(live, round == 1 ? "first" : "second");
        // Index 0 accepts the question; the typed HistorySize of 40 is a pending edit that must
        // not reach config or the live file.
        boxAnswers = {0};
        bool closed = false;
        Run(0, [&](TFormOptions *d) {
            Type(d->EditHistorySize, QStringLiteral("40"));
            d->ButtonImport->click();
            // The import closes the dialog without accepting it, so a hidden dialog with a
            // Rejected result means the window went on to its restart.
            closed = !d->isVisible() && d->result() == QDialog::Rejected;
        });
        EXPECT_TRUE(closed);
        // The window quit for the restart without writing its settings.
        EXPECT_EQ(FileBytes(live), imported);
        EXPECT_EQ(FileBytes(live + QStringLiteral(".old%1").arg(round)),
                  round == 1 ? QByteArray("first") : QByteArray("second"));
        // No temporary file may be left beside the live file once the import has finished.
        EXPECT_FALSE(QFile::exists(live + QStringLiteral(".tmp")));
    }
    // One restart per accepted round, each with code 101.
    EXPECT_EQ(restarts, (QList<int>{101, 101}));
    EXPECT_EQ(config.HistorySize, 16);
    ASSERT_FALSE(fileDialogs.shown.isEmpty());
    // Only the first recorded dialog is checked: the import chooses an existing file to open.
    EXPECT_EQ(fileDialogs.shown.first().kind, orvotest::ShownFileDialog::Open);
}

// Three files are refused: one cut to half its length, one of plain text, and the live file
// itself.
TEST_F(OptionsTransfer, ImportAllSettingsRefusesWhatIsNotAWholeSettingsFile)
{
    const QString live = config.ConfigFileName;
    WriteBytes(live, "live");
    const QString whole = dir.filePath(QStringLiteral("whole.cfg"));
    WriteConfigTo(whole);
    QByteArray cut = FileBytes(whole);
    cut.truncate(cut.size() / 2);
    const QString truncated = dir.filePath(QStringLiteral("cut.cfg"));
    WriteBytes(truncated, cut);
    const QString text = dir.filePath(QStringLiteral("text.cfg"));
    WriteBytes(text, "not settings at all");
    for (const QString &file : {truncated, text, live}) {
        SCOPED_TRACE(file.toStdString());
        AnswerFileDialogs(file);
        boxes.clear();
        // The question is accepted, so the refusal is the second box shown, after the question,
        // with the dialog still open.
        boxAnswers = {0};
        bool open = false;
        Run(0, [&](TFormOptions *d) {
            d->ButtonImport->click();
            open = d->isVisible();
        });
        EXPECT_TRUE(open);
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[1],
                  QStringLiteral("Error: Could not import file '") + file + QStringLiteral("'."));
        EXPECT_EQ(FileBytes(live), QByteArray("live"));
        // A refused import neither changes the live file nor makes a first .old copy of it.
        EXPECT_FALSE(QFile::exists(live + QStringLiteral(".old1")));
    }
    EXPECT_TRUE(restarts.isEmpty());
}

// Here the import is accepted but the restart never follows, as when closing the documents is
// cancelled.
TEST_F(OptionsTransfer, AnImportWithoutTheRestartPutsTheOldSettingsBack)
{
    const QString live = config.ConfigFileName;
    WriteBytes(live, "old settings");
    const QString incoming = dir.filePath(QStringLiteral("incoming.cfg"));
    WriteConfigTo(incoming);
    AnswerFileDialogs(incoming);
    boxAnswers = {0};
    TFormOptions *dialog = nullptr;
    Run(0, [&](TFormOptions *d) {
        d->ButtonImport->click();
        dialog = d;
    });
    ASSERT_TRUE(dialog);
    // The import has already put the incoming bytes in the live file before any restart.
    EXPECT_EQ(FileBytes(live), FileBytes(incoming));
    // What the window does when closing the documents was cancelled.
    boxes.clear();
    // UndoSettingsImport puts back the bytes the live file had before the import and says so in
    // one box.
    dialog->UndoSettingsImport();
    EXPECT_EQ(FileBytes(live), QByteArray("old settings"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("not imported")));
    // Only once.
    WriteBytes(live, "later");
    // The second call leaves "later" in place: the undo works only once per import.
    dialog->UndoSettingsImport();
    EXPECT_EQ(FileBytes(live), QByteArray("later"));
}

TEST_F(OptionsTransfer, ExportAllSettingsWritesTheStoredRecordElsewhere)
{
    const QString live = config.ConfigFileName;
    // The target lies in a folder of its own, made first so the write can succeed.
    const QString target = dir.filePath(QStringLiteral("out/exported.cfg"));
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    AnswerFileDialogs(target);
    config.HistorySize = 20;
    Run(0, [](TFormOptions *d) {
        // Pending edits stay out of the exported file.
        Type(d->EditHistorySize, QStringLiteral("30"));
        d->ButtonExport->click();
        d->ButtonCancel->click();
    });
    ASSERT_EQ(fileDialogs.shown.size(), 1);
    EXPECT_EQ(fileDialogs.shown[0].kind, orvotest::ShownFileDialog::Save);
    // Export leaves the live file name alone and remembers the target as LastSettingsFile for the
    // next settings dialog.
    EXPECT_EQ(config.ConfigFileName, live);
    EXPECT_EQ(config.LastSettingsFile, target);
    EXPECT_EQ(config.HistorySize, 20);
    const QByteArray written = FileBytes(target);
    ASSERT_FALSE(written.isEmpty());
    // StoredConfig writes config as it stands, so an equal file shows that export wrote the stored
    // record, not the pending HistorySize of 30.
    EXPECT_EQ(written, StoredConfig());
}

// The next Export and Import All Settings start at the file chosen last;
// a folder kept by older settings still starts there.
TEST_F(OptionsTransfer, SettingsDialogsStartAtTheFileChosenLast)
{
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    const QString chosen = dir.filePath(QStringLiteral("out/mine.cfg"));
    AnswerFileDialogs(chosen);
    Run(0, [](TFormOptions *d) { d->ButtonExport->click(); });
    ASSERT_TRUE(QFileInfo::exists(chosen));
    // Empty answers cancel both dialogs; only where they start is checked.
    AnswerFileDialogs(QString());
    Run(0, [](TFormOptions *d) {
        d->ButtonExport->click();
        d->ButtonImport->click();
    });
    ASSERT_EQ(fileDialogs.shown.size(), 2);
    for (const orvotest::ShownFileDialog &shown : fileDialogs.shown) {
        EXPECT_EQ(shown.directory, dir.filePath(QStringLiteral("out")));
        EXPECT_EQ(shown.preselected, QStringList{chosen});
    }

    // A LastSettingsFile ending in a slash names only a folder; the dialog then preselects
    // OrvoEditor.cfg inside it.
    config.LastSettingsFile = dir.filePath(QStringLiteral("out/"));
    AnswerFileDialogs(QString());
    Run(0, [](TFormOptions *d) { d->ButtonExport->click(); });
    ASSERT_EQ(fileDialogs.shown.size(), 1);
    EXPECT_EQ(fileDialogs.shown[0].directory, dir.filePath(QStringLiteral("out")));
    EXPECT_EQ(fileDialogs.shown[0].preselected,
              QStringList{dir.filePath(QStringLiteral("out/OrvoEditor.cfg"))});
}

TEST_F(OptionsTransfer, HighlightFromFindTextIsAddedOnTheHighlightsPage)
{
    const int before = config.Highlights.Count;
    QString name;
    int method = -1, matchCase = -1, wholeWord = -1, scope = -1, rows = 0;
    QString first;
    // drive is set directly because ShowOptions is called with more arguments than Run passes; the
    // new highlight is the last row, and it is also the row selected.
    drive = [&](TFormOptions *d) {
        rows = d->WorkHighlights.Count;
        const RHighlight *h = d->WorkHighlights.At<RHighlight>(rows - 1);
        name = h->name;
        method = h->method;
        matchCase = h->matchCase;
        wholeWord = h->wholeWord;
        scope = h->scope;
        first = h->GetFirstText();
        EXPECT_EQ(d->ListHighlights->currentRow(), rows - 1);
    };
    // The expected name, method and flags below are what the dialog makes from this pattern and
    // the value 3; the pattern itself is kept unchanged as the first text.
    w->ShowOptions(14, QString(), QStringLiteral("ab(cd)[ef]\\g1"), 3);
    drive = nullptr;
    EXPECT_EQ(rows, before + 1);
    EXPECT_EQ(name, QStringLiteral("Highlight_ab1"));
    EXPECT_EQ(method, 2);
    EXPECT_EQ(scope, 0);
    EXPECT_EQ(matchCase, 1);
    EXPECT_EQ(wholeWord, 1);
    EXPECT_EQ(first, QStringLiteral("ab(cd)[ef]\\g1"));
}

} // namespace
