/*
 * Checks the settings record from construction to teardown: the defaults a fresh RConfig carries,
 * how it takes the fonts RAppServices remembers, how CreateSettings publishes one global record
 * that the text formatter and path-variable expansion then read, and how deleting it unpublishes
 * it again. The third test needs gConfig to be null on entry and leaves it null on exit, so it
 * relies on no other test keeping a published record. The last test checks that a record deletes
 * what its lists hold, through their base type.
 */
#include "config/RConfig.h"

#include "base/RAppServices.h"
#include "base/text/RDateTime.h"
#include "base/text/RFormat.h"
#include "config/RBookmarksFile.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RConverter.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RHighlight.h"
#include "config/records/RSyntax.h"
#include "config/records/RToolBarInfo.h"

#include "TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>

// Every numeric default goes into one table of 64-bit values, so fields of any integer width
// compare the same way and a failure names its field through the text.
TEST(RConfigTest, FreshRecordHasDefaults)
{
    RConfig c;
    struct Case
    {
        const char *name;
        Rint64 actual, expected;
    } cases[] = {
        {"OnlyOneInstance", c.OnlyOneInstance, 1},
        {"StartupAction", c.StartupAction, 3},
        {"HistorySize", c.HistorySize, 16},
        {"NextUserId", c.NextUserId, 100},
        {"NextCharSetId", c.NextCharSetId, 1000},
        {"NextSyntaxId", c.NextSyntaxId, 1000},
        {"WarningMask", c.WarningMask, 0xFFFFFFFFll},
        {"ClipboardLimit", c.ClipboardLimit, 10000000},
        {"StartPageTipIndex", c.StartPageTipIndex, -1},
        {"WelcomePending", c.WelcomePending, 1},
        {"UpdateCheckDays", c.UpdateCheckDays, 5},
        {"RepositoryCheckDays", c.RepositoryCheckDays, 3},
        {"RepositoryLastRevision", c.RepositoryLastRevision, -1},
        {"TabGroupScriptTemplate", c.TabGroupScriptTemplate, 1},
        {"BackupExtensionMode", c.BackupExtensionMode, 1},
        {"MemoryLimitMode", c.MemoryLimitMode, 1},
        {"MemoryPercent", c.MemoryPercent, 25},
        {"RecoverySeconds", c.RecoverySeconds, 5},
        {"CacheKeepSize", c.CacheKeepSize, 1024},
        {"CacheKeepCount", c.CacheKeepCount, 150},
        {"TreesitterMemoryPercent", c.TreesitterMemoryPercent, 5},
        {"TreesitterBlockSize", c.TreesitterBlockSize, 3},
        {"GeneralValueC", c.GeneralValueC, 10},
        {"CaretOverwrite", c.CaretOverwrite, 4},
        {"MinAddressDigitsHex", c.MinAddressDigitsHex, 4},
        {"DefaultLinefeedEbcdic", c.DefaultLinefeedEbcdic, 5},
        {"DefaultLinefeedUnicode", c.DefaultLinefeedUnicode, 7},
        {"MaxUndoRecords", c.MaxUndoRecords, 50000},
        {"AutoHideDelay", c.AutoHideDelay, 30},
        {"LineLength", c.LineLength, 8096},
        {"ShowOutputTemplate", c.ShowOutputTemplate, 0},
        {"UseSystemClipboard", c.UseSystemClipboard, 0},
        {"HexDisplayFormat", c.HexDisplayFormat, 0},
        {"LowercaseHex", c.LowercaseHex, 0},
        {"Backup", c.Backup, 0},
        {"FontsInitialised", c.FontsInitialised, 0},
        {"OldVersionFirst", c.OldVersionFirst, 160},
        {"OldVersionLast", c.OldVersionLast, 50},
        {"LegacyColorL", c.LegacyColorL, 0xC0C0C0},
        {"LegacyColorA", c.LegacyColorA, 0xFEF3ED},
        {"LegacyColorD", c.LegacyColorD, -4},
        {"LegacyColorPairB.fore", c.LegacyColorPairB.fore, 0x016BFA},
        {"LegacyColorPairB.back", c.LegacyColorPairB.back, -1},
        {"LegacyColorPairE.fore", c.LegacyColorPairE.fore, -3},
        {"LegacyColorPairL.back", c.LegacyColorPairL.back, 0xC0FFFF},
        {"RecentFiles.Maximum", c.RecentFiles.Maximum, 128},
        {"RecentProjects.Maximum", c.RecentProjects.Maximum, 128},
        {"FindHistory.Maximum", c.FindHistory.Maximum, 64},
        {"SortColumnHistory.Maximum", c.SortColumnHistory.Maximum, 64},
    };
    for (const Case &k : cases)
        EXPECT_EQ(k.actual, k.expected) << k.name;

    EXPECT_EQ(c.BackupExtension, "BAK");
    EXPECT_EQ(c.InsertDateFormat, "h:mm AP M/d/yyyy");
    EXPECT_EQ(c.InsertColorFormat, "#RRGGBB");
    EXPECT_EQ(c.ImportByte, "0");
    EXPECT_EQ(c.InspectorTemplate, "($TEMPLATE_REPOS_DIR)/Inspector.bt");
    // The folder defaults follow the machine, so they are compared against the folder helpers
    // called with the same arguments rather than against fixed text.
    EXPECT_EQ(c.TempDirectory, GetTempDir(true, false));
    EXPECT_EQ(c.SwapDirectory, GetTempDir(true, false));
    EXPECT_EQ(c.RecoveryDirectory, GetRecoveryDir(true, false));
    EXPECT_EQ(c.LastDirectory, GetDocumentsDir(true, false));
    EXPECT_TRUE(c.TemplateDirectory.isEmpty());
    EXPECT_TRUE(c.DateFormat.isEmpty());
    EXPECT_FALSE(c.LastUpdateCheck.isValid());

    // Ten directory modes and nine export row widths have their own expected values;
    // WhitespaceSymbols shares the ten-step loop and must be zero in every slot.
    const int32_t modes[10] = {0, 2, 0, 2, 1, 3, 1, 3, 1, 3};
    const int32_t exports[9] = {16, 8, 16, 16, 16, 16, 16, 48, 45};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(c.DirectoryModes[i], modes[i]) << i;
        EXPECT_EQ(c.WhitespaceSymbols[i], 0) << i;
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(c.ExportBytesPerRow[i], exports[i]) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(c.CustomColors[i], 0xFFFFFF) << i;
    EXPECT_EQ(c.FileBarItems[0], 11);
    EXPECT_EQ(c.FileBarItems[2], 49);
    EXPECT_EQ(c.ScaleFactors[3], 100);

    // Each of these lists of owned records starts empty; FavoriteFiles is checked on its own
    // because it is not taken as one of these RList pointers.
    for (RList *list : {&c.BookmarkFiles, &c.FileInterfaces, &c.Templates, &c.TemplatePermissions,
                        &c.ExternalTools, &c.Scripts, &c.Converters, &c.Highlights, &c.Syntaxes,
                        &c.Shortcuts, &c.Toolbars, &c.CustomMenus, &c.CharSets, &c.NewFileTypes})
        EXPECT_EQ(list->Count, 0);
    EXPECT_EQ(c.FavoriteFiles.Count, 0);
}

