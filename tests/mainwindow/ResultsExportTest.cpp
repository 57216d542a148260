// Exports of the template results through the main window: a script's
// ExportXML and ExportCSV, and the view's export commands asking for the
// file.
#include "FileDialogAnswers.h"
#include "FileTestSupport.h"

#include "lang/interp/RCompileThread.h"
#include "mainwindow/RMainWindowServices.h"
#include "results/RTemplateView.h"
#include "results/TFormOutput.h"

namespace {

using mwtest::MainWindowTest;

class ResultsExportTest : public MainWindowTest
{
protected:
    // Returns the file's bytes, or the marker "<missing>" when it cannot be opened, so a failed
    // expectation prints that marker rather than empty text.
    QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Opens a 64-byte file beginning "A&", runs a template declaring the struct h with two
    // one-byte members on it, and waits for the run; null when the file did not open.
    TFormEdit *PageWithResults()
    {
        TFormEdit *page =
            Open(MakeFile(QStringLiteral("data.bin"), QByteArray("A&") + QByteArray(62, '\0')));
        if (!page)
            return nullptr;
        const QString bt = MakeFile(QStringLiteral("h.bt"), "struct H { char a; uchar b; } h;\n");
        // Kind 2 runs the file as a template on page.
        w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr);
        WaitForRuns();
        return page;
    }
};

} // namespace

TEST_F(ResultsExportTest, AScriptExportsThePageResultsView)
{
    TFormEdit *page = PageWithResults();
    ASSERT_TRUE(page && page->templateResults);
    const QString xml = dir.filePath(QStringLiteral("r.xml"));
    const QString csv = dir.filePath(QStringLiteral("r.csv"));
    // The third export targets a folder "no" that does not exist, so ExportXML returns 0 there
    // while the first two calls return 1, giving the line "exports 1 1 0".
    const QString script = MakeFile(
        QStringLiteral("x.1sc"),
        QStringLiteral("int x = ExportXML(\"%1\");\nint c = ExportCSV(\"%2\");\n"
                       "int bad = ExportXML(\"%3\");\nPrintf(\"exports %d %d %d\\n\", x, c, bad);\n")
            .arg(xml, csv, dir.filePath(QStringLiteral("no/r.xml")))
            .toUtf8());
    // Kind 1 runs the file as a script, here on the page holding the results.
    ASSERT_EQ(w->RunScriptOrTemplate(1, page, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    EXPECT_TRUE(w->OutputPanel()->GetText().contains(QStringLiteral("exports 1 1 0")))
        << w->OutputPanel()->GetText().toStdString();
    const QByteArray written = Read(xml);
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<template_results version=\"1.0\">\n"
                                   " <variable>\n"
                                   "  <name>h</name>\n"))
        << written.toStdString();
    // CSV lines end in CRLF, and the struct row h has an empty Value column, hence "h,,".
    EXPECT_TRUE(Read(csv).startsWith("Name,Value,Start,Size,Type,Color,Comment\r\nh,,"))
        << Read(csv).toStdString();
}

TEST_F(ResultsExportTest, TheViewCommandsAskForTheFileNamedAfterThePage)
{
    TFormEdit *page = PageWithResults();
    ASSERT_TRUE(page && page->templateResults);
    auto *view = qobject_cast<RTemplateView *>(page->GridAuto);
    ASSERT_TRUE(view);
    // Each Pick sets the path the next save dialog answers with, and shown records every dialog
    // that appeared.
    orvotest::FileDialogAnswers fileDialogs;
    fileDialogs.Pick(dir.filePath(QStringLiteral("chosen.xml")));
    view->on_ActionExportXML_triggered();
    fileDialogs.Pick(dir.filePath(QStringLiteral("chosen.csv")));
    view->on_ActionExportCSV_triggered();
    ASSERT_EQ(fileDialogs.shown.size(), 2);
    for (const orvotest::ShownFileDialog &shown : fileDialogs.shown)
        EXPECT_EQ(shown.kind, orvotest::ShownFileDialog::Save);
    // The preselected name is the page's data.bin with its extension swapped: data.xml, then
    // data.csv.
    EXPECT_TRUE(fileDialogs.shown[0].preselected.value(0).endsWith(QStringLiteral("/data.xml")));
    EXPECT_TRUE(fileDialogs.shown[1].preselected.value(0).endsWith(QStringLiteral("/data.csv")));
    // The exports land at the picked paths, not the preselected ones.
    EXPECT_TRUE(Read(dir.filePath(QStringLiteral("chosen.xml"))).contains("<name>h</name>"));
    EXPECT_TRUE(Read(dir.filePath(QStringLiteral("chosen.csv"))).startsWith("Name,"));
}
