// The Compiling, Import/Export, Workspace, Inspector/Tables and Cache pages
// and the Warnings dialog, driven through the window's Options dialog.
#include "FileDialogAnswers.h"
#include "OptionsTestSupport.h"

#include "config/RDefaultLists.h"
#include "config/RTemplateEntry.h"
#include "document/RSwapFile.h"
#include "mainwindow/RMainWindowServices.h"
#include "options/ROptionsHost.h"
#include "options/TFormOptionsWarnings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include <dlfcn.h>
#include <unistd.h>

// While set, the machine's memory size cannot be queried.
static bool gPhysPagesFail = false;

// Replaces the C library's sysconf for the whole test binary: only a _SC_PHYS_PAGES query fails,
// and only while gPhysPagesFail is set, while every other call passes through unchanged to the
// next definition in symbol lookup order.
extern "C" long sysconf(int name)
{
    using Real = long (*)(int);
    // Resolved once, on the first call, with RTLD_NEXT so the lookup skips this definition and
    // finds the library's own; a function-local static is initialised once even if threads race to
    // make the first call.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sysconf"));
    // Fails the POSIX way, returning -1 with errno set, so the caller sees an ordinary failed
    // query rather than a zero page count.
    if (gPhysPagesFail && name == _SC_PHYS_PAGES) {
        errno = EINVAL;
        return -1;
    }
    return real(name);
}

namespace {

using optest::OptionsTest;

class ToolPages : public OptionsTest
{
protected:
    // The hooks are static members, so each one set by a test is cleared here; otherwise the next
    // test would run this test's lambda.
    void TearDown() override
    {
        TFormOptions::ExecWarningsHook = nullptr;
        RDefaultListHooks::InstallByName = savedInstall;
        OptionsTest::TearDown();
    }
    // Initialised when the fixture is constructed, before any test body has replaced
    // InstallByName, so TearDown puts back the function the fixture found.
    int (*savedInstall)(int, const QString &, RList &, QStringList *,
                        int) = RDefaultListHooks::InstallByName;
    // Queued answers for the file dialogs the page opens; it also records each dialog shown, with
    // its kind and start directory.
    orvotest::FileDialogAnswers fileDialogs;
};

// Worked cases: all ones shows seven ticks and stores -1; unticking item 4 clears bit 4, giving
// 0xFFFFFFEF, which is -17; a zero mask shows no ticks and stores 0xFFFFFF80, which is -128, so
// the seven items are the low seven bits and the bits above them come back set.
TEST_F(ToolPages, WarningsDialogEditsTheWorkingMask)
{
    struct Case
    {
        uint32_t mask;
        int untick; // item to untick, -1 none
        bool accept;
        int shownTicks; // items ticked when the dialog opened
        // Read as signed so all ones shows as -1 and each cleared low bit shows as a small
        // negative number.
        int32_t stored;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, -1, true, 7, -1},
        {0xFFFFFFFFu, 4, true, 7, -17},
        {0u, -1, true, 0, -128},
        // Cancel keeps the mask, whatever was ticked.
        {0xFFFFFFFFu, 2, false, 7, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.untick);
        config.WarningMask = c.mask;
        // Statics, because the hook must be a captureless lambda turned into a function pointer
        // and can reach the case only through them.
        static const Case *current;
        static int ticks;
        current = &c;
        // Runs in place of the modal warnings dialog: it counts the ticks as opened, unticks the
        // case's item if any, then closes with OK or Cancel.
        TFormOptions::ExecWarningsHook = [](TFormOptionsWarnings *w) {
            ticks = 0;
            for (int i = 0; i < w->TreeWarnings->topLevelItemCount(); ++i)
                ticks += w->TreeWarnings->topLevelItem(i)->checkState(0) == Qt::Checked;
            if (current->untick >= 0)
                w->TreeWarnings->topLevelItem(current->untick)->setCheckState(0, Qt::Unchecked);
            (current->accept ? w->ButtonOk : w->ButtonCancel)->click();
            // After the click this is the accept or reject code, which decides whether the options
            // dialog takes the edited mask.
            return w->result();
        };
        Run(16, [](TFormOptions *d) {
            // The tick count must be read here, before the untick, so it shows what the dialog was
            // given from the working mask.
            d->ButtonShowWarnings->click();
            // Only the options dialog's OK copies the working mask into config.WarningMask; a
            // cancelled warnings dialog leaves the working mask as it was, so -1 comes back.
            d->ButtonOk->click();
        });
        EXPECT_EQ(ticks, c.shownTicks);
        EXPECT_EQ(int32_t(config.WarningMask), c.stored);
    }
}

