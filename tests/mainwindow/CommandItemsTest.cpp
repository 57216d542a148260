// Special tool buttons and the command items that stand for settings-list
// entries in menus and toolbars.
#include "FileTestSupport.h"

#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "config/records/RHighlight.h"
#include "widgets/RToolButton.h"

#include <QMenu>
#include <QToolButton>

using mwtest::MainWindowTest;

namespace {
// One call seen by the run-request hook. The hook's fourth argument is dropped, and the tests
// compare only these three fields.
struct RunRequest
{
    int kind;
    TFormEdit *page;
    QString fileName;
};
// Every request the hook sees, in call order. It lives at file scope so the capture-less hook
// lambda can reach it, and SetUp clears it so each test starts from an empty list.
QList<RunRequest> gItemRuns;

class CommandItemsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        gItemRuns.clear();
        // The hook records the request and returns 0 in place of a real run. A test can then check
        // which script or template an item asked for, and for which page, without running
        // anything.
        TFormOrvoEd::RunRequestHook = [](int kind, TFormEdit *page, const QString &fileName,
                                         const QString &) {
            gItemRuns << RunRequest{kind, page, fileName};
            return 0;
        };
    }

    // The rule gets one entry matching "abc" and is appended to config.Highlights. The test below
    // uses scope 1 for a per-interface rule and 0 for a per-file one. The caller must remove and
    // delete it before the test ends.
    RHighlight *AddRule(const QString &name, int id, int scope)
    {
        auto *h = new RHighlight;
        h->name = name;
        h->id = id;
        h->scope = scope;
        h->AddEntry(QStringLiteral("abc"), RColor(0xFF, -1));
        config.Highlights.Append(h);
        return h;
    }

    // With runOnLoad 1, a new file of a type naming this entry sends a run request (kind 2). With
    // 0 the page only records the template's path, as the Quiet case below shows.
    RTemplateEntry *AddTemplate(const QString &name, const QString &path, int runOnLoad)
    {
        auto *t = new RTemplateEntry;
        t->name = name;
        t->fileName = path;
        t->runOnLoad = runOnLoad;
        config.Templates.Append(t);
        return t;
    }

    // Matches by pointer identity, so a rule counts only if that very object is in the page's
    // enabled list.
    static bool Lists(const std::vector<RHighlight *> &rules, const RHighlight *rule)
    {
        return std::find(rules.begin(), rules.end(), rule) != rules.end();
    }
};
} // namespace

TEST_F(CommandItemsTest, ItemsWithoutAKnownPrefixReportAnInternalError)
{
    // From an editor-menu action and from a toolbar button alike.
    QAction *action = TFormOrvoEd::CreateCommandAction(w, QStringLiteral("Frob"));
    EXPECT_EQ(action->objectName(), QStringLiteral("Frob"));
    // Triggering runs the command at once, so the error is already reported before the button is
    // made. Each source adds its own copy of the message.
    action->trigger();
    auto *button = qobject_cast<QToolButton *>(
        TFormOrvoEd::CreateSpecialToolButton(w, QStringLiteral("Frob"), true));
    ASSERT_TRUE(button);
    button->click();
    EXPECT_EQ(errors, QStringList({QStringLiteral("Internal error: Unknown action Frob"),
                                   QStringLiteral("Internal error: Unknown action Frob")}));

    // Known prefixes whose entries do not exist do nothing and say nothing.
    errors.clear();
    // Counted first so the loop can be shown to open no page.
    const int pages = PageCount();
    // Each known prefix, "New File Type" with its spaces included, is followed by "None", a name
    // no entry in this test has.
    for (const char *name : {"ExternalNone", "HighlightNone", "InterfaceNone", "ScriptNone",
                             "TemplateNone", "SyntaxNone", "New File TypeNone"})
        w->RunCommandItem(QString::fromLatin1(name));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(PageCount(), pages);
    EXPECT_TRUE(gItemRuns.isEmpty());
}

