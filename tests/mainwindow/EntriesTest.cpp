// Template and script list entries applied to pages, the links between
// pages and their sources, and the main window's small helpers.
#include "FileTestSupport.h"

#include "config/RTemplateEntry.h"
#include "lang/interp/RCompile.h"
#include "mainwindow/TFormStartup.h"
#include "repository/ui/TFormRepository.h"
#include "results/TFormAddBookmark.h"

#include <QApplication>
#include <QDialog>

using mwtest::MainWindowTest;

namespace {
// What would have run: kind, page, source and arguments of each request.
struct RunRequest
{
    int kind;
    TFormEdit *page;
    QString fileName;
    QString arguments;
};
QList<RunRequest> gRuns;

int RecordRun(int kind, TFormEdit *page, const QString &fileName, const QString &arguments)
{
    gRuns << RunRequest{kind, page, fileName, arguments};
    return 0;
}

class EntriesTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        gRuns.clear();
        TFormOrvoEd::RunRequestHook = &RecordRun;
    }

    RTemplateEntry *AddTemplate(const QString &name, const QString &path, const QString &masks,
                                int runOnLoad, int showEditor = 0)
    {
        auto *t = new RTemplateEntry;
        t->name = name;
        t->fileName = path;
        t->fileMasks = masks;
        t->runOnLoad = runOnLoad;
        t->showEditorOnLoad = showEditor;
        config.Templates.Append(t);
        return t;
    }

    RScriptRecord *AddScript(const QString &name, const QString &path, const QString &masks,
                             int runOnLoad, int showEditor = 0)
    {
        auto *s = new RScriptRecord;
        s->name = name;
        s->fileName = path;
        s->fileMasks = masks;
        s->runOnLoad = runOnLoad;
        s->showEditorOnLoad = showEditor;
        config.Scripts.Append(s);
        return s;
    }
};
} // namespace

