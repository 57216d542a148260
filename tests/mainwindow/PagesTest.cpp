// Editor pages, new files, the current file, menu state and the title.
#include "FileTestSupport.h"

#include "document/RLineIndex.h"
#include "document/RUndoLog.h"
#include "mainwindow/TFormStartup.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RStatusLabel.h"

#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>

using mwtest::MainWindowTest;

TEST_F(MainWindowTest, NewFilesTakeTheFirstFreeNumberAndTemplatesTheHeader)
{
    w->NewFile(0, false);
    w->NewFile(0, false);
    w->NewFile(0, false);
    ASSERT_EQ(PageCount(), 3);
    EXPECT_EQ(gCurrentFile->Name(), QStringLiteral("Untitled3"));
    EXPECT_EQ(gCurrentEditor->GetCursorPosition(), 0);
    // Close Untitled2: the next new file is numbered 2 again.
    TFormEdit *second = gEditorList->At<TFormEdit>(1);
    ASSERT_EQ(second->GetFile()->Name(), QStringLiteral("Untitled2"));
    EXPECT_EQ(w->CloseFile(second, true, true, 1), 1);
    w->NewFile(0, false);
    EXPECT_EQ(gCurrentFile->Name(), QStringLiteral("Untitled2"));

    w->NewFile(2, false);
    EXPECT_EQ(gCurrentFile->Name(), QStringLiteral("Template1.bt"));
    const QByteArray header = Bytes(gCurrentFile);
    const QList<QByteArray> lines = header.split('\n');
    ASSERT_EQ(lines.size(), 13); // twelve lines, each ended by a line feed
    EXPECT_EQ(lines[1], QByteArray("//--- Orvo Editor v17.0.2 Binary Template"));
    EXPECT_EQ(lines[8], QByteArray("// File Mask: "));
    EXPECT_EQ(lines[11], lines[0]);
    EXPECT_EQ(gCurrentEditor->GetCursorPosition(), header.size());
    EXPECT_TRUE(gCurrentEditor->IsTemplateInterface());
    w->NewFile(1, false);
    EXPECT_EQ(gCurrentFile->Name(), QStringLiteral("Script1.1sc"));
    EXPECT_EQ(Bytes(gCurrentFile).count('\n'), 10);
}

