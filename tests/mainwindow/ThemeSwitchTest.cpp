// View > Theme switching: the question about modified colours, its
// remembered answer, and the check marks of the theme menu.
#include "FileTestSupport.h"

#include "syntax/RTheme.h"

namespace {

using mwtest::MainWindowTest;

class ThemeSwitch : public MainWindowTest
{
protected:
    RTheme saved;
    void SetUp() override
    {
        MainWindowTest::SetUp();
        saved.Assign(RTheme::Current());
        RTheme::Current().Build(QStringLiteral("Vurevi Vir"), 1, 1);
        RTheme::Current().rememberResetChoice = 0;
    }
    void TearDown() override
    {
        RTheme::Current().Assign(saved);
        MainWindowTest::TearDown();
    }
};

TEST_F(ThemeSwitch, UnchangedThemeSwitchesWithoutAsking)
{
    w->ActionViewThemeLight1->trigger();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(RTheme::Current().name, QStringLiteral("Bright Sky"));
    EXPECT_TRUE(w->ActionViewThemeLight1->isChecked());
    EXPECT_FALSE(w->ActionViewThemeDark1->isChecked());
}

TEST_F(ThemeSwitch, ModifiedColoursAskAndTheTickedAnswerIsKept)
{
    RTheme &theme = RTheme::Current();
    theme.SetSlot(26, 0x0000FF);
    theme.SetFlag(26, true);
    // No answer: "&Cancel" leaves everything.
    EXPECT_EQ(w->SwitchTheme(QStringLiteral("Starry Sky")), 0);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Would you like to reset or keep your modified colors "
                                           "when switching themes?"));
    EXPECT_EQ(theme.name, QStringLiteral("Vurevi Vir"));

    // "&Keep" with the box ticked: kept, and not asked again.
    answers << qMakePair(6, 1);
    EXPECT_EQ(w->SwitchTheme(QStringLiteral("Starry Sky")), 1);
    EXPECT_EQ(theme.name, QStringLiteral("Starry Sky"));
    EXPECT_EQ(theme.GetSlot(26), 0x0000FF);
    EXPECT_EQ(theme.rememberResetChoice, 1);
    EXPECT_EQ(theme.resetOnSwitch, 0);
    w->ActionViewThemeLight2->trigger();
    EXPECT_EQ(questions.size(), 2) << "remembered: no new question";
    EXPECT_EQ(theme.name, QStringLiteral("Morning Sky"));
    EXPECT_TRUE(theme.IsSlotModified(26));

    // "&Reset" drops the change.
    theme.rememberResetChoice = 0;
    answers << qMakePair(0, 0);
    w->ActionViewThemeDark1->trigger();
    EXPECT_EQ(theme.name, QStringLiteral("Vurevi Vir"));
    EXPECT_FALSE(theme.IsSlotModified(26));
}

} // namespace
