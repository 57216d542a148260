/*
 * Creates, publishes and tears down the one settings record. CreateSettings builds it once, makes
 * it the path-variable source, the hex-format source and the date/time format provider, then names
 * the configuration and bookmarks files and the older names they may have. The destructor removes
 * those hooks only when this record is the published one, then deletes every record the owned
 * lists hold. Default fonts come from the application's remembered fonts, enlarged by one or two
 * points, and folder variables expand with a built-in folder as fallback.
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

RConfig *gConfig = nullptr;

// Date and time values are shown in the formats the settings hold.
static QString ConfiguredDateFormat()
{
    // With no published record the providers give an empty format instead of reading through a
    // null pointer.
    return gConfig ? gConfig->GetDateFormat() : QString();
}

static QString ConfiguredTimeFormat()
{
    return gConfig ? gConfig->GetTimeFormat() : QString();
}

// The lists hold untyped pointers, so the caller names the record type and each delete runs that
// type's destructor; Clear then drops the freed pointers.
template<class T> static void FreeConfigRecords(RList &list)
{
    for (int i = 0; i < list.Count; ++i)
        delete static_cast<T *>(list.Items[i]);
    list.Clear();
}

RConfig::RConfig()
{
    FileStates = new RFileSettingsList(256);
    SwapDirectory = GetTempDir(true, false);
    TempDirectory = GetTempDir(true, false);
    RecoveryDirectory = GetRecoveryDir(true, false);
    LastDirectory = GetDocumentsDir(true, false);
    SetDefaultFonts();
}

RConfig::~RConfig()
{
    // Only the published record clears gConfig and the three hooks; another record that is merely
    // the path source is unhooked from that alone.
    if (gConfig == this) {
        gConfig = nullptr;
        SetPathVariableSource(nullptr);
        RFormatOptions::SetSource(nullptr, nullptr);
        RDateTimeFormats::SetProviders(nullptr, nullptr);
    } else if (GetPathVariableSource() == this) {
        SetPathVariableSource(nullptr);
    }
    FreeConfigRecords<RBookmarkFile>(BookmarkFiles);
    FreeConfigRecords<RFileInterface>(FileInterfaces);
    FreeConfigRecords<RTemplateEntry>(Templates);
    FreeConfigRecords<RPermission>(TemplatePermissions);
    FreeConfigRecords<RExternalProgram>(ExternalTools);
    FreeConfigRecords<RScriptRecord>(Scripts);
    FreeConfigRecords<RConverter>(Converters);
    FreeConfigRecords<RHighlight>(Highlights);
    FreeConfigRecords<RSyntax>(Syntaxes);
    FreeConfigRecords<RShortcutRecord>(Shortcuts);
    FreeConfigRecords<RToolBarInfo>(Toolbars);
    FreeConfigRecords<RCustomMenu>(CustomMenus);
    FreeConfigRecords<RCharSetRecord>(CharSets);
    FreeConfigRecords<RNewFileType>(NewFileTypes);
    // Nulling the pointer keeps a later read of FileStates from reaching freed memory.
    delete FileStates;
    FileStates = nullptr;
}

static QFont EnlargedConfigFont(QFont font, double points)
{
    // A font carries either a point or a pixel size: 9 pt plus 1.0 gives 10 pt, and 12 px plus 1.0
    // gives 13 px, with fractional points truncated for pixel fonts. A font with neither is
    // returned unchanged.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + points);
    else if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + int(points));
    return font;
}

void RConfig::SetDefaultFonts()
{
    // Until the application hands its fonts over this returns with FontsInitialised still 0, so a
    // later call can fill them.
    if (!RAppServices::HasRememberedFonts())
        return;
    FontsInitialised = 1;
    const QFont app = RAppServices::RememberedFont(false);
    FontApplication = app;
    FontApplicationIsDefault = 1;
    FontDefaultHex = GetDefaultEditorFont(false);
    FontDefaultText = GetDefaultMonospaceFont(false);
    FontWorkspace = EnlargedConfigFont(app, 1.0);
    FontInspector = EnlargedConfigFont(app, 1.0);
    FontOutput = EnlargedConfigFont(app, 1.0);
    FontTemplateResults = EnlargedConfigFont(app, 1.0);
    FontDockHeader = EnlargedConfigFont(app, 2.0);
    FontOutputPanel = GetDefaultOutputFont(false);
}

// Each folder variable expands its stored setting, falling back to the built-in folder when the
// setting gives none; an unknown variable clears value and returns R_FAIL.
int RConfig::ExpandFolderVariable(RFolderVariable which, QString &value)
{
    switch (which) {
    case R_VAR_TEMPLATEDIR:
        return ExpandFolderSetting(TemplateDirectory, GetTemplatesDir(), true, value);
    case R_VAR_SCRIPTDIR:
        return ExpandFolderSetting(ScriptDirectory, GetScriptsDir(), true, value);
    case R_VAR_TEMPLATE_REPOS_DIR:
        return ExpandFolderSetting(TemplateRepositoryDirectory, GetTemplateRepositoryDir(), true,
                                   value);
    case R_VAR_SCRIPT_REPOS_DIR:
        return ExpandFolderSetting(ScriptRepositoryDirectory, GetScriptRepositoryDir(), true,
                                   value);
    case R_VAR_SYNTAX_DLL_DIR:
        return ExpandFolderSetting(SyntaxLibraryDirectory, GetTreeSitterDir(), true, value);
    case R_VAR_SYNTAX_DIR:
        return ExpandFolderSetting(SyntaxDirectory, GetSyntaxDir(), true, value);
    default:
        value.clear();
        return R_FAIL;
    }
}

void CreateSettings()
{
    // A second call does nothing, so the record and its hooks are set up only once.
    if (gConfig)
        return;
    gConfig = new RConfig;
    SetPathVariableSource(gConfig);
    RFormatOptions::SetSource(&gConfig->LowercaseHex, &gConfig->HexDisplayFormat);
    RDateTimeFormats::SetProviders(&ConfiguredDateFormat, &ConfiguredTimeFormat);

    const QString configDir = GetConfigDir(true);
    gConfig->ConfigFileName = configDir + QStringLiteral("OrvoEditor170.cfg");
    gConfig->BookmarkFileName = configDir + QStringLiteral("Bookmark170.1bk");
    QStringList folders{configDir};
    const QString legacy = GetLegacyConfigDir(true);
    if (!legacy.isEmpty())
        folders << legacy;
    for (const QString &folder : folders) {
        // The %1 placeholder stays in the names; each folder adds a versioned and an unversioned
        // name, the current configuration folder before the legacy one.
        gConfig->OldConfigNames << folder + QStringLiteral("OrvoEditor%1.cfg")
                                << folder + QStringLiteral("OrvoEditor.cfg");
        gConfig->OldBookmarkNames << folder + QStringLiteral("Bookmark%1.1bk")
                                  << folder + QStringLiteral("Bookmark.1bk");
    }
    gConfig->OldVersionFirst = 160;
    gConfig->OldVersionLast = 50;
}

// The bundled monospace family stands in for the platform's own fonts.
static const char *const kConfigMonospaceFamily = "Droid Sans Mono";

QFont GetDefaultEditorFont(bool platform)
{
    // Sizes differ by font: editor 14 or 13, monospace 12 or 13, and output always 12 whatever
    // platform says.
    return QFont(QString::fromLatin1(kConfigMonospaceFamily), platform ? 14 : 13);
}

QFont GetDefaultMonospaceFont(bool platform)
{
    return QFont(QString::fromLatin1(kConfigMonospaceFamily), platform ? 12 : 13);
}

QFont GetDefaultOutputFont(bool platform)
{
    return QFont(QString::fromLatin1(kConfigMonospaceFamily), 12);
}

QFont GetApplicationFont(int kind)
{
    // Without remembered fonts, kind 0 gives Qt's default font one point larger and any other kind
    // the plain default font.
    if (!RAppServices::HasRememberedFonts())
        return kind == 0 ? EnlargedConfigFont(QFont(), 1.0) : QFont();
    if (kind != 0)
        return RAppServices::RememberedFont(true);
    return EnlargedConfigFont(RAppServices::RememberedFont(false), 1.0);
}

QFont GetLargeApplicationFont(int kind)
{
    // The same fallback as GetApplicationFont, but kind 0 is enlarged by two points.
    if (!RAppServices::HasRememberedFonts())
        return kind == 0 ? EnlargedConfigFont(QFont(), 2.0) : QFont();
    if (kind != 0)
        return RAppServices::RememberedFont(true);
    return EnlargedConfigFont(RAppServices::RememberedFont(false), 2.0);
}