// The remembered fonts are cleared first so the record is built before the application hands any
// over, and cleared again at the end so later tests start the same way.
TEST(RConfigTest, FontsComeFromTheApplicationOnceItHandsThemOver)
{
    RAppServices::ClearRememberedFonts();
    RConfig before;
    EXPECT_EQ(before.FontsInitialised, 0);

    QFont app(QStringLiteral("Sans"), 10);
    QFont second(QStringLiteral("Serif"), 9);
    RAppServices::SetRememberedFonts(app, second);
    // From the remembered 10-point application font the test expects workspace and template
    // results at 11 points and the dock header at 12, while the hex and output panel fonts get
    // fixed sizes of their own.
    before.SetDefaultFonts();
    EXPECT_EQ(before.FontsInitialised, 1);
    EXPECT_EQ(before.FontApplication, app);
    EXPECT_DOUBLE_EQ(before.FontWorkspace.pointSizeF(), 11.0);
    EXPECT_DOUBLE_EQ(before.FontTemplateResults.pointSizeF(), 11.0);
    EXPECT_DOUBLE_EQ(before.FontDockHeader.pointSizeF(), 12.0);
    EXPECT_EQ(before.FontDefaultHex.family(), "Droid Sans Mono");
    EXPECT_EQ(before.FontDefaultHex.pointSize(), 13);
    EXPECT_EQ(before.FontOutputPanel.pointSize(), 12);

    EXPECT_EQ(GetApplicationFont(1), second);
    EXPECT_DOUBLE_EQ(GetApplicationFont(0).pointSizeF(), 11.0);
    EXPECT_DOUBLE_EQ(GetLargeApplicationFont(0).pointSizeF(), 12.0);

    // FontApplicationIsDefault follows whether the set font equals the remembered one: it drops to
    // 0 for any other font and returns to 1 once the remembered font is set again.
    before.SetApplicationFont(QFont(QStringLiteral("Other"), 20));
    EXPECT_EQ(before.FontApplicationIsDefault, 0);
    before.SetApplicationFont(app);
    EXPECT_EQ(before.FontApplicationIsDefault, 1);
    RAppServices::ClearRememberedFonts();
}