TEST_F(EntriesTest, TemplateEntryRunsOnlyWhenSetToRunOnLoad)
{
    const QString bt = MakeFile(QStringLiteral("h.bt"), "struct H { uchar a; } h;\n");
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(16, 'a')));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), QByteArray(16, 'b')));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(gCurrentEditor, b);

    // Not set to run: the file bar and the last name only.
    RTemplateEntry *quiet = AddTemplate(QStringLiteral("Quiet"), bt, QString(), 0);
    EXPECT_EQ(w->ApplyTemplateEntry(a, quiet, true, false), 0);
    EXPECT_EQ(a->templateName, bt);
    EXPECT_EQ(w->LastTemplateName(), bt);
    EXPECT_TRUE(gRuns.isEmpty());
    EXPECT_EQ(gCurrentEditor, b);

    // Set to run with make-current: the page comes first, then the run.
    RTemplateEntry *loud = AddTemplate(QStringLiteral("Loud"), bt, QString(), 1);
    EXPECT_EQ(w->ApplyTemplateEntry(a, loud, true, false), 0);
    ASSERT_EQ(gRuns.size(), 1);
    EXPECT_EQ(gRuns[0].kind, 2);
    EXPECT_EQ(gRuns[0].page, a);
    EXPECT_EQ(gRuns[0].fileName, bt);
    EXPECT_EQ(gRuns[0].arguments, QString());
    EXPECT_EQ(gCurrentEditor, a);

    // A template that allows sharing leaves its instance to the window when
    // its run ends; another page given it is bound to it, not run again.
    const QString sharing =
        MakeFile(QStringLiteral("s.bt"),
                 "HighlightAllowInstanceSharing(1);\nuchar x;\n"
                 "void HighlightLineRealtime(int64 line, wchar_t text[], int fore[], int back[],\n"
                 "                           int count, int &state) {}\n");
    TFormOrvoEd::RunRequestHook = nullptr;
    ASSERT_EQ(w->RunScriptOrTemplate(2, a, sharing, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    TFormOrvoEd::RunRequestHook = &RecordRun;
    RCompile *shared = a->templateResults;
    ASSERT_TRUE(shared);
    RTemplateEntry *shares = AddTemplate(QStringLiteral("Shares"), sharing, QString(), 1);
    EXPECT_EQ(w->ApplyTemplateEntry(b, shares, false, false), 0);
    EXPECT_EQ(gRuns.size(), 1);
    EXPECT_EQ(b->templateResults, shared);

    // An entry without a file name is refused and changes nothing.
    const QString last = w->LastTemplateName();
    RTemplateEntry *empty = AddTemplate(QStringLiteral("Empty"), QString(), QString(), 1);
    EXPECT_EQ(w->ApplyTemplateEntry(b, empty, true, false), -1);
    EXPECT_EQ(w->LastTemplateName(), last);
    EXPECT_EQ(w->ApplyTemplateEntry(b, nullptr, true, false), -1);
}

TEST_F(EntriesTest, ScriptEntryOpensItsSourceLinkedToThePage)
{
    const QString sc = MakeFile(QStringLiteral("run.1sc"), "Printf(\"x\");\n");
    TFormEdit *data = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(8, 'd')));
    ASSERT_TRUE(data);
    RScriptRecord *entry = AddScript(QStringLiteral("Run"), sc, QString(), 1, 1);
    EXPECT_EQ(w->ApplyScriptEntry(data, entry, true), 0);
    EXPECT_EQ(data->scriptName, sc);
    EXPECT_EQ(w->LastScriptName(), sc);
    // The source page opened as a script page that runs on the data page...
    TFormEdit *source = w->FindEditorForFile(sc, 0);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->IsScriptInterface());
    EXPECT_EQ(source->runOnFileName, data->GetFileName());
    EXPECT_EQ(source->runOnFilePage, data);
    // ...and the run went to the data page, made current again.
    ASSERT_EQ(gRuns.size(), 1);
    EXPECT_EQ(gRuns[0].kind, 1);
    EXPECT_EQ(gRuns[0].page, data);
    EXPECT_EQ(gRuns[0].fileName, sc);
    EXPECT_EQ(gCurrentEditor, data);
    // Applied again the source is found open, not opened twice.
    const int pages = PageCount();
    EXPECT_EQ(w->ApplyScriptEntry(data, entry, true), 0);
    EXPECT_EQ(PageCount(), pages);
    RScriptRecord *none = AddScript(QStringLiteral("None"), QString(), QString(), 1);
    EXPECT_EQ(w->ApplyScriptEntry(data, none, true), -1);
}

TEST_F(EntriesTest, OpeningAFileAppliesTheMatchingEntries)
{
    const QString bt = MakeFile(QStringLiteral("abc.bt"), "uchar x;\n");
    const QString sc = MakeFile(QStringLiteral("abc.1sc"), "int y;\n");
    AddTemplate(QStringLiteral("ABC"), bt, QStringLiteral("*.abc"), 1);
    AddScript(QStringLiteral("ABC"), sc, QStringLiteral("*.abc"), 1);
    AddTemplate(QStringLiteral("XYZ"), bt, QStringLiteral("*.xyz"), 0);

    TFormEdit *page = Open(MakeFile(QStringLiteral("one.abc"), QByteArray(4, 1)));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->templateName, bt);
    EXPECT_EQ(page->scriptName, sc);
    ASSERT_EQ(gRuns.size(), 2);
    EXPECT_EQ(gRuns[0].kind, 2);
    EXPECT_EQ(gRuns[0].fileName, bt);
    EXPECT_EQ(gRuns[1].kind, 1);
    EXPECT_EQ(gRuns[1].fileName, sc);
    EXPECT_EQ(gRuns[1].page, page);

    // An entry not set to run names the template in the file bar only.
    gRuns.clear();
    TFormEdit *other = Open(MakeFile(QStringLiteral("two.xyz"), QByteArray(4, 2)));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->templateName, bt);
    EXPECT_TRUE(gRuns.isEmpty());

    // Opened without running templates or scripts: nothing is applied.
    QString name = MakeFile(QStringLiteral("three.abc"), QByteArray(4, 3));
    TFormEdit *third = nullptr;
    w->OpenFile(true, name, nullptr, false, 0, false, false, nullptr, -1, -1, -1, -1, true, -1,
                &third);
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->templateName.isEmpty());
    EXPECT_TRUE(gRuns.isEmpty());
}

