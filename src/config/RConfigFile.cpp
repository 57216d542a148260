#include "config/RConfigFile.h"

#include "base/containers/RStringList.h"
#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"
#include "base/files/RUnnamedFile.h"
#include "base/streams/RStream.h"
#include "base/threads/RMessages.h"
#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "config/RDefaultLists.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RStateBlocks.h"
#include "config/RTemplateEntry.h"
#include "config/records/RConverter.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RHighlight.h"
#include "config/records/RRecordIO.h"
#include "config/records/RSyntax.h"
#include "config/records/RThemeStyle.h"
#include "config/records/RToolBarInfo.h"

#include "document/RCharSet.h"

#include <QFont>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

// ---------------------------------------------------------------------------
// Record IO of the lists

namespace {
RConfigListIO gConfigListIO[R_CFG_LIST_COUNT];
bool gConfigListIOMade = false;

template<class T> void FreeConfigRecord(void *p)
{
    delete static_cast<T *>(p);
}
template<class T> void *CreateConfigRecord()
{
    return new T;
}
} // namespace

// The records defined in this library register themselves.
static void MakeConfigListIO()
{
    if (gConfigListIOMade)
        return;
    gConfigListIOMade = true;
    RConfigOwned<RExternalProgram>::Free = [](RExternalProgram *p) { delete p; };
    RConfigOwned<RConverter>::Free = [](RConverter *p) { delete p; };
    RConfigOwned<RHighlight>::Free = [](RHighlight *p) { delete p; };
    RConfigOwned<RSyntax>::Free = [](RSyntax *p) { delete p; };
    RConfigOwned<RToolBarInfo>::Free = [](RToolBarInfo *p) { delete p; };
    RConfigOwned<RCustomMenu>::Free = [](RCustomMenu *p) { delete p; };
    RConfigOwned<RBookmarkFile>::Free = [](RBookmarkFile *p) { delete p; };

    RConfigListIO &tools = gConfigListIO[R_CFG_EXTERNAL_TOOLS];
    tools.Create = CreateConfigRecord<RExternalProgram>;
    tools.Read = [](void *r, FILE *f, int) { return static_cast<RExternalProgram *>(r)->Read(f); };
    tools.Write = [](const void *r, FILE *f, int) {
        static_cast<const RExternalProgram *>(r)->Write(f);
    };
    tools.Free = FreeConfigRecord<RExternalProgram>;
    tools.MinBytes = 36;

    RConfigListIO &conv = gConfigListIO[R_CFG_CONVERTERS];
    conv.Create = CreateConfigRecord<RConverter>;
    conv.Read = [](void *r, FILE *f, int v) { return static_cast<RConverter *>(r)->Read(f, v); };
    conv.Write = [](const void *r, FILE *f, int) { static_cast<const RConverter *>(r)->Write(f); };
    conv.Free = FreeConfigRecord<RConverter>;
    conv.MinBytes = 12;

    RConfigListIO &hl = gConfigListIO[R_CFG_HIGHLIGHTS];
    hl.Create = CreateConfigRecord<RHighlight>;
    hl.Read = [](void *r, FILE *f, int v) {
        return static_cast<RHighlight *>(r)->ReadConfig(f, v);
    };
    hl.Write = [](const void *r, FILE *f, int) {
        static_cast<const RHighlight *>(r)->WriteConfig(f);
    };
    hl.Free = FreeConfigRecord<RHighlight>;
    hl.MinBytes = 16;

    RConfigListIO &syn = gConfigListIO[R_CFG_SYNTAXES];
    syn.Create = CreateConfigRecord<RSyntax>;
    syn.Read = [](void *r, FILE *f, int v) { return static_cast<RSyntax *>(r)->Read(f, v); };
    syn.Write = [](const void *r, FILE *f, int) { static_cast<const RSyntax *>(r)->Write(f); };
    syn.Free = FreeConfigRecord<RSyntax>;
    syn.MinBytes = 12;

    RConfigListIO &tb = gConfigListIO[R_CFG_TOOLBARS];
    tb.Create = CreateConfigRecord<RToolBarInfo>;
    tb.Read = [](void *r, FILE *f, int v) { return static_cast<RToolBarInfo *>(r)->Read(f, v); };
    tb.Write = [](const void *r, FILE *f, int) { static_cast<const RToolBarInfo *>(r)->Write(f); };
    tb.Free = FreeConfigRecord<RToolBarInfo>;
    tb.MinBytes = 48;

    RConfigListIO &fi = gConfigListIO[R_CFG_FILE_INTERFACES];
    fi.Create = CreateConfigRecord<RFileInterface>;
    fi.Read = [](void *r, FILE *f, int v) { return static_cast<RFileInterface *>(r)->Read(f, v); };
    fi.Write = [](const void *r, FILE *f, int) {
        static_cast<const RFileInterface *>(r)->Write(f);
    };
    fi.Free = FreeConfigRecord<RFileInterface>;
    fi.MinBytes = 8;

    RConfigListIO &te = gConfigListIO[R_CFG_TEMPLATES];
    te.Create = CreateConfigRecord<RTemplateEntry>;
    te.Read = [](void *r, FILE *f, int v) { return static_cast<RTemplateEntry *>(r)->Read(f, v); };
    te.Write = [](const void *r, FILE *f, int v) {
        static_cast<const RTemplateEntry *>(r)->Write(f, v);
    };
    te.Free = FreeConfigRecord<RTemplateEntry>;
    te.MinBytes = 8;

    RConfigListIO &pe = gConfigListIO[R_CFG_PERMISSIONS];
    pe.Create = CreateConfigRecord<RPermission>;
    pe.Read = [](void *r, FILE *f, int) { return static_cast<RPermission *>(r)->Read(f); };
    pe.Write = [](const void *r, FILE *f, int) { static_cast<const RPermission *>(r)->Write(f); };
    pe.Free = FreeConfigRecord<RPermission>;
    pe.MinBytes = 4;

    RConfigListIO &sc = gConfigListIO[R_CFG_SCRIPTS];
    sc.Create = CreateConfigRecord<RScriptRecord>;
    sc.Read = [](void *r, FILE *f, int v) { return static_cast<RScriptRecord *>(r)->Read(f, v); };
    sc.Write = [](const void *r, FILE *f, int v) {
        static_cast<const RScriptRecord *>(r)->Write(f, v);
    };
    sc.Free = FreeConfigRecord<RScriptRecord>;
    sc.MinBytes = 8;

    RConfigListIO &sh = gConfigListIO[R_CFG_SHORTCUTS];
    sh.Create = CreateConfigRecord<RShortcutRecord>;
    sh.Read = [](void *r, FILE *f, int) { return static_cast<RShortcutRecord *>(r)->Read(f); };
    sh.Write = [](const void *r, FILE *f, int) {
        static_cast<const RShortcutRecord *>(r)->Write(f);
    };
    sh.Free = FreeConfigRecord<RShortcutRecord>;
    sh.MinBytes = 16;

    RConfigListIO &nf = gConfigListIO[R_CFG_NEW_FILE_TYPES];
    nf.Create = CreateConfigRecord<RNewFileType>;
    nf.Read = [](void *r, FILE *f, int v) { return static_cast<RNewFileType *>(r)->Read(f, v); };
    nf.Write = [](const void *r, FILE *f, int) { static_cast<const RNewFileType *>(r)->Write(f); };
    nf.Free = FreeConfigRecord<RNewFileType>;
    nf.MinBytes = 12;

    RConfigListIO &fs = gConfigListIO[R_CFG_FILE_STATES];
    fs.Create = []() -> void * { return new RFileSettingsList; };
    fs.Read = [](void *r, FILE *f, int v) {
        return static_cast<RFileSettingsList *>(r)->Read(f, v);
    };
    fs.Write = [](const void *r, FILE *f, int) {
        static_cast<const RFileSettingsList *>(r)->Write(f);
    };
    fs.Free = [](void *r) { delete static_cast<RFileSettingsList *>(r); };

    {
        RConfigListIO &cs = gConfigListIO[R_CFG_CHAR_SETS];
        cs.Create = CreateConfigRecord<RCharSet>;
        cs.Read = [](void *r, FILE *f, int v) { return static_cast<RCharSet *>(r)->Read(f, v); };
        cs.Write = [](const void *r, FILE *f, int) { static_cast<const RCharSet *>(r)->Write(f); };
        cs.Free = FreeConfigRecord<RCharSet>;
        cs.MinBytes = 8;
        RConfigOwned<RCharSet>::Free = [](RCharSet *p) { delete p; };
    }
    RConfigOwned<RFileInterface>::Free = [](RFileInterface *p) { delete p; };
    RConfigOwned<RTemplateEntry>::Free = [](RTemplateEntry *p) { delete p; };
    RConfigOwned<RPermission>::Free = [](RPermission *p) { delete p; };
    RConfigOwned<RScriptRecord>::Free = [](RScriptRecord *p) { delete p; };
    RConfigOwned<RShortcutRecord>::Free = [](RShortcutRecord *p) { delete p; };
    RConfigOwned<RNewFileType>::Free = [](RNewFileType *p) { delete p; };
    RConfigOwned<RFileSettingsList>::Free = [](RFileSettingsList *p) { delete p; };

    RConfigListIO &menu = gConfigListIO[R_CFG_CUSTOM_MENUS];
    menu.Create = CreateConfigRecord<RCustomMenu>;
    menu.Read = [](void *r, FILE *f, int v) { return static_cast<RCustomMenu *>(r)->Read(f, v); };
    menu.Write = [](const void *r, FILE *f, int) { static_cast<const RCustomMenu *>(r)->Write(f); };
    menu.Free = FreeConfigRecord<RCustomMenu>;
    menu.MinBytes = 24;
}

