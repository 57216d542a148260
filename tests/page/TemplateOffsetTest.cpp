// The results header names the template and the offsets its run used; the
// views hint at variables only while there are results.
#include "PageTestSupport.h"

#include "config/RConfig.h"
#include "editor/REditOrvo.h"
#include "lang/interp/RCompile.h"
#include "widgets/RDockHeader.h"

#include <gtest/gtest.h>

TEST(TemplateOffset, TheHeaderShowsTheRunOffsetAndTheSecondNote)
{
    pagetest::Environment env;
    pagetest::Page p(QByteArray(64, 'a'), false);
    TFormEdit *page = p.page.get();
    // Only the file name, ZIP.bt, appears in the header titles below.
    page->templateName = QStringLiteral("/some/folder/ZIP.bt");
    page->PrepareTemplateResults();
    // Each row gives the offset and the second value of a run, the expected header title, and
    // whether the offset indicator shows.
    const struct
    {
        Rint64 offset, second;
        const char *title;
        int indicator;
    } cases[] = {
        {0, 0, "Template Results - ZIP.bt", 0},
        {0x20, 0, "Template Results - ZIP.bt @ 20h", 1},
        {0x20, 3, "Template Results - ZIP.bt @ 20h | second 3", 1},
        {0, 3, "Template Results - ZIP.bt | second 3", 0},
        {-1, -1, "Template Results - ZIP.bt", 0},
    };
    // The note texts are set again on each pass, so only the numbers decide what appears: offset
    // 0x20 adds " @ 20h" and the indicator, a second value of 3 adds " | second 3", and -1 for
    // both gives the bare title.
    for (const auto &c : cases) {
        page->templateOffset = c.offset;
        page->templateOffsetText = QStringLiteral("20h");
        page->templateSecondValue = c.second;
        page->templateSecondText = QStringLiteral("second 3");
        page->UpdateTemplateResults();
        EXPECT_EQ(page->DockHeader->text(), QString::fromLatin1(c.title)) << c.offset;
        EXPECT_EQ(page->DockHeader->offsetIndicator, c.indicator) << c.offset;
        // The refresh button shows in every case while results are prepared.
        EXPECT_EQ(page->DockHeader->showRefresh, 1);
    }
    // Without results the notes go with the template's name.
    page->templateOffset = 0x20;
    // Clearing drops the name and the notes even though templateOffset is still 0x20.
    page->ClearTemplateResults();
    EXPECT_EQ(page->DockHeader->text(), QStringLiteral("Template Results"));
    EXPECT_EQ(page->DockHeader->offsetIndicator, 0);
    EXPECT_EQ(page->DockHeader->showRefresh, 0);
}

TEST(TemplateOffset, VariableHintsFollowResultsAndTheSetting)
{
    pagetest::Environment env;
    pagetest::Page p(QByteArray(64, 'a'), false);
    TFormEdit *page = p.page.get();
    page->templateName = QStringLiteral("a.bt");
    REditOrvo *view = page->MainView();
    ASSERT_TRUE(view);
    // PrepareTemplateResults has not run yet, so there are no results and the hints stay off.
    page->UpdateTemplateResults();
    EXPECT_EQ(view->templateHints, 0);
    page->PrepareTemplateResults();
    page->UpdateTemplateResults();
    EXPECT_EQ(view->templateHints, 1);
    // gConfig is read on each update, so turning the setting off hides the hints while the results
    // remain.
    gConfig->ShowVariableHints = 0;
    page->UpdateTemplateResults();
    EXPECT_EQ(view->templateHints, 0);
    gConfig->ShowVariableHints = 1;
    page->UpdateTemplateResults();
    // The setting is on again, yet clearing the results turns the hints back off.
    page->ClearTemplateResults();
    page->UpdateTemplateResults();
    EXPECT_EQ(view->templateHints, 0);
}