TEST_F(CommandItemsTest, HighlightRuleToggledTwiceRestoresPageAndInterface)
{
    RHighlight *perInterface = AddRule(QStringLiteral("Numbers"), 9101, 1);
    RHighlight *perFile = AddRule(QStringLiteral("Words"), 9102, 0);
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.txt"), "abc abc\n"));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.txt"), "abc\n"));
    ASSERT_TRUE(a && b);
    // Both pages must share one interface, so a per-interface rule shows up on page a even though
    // b is the page toggled from.
    ASSERT_EQ(a->GetInterface(), b->GetInterface());
    RFileInterface *fi = b->GetInterface();
    ASSERT_TRUE(fi);
    // The baseline lets the second toggle be checked as a full return to the starting count, not
    // only as the rule being absent.
    const int interfaceRules = fi->GetHighlightCount();

    // Per interface: every page of the interface shows it.
    w->RunCommandItem(QStringLiteral("HighlightNumbers"));
    EXPECT_GE(fi->IndexOfHighlight(9101), 0);
    EXPECT_TRUE(Lists(a->enabledRules, perInterface));
    EXPECT_TRUE(Lists(b->enabledRules, perInterface));
    // The same item a second time removes the rule from the interface and from every page's
    // enabled list.
    w->RunCommandItem(QStringLiteral("HighlightNumbers"));
    EXPECT_LT(fi->IndexOfHighlight(9101), 0);
    EXPECT_EQ(fi->GetHighlightCount(), interfaceRules);
    EXPECT_FALSE(Lists(a->enabledRules, perInterface));

    // Per file: the current page only.
    w->ToggleHighlightRule(QStringLiteral("Words"));
    EXPECT_GE(b->IndexOfHighlightId(9102), 0);
    EXPECT_LT(a->IndexOfHighlightId(9102), 0);
    EXPECT_TRUE(Lists(b->enabledRules, perFile));
    EXPECT_LT(fi->IndexOfHighlight(9102), 0);
    w->ToggleHighlightRule(QStringLiteral("Words"));
    // An empty id text means no per-file rule is left on b.
    EXPECT_EQ(b->GetHighlightIdsText(), QString());
    EXPECT_FALSE(Lists(b->enabledRules, perFile));
    EXPECT_EQ(fi->GetHighlightCount(), interfaceRules);

    // Names match exactly.
    w->ToggleHighlightRule(QStringLiteral("words"));
    EXPECT_EQ(b->GetHighlightIdsText(), QString());

    // The test's settings do not own rules.
    for (RHighlight *rule : {perInterface, perFile}) {
        // Each rule is taken out of the list before it is deleted, so no dangling pointer is left
        // in the settings.
        config.Highlights.Delete(config.Highlights.IndexOf(rule));
        delete rule;
    }
}

TEST_F(CommandItemsTest, NewFileTypeItemCreatesThePageAndAppliesItsTemplateEntry)
{
    const QString bt = MakeFile(QStringLiteral("thing.bt"), "uchar a;\n");
    const QString quietBt = MakeFile(QStringLiteral("quiet.bt"), "uchar b;\n");
    AddTemplate(QStringLiteral("Thing"), bt, 1);
    AddTemplate(QStringLiteral("Quiet"), quietBt, 0);
    RFileInterface *hex = config.FindInterfaceByName(QStringLiteral("&Hex"));
    ASSERT_TRUE(hex);
    config.NewFileTypes.Append(new RNewFileType(QStringLiteral("Thing"), hex->id, 0, bt));
    config.NewFileTypes.Append(new RNewFileType(QStringLiteral("Quiet"), hex->id, 0, quietBt));

    const int pages = PageCount();
    // The item name is the "New File Type" prefix followed by the type's exact name, "Thing".
    w->RunCommandItem(QStringLiteral("New File TypeThing"));
    ASSERT_EQ(PageCount(), pages + 1);
    TFormEdit *page = gCurrentEditor;
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetInterface(), hex);
    // The page records the template's file path, not the entry's name.
    EXPECT_EQ(page->templateName, bt);
    ASSERT_EQ(gItemRuns.size(), 1);
    // Only recorded by the hook; the template itself does not run here.
    EXPECT_EQ(gItemRuns[0].kind, 2);
    EXPECT_EQ(gItemRuns[0].page, page);
    EXPECT_EQ(gItemRuns[0].fileName, bt);

    // An entry not set to run on load is only named in the file bar.
    w->NewFileOfType(QStringLiteral("Quiet"));
    ASSERT_EQ(PageCount(), pages + 2);
    EXPECT_EQ(gCurrentEditor->templateName, quietBt);
    // Still one request: Quiet's entry has runOnLoad 0.
    EXPECT_EQ(gItemRuns.size(), 1);

    // The name must match exactly.
    w->NewFileOfType(QStringLiteral("thing"));
    // "thing" differs from "Thing" only in case, and no page is made.
    EXPECT_EQ(PageCount(), pages + 2);
}

