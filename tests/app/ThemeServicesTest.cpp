// The current theme, installed at start-up, answers the engines' colour
// questions: every answer is read when it is asked, so a theme switch shows
// in all of them at once.
#include "TestUtil.h"

#include "analysis/RCompare.h"
#include "app/RMainWindowHost.h"
#include "app/RThemeServices.h"
#include "base/streams/RThemeColors.h"
#include "config/RBookmarksFile.h"
#include "config/RDefaultLists.h"
#include "document/RChangedRanges.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/builtins/RHighlightBuiltins.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/ROutputSink.h"
#include "lang/interp/RPageServices.h"
#include "search/RFindHost.h"
#include "syntax/RTheme.h"

#include <QFile>
#include <QPalette>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Each test starts with the theme services installed. Tear-down removes them and rebuilds the
// current theme from an empty name, so a theme set by one test does not carry into the next.
class ThemeServices : public ::testing::Test
{
protected:
    void SetUp() override { InstallThemeServices(); }
    void TearDown() override
    {
        RemoveThemeServices();
        RTheme::Current().Build(QString(), 1, 0);
    }
};

// What a small script prints.
QString RunScript(const QString &source)
{
    // Only plain text is collected and error lines are dropped, so the text returned is just what
    // the script printed.
    struct Sink : ROutputSink
    {
        QString text;
        void LogOutput(const QString &t, int, bool html, int, bool) override
        {
            if (!html)
                text += t;
        }
        void ShowErrorLine(int, int, const QString &, int, int, int, int, int, int *,
                           int) override
        {
        }
    } sink;
    // The script calls language builtins, so they are installed before it is compiled.
    InstallLanguageBuiltins();
    orvotest::TempDir dir;
    const QString path = dir.file(QStringLiteral("p.1sc"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(source.toUtf8());
    file.close();
    // The sink is installed only for the compile and run, and is removed before it goes out of
    // scope. If Compile returns non-zero, Run is skipped and the result is empty.
    ROutputSink::Install(&sink);
    {
        RCompile compile;
        if (compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false,
                            0) == 0)
            compile.Run();
    }
    ROutputSink::Install(nullptr);
    return sink.text.trimmed();
}

// Every answer is taken once under one theme and again after a rebuild under another. Each one
// must differ, which shows it is read when asked and not kept from install time.
TEST_F(ThemeServices, EveryInstalledAnswerFollowsTheCurrentTheme)
{
    RTheme &theme = RTheme::Current();
    // A finished comparison: two bytes differ, two more are only in A.
    RCompare compare;
    compare.records = new RList();
    compare.records->Append(new RCompareRecord{0, 2, 0, 2, COMPARE_DIFFERENCE});
    compare.records->Append(new RCompareRecord{2, 2, 2, 0, COMPARE_ONLY_IN_A});
    const int keyword = RHighlightStyleTable::Get()->FindStyleIndex(QStringLiteral("keyword"));
    auto compareColors = [&] {
        // Colours start as -1/-1, so a byte the comparison leaves unpainted prints as FFFFFFFF.
        // Byte 0 lies in the difference record and byte 2 in the only-in-A record.
        std::vector<RColor> c(4, RColor(-1, -1));
        compare.GetColors(0, 4, c.data(), 0);
        return QString::asprintf("%X/%X %X/%X", c[0].fore, c[0].back, c[2].fore, c[2].back);
    };
    auto pair = [](const RColor &c) { return QString::asprintf("%X/%X", c.fore, c.back); };
    const std::vector<std::pair<const char *, std::function<QString()>>> answers = {
        {"numbered style colour",
         [] { return QString::number(ThemeStyleBackColor(1)); }},
        {"style reference", [] {
             RColor c(0, 0);
             RColor::ResolveTheme(c, RColor(MakeThemeColorRef(1), MakeThemeColorRef(1)));
             return QString::asprintf("%X/%X", c.fore, c.back);
         }},
        {"syntax style colour", [&] { return QString::number(GetStyleColor(keyword, false)); }},
        {"output colour", [] { return GetThemeColor(THEME_OUTPUT_BG).name(); }},
        {"changed bytes", [&] { return pair(RChangedRanges::ChangedBytesColor()); }},
        {"compare pairs", compareColors},
        {"bookmark colours", [&] { return pair(RBookmarksFile::CurrentBookmarkColors()); }},
        {"default highlight pair",
         [&] { return pair(RDefaultListHooks::ThemeColorPair(R_DEFAULT_HIGHLIGHT_SLOT)); }},
        {"find pair", [&] { return pair(RFindHost::Get()->FindColor()); }},
        {"page services dark", [] { return QString::number(RPageServices::Get()->ThemeIsDark()); }},
        {"page services style", [] { return QString::number(RPageServices::Get()->StyleColor(1, true)); }},
        {"start-up palette", [] { return StartupPaletteHook().color(QPalette::Window).name(); }},
    };
    // These first answers are the baseline that every answer under the second theme is checked
    // against.
    theme.Build(QStringLiteral("Vurevi Vir"), 1, 0);
    std::vector<QString> dark;
    for (const auto &a : answers)
        dark.push_back(a.second());
    theme.Build(QStringLiteral("Bright Sky"), 1, 0);
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_NE(answers[i].second(), dark[i]) << answers[i].first << ": " << dark[i].toStdString();

    // The values themselves, in the light theme.
    EXPECT_EQ(RFindHost::Get()->FindColor(), theme.GetFindColor());
    // A background of -1 means the changed-bytes colour sets only the foreground.
    EXPECT_EQ(RChangedRanges::ChangedBytesColor(), RColor(0x016BFA, -1));
    // Both foregrounds print FFFFFFFF because the comparison leaves them at the initial -1. Only
    // the backgrounds, E0E0FF and C0FFFF, come from the theme.
    EXPECT_EQ(compareColors(), QStringLiteral("FFFFFFFF/E0E0FF FFFFFFFF/C0FFFF"));
    EXPECT_EQ(GetStyleColor(keyword, false), 0x933AFF);
}

TEST_F(ThemeServices, VariableOfStyleThreePaintsSlot252)
{
    RTheme &theme = RTheme::Current();
    // Slot 253 is set to -1 so that the expected colour can only come from slot 252.
    theme.SetSlot(252, 0x0C0B0A);
    theme.SetSlot(253, -1);
    EXPECT_EQ(RPageServices::Get()->ResolveStyleColor(MakeThemeColorRef(3), false), 0x0C0B0A);
    RColor painted(1, 2);
    // The reference sets only a foreground; its background of -1 leaves the painted background 2
    // in place.
    RColor::ResolveTheme(painted, RColor(MakeThemeColorRef(3), -1));
    EXPECT_EQ(painted, RColor(0x0C0B0A, 2));
}

// Under the second theme the keyword style is index 1 with foreground 0x933AFF, which matches the
// earlier test. HighlightFindStyle with colours 0x10 and 0x20 adds "my.style". The foreground the
// script reads back is 0x10, and 0x20 is kept as the dark colour.
TEST_F(ThemeServices, ScriptsFindTheThemesStyles)
{
    RTheme &theme = RTheme::Current();
    theme.Build(QStringLiteral("Bright Sky"), 1, 0);
    EXPECT_EQ(RunScript(QStringLiteral(
                  "int s = HighlightFindStyle(\"keyword\");\n"
                  "Printf(\"%d %d\\n\", s, HighlightGetStyleForeColor(s));\n")),
              QStringLiteral("1 %1").arg(0x933AFF));
    // An older key finds its capture name; a new name becomes a user style
    // with its light and dark colours.
    EXPECT_EQ(RunScript(QStringLiteral(
                  "Printf(\"%d %d\\n\", HighlightFindStyle(\"code-data-type\"),\n"
                  "       HighlightGetStyleForeColor(HighlightFindStyle(\"my.style\", 0x10, -1, "
                  "0x20, -1)));\n")),
              QStringLiteral("3 %1").arg(0x10));
    const RThemeStyle *added = theme.FindStyle(QStringLiteral("my.style"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->userDefined, 1);
    EXPECT_EQ(added->dark, RColor(0x20, -1));
}

// Once removed, each hook reports its fallback: no colour provider, a find pair of -1 over
// 0x00FFFF, no dark theme and style colour -1.
TEST_F(ThemeServices, RemovingPutsTheStandInsBack)
{
    RemoveThemeServices();
    EXPECT_EQ(InstalledThemeColorProvider(), nullptr);
    EXPECT_EQ(RFindHost::Get()->FindColor(), RColor(-1, 0x00FFFF));
    EXPECT_FALSE(RPageServices::Get()->ThemeIsDark());
    EXPECT_EQ(RPageServices::Get()->StyleColor(1, false), -1);
    EXPECT_EQ(StartupPaletteHook, nullptr);
    EXPECT_EQ(RBookmarksFile::ThemeBookmarkColors, nullptr);
}

} // namespace