TEST(RConfigTest, CreateSettingsPublishesTheRecordAndItsFileNames)
{
    ASSERT_EQ(gConfig, nullptr);
    CreateSettings();
    ASSERT_NE(gConfig, nullptr);
    RConfig *first = gConfig;
    CreateSettings(); // only once
    EXPECT_EQ(gConfig, first);

    const QString dir = GetConfigDir(true);
    // The current names carry the number 170 and sit in the config folder; the old-name lists
    // start with a %1 pattern for earlier numbered files, then the unnumbered name, and match one
    // to one.
    EXPECT_EQ(gConfig->ConfigFileName, dir + "OrvoEditor170.cfg");
    EXPECT_EQ(gConfig->BookmarkFileName, dir + "Bookmark170.1bk");
    ASSERT_GE(gConfig->OldConfigNames.size(), 2);
    EXPECT_EQ(gConfig->OldConfigNames[0], dir + "OrvoEditor%1.cfg");
    EXPECT_EQ(gConfig->OldConfigNames[1], dir + "OrvoEditor.cfg");
    EXPECT_EQ(gConfig->OldBookmarkNames[0], dir + "Bookmark%1.1bk");
    EXPECT_EQ(gConfig->OldConfigNames.size(), gConfig->OldBookmarkNames.size());
    // The remembered file settings exist from the start, empty, for 256 files.
    ASSERT_NE(gConfig->FileStates, nullptr);
    EXPECT_EQ(gConfig->FileStates->Maximum, 256);
    EXPECT_EQ(gConfig->FileStates->GetCount(), 0);
    // When a legacy config folder exists, two more old names from that folder follow, making four.
    if (!GetLegacyConfigDir(true).isEmpty()) {
        ASSERT_EQ(gConfig->OldConfigNames.size(), 4);
        EXPECT_EQ(gConfig->OldConfigNames[2], GetLegacyConfigDir(true) + "OrvoEditor%1.cfg");
    }

    // The formatter follows the record's hex options as they change.
    char buf[32];
    // With HexDisplayFormat 1 and LowercaseHex 1, "%Xh" of 0xAB prints "0xab": the trailing h
    // gives way to a 0x prefix and the digits turn lowercase.
    gConfig->HexDisplayFormat = 1;
    gConfig->LowercaseHex = 1;
    FormatPrintf(buf, sizeof buf, "%Xh", 0xABu);
    EXPECT_STREQ(buf, "0xab");

    // Date and time values follow the record's formats as they change.
    const uint16_t dosDate = (44 << 9) | (3 << 5) | 7; // 2024-03-07
    // While DateFormat is empty the date prints month/day/year; after SetDateFormat the same value
    // follows the new pattern.
    FormatDosDate(buf, dosDate, nullptr, sizeof buf);
    EXPECT_STREQ(buf, "03/07/2024");
    gConfig->SetDateFormat("yyyy-MM-dd");
    gConfig->SetTimeFormat("hh.mm");
    FormatDosDate(buf, dosDate, nullptr, sizeof buf);
    EXPECT_STREQ(buf, "2024-03-07");
    // 86400 + 3600 + 120 seconds is one day, one hour and two minutes after the Unix epoch, so
    // under hh.mm the time reads 01.02.
    FormatTimeT(buf, 86400 + 3600 + 120, nullptr, sizeof buf);
    EXPECT_STREQ(buf, "1970-01-02 01.02");

    // Path variables read the record's folders.
    orvotest::TempDir tmp;
    gConfig->TemplateDirectory = tmp.file("templates");
    QString out;
    EXPECT_EQ(ExpandPathVariables("($TEMPLATEDIR)/a.bt", out), 0);
    EXPECT_EQ(out, tmp.file("templates") + "/a.bt");
    // A TemplateDirectory that names its own variable cannot be expanded: the call returns -1 and
    // GetTemplateDirectory(true) gives an empty string.
    gConfig->TemplateDirectory = "($TEMPLATEDIR)/x";
    EXPECT_EQ(ExpandPathVariables("($TEMPLATEDIR)/a.bt", out), -1);
    EXPECT_TRUE(gConfig->GetTemplateDirectory(true).isEmpty());

    // Deleting the record clears gConfig and the path-variable source, and both formatters go back
    // to uppercase hex with the h suffix and month/day/year dates.
    delete gConfig;
    EXPECT_EQ(gConfig, nullptr);
    EXPECT_EQ(GetPathVariableSource(), nullptr);
    FormatPrintf(buf, sizeof buf, "%Xh", 0xABu);
    EXPECT_STREQ(buf, "ABh");
    FormatDosDate(buf, dosDate, nullptr, sizeof buf);
    EXPECT_STREQ(buf, "03/07/2024");
}