TEST_F(EntriesTest, LinkingPagesAndSources)
{
    const QString btPath = MakeFile(QStringLiteral("t.bt"), "uchar a;\n");
    const QString scPath = MakeFile(QStringLiteral("s.1sc"), "int b;\n");
    TFormEdit *data = Open(MakeFile(QStringLiteral("d.bin"), QByteArray(8, 0)));
    QString name = btPath;
    TFormEdit *tmpl = nullptr;
    w->OpenFile(true, name, nullptr, false, 2, false, false, nullptr, -1, -1, -1, -1, true, -1,
                &tmpl);
    name = scPath;
    TFormEdit *script = nullptr;
    w->OpenFile(true, name, nullptr, false, 1, false, false, nullptr, -1, -1, -1, -1, true, -1,
                &script);
    ASSERT_TRUE(data && tmpl && script);
    ASSERT_TRUE(tmpl->IsTemplateInterface());
    ASSERT_TRUE(script->IsScriptInterface());

    // Data page and template: both directions of the link.
    w->LinkTemplateSourcePage(data, tmpl, false);
    EXPECT_EQ(data->templateName, btPath);
    EXPECT_EQ(tmpl->runOnFileName, data->GetFileName());
    EXPECT_EQ(tmpl->runOnFilePage, data);
    EXPECT_EQ(w->LastTemplateName(), btPath);

    // A source page as the target stands for the document it runs on.
    data->SetFileBarScript(QString(), false);
    w->LinkScriptSourcePage(tmpl, script, false);
    EXPECT_EQ(data->scriptName, scPath);
    EXPECT_EQ(script->runOnFilePage, data);
    EXPECT_EQ(w->LastScriptName(), scPath);

    // Without a target only the last name changes; a source of the wrong
    // kind links nothing.
    const QString before = data->templateName;
    w->LinkTemplateSourcePage(nullptr, tmpl, false);
    EXPECT_EQ(w->LastTemplateName(), btPath);
    w->LinkTemplateSourcePage(data, script, false);
    w->LinkScriptSourcePage(data, tmpl, false);
    EXPECT_EQ(data->templateName, before);
    EXPECT_EQ(w->LastTemplateName(), btPath);
    EXPECT_EQ(w->LastScriptName(), scPath);

    // The flag makes the link an explicit choice and clears the syntax.
    data->SetSyntax(3, false);
    w->LinkPageToTemplate(data, tmpl, QStringLiteral("/x/other.bt"), true);
    EXPECT_EQ(data->templateName, QStringLiteral("/x/other.bt"));
    EXPECT_TRUE(data->templateChosen);
    EXPECT_EQ(data->syntaxId, -1);
}

TEST_F(EntriesTest, SwitchingToOrOpeningAFileByPath)
{
    const QString p1 = MakeFile(QStringLiteral("p1.bin"), QByteArray(4, 1));
    const QString p2 = MakeFile(QStringLiteral("p2.bin"), QByteArray(4, 2));
    TFormEdit *first = Open(p1);
    TFormEdit *second = Open(p2);
    ASSERT_EQ(gCurrentEditor, second);
    w->ActivateOrOpenFile(p1);
    EXPECT_EQ(gCurrentEditor, first);
    EXPECT_EQ(PageCount(), 2);
    w->On_FormFileListSelect(p2);
    EXPECT_EQ(gCurrentEditor, second);
    // A path that is not open: the file list's select does nothing, the
    // activation opens it.
    const QString p3 = MakeFile(QStringLiteral("p3.bin"), QByteArray(4, 3));
    w->On_FormFileListSelect(p3);
    EXPECT_EQ(PageCount(), 2);
    w->ActivateOrOpenFile(p3);
    EXPECT_EQ(PageCount(), 3);
    ASSERT_TRUE(gCurrentEditor);
    EXPECT_EQ(gCurrentEditor->GetFileName(), p3);
}

