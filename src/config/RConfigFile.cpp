/*
 * Reads and writes the configuration file: a "%CFG" tag carrying the version, then settings, the
 * record lists, the state blocks and more settings, closed by a "%CFE" tag. Each record list is
 * stored as its count followed by its records, through a per-list table of create, read, write and
 * free functions that MakeConfigListIO fills on first use and SetListIO may replace. ReadStream
 * reads into a scratch RConfig and cloned state blocks, runs the version upgrades, and only after
 * the trailer checks out moves lists, shortcuts and blocks into the live config. Read wraps this
 * with file lookup, handling of corrupt, old and newer files, copies set aside, a lock file and a
 * bookmark rewrite, while Write saves through an atomic file.
 */
#include "config/RConfigFile.h"

#include "base/containers/RStringList.h"
#include "base/files/RAtomicFile.h"
#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"
#include "base/streams/RStream.h"
#include "base/threads/RMessages.h"
#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "config/RConfigSettings.h"
#include "config/RDefaultLists.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RStateBlocks.h"
#include "config/RTemplateEntry.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RConverter.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RHighlight.h"
#include "config/records/RRecordIO.h"
#include "config/records/RSyntax.h"
#include "config/records/RThemeStyle.h"
#include "config/records/RToolBarInfo.h"

#include <QFont>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace RConfigVersion;

// ---------------------------------------------------------------------------
// Record IO of the lists

namespace {
// Indexed by RConfigList. An entry whose functions are null has no stored form, and the code below
// checks for that before calling them.
RConfigListIO gConfigListIO[R_CFG_LIST_COUNT];
// Lets the registrations run once only, so an override made through SetListIO is not overwritten
// by a later call of MakeConfigListIO.
bool gConfigListIOMade = false;

// The list functions of a record type whose stored form is its Serialize.
// Most records are written in the current layout whatever version the file
// is written for; the template and script entries take the file's version.
template<class T> void SetRecordListIO(RConfigList list, int minBytes, bool takesFileVersion)
{
    RConfigListIO &io = gConfigListIO[list];
    // The list holds void pointers, so only these functions know the type: Create allocates with
    // new and Free must delete it as the same T.
    io.Create = []() -> void * { return new T; };
    io.Read = [](void *r, FILE *f, int v) { return static_cast<T *>(r)->Read(f, v); };
    // The unary plus turns each captureless lambda into a plain function pointer, which gives both
    // branches of the conditional the same type.
    io.Write = takesFileVersion
                   ? +[](const void *r, FILE *f, int v) { static_cast<const T *>(r)->Write(f, v); }
                   : +[](const void *r, FILE *f, int) { static_cast<const T *>(r)->Write(f); };
    io.Free = [](void *r) { delete static_cast<T *>(r); };
    // Handed to RStreamIO::Count together with the list's count, both when reading and when
    // writing.
    io.MinBytes = minBytes;
}
} // namespace

// The records defined in this library register themselves.
static void MakeConfigListIO()
{
    if (gConfigListIOMade)
        return;
    // Set before the registrations, so any call made during them does not start the registrations
    // again.
    gConfigListIOMade = true;
    SetRecordListIO<RFileInterface>(R_CFG_FILE_INTERFACES, 8, false);
    SetRecordListIO<RTemplateEntry>(R_CFG_TEMPLATES, 8, true);
    SetRecordListIO<RPermission>(R_CFG_PERMISSIONS, 4, false);
    SetRecordListIO<RScriptRecord>(R_CFG_SCRIPTS, 8, true);
    SetRecordListIO<RExternalProgram>(R_CFG_EXTERNAL_TOOLS, 36, false);
    SetRecordListIO<RConverter>(R_CFG_CONVERTERS, 12, false);
    SetRecordListIO<RHighlight>(R_CFG_HIGHLIGHTS, 16, false);
    SetRecordListIO<RSyntax>(R_CFG_SYNTAXES, 12, false);
    SetRecordListIO<RShortcutRecord>(R_CFG_SHORTCUTS, 16, false);
    SetRecordListIO<RToolBarInfo>(R_CFG_TOOLBARS, 48, false);
    SetRecordListIO<RCustomMenu>(R_CFG_CUSTOM_MENUS, 24, false);
    SetRecordListIO<RNewFileType>(R_CFG_NEW_FILE_TYPES, 12, false);
    SetRecordListIO<RCharSetRecord>(R_CFG_CHAR_SETS, 8, false);
    // The sets are made as the class the document library installs.
    gConfigListIO[R_CFG_CHAR_SETS].Create = []() -> void * { return RCharSetRecord::Create(); };
    // The file states are a single object held in FileStates, not an RList; this file uses only
    // their Free, in RConfigScratchLists.
    SetRecordListIO<RFileSettingsList>(R_CFG_FILE_STATES, 4, false);
}

void RConfigFile::SetListIO(RConfigList list, const RConfigListIO &io)
{
    // The defaults go in first, so this override is the one that stays.
    MakeConfigListIO();
    gConfigListIO[list] = io;
}

const RConfigListIO &RConfigFile::GetListIO(RConfigList list)
{
    MakeConfigListIO();
    return gConfigListIO[list];
}

static RList &ConfigListOf(RConfig &c, RConfigList list)
{
    // Any value without its own case, including values past the lists, gets CharSets.
    switch (list) {
    case R_CFG_FILE_INTERFACES:
        return c.FileInterfaces;
    case R_CFG_TEMPLATES:
        return c.Templates;
    case R_CFG_PERMISSIONS:
        return c.TemplatePermissions;
    case R_CFG_SCRIPTS:
        return c.Scripts;
    case R_CFG_EXTERNAL_TOOLS:
        return c.ExternalTools;
    case R_CFG_CONVERTERS:
        return c.Converters;
    case R_CFG_HIGHLIGHTS:
        return c.Highlights;
    case R_CFG_SYNTAXES:
        return c.Syntaxes;
    case R_CFG_SHORTCUTS:
        return c.Shortcuts;
    case R_CFG_TOOLBARS:
        return c.Toolbars;
    case R_CFG_CUSTOM_MENUS:
        return c.CustomMenus;
    case R_CFG_NEW_FILE_TYPES:
        return c.NewFileTypes;
    case R_CFG_CHAR_SETS:
    default:
        return c.CharSets;
    }
}