// The types dialog stores a template by its menu name, which is not its
// file's name: File > New of that type still runs it.
TEST_F(CommandItemsTest, FileNewRunsTheTemplateATypeNamesByItsMenuName)
{
    const QString bt = MakeFile(QStringLiteral("t1.bt"), "uchar a;\n");
    AddTemplate(QStringLiteral("t1"), bt, 1);
    RFileInterface *unicode = config.FindInterfaceByName(QStringLiteral("&Unicode"));
    ASSERT_TRUE(unicode);
    // The type is built without a template path. templateName gets "t1", the entry's menu name,
    // and the entry's file is named t1.bt.
    auto *type = new RNewFileType(QStringLiteral("New T1 File"), unicode->id, 0);
    type->templateName = QStringLiteral("t1");
    config.NewFileTypes.Append(type);
    // The File > New menu is rebuilt so it gains an item for the type just added.
    w->UpdateMenus(true);
    QAction *item = nullptr;
    for (QAction *a : w->MenuFileNew->actions())
        if (a->text() == QStringLiteral("New T1 File"))
            item = a;
    ASSERT_TRUE(item);
    item->trigger();
    TFormEdit *page = gCurrentEditor;
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetInterface(), unicode);
    // The menu name was resolved through the template list to the entry's file path.
    EXPECT_EQ(page->templateName, bt);
    ASSERT_EQ(gItemRuns.size(), 1);
    EXPECT_EQ(gItemRuns[0].kind, 2);
    EXPECT_EQ(gItemRuns[0].page, page);
    EXPECT_EQ(gItemRuns[0].fileName, bt);
}

TEST_F(CommandItemsTest, ScriptTemplateInterfaceAndSyntaxItems)
{
    const QString script = MakeFile(QStringLiteral("Tool.1sc"), "int x;\n");
    auto *entry = new RScriptRecord;
    entry->name = QStringLiteral("Tool");
    entry->fileName = script;
    // runOnLoad is set, but each script item below still records one request of kind 1.
    entry->runOnLoad = 1;
    config.Scripts.Append(entry);
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.txt"), "hello\n"));
    ASSERT_TRUE(page);

    // A script item names the entry, or its file in any letter case.
    w->RunCommandItem(QStringLiteral("ScriptTool"));
    // The script's path in upper case still finds the entry: file names match without regard to
    // case.
    w->RunCommandItem(QStringLiteral("Script") + script.toUpper());
    ASSERT_EQ(gItemRuns.size(), 2);
    for (const RunRequest &run : gItemRuns) {
        EXPECT_EQ(run.kind, 1);
        EXPECT_EQ(run.page, page);
        EXPECT_EQ(run.fileName, script);
    }

    // A template item whose path names no entry does nothing.
    w->RunCommandItem(QStringLiteral("Template") + dir.filePath(QStringLiteral("none.bt")));
    EXPECT_TRUE(page->templateName.isEmpty());
    EXPECT_EQ(gItemRuns.size(), 2);
    // One that does is the page's own choice and clears its syntax.
    const QString bt = MakeFile(QStringLiteral("t.bt"), "uchar c;\n");
    AddTemplate(QStringLiteral("T"), bt, 0);
    w->RunCommandItem(QStringLiteral("Template") + bt);
    EXPECT_EQ(page->templateName, bt);
    EXPECT_EQ(page->templateRanHere, 1);

    // Interface items switch Edit As; unknown names leave it.
    RFileInterface *hex = config.FindInterfaceByName(QStringLiteral("&Hex"));
    // The interface's name includes its "&" as stored, so the item must spell it the same way.
    w->RunCommandItem(QStringLiteral("Interface&Hex"));
    EXPECT_EQ(page->GetInterface(), hex);
    w->RunCommandItem(QStringLiteral("InterfaceNoSuch"));
    EXPECT_EQ(page->GetInterface(), hex);

    // Syntax items set the syntax; an unknown name keeps it.
    config.SetDefaultSyntaxes(config.Syntaxes);
    w->RunCommandItem(QStringLiteral("SyntaxC/C++"));
    EXPECT_EQ(page->syntaxId, 1);
    w->RunCommandItem(QStringLiteral("SyntaxNoSuch"));
    EXPECT_EQ(page->syntaxId, 1);
    // An empty name clears the syntax and the file bar's template.
    w->SetCurrentFileSyntax(QString(), false);
    // At most zero, so either value the page may use for "no syntax" passes.
    EXPECT_LE(page->syntaxId, 0);
    EXPECT_TRUE(page->templateName.isEmpty());
}