TEST_F(MainWindowTest, AnEditAsThatAddsAMarkWritesItIntoTheNewFile)
{
    RFileInterface *utf8 = config.FindInterfaceByName(QStringLiteral("UTF-&8"));
    ASSERT_TRUE(utf8);
    utf8->byteOrderMark = 1;
    // As a script's new file with an Edit As by name makes it.
    w->NewFile(0, false);
    ASSERT_EQ(w->SetPageInterface(gCurrentEditor, utf8, true, true), 0);
    EXPECT_EQ(Bytes(gCurrentFile), QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(gCurrentEditor->GetBOMLength(), 3);
    EXPECT_TRUE(w->StatusField(7)->text().endsWith(QStringLiteral("+B")))
        << w->StatusField(7)->text().toStdString();

    // Without the option the file stays empty.
    utf8->byteOrderMark = 0;
    w->NewFile(0, false);
    ASSERT_EQ(w->SetPageInterface(gCurrentEditor, utf8, true, true), 0);
    EXPECT_EQ(Bytes(gCurrentFile), QByteArray());
}

TEST_F(MainWindowTest, UniqueNamesTakeANumberEvenWithABarePercentSign)
{
    w->NewFile(0, false);
    ASSERT_EQ(gCurrentFile->Name(), QStringLiteral("Untitled1"));
    // A bare "%" is no slot: the number goes at the end, and a taken name
    // moves on instead of looping.
    gCurrentFile->SetName(QStringLiteral("100%.txt1"));
    EXPECT_EQ(TFormOrvoEd::MakeUniqueDocumentName(QStringLiteral("100%.txt")),
              QStringLiteral("100%.txt2"));
    EXPECT_EQ(TFormOrvoEd::MakeUniqueDocumentName(QStringLiteral("Part%1.bin")),
              QStringLiteral("Part1.bin"));
}

TEST_F(MainWindowTest, TabLocationAndCalculatorGroup)
{
    for (int i = 0; i < 4; ++i)
        w->NewFile(0, false);
    RTabWidget *group = gFirstTabWidget;
    ASSERT_EQ(group->count(), 4);
    w->SetCurrentFile(qobject_cast<REditPage *>(group->widget(2)), false);
    config.TabLocation = 2; // after the current tab
    w->NewFile(0, false);
    EXPECT_EQ(group->indexOf(gCurrentEditor), 3);
    // Append ignores the setting.
    RFile *doc = NewFileObject(RFile::KindDocument, 0);
    doc->New(QStringLiteral("Appended"), false);
    TFormEdit *page = w->CreateFileEditor(doc, true, 0, true, -1, -1, true);
    EXPECT_EQ(group->indexOf(page), group->count() - 1);
    // A calculator goes to the first floating group when there is one, even
    // with scripts set to open in the main window.
    config.TabGroupScriptTemplate = 0;
    w->NewFile(3, false);
    EXPECT_EQ(gCurrentEditor->GetTabWidget(), group);
    EXPECT_EQ(TFormOrvoEd::PageSyntax(gCurrentEditor), 2);
    w->CreateFloatingTabWindow();
    RTabWidget *floating = w->FirstFloatingTabGroup();
    ASSERT_TRUE(floating);
    w->SetCurrentFile(qobject_cast<REditPage *>(group->widget(0)), false);
    RFile *calc = NewFileObject(RFile::KindDocument, 0);
    calc->New(QStringLiteral("Calculator"), false);
    page = w->CreateFileEditor(calc, true, 3, true, -1, -1, false);
    EXPECT_EQ(page->GetTabWidget(), floating);
}

// Scripts and templates set to open in the floating tab group open in the
// main window while it holds no document, and float beside one.
TEST_F(MainWindowTest, ScriptsFloatOnlyBesideADocumentOfTheMainWindow)
{
    ASSERT_EQ(config.TabGroupScriptTemplate, 1);
    w->CreateFloatingTabWindow();
    RTabWidget *floating = w->FirstFloatingTabGroup();
    ASSERT_TRUE(floating);
    for (const char *name : {"alone.1sc", "alone.bt"}) {
        SCOPED_TRACE(name);
        TFormEdit *page = Open(MakeFile(QString::fromLatin1(name), "int a;\n"));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->GetTabWidget(), w->MainFirstTabGroup());
        EXPECT_EQ(floating->count(), 0);
        w->CloseFile(page, true, false, 1);
        ASSERT_EQ(PageCount(), 0);
    }
    TFormEdit *data = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(32, '\0')));
    ASSERT_TRUE(data);
    TFormEdit *script = Open(MakeFile(QStringLiteral("beside.1sc"), "int b;\n"));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->GetTabWidget(), floating);
    EXPECT_EQ(data->GetTabWidget(), w->MainFirstTabGroup());
}

TEST_F(MainWindowTest, SetCurrentFileStartPageAndTitle)
{
    const QString path = MakeFile(QStringLiteral("data.bin"), QByteArray(32, '\x01'));
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    EXPECT_EQ(gCurrentEditor, page);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("data.bin - Orvo Editor"));
    EXPECT_EQ(frame->TitleLabel()->text(), QStringLiteral("data.bin - Orvo Editor"));
    EXPECT_FALSE(frame->TitleLabel()->isHidden());
    // Without the setting no tab goes into the title bar.
    EXPECT_EQ(config.TabTitleBar, 0);
    EXPECT_TRUE(frame->TitleBarTabs()->isHidden());
    EXPECT_FALSE(w->SetCurrentFile(page, false));
    EXPECT_TRUE(w->SetCurrentFile(page, true));
    EXPECT_EQ(WindowMenuPages().value(0), page->GetTitle());
    // The start page as a tab: no page and no document current.
    w->ShowStartPage(true, 0, 0);
    ASSERT_TRUE(StartPageWidget());
    EXPECT_EQ(gCurrentTabPage, StartPageWidget());
    EXPECT_EQ(gCurrentEditor, nullptr);
    EXPECT_EQ(gCurrentFile, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Orvo Editor"));
    EXPECT_EQ(w->FindPageByTitle(QStringLiteral("Startup")), StartPageWidget());
    EXPECT_FALSE(w->ActionFileSave->isEnabled());
    EXPECT_TRUE(w->ActionFileClose->isEnabled());
    // Title-bar tabs hide the title label.
    config.TabTitleBar = 1;
    w->SetCurrentFile(page, false);
    EXPECT_TRUE(frame->TitleLabel()->isHidden());
    // A modified document shows its mark through the tab title.
    page->GetFile()->OverwriteBytes(0, 1, "x", 0, RFile::UndoSingle);
    page->GetFile()->RetitleViews();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("data.bin* - Orvo Editor"));
}