static void FreeConfigList(RList &list, RConfigList which)
{
    // Every record is freed through the registered Free before the list is emptied, so each record
    // must have been made by the matching Create.
    const RConfigListIO &io = RConfigFile::GetListIO(which);
    for (int i = 0; i < list.Count; ++i)
        if (io.Free)
            io.Free(list.Items[i]);
    list.Clear();
}

// A list as its count and records.
static bool SerializeConfigList(RConfig &c, RConfigList which, RStreamIO &io)
{
    // Writing stores the count and then each record; reading drops what the list held and rebuilds
    // it from the stream.
    RList &list = ConfigListOf(c, which);
    const RConfigListIO &rec = RConfigFile::GetListIO(which);
    if (io.IsWriting()) {
        // Records nobody can store are written as none, which keeps the file
        // readable; the caller has not registered the record type.
        Q_ASSERT_X(rec.Write || list.Count == 0, "SerializeConfigList",
                   "list records without stored form");
        // An unregistered type with records is stored as an empty list, so the count on disk
        // always matches the records that follow.
        int32_t count = rec.Write ? list.Count : 0;
        io.Count(count, rec.MinBytes);
        for (int i = 0; i < count; ++i)
            rec.Write(list.Items[i], io.Stream(), io.Version());
        return io.Ok();
    }
    // A read replaces the list's contents; it never appends to them.
    FreeConfigList(list, which);
    int32_t count = 0;
    if (!io.Count(count, rec.MinBytes))
        return false;
    // An empty list succeeds even when no functions are registered for its type.
    if (count == 0)
        return true;
    // A nonzero count whose records cannot be made or read leaves no way to step past them, so the
    // stream is marked damaged and the read fails.
    if (!rec.Create || !rec.Read) {
        StreamMarkDamaged(io.Stream());
        io.Fail();
        return false;
    }
    list.SetCapacity(count);
    for (int32_t i = 0; i < count; ++i) {
        void *record = rec.Create();
        // Appended before it is read, so a record whose read fails is still owned by the list and
        // gets freed with the scratch config.
        list.Append(record);
        // Reaching end of file also fails the list, even when Read itself reported success.
        if (rec.Read(record, io.Stream(), io.Version()) != 0 || std::feof(io.Stream()) ||
            std::ferror(io.Stream())) {
            io.Fail();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Whole stream

namespace {
// What a read gathers besides the scratch record.
struct RConfigScratch
{
    // One slot per state-block row, row n at index n-1; only a read fills them.
    std::unique_ptr<RStateBlock> blocks[RStateBlocks::RowCount];
    // Deleted when the scratch is destroyed, whether or not the read succeeded.
    std::vector<RThemeStyle *> oldThemeStyles;
    ~RConfigScratch()
    {
        for (RThemeStyle *s : oldThemeStyles)
            delete s;
    }
};
} // namespace

// The lists between the first run of settings and the theme styles of old
// files, in file order.
static const RConfigList kConfigListsFirst[] = {
    R_CFG_FILE_INTERFACES, R_CFG_TEMPLATES,  R_CFG_PERMISSIONS, R_CFG_SCRIPTS,
    R_CFG_EXTERNAL_TOOLS,  R_CFG_CONVERTERS, R_CFG_HIGHLIGHTS,  R_CFG_SYNTAXES};

// The list of theme styles that files from 53 to 8001 hold; read aside for
// the theme, written as none.
static bool SerializeOldThemeStyles(RConfigScratch *x, RStreamIO &io)
{
    int32_t count = 0;
    // When writing, count stays 0, so the old list is written as an empty list and the loop is
    // skipped.
    if (!io.Count(count, 12))
        return false;
    for (int32_t i = 0; i < count && io.Ok(); ++i) {
        // Pushed before Serialize, so a style whose read fails is still deleted by the scratch
        // destructor.
        RThemeStyle *style = new RThemeStyle;
        x->oldThemeStyles.push_back(style);
        style->Serialize(io);
        if (std::feof(io.Stream()))
            io.Fail();
    }
    return io.Ok();
}

static void SetConfigListDefaults(RConfig &c, RConfigList list);

// A list that came with version `since`; reading an older file gives it
// its defaults.
static bool SerializeLaterConfigList(RConfig &c, RConfigList which, int since, RStreamIO &io)
{
    // A stream of a version that has the list stores it; otherwise nothing is on disk, and a read
    // gives the list its defaults.
    if (io.Since(since))
        return SerializeConfigList(c, which, io);
    if (io.IsReading())
        SetConfigListDefaults(c, which);
    return true;
}

// The lists of the file in file order.
static bool SerializeConfigLists(RConfig &c, RConfigScratch *x, RStreamIO &io)
{
    bool ok = io.Ok();
    for (RConfigList list : kConfigListsFirst) {
        // Files before kV45 hold no permissions list; reading one at this point would misread
        // every list that follows.
        if (list == R_CFG_PERMISSIONS && !io.Since(kV45))
            continue;
        ok = ok && SerializeConfigList(c, list, io);
    }
    // The old theme styles sit between the syntaxes and the shortcuts only in files of this
    // version range.
    if (ok && io.Since(kV53) && io.UpTo(kV8001))
        ok = SerializeOldThemeStyles(x, io);
    ok = ok && SerializeConfigList(c, R_CFG_SHORTCUTS, io);
    ok = ok && SerializeConfigList(c, R_CFG_TOOLBARS, io);
    ok = ok && SerializeLaterConfigList(c, R_CFG_CUSTOM_MENUS, kV50, io);
    ok = ok && SerializeLaterConfigList(c, R_CFG_NEW_FILE_TYPES, kV9002, io);
    ok = ok && SerializeLaterConfigList(c, R_CFG_CHAR_SETS, kV9008, io);
    // The syntaxes of files up to 15001 were of the previous highlighter.
    if (ok && io.IsReading() && io.UpTo(kV15001))
        SetConfigListDefaults(c, R_CFG_SYNTAXES);
    return ok;
}

// The state blocks in row order. Reading goes into copies of the registered
// blocks, which take the values only once the whole file was read.
static void SerializeStateBlocks(RConfigScratch *x, RStreamIO &io)
{
    for (int row = 1; row <= RStateBlocks::RowCount; ++row) {
        // The old find bar block sits in the stream just before row 16 and is handled by
        // RStateBlocks itself.
        if (row == 16)
            RStateBlocks::SerializeOldFindBarBlock(io);
        RStateBlock *block = RStateBlocks::Get(row);
        if (io.IsReading()) {
            // A read fills a clone, so the live block keeps its values until ApplyConfigScratch
            // assigns the clone; a failed read simply drops the clones.
            x->blocks[row - 1].reset(block->Clone());
            block = x->blocks[row - 1].get();
        }
        block->Serialize(io);
    }
}

static void UpgradeConfigListsAfterRead(RConfig &c, int v);
static void ApplyConfigFontRules(RConfig &c, int v);

// Everything after the header, in file order: reading fills the scratch
// record c and x (0, or one of the failure results), writing writes c.
static int SerializeConfigBody(RConfig &c, RConfigScratch *x, RStreamIO &io)
{
    // The settings use the same stream and version as the lists, so the order of the calls here is
    // the file layout.
    RSettingsIO settings(c, io);
    SerializeStartupAndFileSettings(c, settings);
    const bool listsOk = SerializeConfigLists(c, x, io);
    if (io.IsReading()) {
        if (!listsOk)
            return RConfigFile::R_CFG_READ_CORRUPT;
        // The list upgrades run right after the lists and before the settings that follow them are
        // read.
        UpgradeConfigListsAfterRead(c, io.Version());
        // A file without character sets or file interfaces counts as unusable even though it
        // parsed, and the caller resets the configuration.
        if (c.CharSets.Count == 0 || c.FileInterfaces.Count == 0)
            return RConfigFile::R_CFG_READ_NO_LISTS;
    }
    SerializeHistoryAndRepositorySettings(c, settings);
    SerializeStateBlocks(x, io);
    SerializeEditorAndToolSettings(c, settings);
    if (io.IsWriting()) {
        // Writing ends with the trailer tag and always returns OK; the write result is checked by
        // the caller.
        WriteTag("%CFE", io.Stream(), 1);
        return RConfigFile::R_CFG_READ_OK;
    }
    // Font rules run before the trailer check; if that check then fails, the scratch config with
    // these fonts is discarded anyway.
    ApplyConfigFontRules(c, io.Version());
    // A file cut inside the trailer's number still matches the tag: the
    // short read shows only as end of file.
    int32_t trailer = 0;
    // Any stream error during the settings and blocks appears only here, through io.Ok, so a
    // damage in the middle is reported as corrupt at the end.
    if (!io.Ok() || !ReadTag("%CFE", io.Stream(), &trailer) || std::ferror(io.Stream()) ||
        std::feof(io.Stream()))
        return RConfigFile::R_CFG_READ_CORRUPT;
    return RConfigFile::R_CFG_READ_OK;
}

void RConfigFile::WriteStream(RConfig &c, FILE *f)
{
    // Writes in the current version's layout.
    WriteStreamForVersion(c, f, Version);
}

void RConfigFile::WriteStreamForVersion(RConfig &c, FILE *f, int v)
{
    // Writing reads the list table, so it must be filled even when no read came first.
    MakeConfigListIO();
    // The header carries v, and the body is laid out for the same v.
    WriteTag("%CFG", f, v);
    RStreamIO io(f, RStreamIO::Writing, v);
    SerializeConfigBody(c, nullptr, io);
}

// Steps that act on the lists while they are read (the records here).
static void UpgradeConfigSyntaxes(RConfig &c, int v)
{
    // Only files up to kV16999 are changed. Each syntax whose Id appears in the table gets that
    // row's Beautifier; every other syntax keeps its own.
    if (v > kV16999)
        return;
    // The beautifier of each built-in syntax that has one.
    static const struct
    {
        int32_t id;
        int32_t beautifier;
    } kBeautifiers[] = {{1, 0},  {2, 0},  {11, 1}, {3, 2},  {20, 3}, {21, 4},
                        {46, 4}, {22, 5}, {23, 5}, {32, 6}, {5, 7}};
    for (int i = 0; i < c.Syntaxes.Count; ++i) {
        RSyntax *s = c.Syntaxes.At<RSyntax>(i);
        for (const auto &row : kBeautifiers)
            if (s->Id == row.id)
                s->Beautifier = row.beautifier;
    }
}

static void UpgradeConfigMenuNames(RConfig &c, int v)
{
    // Only files up to kV15032. Every custom menu is passed each pair, old action name first and
    // new name second.
    if (v > kV15032)
        return;
    static const char *const renames[][2] = {
        {"ActionEditSelectAll", "ActionSelectAll"},
        {"ActionEditSelectRange", "ActionSelectRange"},
        {"ActionViewColumnMode", "ActionSelectColumnMode"},
        {"ActionEditSelectMarkStart", "ActionSelectMarkStart"},
        {"ActionEditSelectMarkEnd", "ActionSelectMarkEnd"},
        {"ActionEditGotoSelectionStart", "ActionSelectGotoStart"},
        {"ActionEditGotoSelectionEnd", "ActionSelectGotoEnd"}};
    for (int i = 0; i < c.CustomMenus.Count; ++i)
        for (const auto &r : renames)
            c.CustomMenus.At<RCustomMenu>(i)->RenameAction(QLatin1String(r[0]),
                                                           QLatin1String(r[1]));
}

// Upgrade step 5: action insertions into the first custom menu.
static void UpgradeConfigMenuActions(RConfig &c, int v)
{
    // Only the first custom menu is changed, and only when it has items. The version blocks below
    // are not exclusive: an older file passes every bound above its version and gets each group of
    // insertions.
    if (v <= kV49 || c.CustomMenus.Count == 0)
        return; // up to 49 the default menus replace them (with the lists)
    RCustomMenu *m = c.CustomMenus.At<RCustomMenu>(0);
    if (m->items.Count == 0)
        return;
    // The third argument places the item after the anchor when true and before it when false.
    auto ins = [m](const char *name, const char *anchor, bool after) {
        m->InsertItemNear(QLatin1String(name), QLatin1String(anchor), after);
    };
    if (v <= kV10015) {
        ins("ActionDebugRunToCursor", "ActionSearchJumpToTemplateVariable", true);
        ins("ActionDebugBreakpoint", "ActionSearchJumpToTemplateVariable", true);
    }
    if (v <= kV11004) {
        ins("ActionViewRepositoryMenu", "ActionEditProperties", false);
        ins("ActionTemplateRunPopup", "ActionSearchJumpToTemplateVariable", false);
        ins("ActionTemplateRunOffset", "ActionSearchJumpToTemplateVariable", false);
        ins("SeparatorOffset", "ActionSearchJumpToTemplateVariable", false);
    }
    if (v <= kV13020) {
        ins("ActionSearchFindClear", "ActionCustomizeEditorMenu", false);
        ins("ActionToolsCompareClear", "ActionCustomizeEditorMenu", false);
    }
    if (v <= kV16019)
        ins("ActionViewHighlightClear", "ActionCustomizeEditorMenu", false);
}

static RFileInterface *ConfigInterfaceNamed(RConfig &c, const char *name)
{
    return c.FindInterfaceByName(QLatin1String(name));
}

static void UpgradeConfigInspectorTemplate(RConfig &c)
{
    // The program's shipped copy is compared against the template that is now set.
    const QString fresh = GetProgramDataDir(true) + QStringLiteral("Inspector.bt");
    const QString repository =
        c.GetTemplateRepositoryDirectory(true) + QStringLiteral("Inspector.bt");
    QString current;
    // A path whose variables cannot be expanded counts as no current template, so the switch below
    // happens without asking.
    if (ExpandPathVariables(c.InspectorTemplate, current) != 0)
        current.clear();
    // The question is asked only when both files exist and differ; a missing or identical current
    // file switches without asking.
    if (!current.isEmpty() && FileExists(current) && FileExists(fresh) &&
        !FilesEqual(current, fresh)) {
        const int answer = ShowMessageBox(
            2,
            QStringLiteral("This distribution includes a new version of Inspector.bt that adds "
                           "Opcode definitions. Inspector.bt is used to customize the Inspector. "
                           "Would you like to switch to the new version or keep the current "
                           "version?\r\n\r\n(The new version is stored at '") +
                repository + QStringLiteral("' and the current version will be kept at '") +
                current + QStringLiteral("')"),
            RMessageButton(QStringLiteral("&Switch"), 0),
            RMessageButton(QStringLiteral("&Keep Current"), 1));
        // Only answer 0, from the Switch button, goes on to switch; any other answer keeps the
        // current setting.
        if (answer != 0)
            return;
    }
    c.InspectorTemplate = QStringLiteral("($TEMPLATE_REPOS_DIR)/Inspector.bt");
    // Installs the template into the template list only when InspectorCustom is set and the
    // install hook has been provided.
    if (c.InspectorCustom && RDefaultListHooks::InstallByName)
        RDefaultListHooks::InstallByName(0, QStringLiteral("Inspector.bt"), c.Templates, nullptr,
                                         1);
}

static bool ConfigInterfaceIsText(const RFileInterface *fi)
{
    // Any interface not in hex mode counts as text in the steps below.
    return !fi->IsHexMode();
}

// The upgrade steps of older files, in their order.
static void UpgradeConfigInterfaces(RConfig &c, int v)
{
    RList &list = c.FileInterfaces;
    // Calls fn on every interface in list order; a generic lambda, so each step can capture what
    // it needs.
    auto each = [&list](auto fn) {
        for (int i = 0; i < list.Count; ++i)
            fn(list.At<RFileInterface>(i));
    };
    // UTF-8 and binary interfaces are added only when neither name is already present, so an
    // upgraded file gets no duplicates.
    if (v <= kV12 && !ConfigInterfaceNamed(c, "UTF-&8") && !ConfigInterfaceNamed(c, "B&inary"))
        c.AddUtf8AndBinaryInterfaces(list);
    if (v <= kV15)
        each([&c](RFileInterface *fi) {
            if (fi->fileMasks == QLatin1String("Drive ?:*,Physical Drive *:"))
                fi->fileMasks = QStringLiteral("Drive *:*,Physical Drive *:*");
            // An interface whose font differs from the default for its mode stops following the
            // default font.
            const QFont &def = fi->IsHexMode() ? c.FontDefaultHex : c.FontDefaultText;
            if (fi->font != def)
                fi->useDefaultFont = 0;
        });
    if (v <= kV32)
        if (RFileInterface *text = ConfigInterfaceNamed(c, "&Text"))
            text->wordWrapMode = 0;
    if (v <= kV15026)
        for (const char *name : {"&Text", "&Code", "Ta&gged"})
            if (RFileInterface *fi = ConfigInterfaceNamed(c, name))
                fi->charSet = 20;
    // The menu insertions run at this point of the interface steps, after the kV15026 step and
    // before the kV53 one.
    UpgradeConfigMenuActions(c, v);
    if (v <= kV53) {
        // The Tagged interface is added before the status format pass, so the new interface is
        // included in that pass.
        c.AddTaggedInterface(list);
        each([](RFileInterface *fi) {
            if (ConfigInterfaceIsText(fi) && fi->statusSelectionFormat == 2)
                fi->statusSelectionFormat = 4;
        });
    }
    if (v <= kV56)
        each([&c](RFileInterface *fi) {
            // charSet 3 takes DefaultLinefeedEbcdic, 4 takes DefaultLinefeedUnicode, and any other
            // value takes DefaultLinefeedAscii.
            fi->defaultLinefeeds = fi->charSet == 3   ? c.DefaultLinefeedEbcdic
                                   : fi->charSet == 4 ? c.DefaultLinefeedUnicode
                                                      : c.DefaultLinefeedAscii;
        });
    if (v <= kV9001) {
        // Walks backwards so that Delete(i) does not shift an entry that has not been visited yet
        // into index i.
        for (int i = list.Count - 1; i >= 0; --i) {
            RFileInterface *fi = list.At<RFileInterface>(i);
            if (fi->name == QLatin1String("HT&ML") || fi->name == QLatin1String("PHP")) {
                list.Delete(i);
                // Once taken out of the list, the record is no longer freed with the list, so it
                // is deleted here.
                delete fi;
            } else if (fi->name == QLatin1String("&C/C++")) {
                fi->name = QStringLiteral("&Code");
                fi->fileMasks +=
                    QStringLiteral(";*.php;*.sql;*.js;*.css;*.sh;*.java;*.py;*.pl;*.cs");
            } else if (fi->name == QLatin1String("&XML")) {
                fi->name = QStringLiteral("Ta&gged");
                fi->fileMasks += QStringLiteral(";*.html;*.htm;*.xhtml;*.xht");
            }
        }
    }
    if (v <= kV15024) {
        each([](RFileInterface *fi) {
            if (ConfigInterfaceIsText(fi))
                fi->addressesHidden = 0;
            else
                fi->highlightAuto = 0;
        });
        if (v <= kV82) {
            c.InstallDefaultTemplates(c.Templates, false, true);
            c.InstallDefaultScripts(c.Scripts, false, true);
        }
        if (v <= kV14016)
            c.InstallDefaultTemplates(c.Templates, false, true);
        // Runs only when the static flag CheckInspectorTemplate is set, since this step may show a
        // dialog.
        if (v <= kV12008 && RConfigFile::CheckInspectorTemplate)
            UpgradeConfigInspectorTemplate(c);
    }
}

static void ApplyConfigFontRules(RConfig &c, int v)
{
    // The three bounds apply in turn: a file old enough for several of them gets each step, and
    // the later ones overwrite the same fonts.
    if (v <= kV82)
        c.FontDefaultHex = GetDefaultEditorFont(false);
    if (v <= kV11007) {
        // A freshly constructed RConfig supplies the default fonts.
        RConfig fresh;
        c.FontApplication = fresh.FontApplication;
        c.FontDefaultHex = fresh.FontDefaultHex;
        c.FontDefaultText = fresh.FontDefaultText;
        c.FontWorkspace = fresh.FontWorkspace;
        c.FontInspector = fresh.FontInspector;
        c.FontOutput = fresh.FontOutput;
        c.FontOutputPanel = fresh.FontOutputPanel;
        c.FontTemplateResults = fresh.FontTemplateResults;
        c.FontDockHeader = fresh.FontDockHeader;
    }
    if (v <= kV16001) {
        c.FontWorkspace = GetApplicationFont(0);
        c.FontInspector = GetApplicationFont(0);
        c.FontOutput = GetApplicationFont(0);
        c.FontTemplateResults = GetApplicationFont(0);
        c.FontDockHeader = GetLargeApplicationFont(0);
    }
}

static void SetConfigListDefaults(RConfig &c, RConfigList list)
{
    // Only these four lists have defaults here; for any other list the call does nothing.
    RList &l = ConfigListOf(c, list);
    switch (list) {
    case R_CFG_SYNTAXES:
        c.SetDefaultSyntaxes(l);
        break;
    case R_CFG_CUSTOM_MENUS:
        c.SetDefaultMenus(l);
        break;
    case R_CFG_NEW_FILE_TYPES:
        c.SetDefaultNewFileTypes(l);
        break;
    case R_CFG_CHAR_SETS:
        c.SetDefaultCharSets(l);
        break;
    default:
        break;
    }
}

// Upgrades of the lists that come right after reading them, before the
// settings that follow them.
static void UpgradeConfigListsWhileRead(RConfig &c, int v)
{
    if (v <= kV16007)
        RConfig::AddZerosHighlight(c.Highlights);
    if (v <= kV16999)
        if (RFileInterface *tagged = ConfigInterfaceNamed(c, "Ta&gged"))
            tagged->beautifierIndex = 7;
    if (v <= kV10002)
        c.AddToolbarInfo(c.Toolbars, 13);
    if (v <= kV11005)
        for (int id : {5, 7, 8, 12})
            c.AddToolbarInfo(c.Toolbars, id);
    if (v <= kV17006)
        c.AddToolbarInfo(c.Toolbars, 14);
    // The version check sits inside the loop, so for newer files the loop only walks the list and
    // changes nothing.
    for (int i = 0; i < c.FileInterfaces.Count; ++i) {
        RFileInterface *fi = c.FileInterfaces.At<RFileInterface>(i);
        if (v <= kV10006 && !fi->IsHexMode())
            fi->addressesHidden = 1;
    }
}

static void UpgradeConfigListsAfterRead(RConfig &c, int v)
{
    // Run while reading, from SerializeConfigBody; the interface upgrades run later, in
    // ReadStream.
    UpgradeConfigListsWhileRead(c, v);
    UpgradeConfigSyntaxes(c, v);
    UpgradeConfigMenuNames(c, v);
}

// Reads everything after the header into the scratch record s; 0, or one of
// the failure results.
static void SwapConfigList(RList &a, RList &b)
{
    // Only the storage fields are exchanged, so no record is copied or freed; each list ends up
    // owning the other's records.
    std::swap(a.Items, b.Items);
    std::swap(a.Count, b.Count);
    std::swap(a.Capacity, b.Capacity);
}

// Moves what was read from the scratch record into the live one.
static void ApplyConfigScratch(RConfig &live, RConfig &s, RConfigScratch &x, int v)
{
    // Settings are copied over, while lists are swapped below so their records change owner
    // without being copied.
    RSettingsIO::Copy(s, live);
    live.UpgradeNotice = s.UpgradeNotice;

    // After the swap, the scratch holds the live config's old records, and RConfigScratchLists
    // frees them when ReadStream returns. Shortcuts are absent here because they are merged below.
    for (RConfigList list :
         {R_CFG_FILE_INTERFACES, R_CFG_TEMPLATES, R_CFG_PERMISSIONS, R_CFG_SCRIPTS,
          R_CFG_EXTERNAL_TOOLS, R_CFG_CONVERTERS, R_CFG_HIGHLIGHTS, R_CFG_SYNTAXES, R_CFG_TOOLBARS,
          R_CFG_CUSTOM_MENUS, R_CFG_NEW_FILE_TYPES, R_CFG_CHAR_SETS})
        SwapConfigList(ConfigListOf(live, list), ConfigListOf(s, list));
    // Shortcuts already held stay in front, marked; the stored ones follow.
    RList &kept = live.Shortcuts;
    for (int i = 0; i < kept.Count; ++i)
        kept.At<RShortcutRecord>(i)->resetMark = 1;
    for (int i = 0; i < s.Shortcuts.Count; ++i)
        kept.Append(s.Shortcuts.Items[i]);
    // Emptied without freeing because the pointers now belong to live.Shortcuts; freeing them here
    // would free them twice when the scratch is destroyed.
    s.Shortcuts.Clear();
    if (v <= kV9001)
        live.SetDefaultShortcuts(kept);
    if (v <= kV53)
        FreeConfigList(kept, R_CFG_SHORTCUTS);

    // Old styles join the theme record read before the theme takes it.
    if (auto *theme = dynamic_cast<RStateBlockOf<RThemeState> *>(x.blocks[52 - 1].get()))
        RStateBlocks::AddOldThemeStyles(x.oldThemeStyles, &theme->Data);
    // Only rows that were cloned during the read are assigned to the registered blocks.
    for (int row = 1; row <= RStateBlocks::RowCount; ++row)
        if (x.blocks[row - 1])
            RStateBlocks::Get(row)->Assign(*x.blocks[row - 1]);
}

namespace {
// Frees what the scratch record still holds through the lists' own record
// functions (some record types have no other freeing function).
struct RConfigScratchLists
{
    // Refers to the scratch config, which must outlive this guard.
    RConfig &c;
    ~RConfigScratchLists()
    {
        // Walks every enum value below R_CFG_FILE_STATES through ConfigListOf, so it relies on the
        // lists coming before R_CFG_FILE_STATES in the enum.
        for (int l = 0; l < R_CFG_FILE_STATES; ++l)
            FreeConfigList(ConfigListOf(c, RConfigList(l)), RConfigList(l));
        const RConfigListIO &io = RConfigFile::GetListIO(R_CFG_FILE_STATES);
        if (c.FileStates && io.Free)
            io.Free(c.FileStates);
        // Cleared even when no Free is registered, so the scratch config never sees the pointer
        // again.
        c.FileStates = nullptr;
    }
};
} // namespace

int RConfigFile::ReadStream(RConfig &config, FILE *f, int v)
{
    MakeConfigListIO();
    RConfig scratch;
    // Declared right after scratch, so it is destroyed first and frees the lists while scratch
    // still exists; this happens on every return path.
    RConfigScratchLists release{scratch};
    scratch.ConfigFileName = config.ConfigFileName;
    scratch.BookmarkFileName = config.BookmarkFileName;
    RConfigScratch x;
    RStreamIO io(f, RStreamIO::Reading, v);
    const int result = SerializeConfigBody(scratch, &x, io);
    // On failure, the live config has not been touched at all.
    if (result != R_CFG_READ_OK)
        return result;
    // The hook sees the scratch config before the interface upgrades run.
    if (v <= kV15024 && OldThemeUpgradeHook)
        OldThemeUpgradeHook(scratch);
    // Runs only after the whole body, trailer included, has been read successfully.
    UpgradeConfigInterfaces(scratch, v);
    ApplyConfigScratch(config, scratch, x, v);
    return R_CFG_READ_OK;
}

// Reads the whole body into a throwaway config and cloned blocks, and returns the body's result;
// no live state is changed, and the interface upgrades are not run.
int RConfigFile::CheckStream(FILE *f, int v)
{
    MakeConfigListIO();
    RConfig scratch;
    RConfigScratchLists release{scratch};
    RConfigScratch x;
    RStreamIO io(f, RStreamIO::Reading, v);
    return SerializeConfigBody(scratch, &x, io);
}

// ---------------------------------------------------------------------------
// Files

void RConfigFile::SetDefaultLists(RConfig &config)
{
    // Filling the default lists may make records, so the record table must be ready first.
    MakeConfigListIO();
    config.SetDefaultLists();
}

// Entries without %1 are tried as they stand. Entries with %1 try the numbers from OldVersionFirst
// down to OldVersionLast in steps of 10: with 110 and 90 these are 110, 100, 90. The first file
// that opens is returned, and the caller must close it.
FILE *RConfigFile::FindOlderConfigFile(RConfig &config, QString *openedName)
{
    for (const QString &entry : config.OldConfigNames) {
        if (!entry.contains(QLatin1String("%1"))) {
            if (FILE *f = OpenFileRetry(entry, "rb", R_FILE_TRIES)) {
                if (openedName)
                    *openedName = entry;
                return f;
            }
            continue;
        }
        for (int n = config.OldVersionFirst; n >= config.OldVersionLast; n -= 10) {
            const QString name = QString(entry).replace(QLatin1String("%1"), QString::number(n));
            if (!FileExists(name))
                continue;
            if (FILE *f = OpenFileRetry(name, "rb", R_FILE_TRIES)) {
                if (openedName)
                    *openedName = name;
                return f;
            }
        }
    }
    return nullptr;
}

static QString ConfigLockName(const RConfig &c)
{
    return c.ConfigFileName + QStringLiteral(".lock");
}

void RConfigFile::CreateLockFile(const RConfig &config)
{
    if (FILE *f = OpenFileRetry(ConfigLockName(config), "wb", R_FILE_TRIES)) {
        // Only the file's existence is checked, by IsStartupLocked; its content does not matter. A
        // failure to create it is ignored.
        WriteInt32(1, f);
        std::fclose(f);
    }
}

void RConfigFile::DeleteLockFile(const RConfig &config)
{
    DeleteFileRetry(ConfigLockName(config), R_FILE_TRIES);
}

bool RConfigFile::IsStartupLocked(const RConfig &config)
{
    // Reports a lock only when OnlyOneInstance is set.
    return config.OnlyOneInstance != 0 && FileExists(ConfigLockName(config));
}

// Reads only the instance settings. Returns true when no file opens or when the header is
// unreadable or its version lies outside kV2 to Version, and otherwise returns whether
// OnlyOneInstance is set.
bool RConfigFile::ReadStartup(RConfig &c)
{
    FILE *f = OpenFileRetry(c.ConfigFileName, "rb", R_FILE_TRIES);
    if (!f)
        f = FindOlderConfigFile(c);
    if (!f)
        return true;
    int32_t v = 0;
    if (!ReadTag("%CFG", f, &v) || v < kV2 || v > Version) {
        std::fclose(f);
        return true;
    }
    RStreamIO io(f, RStreamIO::Reading, v);
    RSettingsIO settings(c, io);
    SerializeInstanceSettings(c, settings);
    std::fclose(f);
    return c.OnlyOneInstance != 0;
}

// Tries file+suffix, then the same name with .1 up to .999: if "a.corrupt" and "a.corrupt.1"
// exist, the copy goes to "a.corrupt.2". Returns an empty string when every name is taken or the
// copy fails.
QString RConfigFile::CopyAside(const QString &file, const QString &suffix)
{
    const QString base = file + suffix;
    QString name = base;
    for (int n = 1; FileExists(name) && n < 1000; ++n)
        name = base + QLatin1Char('.') + QString::number(n);
    if (FileExists(name) || !CopyFile(file, name, true))
        return QString();
    return name;
}

// Numbered ".tmp<n>" files are what writers of earlier builds left after a
// crash; they are swept once ten of them pile up.
void RConfigFile::RemoveStaleTempFiles(const RConfig &config)
{
    // Skipped when OnlyOneInstance is set.
    if (config.OnlyOneInstance)
        return;
    const QString base = config.ConfigFileName + QStringLiteral(".tmp");
    // The sweep starts only when .tmp1 through .tmp10 all exist.
    for (int n = 1; n <= 10; ++n)
        if (!FileExists(base + QString::number(n)))
            return;
    // Deletes upward from .tmp1 and stops at the first DeleteFile that fails: with 14 such files
    // it removes 1 to 14 and stops at 15.
    for (int n = 1; n <= 100; ++n)
        if (!DeleteFile(base + QString::number(n)))
            return;
}

bool RConfigFile::Write(RConfig &config)
{
    // The start-up said once why the settings cannot be kept.
    if (IsInUnwritableConfigDir(config.ConfigFileName))
        return false;
    // Writes go to RAtomicFile, so config.ConfigFileName is replaced only by Commit.
    RAtomicFile file(config.ConfigFileName);
    FILE *f = file.Open() ? file.Stream() : nullptr;
    if (!f) {
        ShowError(QStringLiteral("Could not open file '") + config.ConfigFileName +
                  QStringLiteral("' for writing."));
        return false;
    }
    WriteStream(config, f);
    if (!file.Commit()) {
        // The old file is untouched; the settings were not saved.
        const int code = file.FailedStage() == RAtomicFile::ReplaceFailed ? -2 : 1;
        ShowError(QStringLiteral("Error writing to the file '") + config.ConfigFileName +
                  QStringLiteral("' (") + QString::number(code) + QStringLiteral(")."));
        // The stale temp files are swept on both the failure path and the success path.
        RemoveStaleTempFiles(config);
        return false;
    }
    RemoveStaleTempFiles(config);
    return true;
}

// The recursion guard of the newer-version fallback.
static bool gConfigReadingFallback = false;

static QString ConfigCopiedText(const QString &copy)
{
    return QStringLiteral(" A copy of it was saved as '") + copy + QStringLiteral("'.");
}

// Returns true only when a file was read. Every false path except a cancel leaves the default
// lists in config; cancel becomes true only when the user cancels the newer-version question.
bool RConfigFile::Read(RConfig &config, bool &cancel)
{
    cancel = false;
    const QString name = config.ConfigFileName;
    QString openedName = name;
    FILE *f = OpenFileRetry(name, "rb", R_FILE_TRIES);
    if (!f)
        f = FindOlderConfigFile(config, &openedName);
    if (!f) {
        SetDefaultLists(config);
        return false;
    }
    int32_t v = 0;
    if (!ReadTag("%CFG", f, &v)) {
        std::fclose(f);
        QString text = QStringLiteral("The configuration file '") + name +
                       QStringLiteral("' is corrupt. File will be overwritten.");
        // The copy is taken of the file that was actually opened, which may be an older file name.
        const QString copy = CopyAside(openedName, QStringLiteral(".corrupt"));
        if (!copy.isEmpty())
            text += ConfigCopiedText(copy);
        ShowError(text);
        SetDefaultLists(config);
        return false;
    }
    // Files of kV11 and older are refused outright.
    if (v <= kV11) {
        std::fclose(f);
        ShowError(QStringLiteral("The configuration file '") + name +
                  QStringLiteral("' is an old version and could not be loaded."));
        SetDefaultLists(config);
        return false;
    }
    if (v > Version) {
        if (gConfigReadingFallback) {
            std::fclose(f);
            SetDefaultLists(config);
            return false;
        }
        // A newer program's file is kept before anything replaces it.
        const QString copy = CopyAside(openedName, VersionSuffix(v));
        const QString kept = QStringLiteral("The configuration file '") + name +
                             QStringLiteral("' is from a newer version of Orvo Editor.") +
                             (copy.isEmpty() ? QString() : ConfigCopiedText(copy));
        // Named the same way as the copy made at the end of Read, after a file of an older version
        // was loaded.
        const QString fallback = name + QStringLiteral(".v") + QString::number(Version);
        if (FileExists(fallback)) {
            const int answer = ShowMessageBox(
                4,
                QStringLiteral(
                    "The current Orvo Editor configuration file is from a newer version of "
                    "Orvo Editor and cannot be read. An older version of the configuration "
                    "file has been found. Would you like to load the older version file or "
                    "reset your configuration file?"),
                RMessageButton(QStringLiteral("&Load Old File"), 0),
                RMessageButton(QStringLiteral("&Reset"), 6),
                RMessageButton(QStringLiteral("&Cancel"), 1));
            std::fclose(f);
            // Button value 1 and a result of -1 both count as cancelling; in that case no defaults
            // are set.
            if (answer == 1 || answer == -1) {
                cancel = true;
                return false;
            }
            ShowWarning(kept);
            // Button value 6 resets to the defaults.
            if (answer == 6) {
                SetDefaultLists(config);
                return false;
            }
            // The fallback is copied over the main file, and the recursive Read then loads it the
            // usual way.
            if (!CopyFile(fallback, name, false)) {
                ShowWarning(QStringLiteral("Could not read the old configuration file."));
                SetDefaultLists(config);
                return false;
            }
            gConfigReadingFallback = true;
            const bool result = Read(config, cancel);
            gConfigReadingFallback = false;
            return result;
        }
        // Without a fallback, the newer file is read anyway, with its own version v.
        ShowWarning(kept);
    }
    // Stays 0 for a file of the current version, which skips the copy at the end.
    const int oldVersion = v != Version ? v : 0;
    // The lock file exists only while ReadStream runs.
    CreateLockFile(config);
    const int result = ReadStream(config, f, v);
    DeleteLockFile(config);
    std::fclose(f);
    if (result == R_CFG_READ_NO_LISTS) {
        QString text = QStringLiteral("A problem occurred loading the configuration file '") +
                       name + QStringLiteral("'. The file must be reset.");
        const QString copy = CopyAside(openedName, QStringLiteral(".corrupt"));
        if (!copy.isEmpty())
            text += ConfigCopiedText(copy);
        ShowError(text);
        SetDefaultLists(config);
        return false;
    }
    if (result != R_CFG_READ_OK) {
        QString text =
            QStringLiteral("The configuration file '") + name + QStringLiteral("' is corrupt.");
        const QString copy = CopyAside(openedName, QStringLiteral(".corrupt"));
        if (!copy.isEmpty())
            text += ConfigCopiedText(copy);
        ShowError(text);
        SetDefaultLists(config);
        return false;
    }
    int32_t bookmarkVersion = 0;
    RBookmarksFile::ClearBookmarkFiles(config);
    // A bookmark file of versions 1 to 5 that holds files is written out again and read back, so
    // what is held matches the file as just written.
    if (RBookmarksFile::ReadBookmarkFile(config, bookmarkVersion) && bookmarkVersion >= 1 &&
        bookmarkVersion <= 5 && config.BookmarkFiles.Count > 0) {
        RBookmarksFile::WriteBookmarkFile(config);
        RBookmarksFile::ClearBookmarkFiles(config);
        RBookmarksFile::ReadBookmarkFile(config, bookmarkVersion);
    }
    // After an older version is loaded, the main file, if it exists, is copied to name.v<old
    // version>, the name checked by the newer-version fallback above.
    if (oldVersion != 0 && FileExists(name))
        CopyFile(name, name + QStringLiteral(".v") + QString::number(oldVersion), false);
    return true;
}

bool RConfig::ReadStartup()
{
    // These RConfig members only forward to the static RConfigFile functions with this config.
    return RConfigFile::ReadStartup(*this);
}

bool RConfig::IsStartupLocked() const
{
    return RConfigFile::IsStartupLocked(*this);
}

bool RConfig::Read(bool &cancel)
{
    return RConfigFile::Read(*this, cancel);
}

bool RConfig::Write()
{
    return RConfigFile::Write(*this);
}