TEST_F(CommandItemsTest, SpecialToolButtonsFollowTheirTable)
{
    // One row per special button. own marks buttons that must be the RToolButton subclass; those
    // must also act on press.
    const struct
    {
        const char *name;
        QAction *action;
        QMenu *menu; // null: checked apart
        QToolButton::ToolButtonPopupMode mode;
        bool own;
    } rows[] = {
        {"ButtonOperations", w->ActionToolsOperations, w->MenuOperations,
         QToolButton::InstantPopup, false},
        {"ButtonViewHighlight", w->ActionViewHighlight, w->MenuHighlight,
         QToolButton::InstantPopup, false},
        {"ButtonFileNew", w->ActionFileNew, nullptr, QToolButton::MenuButtonPopup, false},
        {"ButtonFileOpen", w->ActionFileOpen, nullptr, QToolButton::MenuButtonPopup, false},
        {"ButtonScriptChoose", w->ActionScriptChoose, nullptr, QToolButton::DelayedPopup, true},
        {"ButtonTemplateChoose", w->ActionTemplateChoose, nullptr, QToolButton::DelayedPopup,
         true},
        {"ButtonGoBack", w->ActionEditGoBack, nullptr, QToolButton::MenuButtonPopup, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each button is made apart from any toolbar and deleted at the end of its row, so the
        // rows leave no widgets behind.
        QWidget *made = TFormOrvoEd::CreateSpecialToolButton(w, QString::fromLatin1(row.name), true);
        auto *button = qobject_cast<QToolButton *>(made);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->objectName(), QString::fromLatin1(row.name));
        EXPECT_EQ(button->defaultAction(), row.action);
        EXPECT_EQ(button->popupMode(), row.mode);
        if (row.menu)
            EXPECT_EQ(button->menu(), row.menu);
        auto *own = qobject_cast<RToolButton *>(button);
        EXPECT_EQ(own != nullptr, row.own);
        if (own)
            EXPECT_EQ(own->actOnPress, 1);
        delete made;
    }

    // The form's toolbars hold theirs where the window puts them.
    auto names = [](QToolBar *bar) {
        QStringList list;
        for (QAction *a : bar->actions()) {
            QWidget *widget = RToolBar::WidgetOfAction(a);
            list << (widget ? widget->objectName() : a->objectName());
        }
        return list;
    };
    EXPECT_EQ(names(w->ToolBarFile).mid(0, 3),
              QStringList({"ButtonFileNew", "ButtonFileOpen", "ActionFileSave"}));
    EXPECT_EQ(names(w->ToolBarRun), QStringList({"ButtonScriptChoose", "ButtonTemplateChoose"}));
    EXPECT_EQ(names(w->ToolBarNavigation), QStringList({"ButtonGoBack", "ActionEditGoForward"}));
    EXPECT_EQ(names(w->ToolBarView).last(), QStringLiteral("ButtonViewHighlight"));
    const QStringList tools = names(w->ToolBarTools);
    // ButtonOperations must come directly before the sort action.
    EXPECT_EQ(tools.indexOf(QStringLiteral("ButtonOperations")) + 1,
              tools.indexOf(QStringLiteral("ActionToolsSort")));
    // The New menu ends with the script and template entries.
    auto *newButton = w->ToolBarFile->findChild<QToolButton *>(QStringLiteral("ButtonFileNew"));
    ASSERT_TRUE(newButton && newButton->menu());
    const QList<QAction *> entries = newButton->menu()->actions();
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries[entries.size() - 2], w->ActionScriptNew);
    EXPECT_EQ(entries.last(), w->ActionTemplateNew);
}