TEST_F(EntriesTest, SplitFileNamePositions)
{
    const QString existing = MakeFile(QStringLiteral("f@1"), QByteArray(1, 0));
    const struct
    {
        QString in;
        bool check;
        QString out;
        Rint64 first, second;
        QString suffix;
    } cases[] = {
        {QStringLiteral("a.bin"), false, QStringLiteral("a.bin"), 0, 0, QString()},
        {QStringLiteral("a.bin@12"), false, QStringLiteral("a.bin"), 12, 0, QStringLiteral("@12")},
        {QStringLiteral("a.bin@0x10@20"), false, QStringLiteral("a.bin"), 16, 20,
         QStringLiteral("@0x10@20")},
        {QStringLiteral("a.bin@10h"), false, QStringLiteral("a.bin"), 16, 0,
         QStringLiteral("@10h")},
        {QStringLiteral("a@b.bin"), false, QStringLiteral("a@b.bin"), 0, 0, QString()},
        {QStringLiteral("a.bin@"), false, QStringLiteral("a.bin@"), 0, 0, QString()},
        {QStringLiteral("x@y@5"), false, QStringLiteral("x@y"), 5, 0, QStringLiteral("@5")},
        // With the check a name that exists keeps its further "@" parts.
        {existing + QStringLiteral("@5"), true, existing, 5, 0, QStringLiteral("@5")},
        {existing + QStringLiteral("@5"), false, existing.left(existing.size() - 2), 1, 5,
         QStringLiteral("@1@5")},
    };
    for (const auto &c : cases) {
        Rint64 first = -7, second = -7;
        QString suffix = QStringLiteral("junk");
        const QString out =
            TFormOrvoEd::SplitFileNamePositions(c.in, c.check, &first, &second, &suffix);
        EXPECT_EQ(out, c.out) << c.in.toStdString();
        EXPECT_EQ(first, c.first) << c.in.toStdString();
        EXPECT_EQ(second, c.second) << c.in.toStdString();
        EXPECT_EQ(suffix, c.suffix) << c.in.toStdString();
    }
    // The suffix output is optional.
    Rint64 first = 0, second = 0;
    EXPECT_EQ(TFormOrvoEd::SplitFileNamePositions(QStringLiteral("n@3"), false, &first, &second),
              QStringLiteral("n"));
    EXPECT_EQ(first, 3);
}

TEST_F(EntriesTest, SharedDialogsAndClosingWithoutAProject)
{
    QDialog *compare = w->EnsureCompareDialog();
    ASSERT_TRUE(compare);
    EXPECT_EQ(w->EnsureCompareDialog(), compare);
    EXPECT_EQ(compare->parentWidget(), frame);
    EXPECT_TRUE(compare->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(compare->windowTitle(), QStringLiteral("Compare Files"));
    QDialog *bookmark = w->EnsureAddBookmarkDialog();
    ASSERT_TRUE(bookmark);
    EXPECT_NE(bookmark, compare);
    EXPECT_EQ(w->EnsureAddBookmarkDialog(), bookmark);
    EXPECT_EQ(bookmark->parentWidget(), frame);
    EXPECT_TRUE(bookmark->windowFlags() & Qt::WindowCloseButtonHint);
    // Without a project, closing one succeeds at once.
    EXPECT_EQ(w->CloseProject(true), 0);
}

TEST_F(EntriesTest, RepositoryClosedShowsTheWelcomePageOnlyWhenOpenedFromIt)
{
    auto welcomeShown = []() {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (TFormWelcome *welcome : top->findChildren<TFormWelcome *>())
                if (welcome->isVisible())
                    return welcome;
        return static_cast<TFormWelcome *>(nullptr);
    };
    w->ShowRepository(0, nullptr, 0);
    TFormRepository::Instance()->close();
    QCoreApplication::processEvents();
    QTest::qWait(20);
    EXPECT_FALSE(welcomeShown());
    // Opened from the welcome page, it goes back there when it closes.
    w->ShowRepository(0, nullptr, 1);
    TFormRepository::Instance()->close();
    EXPECT_TRUE(QTest::qWaitFor([&]() { return welcomeShown() != nullptr; }, 3000));
    ASSERT_TRUE(welcomeShown());
    welcomeShown()->reject();
    // The flag was used up.
    w->On_FormRepository_closed();
    QTest::qWait(20);
    EXPECT_FALSE(welcomeShown());
}