void RConfigFile::SetListIO(RConfigList list, const RConfigListIO &io)
{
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
    const RConfigListIO &io = RConfigFile::GetListIO(which);
    for (int i = 0; i < list.Count; ++i)
        if (io.Free)
            io.Free(list.Items[i]);
    list.Clear();
}

static void WriteConfigList(RConfig &c, RConfigList which, FILE *f)
{
    RList &list = ConfigListOf(c, which);
    const RConfigListIO &io = RConfigFile::GetListIO(which);
    if (!io.Write) {
        // Records nobody can store: writing them as none keeps the file
        // readable; the caller has not registered the record type.
        Q_ASSERT_X(list.Count == 0, "WriteConfigList", "list records without stored form");
        WriteInt32(0, f);
        return;
    }
    WriteInt32(list.Count, f);
    for (int i = 0; i < list.Count; ++i)
        io.Write(list.Items[i], f, RConfigFile::Version);
}

static bool ReadConfigList(RConfig &c, RConfigList which, FILE *f, int v)
{
    RList &list = ConfigListOf(c, which);
    const RConfigListIO &io = RConfigFile::GetListIO(which);
    FreeConfigList(list, which);
    int32_t count = 0;
    if (!ReadRecordCount(f, count, io.MinBytes))
        return false;
    if (count == 0)
        return true;
    if (!io.Create || !io.Read) {
        StreamMarkDamaged(f);
        return false;
    }
    list.SetCapacity(count);
    for (int32_t i = 0; i < count; ++i) {
        void *record = io.Create();
        list.Append(record);
        if (io.Read(record, f, v) != 0 || std::feof(f) || std::ferror(f))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The scalar tables, walked by one visitor for writing, reading, copying.

using RConfigFix = void (*)(RConfig &, int version);

namespace {
// Which way a visitor moves values.
struct RConfigWriter
{
    RConfig &c;
    FILE *f;
    void I32(int32_t &x, int = 0, RConfigFix = nullptr) { WriteInt32(x, f); }
    void U32(uint32_t &x, int = 0) { WriteUInt32(x, f); }
    void I64(Rint64 &x, int = 0) { WriteInt64(x, f); }
    void Str(QString &x, int = 0, RConfigFix = nullptr) { WriteString(x, f); }
    void SList(QStringList &x, int = 0) { WriteQStringList(x, f); }
    void RSList(RStringList &x, int = 0) { WriteStringList(x, f); }
    void Hist(RHistoryList &x, int = 0, RConfigFix = nullptr) { x.Write(f); }
    void Date(QDateTime &x, int = 0) { WriteDateTime(x, f); }
    void Font(QFont &x, int = 0, int = 0) { WriteString(x.toString(), f); }
    void Pair(RColor &x, int = 0, RConfigFix = nullptr) { x.Write(f); }
    void Fixed(int32_t *x, int n, int = 0, int = 0)
    {
        for (int i = 0; i < n; ++i)
            WriteInt32(x[i], f);
    }
    void Counted(int32_t *x, int n, int = 0, RConfigFix = nullptr)
    {
        WriteInt32(n, f);
        Fixed(x, n);
    }
    void DirModes(int32_t *x, int = 0) { Fixed(x, 10); }
    void FileStates(int = 0)
    {
        const RConfigListIO &io = RConfigFile::GetListIO(R_CFG_FILE_STATES);
        if (c.FileStates) {
            io.Write(c.FileStates, f, RConfigFile::Version);
        } else {
            // Nothing remembered yet: an empty list in its stored form.
            void *empty = io.Create();
            io.Write(empty, f, RConfigFile::Version);
            io.Free(empty);
        }
    }
};

struct RConfigReader
{
    RConfig &c;
    FILE *f;
    int v;
    bool ok = true;
    bool Has(int since) const { return v >= since; }
    void Fix(RConfigFix fix)
    {
        if (fix)
            fix(c, v);
    }
    void I32(int32_t &x, int since = 0, RConfigFix fix = nullptr)
    {
        if (!Has(since))
            return;
        ReadRecordInt(f, x);
        Fix(fix);
    }
    void U32(uint32_t &x, int since = 0)
    {
        uint32_t y = 0;
        if (Has(since) && ReadUInt32(y, f) == 1)
            x = y;
    }
    void I64(Rint64 &x, int since = 0)
    {
        Rint64 y = 0;
        if (Has(since) && ReadInt64(y, f) == 1)
            x = y;
    }
    void Str(QString &x, int since = 0, RConfigFix fix = nullptr)
    {
        if (!Has(since))
            return;
        ok = ReadString(x, f) && ok;
        Fix(fix);
    }
    void SList(QStringList &x, int since = 0)
    {
        if (!Has(since))
            return;
        x.clear();
        ok = ReadQStringList(x, f) && ok;
    }
    void RSList(RStringList &x, int since = 0)
    {
        if (Has(since))
            ok = ReadStringList(x, f) && ok;
    }
    void Hist(RHistoryList &x, int since = 0, RConfigFix fix = nullptr)
    {
        if (!Has(since))
            return;
        ok = x.Read(f) && ok;
        Fix(fix);
    }
    void Date(QDateTime &x, int since = 0)
    {
        if (Has(since))
            ReadDateTime(x, f);
    }
    void Font(QFont &x, int since = 0, int ignoreBelow = 0)
    {
        if (!Has(since))
            return;
        QString text;
        ok = ReadString(text, f) && ok;
        // A font without a family (none known when it was written) keeps ours.
        if (v >= ignoreBelow && !text.isEmpty() && !text.startsWith(QLatin1Char(',')))
            x.fromString(text);
    }
    void Pair(RColor &x, int since = 0, RConfigFix fix = nullptr)
    {
        if (!Has(since))
            return;
        x.Read(f);
        Fix(fix);
    }
    void Fixed(int32_t *x, int n, int since = 0, int ignoreBelow = 0)
    {
        if (!Has(since))
            return;
        for (int i = 0; i < n; ++i) {
            int32_t y = x[i];
            ReadRecordInt(f, y);
            if (v >= ignoreBelow)
                x[i] = y;
        }
    }
    // A stored count, then that many values; at most n are kept.
    void Counted(int32_t *x, int n, int since = 0, RConfigFix fix = nullptr)
    {
        if (!Has(since))
            return;
        int32_t count = 0;
        if (!ReadRecordCount(f, count, 4)) {
            ok = false;
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            int32_t y = 0;
            ReadRecordInt(f, y);
            if (i < n)
                x[i] = y;
        }
        Fix(fix);
    }
    void DirModes(int32_t *x, int since = 0)
    {
        if (Has(since))
            Fixed(x, v <= 13004 ? 8 : 10);
    }
    void FileStates(int since = 0)
    {
        if (!Has(since))
            return;
        const RConfigListIO &io = RConfigFile::GetListIO(R_CFG_FILE_STATES);
        if (!c.FileStates)
            c.FileStates = static_cast<RFileSettingsList *>(io.Create());
        ok = io.Read(c.FileStates, f, v) == 0 && ok;
    }
};

// Copies the values of one record into another, in visiting order: the
// collector takes the addresses of the source, the applier assigns.
struct RConfigCollector
{
    RConfig &c;
    std::vector<void *> at;
    void I32(int32_t &x, int = 0, RConfigFix = nullptr) { at.push_back(&x); }
    void U32(uint32_t &x, int = 0) { at.push_back(&x); }
    void I64(Rint64 &x, int = 0) { at.push_back(&x); }
    void Str(QString &x, int = 0, RConfigFix = nullptr) { at.push_back(&x); }
    void SList(QStringList &x, int = 0) { at.push_back(&x); }
    void RSList(RStringList &x, int = 0) { at.push_back(&x); }
    void Hist(RHistoryList &x, int = 0, RConfigFix = nullptr) { at.push_back(&x); }
    void Date(QDateTime &x, int = 0) { at.push_back(&x); }
    void Font(QFont &x, int = 0, int = 0) { at.push_back(&x); }
    void Pair(RColor &x, int = 0, RConfigFix = nullptr) { at.push_back(&x); }
    void Fixed(int32_t *x, int, int = 0, int = 0) { at.push_back(x); }
    void Counted(int32_t *x, int, int = 0, RConfigFix = nullptr) { at.push_back(x); }
    void DirModes(int32_t *x, int = 0) { at.push_back(x); }
    void FileStates(int = 0) { at.push_back(&c.FileStates); }
};

void CopyConfigStrings(const RStringList &from, RStringList &to)
{
    to.Clear();
    for (int i = 0; i < from.GetCount(); ++i)
        to.Append(from.Get(i));
}

struct RConfigApplier
{
    RConfig &c;
    const std::vector<void *> &from;
    size_t i = 0;
    template<class T> T &Next() { return *static_cast<T *>(from[i++]); }
    void I32(int32_t &x, int = 0, RConfigFix = nullptr) { x = Next<int32_t>(); }
    void U32(uint32_t &x, int = 0) { x = Next<uint32_t>(); }
    void I64(Rint64 &x, int = 0) { x = Next<Rint64>(); }
    void Str(QString &x, int = 0, RConfigFix = nullptr) { x = Next<QString>(); }
    void SList(QStringList &x, int = 0) { x = Next<QStringList>(); }
    void RSList(RStringList &x, int = 0) { CopyConfigStrings(Next<RStringList>(), x); }
    void Hist(RHistoryList &x, int = 0, RConfigFix = nullptr)
    {
        RHistoryList &h = Next<RHistoryList>();
        CopyConfigStrings(h.Entries, x.Entries);
        x.Maximum = h.Maximum;
        x.IgnoreCase = h.IgnoreCase;
    }
    void Date(QDateTime &x, int = 0) { x = Next<QDateTime>(); }
    void Font(QFont &x, int = 0, int = 0) { x = Next<QFont>(); }
    void Pair(RColor &x, int = 0, RConfigFix = nullptr) { x = Next<RColor>(); }
    void Fixed(int32_t *x, int n, int = 0, int = 0)
    {
        const int32_t *s = static_cast<const int32_t *>(from[i++]);
        for (int k = 0; k < n; ++k)
            x[k] = s[k];
    }
    void Counted(int32_t *x, int n, int = 0, RConfigFix = nullptr) { Fixed(x, n); }
    void DirModes(int32_t *x, int = 0) { Fixed(x, 10); }
    void FileStates(int = 0)
    {
        // The record moves over; the scratch record frees the old one.
        std::swap(c.FileStates, Next<RFileSettingsList *>());
    }
};
} // namespace

// Table 1: settings, first part.
template<class V> static void VisitConfigTable1(RConfig &c, V &v)
{
    v.I32(c.OnlyOneInstance);
    v.Str(c.TemplateDirectory);
    v.Str(c.ScriptDirectory);
    v.I32(c.HideSplash, 13);
    v.I32(c.CustomScaling, 14013);
    v.I32(c.ScaleFactorCount, 14013);
    v.Counted(c.ScaleFactors, 4, 14013);
    v.I32(c.StartupAction, 0, [](RConfig &r, int ver) {
        if (ver < 15026)
            r.StartupAction = 3;
    });
    v.I32(c.StartPageShowTips);
    v.I32(c.StartPageShowRecent);
    v.I32(c.StartPageShowNews);
    v.I32(c.StartPageShowRepository, 68);
    v.I32(c.StartPageTipIndex);
    v.I32(c.WelcomePending, 0, [](RConfig &r, int ver) {
        if (ver < 15025)
            r.WelcomePending = 1;
        else if (ver <= 16005)
            r.UpgradeNotice = 1;
    });
    v.I32(c.ShowWelcomeOnStartup);
    v.I32(c.ShowMsgReplaceInFilesUndo);
    v.I32(c.ShowMsgOptionsClose1, 34);
    v.I32(c.ShowMsgOptionsClose2, 84);
    v.I32(c.ShowMsgOptionsClose3, 44);
    v.I32(c.ShowMsgOptionsClose4, 71);
    v.I32(c.ShowMsgOptionsClose5, 73);
    v.I32(c.ShowMsgShortcutConflict, 13022);
    v.Str(c.StartupTextA);
    v.I32(c.CheckForUpdates);
    v.I32(c.UpdateCheckDays);
    v.I32(c.UpdateCheckPending, 77);
    v.I32(c.RepositoryUpdatePending);
    v.Date(c.LastUpdateCheck, 75);
    v.I32(c.ReservedValueA, 76);
    v.I32(c.ShowNewVersion, 60);
    v.Str(c.NewVersionText1, 60);
    v.Str(c.NewVersionText2, 60);
    v.I32(c.NewFileInterfaceId);
    v.I32(c.OpenInterfaceId);
    v.I32(c.OpenInterfaceAuto);
    v.I32(c.RememberInterface);
    v.I32(c.RememberCursorPos, 9000);
    v.I32(c.LinkHandling, 11017);
    v.I32(c.FileBarEnabled, 20, [](RConfig &r, int ver) {
        if (ver <= 11007)
            r.FileBarEnabled = 0;
    });
    v.I32(c.FileBarEnabledScripts, 20, [](RConfig &r, int ver) {
        if (ver <= 11007)
            r.FileBarEnabledScripts = 0;
    });
    v.Fixed(c.FileBarItems, 3, 9005);
    v.I32(c.FileBarShowRun, 11004);
    v.I32(c.FileBarShowRepository, 11004);
    v.I32(c.FileBarShowDebug, 11004);
    v.I32(c.EditorSplitOrientation, 55);
    v.Str(c.TemplateRepositoryDirectory, 69);
    v.Str(c.ScriptRepositoryDirectory, 69);
    v.Str(c.SyntaxDirectory, 15017);
    v.Str(c.SyntaxLibraryDirectory, 15017);
    v.Str(c.LastDirectory);
    v.Str(c.LastTemplateDirectory);
    v.Str(c.LastScriptDirectory);
    v.Str(c.LastOpenDirectory, 58);
    v.Str(c.LastSaveDirectory, 58);
    v.Str(c.LastImportDirectory, 58);
    v.Str(c.LastExportDirectory, 58);
    v.Str(c.LastProjectDirectory, 13005);
    v.Str(c.LastDirectoryA, 13007);
    v.Str(c.LastWorkspaceDirectory, 13016);
    v.Str(c.LastSettingsDirectory, 13018);
    v.DirModes(c.DirectoryModes, 58);
    v.Str(c.LastDirectoryB, 15020);
    v.I32(c.TemplateResultsShown);
    v.I32(c.TabGroupScriptTemplate);
    v.I32(c.TabGroupSyntax, 15015);
    v.I32(c.NextUserId);
    v.I32(c.NextCharSetId, 9008);
    v.I32(c.CharSetsRecent, 9008);
    v.I32(c.NextSyntaxId, 15021);
    v.I32(c.SyntaxHighlightEnabled, 15030);
    v.I32(c.OpenDuplicate, 13001);
    v.I32(c.CreateMissingFile, 13001);
    v.I32(c.TabGroupMain, 13001);
    v.I32(c.TabLocation, 13001);
    v.I32(c.RememberSelection, 13001);
    v.I32(c.TabGroupStyle, 17001);
    v.I32(c.RememberLastScript, 13029);
    v.I32(c.RememberLastTemplate, 13029);
    v.I32(c.RememberLastSyntax, 15023);
    v.I32(c.TabTearOff, 13004);
    v.I32(c.TabTitleBar, 16000);
    v.I32(c.TabShowFileName, 16000);
    v.I32(c.ForceReadOnly, 16007);
    v.Hist(c.RecentFiles, 0, [](RConfig &r, int ver) {
        if (ver <= 16015)
            r.RecentFiles.Maximum = 128;
    });
    v.FileStates(32);
    v.Hist(c.RecentProjects);
    v.RSList(c.FavoriteFiles);
    v.Str(c.LastProjectFile, 13012);
}

// Table 3: settings, second part.
template<class V> static void VisitConfigTable3(RConfig &c, V &v)
{
    v.Hist(c.FindHistory);
    v.Hist(c.ReplaceHistory);
    v.Hist(c.GotoHistory);
    v.Hist(c.SelectStartHistory);
    v.Hist(c.SelectSizeHistory);
    v.Hist(c.FindInFilesFolderHistory);
    v.Hist(c.FindInFilesMaskHistory);
    v.Hist(c.TextToolHistory1, 17004);
    v.Hist(c.TextToolHistory2, 17004);
    v.Hist(c.TextToolHistory3, 17004);
    v.Str(c.DateFormat, 8019);
    v.Str(c.TimeFormat, 8019);
    v.I32(c.HexDisplayFormat, 16013);
    v.I32(c.RepositoryCheckUpdates, 66);
    v.I32(c.RepositoryCheckDays, 66);
    v.I32(c.RepositoryAskToInstall, 66);
    v.I32(c.RepositoryTermsUseAccepted, 66);
    v.I32(c.RepositoryTermsUploadAccepted, 66);
    v.SList(c.RepositoryList1, 65);
    v.SList(c.RepositoryList2, 65);
    v.Str(c.RepositoryText1, 65);
    v.Str(c.RepositoryText2, 65);
    v.Date(c.RepositoryLastCheck, 67);
    v.I32(c.RepositoryNewItemsPending, 78);
    v.I32(c.RepositoryLastRevision, 78);
    v.I32(c.RepositoryPreviousRevision, 78);
    v.I32(c.RepositoryShowNewItems, 78);
    v.Date(c.RepositoryLastUpdate, 79);
    v.I32(c.RepositoryStateE, 79);
    v.SList(c.StartupList, 81);
}

static void ConfigTempToVariableForm(QString &value)
{
    const QString variableForm = GetTempDir(true, false);
    QString expandedValue, expandedTemp;
    if (value == variableForm)
        return;
    if (ExpandPathVariables(variableForm, expandedTemp) != 0)
        return;
    if (ExpandPathVariables(value, expandedValue) != 0)
        expandedValue = value;
    auto strip = [](QString s) {
        while (s.size() > 1 && s.endsWith(QLatin1Char('/')))
            s.chop(1);
        return s;
    };
    if (strip(expandedValue) == strip(expandedTemp))
        value = variableForm;
}

// Table 5: settings, third part.
template<class V> static void VisitConfigTable5(RConfig &c, V &v)
{
    v.Fixed(c.CustomColors, 16, 0, 87);
    v.I32(c.HistorySize);
    v.I32(c.GeneralValueA);
    v.I32(c.RememberLastProject);
    v.I32(c.UseSystemClipboard);
    v.I32(c.PasteMiddleClick, 13027);
    v.I32(c.AutoCopyAsHexText, 16024);
    v.I32(c.GeneralValueB);
    v.I32(c.GeneralValueC);
    v.I32(c.Backup);
    v.I32(c.BackupSizeLimit);
    v.Str(c.BackupDirectory);
    v.Str(c.BackupExtension);
    v.I32(c.BackupExtensionMode);
    v.I32(c.MemoryLimitMode);
    v.I32(c.MemoryLimit);
    v.I32(c.MemoryPercent);
    v.Str(c.SwapDirectory, 0, [](RConfig &r, int ver) {
        if (ver <= 17008)
            ConfigTempToVariableForm(r.SwapDirectory);
    });
    v.Str(c.TempDirectory, 0, [](RConfig &r, int ver) {
        if (ver <= 17008)
            ConfigTempToVariableForm(r.TempDirectory);
    });
    v.Str(c.RecoveryDirectory, 17009, [](RConfig &r, int ver) {
        if (ver <= 17012 && RConfigFile::NormaliseRecoveryDirHook)
            RConfigFile::NormaliseRecoveryDirHook(r.RecoveryDirectory);
    });
    v.I32(c.Recovery, 17010);
    v.I32(c.RecoverySeconds, 17010);
    v.I32(c.CacheKeepSize, 17010);
    v.I32(c.CacheKeepCount, 17010);
    v.I32(c.CacheRecoverySize, 17010);
    v.I32(c.CacheRecoveryCount, 17010);
    v.I32(c.TreesitterMemoryMode, 15032);
    v.I32(c.TreesitterMemoryLimit, 15032);
    v.I32(c.TreesitterMemoryPercent, 15032);
    v.I32(c.TreesitterBlockSize, 15032);
    v.I32(c.HighlightModified);
    v.Pair(c.LegacyColorPairA);
    v.Pair(c.LegacyColorPairB);
    v.Pair(c.LegacyColorPairC);
    v.Pair(c.LegacyColorPairD, 0, [](RConfig &r, int ver) {
        if (ver <= 82 && r.LegacyColorPairD.back == 0xF67745)
            r.LegacyColorPairD.back = 0xFF9933;
    });
    v.Pair(c.LegacyColorPairE);
    v.Pair(c.LegacyColorPairF);
    v.I32(c.LegacyColorA);
    v.I32(c.LegacyColorB);
    v.I32(c.LegacyColorC);
    v.I32(c.LegacyColorD);
    v.I32(c.SeparatorWidth, 0, [](RConfig &r, int ver) {
        if (ver <= 86)
            r.SeparatorWidth = 3;
    });
    v.I32(c.SeparatorSpacing, 87);
    v.I32(c.HighlightLine);
    v.I32(c.HighlightLineHex, 14003);
    v.I32(c.HighlightLineHexOverlay, 14003);
    v.I32(c.HighlightCurrentByte);
    v.I32(c.ShadowCursor);
    v.I32(c.CaretStyle, 14000);
    v.I32(c.CaretHeight, 14000);
    v.I32(c.CaretInsert, 14000);
    v.I32(c.CaretOverwrite, 14000);
    v.I32(c.LowercaseHex, 14007);
    v.I32(c.EditorValueA, 14007);
    v.I32(c.LineNumbersSpace, 15010);
    v.I32(c.LegacyColorE);
    v.I32(c.LegacyColorF);
    v.I32(c.LegacyColorG, 0, [](RConfig &r, int ver) {
        if (ver <= 81 && r.LegacyColorG == -5)
            r.LegacyColorG = -2;
    });
    v.I32(c.LegacyColorH);
    v.I32(c.HighlightVariables);
    v.I32(c.HighlightStruct, 14008);
    v.I32(c.LegacyColorI);
    v.I32(c.MinAddressDigitsHex);
    v.I32(c.MinAddressDigitsText, 16015);
    v.I32(c.MinimizeAddressDigits, 14011);
    v.I32(c.ShowVariableHints);
    v.I32(c.ResizeCharArea, 13028);
    v.Str(c.IncludeDirectories);
    v.I32(c.LegacyColorJ);
    v.I32(c.ShowColonInAddress);
    v.I32(c.ShowColonAfterAddress, 13026);
    v.I32(c.ShowTypeSpecifiers, 14012);
    v.I32(c.MouseWheelLines, 0, [](RConfig &r, int ver) {
        if (ver <= 15007 && r.MouseWheelLines == 2)
            r.MouseWheelLines = 3;
    });
    v.I32(c.AnimatedScrolling, 15009);
    v.I32(c.MinimizeHorizontalScrolling, 15009);
    v.I32(c.ShowShadow, 11009);
    v.I32(c.HomeAlwaysZero);
    v.I32(c.DefaultLinefeedAscii);
    v.I32(c.DefaultLinefeedEbcdic);
    v.I32(c.DefaultLinefeedUnicode);
    v.Pair(c.LegacyColorPairG, 13);
    v.U32(c.LegacyColorK, 13);
    v.U32(c.LegacyColorL, 13);
    v.Pair(c.LegacyColorPairH, 43);
    v.I32(c.AutoHideDelay, 43);
    v.I32(c.LineLength, 43);
    v.I32(c.AutoHide, 46);
    v.I32(c.BarsAbove, 17002);
    v.Pair(c.LegacyColorPairI, 51);
    v.I32(c.AutoHideFloatingTab, 59);
    v.I32(c.ShowStartupAllClosed, 59);
    v.I32(c.KeepForLater, 17008);
    v.I32(c.WhitespaceLinefeeds, 10002);
    v.I32(c.WhitespaceLinefeedsDifferent, 10002);
    v.Counted(c.WhitespaceSymbols, 10, 10002, [](RConfig &r, int ver) {
        if (ver <= 16002 && r.WhitespaceSymbols[9] == 11182)
            r.WhitespaceSymbols[9] = 10136;
    });
    v.Pair(c.LegacyColorPairJ);
    v.I32(c.LegacyColorM);
    v.I32(c.LegacyColorN);
    v.Pair(c.LegacyColorPairK);
    v.I32(c.LegacyColorO);
    v.I32(c.LegacyColorP);
    v.Pair(c.LegacyColorPairL);
    v.I32(c.AlwaysInsert);
    v.I32(c.SelectAfterPaste);
    v.I32(c.WarnOnInsert);
    v.I32(c.AllowDeleteOverwrite, 48);
    v.I32(c.MaxUndoRecords);
    v.Str(c.InsertDateFormat);
    v.Str(c.InsertColorFormat, 16);
    v.I32(c.InsertColorSetting);
    v.I32(c.ImportHexFilter, 0, [](RConfig &r, int ver) {
        if (ver <= 4)
            r.ImportHexFilter += 1;
    });
    v.I32(c.ExportSettingA);
    v.I32(c.ExportSettingB);
    v.I32(c.ExportSettingC);
    v.Str(c.ExportText);
    v.Fixed(c.ExportValues, 9);
    v.Str(c.ImportByte);
    v.I32(c.IntelHexAddressMode);
    v.I32(c.ExportSettingD);
    v.I32(c.ImportIntelHexDragDrop, 47);
    v.I32(c.ImportMotorolaDragDrop, 47);
    v.I32(c.MotorolaHexAddressMode, 9010);
    v.I32(c.ExportSettingE, 9010);
    v.I32(c.IntelStartingAddress, 13025);
    v.I32(c.MotorolaStartingAddress, 13025);
    v.I32(c.HexTextSpaces, 16012);
    v.I32(c.HexTextLinefeeds, 16012);
    v.I32(c.ShowWarnings);
    v.U32(c.WarningMask, 10015);
    v.I32(c.ShowOutputScript);
    v.I32(c.ShowOutputTemplate, 85);
    v.I32(c.ShowLocalVariables);
    v.I32(c.ShowLocalVariables2);
    v.I32(c.PermissionDeny, 45, [](RConfig &r, int ver) {
        if (ver <= 9002) {
            if (r.PermissionDeny == 2)
                r.PermissionDeny = 68;
            else if (r.PermissionDeny == 1)
                r.PermissionDeny = 64;
        }
    });
    v.I32(c.BreakpointsPersistent, 10006);
    v.I32(c.DebugShowHint, 10009);
    v.I32(c.ShowEditAfterRun, 11013);
    v.I32(c.UnoptimizedArraysCollapsible, 13020);
    v.I32(c.CompileErrorAction, 10014);
    v.I32(c.InspectorCustom, 33);
    v.Str(c.InspectorTemplate, 33);
    v.I32(c.WorkspaceSortFiles, 37);
    v.I32(c.WorkspaceSortProjects, 13008);
    v.I32(c.WorkspaceShowOpen, 13009);
    v.I32(c.WorkspaceShowProject, 13009);
    v.I32(c.WorkspaceShowFavorite, 13009);
    v.I32(c.WorkspaceShowRecent, 13009);
    v.I32(c.WorkspaceShowRecentProjects, 13009);
    v.I32(c.WorkspaceShowBookmarked, 13009);
    v.I32(c.WorkspaceHeadersBold, 13009);
    v.I32(c.WorkspaceModifiedBold, 13009);
    v.I32(c.WorkspaceFavoriteIcons, 13017);
    v.Font(c.FontDefaultHex, 17);
    v.Font(c.FontDefaultText, 17);
    v.Font(c.FontWorkspace, 17, 8000);
    v.Font(c.FontInspector, 17, 8000);
    v.Font(c.FontOutput, 17, 8000);
    v.Font(c.FontOutputPanel, 17, 8000);
    v.Font(c.FontTemplateResults, 17, 8000);
    v.Font(c.FontApplication, 11011);
    v.Font(c.FontDockHeader, 11011);
    v.I32(c.LineSpacing1, 14015);
    v.I32(c.LineSpacing2, 14015);
    v.I32(c.LimitClipboard, 12008);
    v.I64(c.ClipboardLimit, 12008);
    v.I32(c.AllowIMEs, 12008);
}

template<class V> static void VisitConfigScalars(RConfig &c, V &v)
{
    VisitConfigTable1(c, v);
    VisitConfigTable3(c, v);
    VisitConfigTable5(c, v);
}

// ---------------------------------------------------------------------------
// Whole stream

static void WriteConfigListAt(RConfig &c, RConfigList which, FILE *f, int v)
{
    RList &list = ConfigListOf(c, which);
    const RConfigListIO &io = RConfigFile::GetListIO(which);
    WriteInt32(io.Write ? list.Count : 0, f);
    for (int i = 0; io.Write && i < list.Count; ++i)
        io.Write(list.Items[i], f, v);
}

static const RConfigList kConfigTable2Order[] = {
    R_CFG_FILE_INTERFACES, R_CFG_TEMPLATES,  R_CFG_PERMISSIONS, R_CFG_SCRIPTS,
    R_CFG_EXTERNAL_TOOLS,  R_CFG_CONVERTERS, R_CFG_HIGHLIGHTS,  R_CFG_SYNTAXES};

void RConfigFile::WriteStream(RConfig &c, FILE *f)
{
    MakeConfigListIO();
    WriteTag("%CFG", f, Version);
    RConfigWriter w{c, f};
    VisitConfigTable1(c, w);
    for (RConfigList list : kConfigTable2Order)
        WriteConfigList(c, list, f);
    WriteConfigList(c, R_CFG_SHORTCUTS, f);
    WriteConfigList(c, R_CFG_TOOLBARS, f);
    WriteConfigList(c, R_CFG_CUSTOM_MENUS, f);
    WriteConfigList(c, R_CFG_NEW_FILE_TYPES, f);
    WriteConfigList(c, R_CFG_CHAR_SETS, f);
    VisitConfigTable3(c, w);
    for (int row = 1; row <= RStateBlocks::RowCount; ++row)
        RStateBlocks::Get(row)->Write(f, Version);
    VisitConfigTable5(c, w);
    WriteTag("%CFE", f, 1);
}

namespace {
// Writes only what files of version v held.
struct RConfigGatedWriter : RConfigWriter
{
    int v;
    bool Has(int since) const { return v >= since; }
    void I32(int32_t &x, int since = 0, RConfigFix = nullptr)
    {
        if (Has(since))
            RConfigWriter::I32(x);
    }
    void U32(uint32_t &x, int since = 0)
    {
        if (Has(since))
            RConfigWriter::U32(x);
    }
    void I64(Rint64 &x, int since = 0)
    {
        if (Has(since))
            RConfigWriter::I64(x);
    }
    void Str(QString &x, int since = 0, RConfigFix = nullptr)
    {
        if (Has(since))
            RConfigWriter::Str(x);
    }
    void SList(QStringList &x, int since = 0)
    {
        if (Has(since))
            RConfigWriter::SList(x);
    }
    void RSList(RStringList &x, int since = 0)
    {
        if (Has(since))
            RConfigWriter::RSList(x);
    }
    void Hist(RHistoryList &x, int since = 0, RConfigFix = nullptr)
    {
        if (Has(since))
            RConfigWriter::Hist(x);
    }
    void Date(QDateTime &x, int since = 0)
    {
        if (Has(since))
            RConfigWriter::Date(x);
    }
    void Font(QFont &x, int since = 0, int = 0)
    {
        if (Has(since))
            RConfigWriter::Font(x);
    }
    void Pair(RColor &x, int since = 0, RConfigFix = nullptr)
    {
        if (Has(since))
            RConfigWriter::Pair(x);
    }
    void Fixed(int32_t *x, int n, int since = 0, int = 0)
    {
        if (Has(since))
            RConfigWriter::Fixed(x, n);
    }
    void Counted(int32_t *x, int n, int since = 0, RConfigFix = nullptr)
    {
        if (Has(since))
            RConfigWriter::Counted(x, n);
    }
    void DirModes(int32_t *x, int since = 0)
    {
        if (Has(since))
            RConfigWriter::Fixed(x, v <= 13004 ? 8 : 10);
    }
    void FileStates(int since = 0)
    {
        if (Has(since))
            RConfigWriter::FileStates();
    }
};

// What a read gathers besides the scratch record.
struct RConfigScratch
{
    std::unique_ptr<RStateBlock> blocks[RStateBlocks::RowCount];
    std::vector<RThemeStyle *> oldThemeStyles;
    ~RConfigScratch()
    {
        for (RThemeStyle *s : oldThemeStyles)
            delete s;
    }
};
} // namespace

void RConfigFile::WriteStreamForVersion(RConfig &c, FILE *f, int v)
{
    MakeConfigListIO();
    WriteTag("%CFG", f, v);
    RConfigGatedWriter w{{c, f}, v};
    VisitConfigTable1(c, w);
    for (RConfigList list : kConfigTable2Order)
        if (list != R_CFG_PERMISSIONS || v >= 45)
            WriteConfigListAt(c, list, f, v);
    if (v >= 53 && v <= 8001)
        WriteInt32(0, f);
    WriteConfigListAt(c, R_CFG_SHORTCUTS, f, v);
    WriteConfigListAt(c, R_CFG_TOOLBARS, f, v);
    if (v >= 50)
        WriteConfigListAt(c, R_CFG_CUSTOM_MENUS, f, v);
    if (v >= 9002)
        WriteConfigListAt(c, R_CFG_NEW_FILE_TYPES, f, v);
    if (v >= 9008)
        WriteConfigListAt(c, R_CFG_CHAR_SETS, f, v);
    VisitConfigTable3(c, w);
    for (int row = 1; row <= RStateBlocks::RowCount; ++row) {
        if (row == 16 && v <= RStateBlocks::OldFindBarVersion)
            RStateBlocks::WriteOldFindBarBlock(f);
        if (row != 52 || v >= 87)
            RStateBlocks::Get(row)->Write(f, v);
    }
    VisitConfigTable5(c, w);
    WriteTag("%CFE", f, 1);
}

// Steps that act on the lists while they are read (the records here).
static void UpgradeConfigSyntaxes(RConfig &c, int v)
{
    if (v > 16999)
        return;
    for (int i = 0; i < c.Syntaxes.Count; ++i) {
        RSyntax *s = c.Syntaxes.At<RSyntax>(i);
        switch (s->Id) {
        case 1:
        case 2:
            s->Beautifier = 0;
            break;
        case 11:
            s->Beautifier = 1;
            break;
        case 3:
            s->Beautifier = 2;
            break;
        case 20:
            s->Beautifier = 3;
            break;
        case 21:
        case 46:
            s->Beautifier = 4;
            break;
        case 22:
        case 23:
            s->Beautifier = 5;
            break;
        case 32:
            s->Beautifier = 6;
            break;
        case 5:
            s->Beautifier = 7;
            break;
        default:
            break;
        }
    }
}

static void UpgradeConfigMenuNames(RConfig &c, int v)
{
    if (v > 15032)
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
    if (v <= 49 || c.CustomMenus.Count == 0)
        return; // up to 49 the default menus replace them (with the lists)
    RCustomMenu *m = c.CustomMenus.At<RCustomMenu>(0);
    if (m->items.Count == 0)
        return;
    auto ins = [m](const char *name, const char *anchor, bool after) {
        m->InsertItemNear(QLatin1String(name), QLatin1String(anchor), after);
    };
    if (v <= 10015) {
        ins("ActionDebugRunToCursor", "ActionSearchJumpToTemplateVariable", true);
        ins("ActionDebugBreakpoint", "ActionSearchJumpToTemplateVariable", true);
    }
    if (v <= 11004) {
        ins("ActionViewRepositoryMenu", "ActionEditProperties", false);
        ins("ActionTemplateRunPopup", "ActionSearchJumpToTemplateVariable", false);
        ins("ActionTemplateRunOffset", "ActionSearchJumpToTemplateVariable", false);
        ins("SeparatorOffset", "ActionSearchJumpToTemplateVariable", false);
    }
    if (v <= 13020) {
        ins("ActionSearchFindClear", "ActionCustomizeEditorMenu", false);
        ins("ActionToolsCompareClear", "ActionCustomizeEditorMenu", false);
    }
    if (v <= 16019)
        ins("ActionViewHighlightClear", "ActionCustomizeEditorMenu", false);
}

static RFileInterface *ConfigInterfaceNamed(RConfig &c, const char *name)
{
    for (int i = 0; i < c.FileInterfaces.Count; ++i) {
        RFileInterface *fi = c.FileInterfaces.At<RFileInterface>(i);
        if (fi->name == QLatin1String(name))
            return fi;
    }
    return nullptr;
}

static void UpgradeConfigInspectorTemplate(RConfig &c)
{
    const QString fresh = GetProgramDataDir(true) + QStringLiteral("Inspector.bt");
    const QString repository =
        c.GetTemplateRepositoryDirectory(true) + QStringLiteral("Inspector.bt");
    QString current;
    if (ExpandPathVariables(c.InspectorTemplate, current) != 0)
        current.clear();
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
        if (answer != 0)
            return;
    }
    c.InspectorTemplate = QStringLiteral("($TEMPLATE_REPOS_DIR)/Inspector.bt");
    if (c.InspectorCustom && RDefaultListHooks::InstallByName)
        RDefaultListHooks::InstallByName(0, QStringLiteral("Inspector.bt"), c.Templates, nullptr,
                                         1);
}

static bool ConfigInterfaceIsText(const RFileInterface *fi)
{
    return !fi->IsHexMode();
}

// The upgrade steps of older files, in their order.
static void UpgradeConfigInterfaces(RConfig &c, int v)
{
    RList &list = c.FileInterfaces;
    auto each = [&list](auto fn) {
        for (int i = 0; i < list.Count; ++i)
            fn(list.At<RFileInterface>(i));
    };
    if (v <= 12 && !ConfigInterfaceNamed(c, "UTF-&8") && !ConfigInterfaceNamed(c, "B&inary"))
        c.AddUtf8AndBinaryInterfaces(list);
    if (v <= 15)
        each([&c](RFileInterface *fi) {
            if (fi->fileMasks == QLatin1String("Drive ?:*,Physical Drive *:"))
                fi->fileMasks = QStringLiteral("Drive *:*,Physical Drive *:*");
            const QFont &def = fi->IsHexMode() ? c.FontDefaultHex : c.FontDefaultText;
            if (fi->font != def)
                fi->useDefaultFont = 0;
        });
    if (v <= 32)
        if (RFileInterface *text = ConfigInterfaceNamed(c, "&Text"))
            text->wordWrapMode = 0;
    if (v <= 15026)
        for (const char *name : {"&Text", "&Code", "Ta&gged"})
            if (RFileInterface *fi = ConfigInterfaceNamed(c, name))
                fi->charSet = 20;
    UpgradeConfigMenuActions(c, v);
    if (v <= 53) {
        c.AddTaggedInterface(list);
        each([](RFileInterface *fi) {
            if (ConfigInterfaceIsText(fi) && fi->statusSelectionFormat == 2)
                fi->statusSelectionFormat = 4;
        });
    }
    if (v <= 56)
        each([&c](RFileInterface *fi) {
            fi->defaultLinefeeds = fi->charSet == 3   ? c.DefaultLinefeedEbcdic
                                   : fi->charSet == 4 ? c.DefaultLinefeedUnicode
                                                      : c.DefaultLinefeedAscii;
        });
    if (v <= 9001) {
        for (int i = list.Count - 1; i >= 0; --i) {
            RFileInterface *fi = list.At<RFileInterface>(i);
            if (fi->name == QLatin1String("HT&ML") || fi->name == QLatin1String("PHP")) {
                list.Delete(i);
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
    if (v <= 15024) {
        each([](RFileInterface *fi) {
            if (ConfigInterfaceIsText(fi))
                fi->addressesHidden = 0;
            else
                fi->highlightAuto = 0;
        });
        if (v <= 82) {
            c.InstallDefaultTemplates(c.Templates, false, true);
            c.InstallDefaultScripts(c.Scripts, false, true);
        }
        if (v <= 14016)
            c.InstallDefaultTemplates(c.Templates, false, true);
        if (v <= 12008 && RConfigFile::CheckInspectorTemplate)
            UpgradeConfigInspectorTemplate(c);
    }
}

static void ApplyConfigFontRules(RConfig &c, int v)
{
    if (v <= 82)
        c.FontDefaultHex = GetDefaultEditorFont(false);
    if (v <= 11007) {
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
    if (v <= 16001) {
        c.FontWorkspace = GetApplicationFont(0);
        c.FontInspector = GetApplicationFont(0);
        c.FontOutput = GetApplicationFont(0);
        c.FontTemplateResults = GetApplicationFont(0);
        c.FontDockHeader = GetLargeApplicationFont(0);
    }
}

static void SetConfigListDefaults(RConfig &c, RConfigList list)
{
    if (RConfigFile::DefaultListHook) {
        RConfigFile::DefaultListHook(c, list);
        return;
    }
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

// Steps that Part of the reading places right after the lists.
static void UpgradeConfigListsWhileRead(RConfig &c, int v)
{
    if (v <= 16007)
        RConfig::AddZerosHighlight(c.Highlights);
    if (v <= 16999)
        if (RFileInterface *tagged = ConfigInterfaceNamed(c, "Ta&gged"))
            tagged->beautifierIndex = 7;
    if (v <= 10002)
        c.AddToolbarInfo(c.Toolbars, 13);
    if (v <= 11005)
        for (int id : {5, 7, 8, 12})
            c.AddToolbarInfo(c.Toolbars, id);
    if (v <= 17006)
        c.AddToolbarInfo(c.Toolbars, 14);
    for (int i = 0; i < c.FileInterfaces.Count; ++i) {
        RFileInterface *fi = c.FileInterfaces.At<RFileInterface>(i);
        if (v <= 10006 && !fi->IsHexMode())
            fi->addressesHidden = 1;
    }
}

// Reads everything after the header into the scratch record s; 0, or one of
// the failure results.
static int ReadConfigBody(RConfig &s, RConfigScratch &x, FILE *f, int v)
{
    RConfigReader r{s, f, v};
    VisitConfigTable1(s, r);
    bool ok = r.ok;
    for (RConfigList list : kConfigTable2Order) {
        if (list == R_CFG_PERMISSIONS && v < 45)
            continue;
        ok = ok && ReadConfigList(s, list, f, v);
    }
    if (ok && v >= 53 && v <= 8001) {
        int32_t count = 0;
        ok = ReadRecordCount(f, count, 12);
        for (int32_t i = 0; ok && i < count; ++i) {
            RThemeStyle *style = new RThemeStyle;
            x.oldThemeStyles.push_back(style);
            style->Read(f, v);
            ok = !std::feof(f);
        }
    }
    ok = ok && ReadConfigList(s, R_CFG_SHORTCUTS, f, v);
    ok = ok && ReadConfigList(s, R_CFG_TOOLBARS, f, v);
    if (v >= 50)
        ok = ok && ReadConfigList(s, R_CFG_CUSTOM_MENUS, f, v);
    if (v >= 9002)
        ok = ok && ReadConfigList(s, R_CFG_NEW_FILE_TYPES, f, v);
    if (v >= 9008)
        ok = ok && ReadConfigList(s, R_CFG_CHAR_SETS, f, v);
    if (!ok)
        return RConfigFile::R_CFG_READ_CORRUPT;
    // Lists an older file does not hold take their defaults.
    if (v <= 15001)
        SetConfigListDefaults(s, R_CFG_SYNTAXES);
    if (v < 50)
        SetConfigListDefaults(s, R_CFG_CUSTOM_MENUS);
    if (v < 9002)
        SetConfigListDefaults(s, R_CFG_NEW_FILE_TYPES);
    if (v < 9008)
        SetConfigListDefaults(s, R_CFG_CHAR_SETS);
    UpgradeConfigListsWhileRead(s, v);
    UpgradeConfigSyntaxes(s, v);
    UpgradeConfigMenuNames(s, v);
    if (s.CharSets.Count == 0 || s.FileInterfaces.Count == 0)
        return RConfigFile::R_CFG_READ_NO_LISTS;
    RConfigReader r3{s, f, v};
    VisitConfigTable3(s, r3);
    for (int row = 1; row <= RStateBlocks::RowCount; ++row) {
        if (row == 16)
            RStateBlocks::SkipOldFindBarBlock(f, v);
        x.blocks[row - 1].reset(RStateBlocks::Get(row)->Clone());
        x.blocks[row - 1]->Read(f, v);
    }
    RConfigReader r5{s, f, v};
    VisitConfigTable5(s, r5);
    ApplyConfigFontRules(s, v);
    int32_t trailer = 0;
    if (!r3.ok || !r5.ok || !ReadTag("%CFE", f, &trailer) || std::ferror(f))
        return RConfigFile::R_CFG_READ_CORRUPT;
    return RConfigFile::R_CFG_READ_OK;
}

static void SwapConfigList(RList &a, RList &b)
{
    std::swap(a.Items, b.Items);
    std::swap(a.Count, b.Count);
    std::swap(a.Capacity, b.Capacity);
}

// Moves what was read from the scratch record into the live one.
static void ApplyConfigScratch(RConfig &live, RConfig &s, RConfigScratch &x, int v)
{
    RConfigCollector col{s, {}};
    VisitConfigScalars(s, col);
    RConfigApplier app{live, col.at};
    VisitConfigScalars(live, app);
    live.UpgradeNotice = s.UpgradeNotice;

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
    s.Shortcuts.Clear();
    if (v <= 9001)
        live.SetDefaultShortcuts(kept);
    if (v <= 53)
        FreeConfigList(kept, R_CFG_SHORTCUTS);

    for (int row = 1; row <= RStateBlocks::RowCount; ++row)
        if (x.blocks[row - 1])
            RStateBlocks::Get(row)->Assign(*x.blocks[row - 1]);
    RStateBlocks::AddOldThemeStyles(x.oldThemeStyles);
}

namespace {
// Frees what the scratch record still holds through the lists' own record
// functions (some record types have no other freeing function).
struct RConfigScratchLists
{
    RConfig &c;
    ~RConfigScratchLists()
    {
        for (int l = 0; l < R_CFG_FILE_STATES; ++l)
            FreeConfigList(ConfigListOf(c, RConfigList(l)), RConfigList(l));
        const RConfigListIO &io = RConfigFile::GetListIO(R_CFG_FILE_STATES);
        if (c.FileStates && io.Free)
            io.Free(c.FileStates);
        c.FileStates = nullptr;
    }
};
} // namespace

int RConfigFile::ReadStream(RConfig &config, FILE *f, int v)
{
    MakeConfigListIO();
    RConfig scratch;
    RConfigScratchLists release{scratch};
    scratch.ConfigFileName = config.ConfigFileName;
    scratch.BookmarkFileName = config.BookmarkFileName;
    RConfigScratch x;
    const int result = ReadConfigBody(scratch, x, f, v);
    if (result != R_CFG_READ_OK)
        return result;
    if (v <= 15024 && OldThemeUpgradeHook)
        OldThemeUpgradeHook(scratch);
    UpgradeConfigInterfaces(scratch, v);
    ApplyConfigScratch(config, scratch, x, v);
    return R_CFG_READ_OK;
}

// ---------------------------------------------------------------------------
// Files

void RConfigFile::SetDefaultLists(RConfig &config)
{
    MakeConfigListIO();
    if (SetDefaultListsHook)
        SetDefaultListsHook(config);
    else
        config.SetDefaultLists();
}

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
    return config.OnlyOneInstance != 0 && FileExists(ConfigLockName(config));
}

bool RConfigFile::ReadStartup(RConfig &c)
{
    FILE *f = OpenFileRetry(c.ConfigFileName, "rb", R_FILE_TRIES);
    if (!f)
        f = FindOlderConfigFile(c);
    if (!f)
        return true;
    int32_t v = 0;
    if (!ReadTag("%CFG", f, &v) || v < 2 || v > Version) {
        std::fclose(f);
        return true;
    }
    ReadRecordInt(f, c.OnlyOneInstance);
    ReadString(c.TemplateDirectory, f);
    ReadString(c.ScriptDirectory, f);
    RConfigReader r{c, f, v};
    r.I32(c.HideSplash, 13);
    r.I32(c.CustomScaling, 14013);
    r.I32(c.ScaleFactorCount, 14013);
    r.Counted(c.ScaleFactors, 4, 14013);
    std::fclose(f);
    return c.OnlyOneInstance != 0;
}

FILE *RConfigFile::OpenTempFileFor(const QString &target, bool fixedName, QString &tempName)
{
    // An unnamed file where the file system has them: a kill leaves nothing.
    tempName.clear();
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    const int fd =
        RUnnamedFile::Create(slash < 0 ? QStringLiteral(".") : target.left(slash), nullptr);
    if (fd >= 0) {
        if (FILE *f = fdopen(fd, "wb"))
            return f;
        ::close(fd);
    }
    if (fixedName) {
        tempName = target + QStringLiteral(".tmp");
        return OpenFileRetry(tempName, "wb", R_FILE_TRIES);
    }
    for (int n = 1; n <= 100; ++n) {
        tempName = target + QStringLiteral(".tmp") + QString::number(n);
        if (FILE *f = OpenFile(tempName, "wbx"))
            return f;
    }
    tempName = target + QStringLiteral(".tmp100");
    return nullptr;
}

FILE *RConfigFile::OpenTempFile(const RConfig &config, QString &name)
{
    return OpenTempFileFor(config.ConfigFileName, config.OnlyOneInstance != 0, name);
}

int RConfigFile::CommitTempFile(FILE *f, const QString &tempName, const QString &target)
{
    if (tempName.isEmpty()) {
        bool ok = std::fflush(f) == 0 && !std::ferror(f);
        const auto placed =
            ok ? RUnnamedFile::Commit(fileno(f), QString(), target) : RUnnamedFile::SyncFailed;
        ok = std::fclose(f) == 0 && placed == RUnnamedFile::Committed;
        return ok ? 0 : placed == RUnnamedFile::NameFailed ? -2 : 1;
    }
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    ok = ok && ::fsync(fileno(f)) == 0;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        DeleteFile(tempName);
        return 1;
    }
    if (!ReplaceFile(tempName, target, true, R_FILE_TRIES)) {
        DeleteFile(tempName);
        return -2;
    }
    return 0;
}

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

void RConfigFile::RemoveStaleTempFiles(const RConfig &config)
{
    if (config.OnlyOneInstance)
        return;
    const QString base = config.ConfigFileName + QStringLiteral(".tmp");
    for (int n = 1; n <= 10; ++n)
        if (!FileExists(base + QString::number(n)))
            return;
    for (int n = 1; n <= 100; ++n)
        if (!DeleteFile(base + QString::number(n)))
            return;
}

bool RConfigFile::Write(RConfig &config)
{
    QString tempName;
    FILE *f = OpenTempFile(config, tempName);
    if (!f) {
        ShowError(QStringLiteral("Could not open file '") + tempName +
                  QStringLiteral("' for writing."));
        return false;
    }
    WriteStream(config, f);
    const int code = CommitTempFile(f, tempName, config.ConfigFileName);
    if (code != 0) {
        // The old file is untouched; the settings were not saved.
        ShowError(QStringLiteral("Error writing to the file '") + config.ConfigFileName +
                  QStringLiteral("' (") + QString::number(code) + QStringLiteral(")."));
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
        const QString copy = CopyAside(openedName, QStringLiteral(".corrupt"));
        if (!copy.isEmpty())
            text += ConfigCopiedText(copy);
        ShowError(text);
        SetDefaultLists(config);
        return false;
    }
    if (v <= 11) {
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
            if (answer == 1 || answer == -1) {
                cancel = true;
                return false;
            }
            ShowWarning(kept);
            if (answer == 6) {
                SetDefaultLists(config);
                return false;
            }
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
        ShowWarning(kept);
    }
    const int oldVersion = v != Version ? v : 0;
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
    if (RBookmarksFile::ReadBookmarkFile(config, bookmarkVersion) && bookmarkVersion >= 1 &&
        bookmarkVersion <= 5 && config.BookmarkFiles.Count > 0) {
        RBookmarksFile::WriteBookmarkFile(config);
        RBookmarksFile::ClearBookmarkFiles(config);
        RBookmarksFile::ReadBookmarkFile(config, bookmarkVersion);
    }
    if (oldVersion != 0 && FileExists(name))
        CopyFile(name, name + QStringLiteral(".v") + QString::number(oldVersion), false);
    return true;
}

bool RConfig::ReadStartup()
{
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