TEST_F(MainWindowTest, MenuStateFollowsThePage)
{
    // Without a page.
    w->UpdateAllActions(false);
    EXPECT_FALSE(w->MenuViewAddresses->isEnabled());
    EXPECT_FALSE(w->MenuGroupBy->isEnabled());
    EXPECT_FALSE(w->MenuFont->isEnabled());
    EXPECT_EQ(w->ActionViewFontDefault->text(), QStringLiteral("&Use Default Font"));
    EXPECT_TRUE(w->ActionViewStatusPosHex->isChecked());
    // A text page.
    const QString path = MakeFile(QStringLiteral("notes.txt"), QByteArray("one\ntwo\n"));
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->IsTextMode());
    EXPECT_EQ(w->MenuViewAddresses->title(), QStringLiteral("Li&ne Numbers"));
    for (QMenu *m : {w->MenuViewLineWidth, w->MenuGroupBy, w->MenuDivisionLines, w->MenuLeftArea,
                     w->MenuRightArea})
        EXPECT_FALSE(m->menuAction()->isVisible()) << m->objectName().toStdString();
    EXPECT_TRUE(w->MenuViewTabs->menuAction()->isVisible());
    EXPECT_EQ(w->ActionViewFontDefault->text(), QStringLiteral("&Use Default Text Editor Font"));
    // Group sizes: 0 ticks Custom, -1 none.
    const QString bin = MakeFile(QStringLiteral("b.bin"), QByteArray(40, '\0'));
    TFormEdit *hex = Open(bin);
    ASSERT_TRUE(hex && hex->IsHexMode());
    EXPECT_EQ(w->MenuViewAddresses->title(), QStringLiteral("&Addresses"));
    struct Case { int size; QAction *checked; };
    for (const Case &c : {Case{1, w->ActionViewGroupByByte}, Case{4, w->ActionViewGroupByInt},
                          Case{0, w->ActionViewGroupByCustom}, Case{3, w->ActionViewGroupByCustom},
                          Case{-1, nullptr}}) {
        hex->fileInterface->groupSize = c.size;
        w->UpdateMenus(false);
        for (QAction *a : {w->ActionViewGroupByByte, w->ActionViewGroupByShort,
                           w->ActionViewGroupByInt, w->ActionViewGroupByQuad,
                           w->ActionViewGroupByCustom})
            EXPECT_EQ(a->isChecked(), a == c.checked) << c.size;
    }
    hex->fileInterface->groupSize = 1;
    // Undo text after an insert.
    hex->GetFile()->InsertBytes(0, 2, "ab", 0, RFile::UndoSingle);
    w->UpdateFileActions();
    EXPECT_TRUE(w->ActionEditUndo->isEnabled());
    EXPECT_EQ(w->ActionEditUndo->text(),
              QStringLiteral("&Undo ") +
                  RUndoLog::GetOperationName(hex->GetFile()->UndoLog()->CurrentUndoKind()));
}