TEST_F(ToolPages, CompilingPageStoresAndResets)
{
    // Starts with warnings shown so the warnings button begins enabled and the untick can be seen
    // to disable it.
    config.ShowWarnings = 1;
    Run(16, [](TFormOptions *d) {
        EXPECT_TRUE(d->ButtonShowWarnings->isEnabled());
        // A real mouse click, so that whatever the page binds to the user's click runs, as it
        // would for the user.
        QTest::mouseClick(d->CheckShowWarnings, Qt::LeftButton);
        EXPECT_FALSE(d->ButtonShowWarnings->isEnabled());
        d->ComboCompileErrorAction->setCurrentIndex(2);
        d->CheckShowOutputTemplate->setChecked(true);
        // A path holding a blank, already quoted, must be stored exactly as typed, with no quoting
        // added or removed.
        Type(d->EditIncludes, QStringLiteral("/inc \"/my inc/\""));
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.ShowWarnings, 0);
    EXPECT_EQ(config.CompileErrorAction, 2);
    EXPECT_EQ(config.ShowOutputTemplate, 1);
    EXPECT_EQ(config.IncludeDirectories, QStringLiteral("/inc \"/my inc/\""));
    // A mask other than all ones, so the reset can be seen to restore 0xFFFFFFFF once OK stores
    // it.
    config.WarningMask = 5;
    Run(16, [](TFormOptions *d) {
        // Refills page 16 with its defaults: warnings on, output template off, no include folders;
        // after OK the error action is 0 and the mask is all ones.
        d->ResetPage(16);
        EXPECT_TRUE(d->CheckShowWarnings->isChecked());
        EXPECT_TRUE(d->ButtonShowWarnings->isEnabled());
        EXPECT_FALSE(d->CheckShowOutputTemplate->isChecked());
        EXPECT_TRUE(d->EditIncludes->text().isEmpty());
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.WarningMask, 0xFFFFFFFFu);
    EXPECT_EQ(config.CompileErrorAction, 0);
}

TEST_F(ToolPages, AddIncludeAppendsTheChosenFolder)
{
    // Per case: the field's starting text, the folder the dialog returns (empty for cancel), the
    // field's expected text, and the directory the dialog should open in, which is the last folder
    // already listed, without quotes.
    struct Case
    {
        const char *field;
        const char *chosen;
        const char *result;
        const char *start;
    };
    // "@" stands for a scratch folder where every folder named here exists;
    // its own path has no blank, so the quoting shown is the cases' own.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/includes-XXXXXX"));
    // Traces: a chosen folder gets a trailing slash; one holding a blank is quoted; a trailing
    // blank in the field is not doubled; a quoted last entry such as "@/p q/" is the start folder
    // with its quotes dropped.
    const Case cases[] = {
        {"", "@/a/b", "@/a/b/", ""},
        {"@/x/", "@/with blank", "@/x/ \"@/with blank/\"", "@/x/"},
        {"@/x/ ", "@/c", "@/x/ @/c/", "@/x/"},
        {"@/x/ \"@/p q/\"", "@/d", "@/x/ \"@/p q/\" @/d/", "@/p q/"},
        {"\"@/p q/\" @/r/s", "@/e", "\"@/p q/\" @/r/s @/e/", "@/r/s"},
        // Cancelled: the field is left as it is.
        {"@/keep", "", "@/keep", "@/keep"},
    };
    // Every folder is made on disk so that both the chosen folders and the start directories
    // exist.
    for (const char *folder : {"a/b", "with blank", "c", "x", "p q", "d", "r/s", "e", "keep"})
        QDir().mkpath(scratch.filePath(QLatin1String(folder)));
    // Puts the scratch folder's path in place of each '@' in a case string.
    auto at = [&](const char *text) {
        return QString::fromLatin1(text).replace(QLatin1Char('@'), scratch.path());
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // Cleared for each case so shown holds only this case's dialog.
        fileDialogs.Clear();
        fileDialogs.Pick(at(c.chosen));
        QString text;
        Run(16, [&](TFormOptions *d) {
            d->EditIncludes->setText(at(c.field));
            d->ButtonAddInclude->click();
            text = d->EditIncludes->text();
        });
        EXPECT_EQ(text, at(c.result));
        // Exactly one dialog, and it must be a folder chooser, not a file chooser.
        ASSERT_EQ(fileDialogs.shown.size(), 1);
        EXPECT_EQ(fileDialogs.shown[0].kind, orvotest::ShownFileDialog::Folder);
        // With no folder given the dialog opens where it last was.
        if (*c.start) {
            // absolutePath drops the trailing slash, so "@/x/" compares as the scratch path
            // followed by "/x".
            EXPECT_EQ(fileDialogs.shown[0].directory, QDir(at(c.start)).absolutePath());
        }
    }
}

TEST_F(ToolPages, CustomInspectorRadioInstallsTheMissingDefaultTemplate)
{
    // The repository folder sits under the fixture's scratch directory, so ($TEMPLATE_REPOS_DIR)
    // paths resolve there.
    config.TemplateRepositoryDirectory = dir.filePath(QStringLiteral("repos"));
    // Static, because the replacement installer is a captureless lambda.
    static int installs;
    installs = 0;
    // Stands in for installing a default list by name: it checks it was asked for Inspector.bt of
    // kind 0 and appends one entry named Inspector to the list it is given.
    RDefaultListHooks::InstallByName = [](int kind, const QString &name, RList &list, QStringList *,
                                          int) {
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(name, QStringLiteral("Inspector.bt"));
        ++installs;
        auto *entry = new RTemplateEntry;
        entry->name = QStringLiteral("Inspector");
        list.Append(entry);
        return 0;
    };
    const int before = config.Templates.Count;
    for (const char *path : {"/elsewhere/Inspector.bt", "($TEMPLATE_REPOS_DIR)/Inspector.bt"}) {
        SCOPED_TRACE(path);
        int rows = 0;
        bool enabled = false;
        Run(23, [&](TFormOptions *d) {
            // Auto is chosen first so the Custom click is a real change, and the edit can be seen
            // disabled before it.
            d->RadioInspectorAuto->click();
            EXPECT_FALSE(d->EditInspectorCustom->isEnabled());
            d->EditInspectorCustom->setText(QString::fromLatin1(path));
            d->RadioInspectorCustom->click();
            enabled = d->EditInspectorCustom->isEnabled() &&
                      d->ButtonInspectorCustomBrowse->isEnabled() &&
                      d->ButtonInspectorCustomEdit->isEnabled();
            // Read before the dialog closes without OK, so it shows the working list and not the
            // settings.
            rows = d->WorkTemplates.Count;
            // Cancel: the template reaches the settings only with OK.
        });
        EXPECT_TRUE(enabled);
        // Trace: "/elsewhere/Inspector.bt" adds no row; the repository path, whose text starts
        // with '(', adds exactly one.
        EXPECT_EQ(rows, before + (path[0] == '(' ? 1 : 0));
    }
    // One install across both passes, so an inspector path outside the repository never asks for
    // the default template.
    EXPECT_EQ(installs, 1);
    // Neither pass pressed OK, so the stored template list is unchanged.
    EXPECT_EQ(config.Templates.Count, before);
    // No path is typed this time; the custom radio works from the edit's initial text, and OK
    // carries the installed template into the settings.
    Run(23, [](TFormOptions *d) {
        d->RadioInspectorCustom->click();
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.Templates.Count, before + 1);
    EXPECT_EQ(config.InspectorCustom, 1);
}

TEST_F(ToolPages, DateFormatEqualToTheDefaultIsStoredEmpty)
{
    // "MM/dd/yyyy" is taken as equal to the default and stored empty; "yy.MM" is stored as typed.
    // Both show again as typed when the dialog reopens.
    for (const char *format : {"MM/dd/yyyy", "yy.MM"}) {
        SCOPED_TRACE(format);
        Run(23, [&](TFormOptions *d) {
            d->ComboDateFormat->setCurrentText(QString::fromLatin1(format));
            // A second field on the same page, to show that OK still stores the page's other
            // settings alongside the date format.
            d->ComboHexDisplayFormat->setCurrentIndex(2);
            d->ButtonOk->click();
        });
        EXPECT_EQ(config.DateFormat, format[0] == 'M' ? QString() : QString::fromLatin1(format));
        EXPECT_EQ(config.HexDisplayFormat, 2);
        QString shown;
        Run(23, [&](TFormOptions *d) { shown = d->ComboDateFormat->currentText(); });
        EXPECT_EQ(shown, QString::fromLatin1(format));
    }
}

TEST_F(ToolPages, EditClosesTheDialogAndOpensTheTemplate)
{
    // Set, so Edit asks before closing the dialog; the queued box answers decide what happens.
    config.AskCloseForInspectorEdit = 1;
    const QString file = dir.filePath(QStringLiteral("Mine.bt"));
    {
        // The file must exist with some content so the editor can open it after the dialog closes.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("struct A { int a; } a;\n");
    }
    // Cancel at the question: the dialog stays.
    boxAnswers = {1};
    bool open = false;
    Run(23, [&](TFormOptions *d) {
        d->RadioInspectorCustom->click();
        d->EditInspectorCustom->setText(file);
        d->ButtonInspectorCustomEdit->click();
        open = d->isVisible();
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(config.InspectorCustom, 0);
    // This answer accepts: the dialog closes, the custom inspector settings are stored as if by
    // OK, and the file opens in the current editor.
    boxAnswers = {0};
    Run(23, [&](TFormOptions *d) {
        d->RadioInspectorCustom->click();
        d->EditInspectorCustom->setText(file);
        d->ButtonInspectorCustomEdit->click();
        open = d->isVisible();
    });
    EXPECT_FALSE(open);
    EXPECT_EQ(config.InspectorCustom, 1);
    EXPECT_EQ(config.InspectorTemplate, file);
    ASSERT_TRUE(gCurrentEditor);
    EXPECT_EQ(gCurrentEditor->GetFileName(), file);
}

TEST_F(ToolPages, CacheAndImportByteChecks)
{
    struct Case
    {
        const char *field;
        const char *text;
        bool limitRadio;     // the block cache's MB radio instead of percent
        const char *message; // null: passes
    };
    // Traces: an empty MB limit passes only while the percent mode is chosen; 4294967297 is 2^32+1
    // and 2147483648 is 2^31, both rejected; block size 1000 passes and 1001 fails; "0x10" passes
    // as an import byte, while 256 and -1 fail.
    const Case cases[] = {
        {"EditMemoryLimit", "0", false, "The memory limit must be a valid integer."},
        {"EditMemoryLimit", "", false, nullptr},
        {"EditMemoryLimit", "", true, "A memory limit is required."},
        {"EditMemoryLimit", "4294967297", true, "The memory limit must be a valid integer."},
        {"EditMemoryPercent", "101", false,
         "The percent limit must be an integer between 1 and 100."},
        {"EditMemoryPercent", "", false, "A percent limit is required."},
        {"EditTreesitterBlockSize", "1000", false, nullptr},
        {"EditTreesitterBlockSize", "1001", false,
         "The Tree-sitter block size must be an integer between 1 and 1000."},
        {"EditTreesitterBlockSize", "", false,
         "The Tree-sitter block size must be an integer between 1 and 1000."},
        {"EditTreesitterMemoryPercent", "", false, "A Tree-sitter percent limit is required."},
        {"EditTreesitterMemoryLimit", "0", false,
         "The Tree-sitter memory limit must be a valid integer."},
        // Only 1 in its low 32 bits: the whole value is compared.
        {"EditCacheKeepSize", "4294967297", false,
         "The Keep Changes for Later Maximum Cache Size must be an integer greater than 0."},
        {"EditCacheKeepCount", "0", false,
         "The Keep Changes for Later Maximum File Count must be an integer greater than 0."},
        {"EditCacheRecoverySize", "-1", false,
         "The Auto-Recovery Maximum Cache Size must be an integer greater than 0."},
        {"EditCacheRecoveryCount", "2147483648", false,
         "The Auto-Recovery Maximum File Count must be an integer greater than 0."},
        {"EditImportByte", "0x10", false, nullptr},
        {"EditImportByte", "256", false, "Import byte value must be an integer between 0 and 255."},
        {"EditImportByte", "-1", false, "Import byte value must be an integer between 0 and 255."},
        {"EditImportByte", "", false, "Import byte value must be an integer between 0 and 255."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
        // Known good starting values for each case, so only the case's field can fail;
        // CacheKeepSize 1024 must survive a rejected OK untouched.
        config.MemoryLimitMode = 1;
        config.MemoryLimit = 0;
        config.ImportByte = QStringLiteral("0");
        config.CacheKeepSize = 1024;
        boxes.clear();
        bool focused = false;
        int page = -1;
        // Opens on page 0, so the switch to the failing field's page can be seen.
        Run(0, [&](TFormOptions *d) {
            // Fields are found by object name, so a case names the widget as the form names it.
            auto *edit = d->findChild<QLineEdit *>(QString::fromLatin1(c.field));
            ASSERT_TRUE(edit);
            if (c.limitRadio)
                d->RadioMemoryLimit->click();
            Type(edit, QString::fromLatin1(c.text));
            d->ButtonOk->click();
            // Read inside the callback because a rejected OK leaves the dialog open on the failing
            // field.
            focused = d->focusWidget() == edit;
            page = d->CurrentPage;
        });
        if (!c.message) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
            // Stored as typed.
            if (QByteArray(c.field) == "EditImportByte")
                EXPECT_EQ(config.ImportByte, QString::fromLatin1(c.text));
            continue;
        }
        EXPECT_EQ(boxes, QStringList(QStringLiteral("Error: ") + QString::fromLatin1(c.message)));
        // The dialog turns to the page holding the failing field: 21 for the import byte, 26 for
        // every other field in the table.
        EXPECT_EQ(page, QByteArray(c.field) == "EditImportByte" ? 21 : 26);
        EXPECT_TRUE(focused);
        EXPECT_EQ(config.CacheKeepSize, 1024);
    }
}

TEST_F(ToolPages, MemoryLimitReachesTheSwapManagerAtOnce)
{
    Run(26, [](TFormOptions *d) {
        d->RadioMemoryLimit->click();
        Type(d->EditMemoryLimit, QStringLiteral("64"));
        d->ButtonOk->click();
    });
    // Mode 0 is the MB radio; the swap manager gets the limit in bytes at OK, so 64 becomes 64 <<
    // 20, that is 67108864.
    EXPECT_EQ(config.MemoryLimitMode, 0);
    EXPECT_EQ(config.MemoryLimit, 64);
    EXPECT_EQ(RSwapFile::Get()->MemoryLimit(), Rint64(64) << 20);
    // An empty limit with the percent radio stores 0 and shows empty again.
    Run(26, [](TFormOptions *d) {
        d->RadioMemoryPercent->click();
        Type(d->EditMemoryLimit, QString());
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.MemoryLimitMode, 1);
    EXPECT_EQ(config.MemoryLimit, 0);
    QString shown = QStringLiteral("?");
    Run(26, [&](TFormOptions *d) { shown = d->EditMemoryLimit->text(); });
    EXPECT_TRUE(shown.isEmpty());
    // The swap manager is shared by every test, so it is reset here and later tests do not inherit
    // this limit.
    RSwapFile::Get()->UpdateMemoryLimit(true, 25, 0);
}

// When the memory size cannot be found, the percent counts from the 2 GB
// stand-in, not from nothing.
TEST_F(ToolPages, MemoryPercentWithUnknownMemorySizeUsesTheStandIn)
{
    // From here until it is cleared, sysconf(_SC_PHYS_PAGES) fails.
    gPhysPagesFail = true;
    // Stderr is captured to see the error reported when the memory size cannot be found.
    testing::internal::CaptureStderr();
    Run(26, [](TFormOptions *d) {
        d->RadioMemoryPercent->click();
        d->ButtonOk->click();
    });
    const std::string err = testing::internal::GetCapturedStderr();
    // Cleared at once after the run, so no later code sees the failing query.
    gPhysPagesFail = false;
    EXPECT_EQ(config.MemoryLimitMode, 1);
    // The percent is taken of 2147483647 bytes; with 25, for instance, 0.25 * 2147483647.0 is
    // 536870911.75, truncated to 536870911.
    EXPECT_EQ(RSwapFile::Get()->MemoryLimit(),
              Rint64(config.MemoryPercent / 100.0 * 2147483647.0));
    EXPECT_NE(err.find("Error finding memsize!\n"), std::string::npos) << err;
    RSwapFile::Get()->UpdateMemoryLimit(true, 25, 0);
}

TEST_F(ToolPages, ResetsFillTheDefaults)
{
    // Each value here differs from its default, so the resets and the OK that follows can be seen
    // to change it.
    config.MemoryLimitMode = 0;
    config.MemoryLimit = 77;
    config.TreesitterMemoryMode = 0;
    config.TreesitterMemoryLimit = 9;
    config.IntelHexAddressMode = 1;
    config.MotorolaHexAddressMode = 1;
    config.HexTextSpaces = 0;
    config.WorkspaceShowOpen = 0;
    config.WorkspaceSortFiles = 1;
    Run(26, [](TFormOptions *d) {
        // Resets three pages at once: 21 and 22 hold the importing and workspace checkboxes, and
        // 26 holds the memory and cache fields.
        for (int page : {21, 22, 26})
            d->ResetPage(page);
        EXPECT_TRUE(d->RadioMemoryPercent->isChecked());
        EXPECT_TRUE(d->RadioTreesitterMemoryPercent->isChecked());
        QStringList texts;
        for (QLineEdit *e :
             {d->EditMemoryLimit, d->EditTreesitterMemoryLimit, d->EditMemoryPercent,
              d->EditTreesitterBlockSize, d->EditTreesitterMemoryPercent, d->EditCacheKeepSize,
              d->EditCacheKeepCount, d->EditCacheRecoverySize, d->EditCacheRecoveryCount})
            texts << e->text();
        // In the loop's field order: both MB limits empty, percents 25 and 5, block size 3, cache
        // sizes 1024 and counts 150.
        EXPECT_EQ(texts, (QStringList{"", "", "25", "3", "5", "1024", "150", "1024", "150"}));
        EXPECT_TRUE(d->RadioIntelHexAddressBytes->isChecked());
        EXPECT_TRUE(d->RadioMotorolaHexAddressBytes->isChecked());
        // The two pairs are independent of each other.
        d->RadioIntelHexAddressShorts->click();
        EXPECT_TRUE(d->RadioMotorolaHexAddressBytes->isChecked());
        d->RadioIntelHexAddressBytes->click();
        for (QCheckBox *b : d->PageImporting->findChildren<QCheckBox *>())
            EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
        for (QCheckBox *b : d->PageWorkspace->findChildren<QCheckBox *>())
            EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.MemoryLimitMode, 1);
    EXPECT_EQ(config.MemoryLimit, 0);
    EXPECT_EQ(config.TreesitterMemoryMode, 1);
    EXPECT_EQ(config.IntelHexAddressMode, 0);
    EXPECT_EQ(config.MotorolaHexAddressMode, 0);
    EXPECT_EQ(config.HexTextSpaces, 1);
    EXPECT_EQ(config.WorkspaceShowOpen, 1);
    EXPECT_EQ(config.WorkspaceSortFiles, 0);
    RSwapFile::Get()->UpdateMemoryLimit(true, 25, 0);
}

} // namespace

namespace {

class RecordingHost : public ROptionsHost
{
public:
    // Each mode passed to ManageRecoveryFiles, in call order, in place of the window opening the
    // manager.
    QList<int> modes;
    void ManageRecoveryFiles(int mode) override { modes << mode; }
};

TEST_F(ToolPages, ManageFilesButtonsOpenTheRecoveryManagerOverTheDialog)
{
    RecordingHost recording;
    bool open = false;
    Run(26, [&](TFormOptions *d) {
        ROptionsHost *window = GetOptionsHost();
        // The recording host is put in only while the buttons are clicked, and the window's host
        // is put back before the dialog closes.
        SetOptionsHost(&recording);
        d->ButtonCacheManageKeep->click();
        d->ButtonCacheManageAuto->click();
        SetOptionsHost(window);
        open = d->isVisible();
    });
    // The keep-changes button asks for mode 103 and the auto-recovery button for mode 102, and the
    // options dialog stays open under them.
    EXPECT_EQ(recording.modes, (QList<int>{103, 102}));
    EXPECT_TRUE(open);
}

} // namespace