namespace {
int g_charSetsDeleted = 0;
// The override compiles only because RCharSetRecord has a virtual destructor, so a list deleting
// through the base pointer reaches this count.
struct CountedCharSet : RCharSetRecord
{
    ~CountedCharSet() override { ++g_charSetsDeleted; }
};
} // namespace

// Every list deletes its records, whichever code made them: a leak of any
// other list shows in the sanitized run, the char sets are counted here.
TEST(RConfigTest, RecordDeletesTheRecordsOfEveryList)
{
    g_charSetsDeleted = 0;
    {
        // The record lives in its own scope so its destructor has run before the count is checked.
        RConfig c;
        c.CharSets.Append(new CountedCharSet);
        c.CharSets.Append(new CountedCharSet);
        c.BookmarkFiles.Append(new RBookmarkFile);
        c.FileInterfaces.Append(new RFileInterface);
        c.Templates.Append(new RTemplateEntry);
        c.TemplatePermissions.Append(new RPermission);
        c.ExternalTools.Append(new RExternalProgram);
        c.Scripts.Append(new RScriptRecord);
        c.Converters.Append(new RConverter);
        c.Highlights.Append(new RHighlight);
        c.Syntaxes.Append(new RSyntax);
        c.Shortcuts.Append(new RShortcutRecord);
        c.Toolbars.Append(new RToolBarInfo);
        c.NewFileTypes.Append(new RNewFileType);
        auto *menu = new RCustomMenu;
        // The inner call makes "Top" at the top level and "Sub" goes beneath it, so the menu holds
        // a two-level tree that its delete must free.
        menu->NewItem(0, QStringLiteral("Sub"), menu->NewItem(0, QStringLiteral("Top"), nullptr));
        c.CustomMenus.Append(menu);
        c.FileStates->Remember(QStringLiteral("/a/b"), 1, 0, 0, 0, 0, 0, -1, 0);
    }
    // Two char sets were appended, so two destructions show the list freed both.
    EXPECT_EQ(g_charSetsDeleted, 2);
}