TEST_F(MainWindowTest, RunningScriptStateInMenus)
{
    w->NewFile(0, false);
    w->SetRunningProgram(1);
    w->UpdateAllActions(false);
    EXPECT_FALSE(w->ActionScriptChoose->isEnabled());
    EXPECT_FALSE(w->ActionTemplateChoose->isEnabled());
    EXPECT_EQ(w->ActionDebugStop->text(), QStringLiteral("&Stop Script"));
    ASSERT_GT(w->MenuScripts->actions().size(), 4);
    EXPECT_EQ(w->MenuScripts->actions().at(4), w->ActionDebugStop);
    EXPECT_FALSE(w->MenuTemplates->actions().contains(w->ActionDebugStop));
    w->SetRunningProgram(0);
    w->UpdateAllActions(false);
    EXPECT_FALSE(w->MenuScripts->actions().contains(w->ActionDebugStop));
    EXPECT_EQ(w->ActionDebugStop->text(), QStringLiteral("&Stop Script/Template"));
    EXPECT_TRUE(w->ActionScriptChoose->isEnabled());
}

TEST_F(MainWindowTest, TextPageWithoutLinesBecomesHex)
{
    const QString path = MakeFile(QStringLiteral("t.txt"), QByteArray("abc\n"));
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page && page->IsTextMode());
    page->DeleteLineIndex();
    w->RefreshFileInterface(page);
    EXPECT_TRUE(page->IsHexMode());
    EXPECT_EQ(page->GetLineIndex(), nullptr);
}

TEST_F(MainWindowTest, StartupActionsWithoutUserInterfaceShowNothing)
{
    config.StartupAction = 0;
    config.WelcomePending = 1;
    SetNoUserInterface(true);
    w->RunStartupActions();
    SetNoUserInterface(false);
    EXPECT_EQ(StartPageWidget(), nullptr);
    EXPECT_EQ(PageCount(), 0);
    // With one, action 0 shows the start page listing the recent files.
    config.WelcomePending = 0;
    config.RecentFiles.Add(QStringLiteral("/x/recent.bin"));
    w->RunStartupActions();
    ASSERT_TRUE(StartPageWidget());
    EXPECT_EQ(gCurrentTabPage, StartPageWidget());
    auto *recent = StartPageWidget()->findChild<QAbstractItemView *>(QStringLiteral("ListRecentFiles"));
    ASSERT_TRUE(recent);
    EXPECT_GE(recent->model()->rowCount(), 1);
}

TEST_F(MainWindowTest, TitleBarTabsStartPageFillsTheAreaUntilADocumentIsChosen)
{
    config.TabTitleBar = 1;
    w->NewFile(0, false);
    TFormEdit *page = gCurrentEditor;
    w->ShowStartPage(true, 0, 0);
    EXPECT_EQ(w->FindPageByTitle(QStringLiteral("Startup")), nullptr);
    auto *central = qobject_cast<QStackedWidget *>(w->centralWidget());
    ASSERT_TRUE(central);
    EXPECT_EQ(central->currentWidget(), StartPageWidget());
    EXPECT_EQ(gCurrentEditor, nullptr);
    EXPECT_TRUE(w->SetCurrentFile(page, false));
    EXPECT_EQ(central->currentIndex(), 0);
}

// A syntax picked from the status bar's list is the file's next time, when
// "Remember Last Syntax" is on, also with "Remember Edit As" off; a syntax
// only detected is detected again.
TEST_F(MainWindowTest, ASyntaxChosenFromTheStatusBarIsRememberedForTheFile)
{
    config.SetDefaultSyntaxes(config.Syntaxes);
    config.SyntaxHighlightingEnabled = 1;
    config.RememberLastSyntax = 1;
    config.RememberInterface = 0;
    const QString path = MakeFile(QStringLiteral("notes.txt"), "int a;\n");
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    const int detected = page->syntaxId;
    // What the status bar's list runs for the entry picked.
    w->SetCurrentFileSyntax(QStringLiteral("C/C++"), true);
    ASSERT_EQ(page->syntaxId, 1);
    w->CloseFile(page, true, false, 0);

    page = Open(path);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->syntaxId, 1);
    // Remembered again at the next close.
    w->CloseFile(page, true, false, 0);
    page = Open(path);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->syntaxId, 1);
    w->CloseFile(page, true, false, 0);

    // Without the setting the syntax is detected.
    config.RememberLastSyntax = 0;
    page = Open(path);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->syntaxId, detected);
}
