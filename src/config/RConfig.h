#pragma once
// The one settings record of the program: every scalar setting with its
// default, the names of the program's own files, the most-recently-used lists
// and the fourteen owned lists of records. CreateSettings makes it once at
// start-up; the rest of the program reaches it through gConfig, on the GUI
// thread (the find thread and swap-file writers only read folders and names).
#include "base/Types.h"
#include "base/containers/RList.h"
#include "base/containers/RStringList.h"
#include "base/files/RFolders.h"
#include "base/streams/RColor.h"
#include "config/RConfigFolders.h"

#include <QDateTime>
#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>

class RBookmarkFile;
class RFileInterface;
class RTemplateEntry;
class RPermission;
class RExternalProgram;
class RScriptRecord;
class RConverter;
class RHighlight;
class RSyntax;
class RShortcutRecord;
class RToolBarInfo;
class RCustomMenu;
class RCharSetRecord;
class RNewFileType;
class RFileSettingsList;

// The record owns the records in its lists (and FileStates) and deletes
// them when it goes: whatever is appended to a list must come from new.

class RConfig : public RPathVariableSource
{
public:
    RConfig();
    // The published record clears gConfig and the hooks CreateSettings set.
    ~RConfig() override;
    RConfig(const RConfig &) = delete;
    RConfig &operator=(const RConfig &) = delete;

    // ---- The configuration and bookmarks files (RConfigFile.cpp and
    // RBookmarksFile.cpp do the work; these are the record's own entry points).
    bool ReadStartup();
    bool IsStartupLocked() const;
    // cancel is set when the user chose to quit rather than load or reset.
    bool Read(bool &cancel);
    bool Write();
    bool ReadBookmarkFile(int32_t &version);
    bool WriteBookmarkFile();

    // Fills the nine fonts from the application's remembered fonts; does
    // nothing while the application object has not handed them over.
    void SetDefaultFonts();

    // ---- Folders (each getter ends the folder with one "/"; with expand the
    // path variables are expanded and the folder is created when missing).
    QString GetTemplateDirectory(bool expand);
    QString GetScriptDirectory(bool expand);
    QString GetTemplateRepositoryDirectory(bool expand);
    QString GetScriptRepositoryDirectory(bool expand);
    QString GetSyntaxDirectory(bool expand);
    QString GetSyntaxLibraryDirectory(bool expand);
    // Storing a getter's default clears the setting so it follows the default.
    void SetTemplateDirectory(const QString &dir);
    void SetScriptDirectory(const QString &dir);
    void SetTemplateRepositoryDirectory(const QString &dir);
    void SetScriptRepositoryDirectory(const QString &dir);
    void SetSyntaxDirectory(const QString &dir);
    void SetSyntaxLibraryDirectory(const QString &dir);
    // As stored, expanded when asked; not created, no separator added.
    QString GetTempDirectory(bool expand) const;
    QString GetSwapDirectory(bool expand) const;
    QString GetRecoveryDirectory(bool expand) const;
    void SetRecoveryDirectory(const QString &dir);
    QString GetTemplateDialogDirectory();
    QString GetScriptDialogDirectory();
    QString GetSyntaxDialogDirectory();
    QString GetProjectDirectory();
    QString GetProjectFilesDirectory();

    // ---- File-dialog start folders (type: RDialogType, 0-9).
    QString GetInitialDirectory(int type, const QString &currentFileFolder);
    void RememberDirectory(int type, const QString &folder);
    int GetDirectoryMode(int type) const;
    void SetDirectoryMode(int type, int mode);

    // ---- Temporary and backup names. The temporary names are of files that
    // now exist: created empty, exclusively and with mode 0600, for the caller
    // to fill (or delete). Empty when no room or no name can be had.
    QString MakeTempFileName(Rint64 minimumFree);
    // The parking file of an in-place save of target, in the same folder
    // (or the temporary one): a name only, which the save creates itself
    // (see RParkingFiles). Empty when no room or folder can be had.
    QString MakeParkingFileNameNear(const QString &target, Rint64 minimumFree);
    // The backup name for a document file of the given size on disk; empty
    // when no backup is to be made (untitled documents pass an empty path),
    // and never the document's own path.
    QString MakeBackupFileName(const QString &filePath, Rint64 sizeOnDisk) const;
    // An expanded temporary or swap folder made ready for new files, with its
    // trailing "/": the program's own per-user folder is made private (see
    // EnsurePrivateFolder), a folder the user chose is created when missing.
    // Empty when it cannot be used.
    QString PrepareTempFolder(const QString &folder) const;
    // The folder for a temporary file near target (with its trailing "/"):
    // target's own, else the temporary folder when target's lacks room.
    QString TempFolderNear(const QString &target, Rint64 minimumFree) const;

    // ---- Formats.
    QString GetDateFormat() const;
    void SetDateFormat(const QString &format);
    QString GetTimeFormat() const;
    void SetTimeFormat(const QString &format);
    QString GetDateInputMask() const;
    QString GetTimeInputMask() const;
    QString GetDateTimeInputMask() const;

    // ---- Whitespace symbols (ten code points; 0 means the built-in symbol).
    void GetWhitespaceSymbols(int32_t symbols[10], bool withDefaults) const;
    static void GetDefaultWhitespaceSymbols(int32_t symbols[10]);
    // Stores the ten values, then zeroes in the caller's array each entry
    // that equals its slot's default.
    void SetWhitespaceSymbols(int32_t symbols[10]);

    void SetApplicationFont(const QFont &font);
    QString GetNewsText();

    // ---- Look-ups, list copies and list rules (RConfigLookups.cpp). A
    // look-up returns the first match in list order, or null / -1; texts
    // compare exactly unless noted.
    RBookmarkFile *FindFileBookmarks(const QString &fileName);
    RBookmarkFile *FindFreeFileBookmarks(const QString &fileName);
    RBookmarkFile *AddFileBookmarks(const QString &fileName);
    void RemoveFileBookmarks(RBookmarkFile *set);
    RFileInterface *FindInterface(int32_t id);
    static RFileInterface *FindInterfaceInList(const RList &list, int32_t id);
    // The exact name first (case matters), else the first whose name
    // without its "&" marks is the text; null for an empty text.
    RFileInterface *FindInterfaceByName(const QString &name);
    RFileInterface *FindScriptInterface();
    RFileInterface *FindTemplateInterface();
    // Searches from the end of the list: the later of two matching
    // interfaces wins. An empty list is refilled with the defaults first.
    RFileInterface *FindInterfaceForFile(const QString &fileName, bool noDefault);
    QString MakeUniqueInterfaceName(const QString &name);
    static void InsertInterfaceAfter(RList &list, RFileInterface *fi, const QString &name);
    void SetTextInterfaceDefaults(RFileInterface *fi);
    void SetHexInterfaceDefaults(RFileInterface *fi);
    RHighlight *FindHighlightByName(const QString &name);
    RHighlight *FindHighlight(int32_t id);
    int IndexOfHighlight(int32_t id);
    RHighlight *GetHighestHighlight();
    RSyntax *FindSyntaxByName(const QString &name);
    RSyntax *FindSyntax(int32_t id);
    int32_t GetSyntaxIdByLanguage(const QString &language);
    RTemplateEntry *FindTemplateByName(const QString &name);
    RScriptRecord *FindScriptByName(const QString &name);
    RTemplateEntry *FindTemplate(const QString &text, bool byExpandedPath, bool onlyRepository);
    RScriptRecord *FindScript(const QString &text, bool byExpandedPath, bool onlyRepository);
    // The same searches over a given list of records.
    static RTemplateEntry *FindTemplateInList(const RList &list, const QString &text,
                                              bool byExpandedPath, bool onlyRepository);
    static RScriptRecord *FindScriptInList(const RList &list, const QString &text,
                                           bool byExpandedPath, bool onlyRepository);
    RTemplateEntry *FindTemplateByRepositoryId(int32_t id);
    RScriptRecord *FindScriptByRepositoryId(int32_t id);
    RTemplateEntry *FindTemplateForFile(const QString &fileName, const uint8_t *bytes,
                                        int byteCount);
    RScriptRecord *FindScriptForFile(const QString &fileName);
    RExternalProgram *FindExternalTool(const QString &name);
    RCharSetRecord *FindCharSetByMenuText(const QString &text);
    RCharSetRecord *FindCharSet(int32_t id);
    static int IndexOfCharSet(const RList &list, int32_t id);
    RCharSetRecord *FindCharSetByName(const QString &name, int *byteOrder);
    RNewFileType *FindNewFileType(const QString &name);
    RToolBarInfo *FindToolbarByName(const QString &name);
    int FindRecentFile(const QString &path) const;
    int IndexOfRepositoryName(const QString &text) const;
    int IsMergeConflictFile(const QString &path) const;
    void AddMergeConflictFile(const QString &path);
    void RemoveMergeConflictFile(const QString &path);
    bool RemoveTemplate(RTemplateEntry *entry);
    bool RemoveScript(RScriptRecord *record);
    static void ClearPermissions(RList &list);
    void AddToolbarInfo(RList &list, int index);
    static int InsertTemplateSorted(RList &list, RTemplateEntry *entry);
    static int InsertScriptSorted(RList &list, RScriptRecord *record);
    static int InsertSyntaxSorted(RList &list, RSyntax *syntax);
    static QString MakeUniqueTemplateName(const RList &list, const QString &name);
    static QString MakeUniqueScriptName(const RList &list, const QString &name);
    int32_t MakeSyntaxId();
    void MarkCharSetUsed(RCharSetRecord *set);
    void MarkSyntaxUsed(RSyntax *syntax);
    QStringList GetRecentCharSetNames(bool strip, int count, bool includePinned);
    QStringList GetCharSetMenuNames(bool strip, bool pinnedFirst, int recentCount,
                                    const QString &currentName, bool byteOrders);
    QStringList GetRecentSyntaxNames(bool strip, int count);
    int32_t GetTemplatePermissions(const QString &fileName);
    void SetTemplatePermissions(const QString &fileName, int32_t permissions);
    void PurgeMarkedShortcuts();
    // Copies: the target's records are freed and replaced by clones.
    static void CopyInterfaces(RList &target, const RList &source);
    static void CopyHighlights(RList &target, const RList &source);
    static void CopySyntaxes(RList &target, const RList &source);
    static void CopyTemplates(RList &target, const RList &source);
    static void CopyScripts(RList &target, const RList &source);
    static void CopyTemplatePermissions(RList &target, const RList &source);
    static void CopyExternalTools(RList &target, const RList &source);
    static void CopyCharSets(RList &target, const RList &source);
    static void CopyNewFileTypes(RList &target, const RList &source);
    static void CopyShortcuts(RList &target, const RList &source);
    static void CopyToolbars(RList &target, const RList &source);
    static void CopyCustomMenus(RList &target, const RList &source);
    static int StartupActionToIndex(int action);
    static int IndexToStartupAction(int index);
    bool IsWarningEnabled(uint32_t bit) const;
    void SetWarningEnabled(uint32_t bit, bool on);
    int64_t GetImportByte() const;

    // ---- Default lists (RDefaultLists.cpp). Each fills the given list.
    void SetDefaultLists();
    void SetDefaultHighlights(RList &list);
    static void AddZerosHighlight(RList &list);
    void SetDefaultSyntaxes(RList &list);
    void SetDefaultInterfaces(RList &list);
    void AddUtf8AndBinaryInterfaces(RList &list);
    void AddTaggedInterface(RList &list);
    void InstallDefaultTemplates(RList &list, bool emptyFirst, bool recordNames);
    void InstallDefaultScripts(RList &list, bool emptyFirst, bool recordNames);
    void SetDefaultConverters(RList &list);
    void SetDefaultExternalTools(RList &list);
    void SetDefaultShortcuts(RList &list);
    void SetDefaultToolbars(RList &list);
    void SetDefaultMenus(RList &list);
    void SetDefaultCharSets(RList &list);
    void SetDefaultNewFileTypes(RList &list);

    // RPathVariableSource: the folder variables of path expansion.
    int ExpandFolderVariable(RFolderVariable which, QString &value) override;

    // ---- Members that name the program's files (not stored).
    QString ConfigFileName;
    QString BookmarkFileName;
    QStringList OldConfigNames;
    QStringList OldBookmarkNames;
    int32_t OldVersionFirst = 160;
    int32_t OldVersionLast = 50;

    // ---- The fourteen owned lists.
    RList BookmarkFiles;       // RBookmarkFile
    RList FileInterfaces;      // RFileInterface
    RList Templates;           // RTemplateEntry
    RList TemplatePermissions; // RPermission
    RList ExternalTools;       // RExternalProgram
    RList Scripts;             // RScriptRecord
    RList Converters;          // RConverter
    RList Highlights;          // RHighlight
    RList Syntaxes;            // RSyntax
    RList Shortcuts;           // RShortcutRecord
    RList Toolbars;            // RToolBarInfo
    RList CustomMenus;         // RCustomMenu
    RList CharSets;            // RCharSetRecord (RCharSet where the document library is in)
    RList NewFileTypes;        // RNewFileType
    // ---- Members that are not stored
    int32_t UpgradeNotice = 0;
    QStringList UpgradeInstalledNames;
    int32_t FontsInitialised = 0;
    // Whether FontApplication is the application's own first font.
    int32_t FontApplicationIsDefault = 1;
    // The start page's news text, refreshed from the news file.
    QString NewsText;
    // The folder last used by a data-file dialog (export and import of
    // tables, inserting a file), with its trailing "/". Kept for the
    // session: the configuration file has no row for it.
    QString DataFolder;

    // ---- Start-up, instance and start page
    int32_t OnlyOneInstance = 1;
    int32_t HideSplash = 0;
    int32_t CustomScaling = 0;
    int32_t ScaleFactorCount = 1;
    int32_t ScaleFactors[4] = {100, 100, 100, 100};
    int32_t StartupAction = 3;
    int32_t StartPageShowTips = 1;
    int32_t StartPageShowRecent = 1;
    int32_t StartPageShowNews = 1;
    int32_t StartPageShowRepository = 1;
    int32_t StartPageTipIndex = -1;
    int32_t WelcomePending = 1;
    int32_t ShowWelcomeOnStartup = 0;
    QString StartupTextA;
    QString LastProjectFile;
    QStringList StartupList;
    int32_t ShowStartupAllClosed = 1;

    // ---- Messages that can be switched off
    int32_t ShowMsgReplaceInFilesUndo = 1;
    // Whether the options dialog asks before it closes for the inspector's
    // Edit, for Edit..., Check Status... and Show...; the third flag is kept
    // for the file layout only.
    int32_t AskCloseForInspectorEdit = 1;
    int32_t AskCloseForEdit = 1;
    int32_t ShowMsgOptionsClose3 = 1;
    int32_t AskCloseForRepositoryStatus = 1;
    int32_t AskCloseForStatusInfo = 1;
    int32_t ShowMsgShortcutConflict = 1;
    int32_t ShowWarnings = 1;
    uint32_t WarningMask = 0xFFFFFFFFu;

    // ---- Version check and repository
    int32_t CheckForUpdates = 1;
    int32_t UpdateCheckDays = 5;
    int32_t UpdateCheckPending = 0;
    int32_t RepositoryUpdatePending = 0;
    QDateTime LastUpdateCheck;
    int32_t ReservedValueA = 0;
    int32_t ShowNewVersion = 1;
    QString NewVersionText1;
    QString NewVersionText2;
    int32_t RepositoryCheckUpdates = 1;
    int32_t RepositoryCheckDays = 3;
    int32_t RepositoryAskToInstall = 1;
    int32_t RepositoryTermsUseAgreed = 0;
    int32_t RepositoryTermsUploadAgreed = 0;
    QStringList RepositoryIgnoredFiles;       // repository files not to offer again
    QStringList RepositoryMergeConflictFiles; // installed files left with conflict markers
    QString RepositoryAuthor;                 // author of history lines
    QString RepositoryEmail;                  // e-mail address of submissions
    QDateTime RepositoryLastCheck;
    QDateTime RepositoryLastUpdate;
    int32_t RepositoryStateE = 0;
    int32_t RepositoryNewItemsPending = 0;
    int32_t RepositoryLastRevision = -1;
    int32_t RepositoryPreviousRevision = -1;
    int32_t RepositoryShowNewItems = 1;

    // ---- Opening files and tabs
    int32_t NewFileInterfaceId = 0;
    int32_t OpenInterfaceId = 0;
    int32_t OpenInterfaceAuto = 1;
    int32_t RememberInterface = 1;
    int32_t RememberCursorPos = 1;
    int32_t RememberSelection = 1;
    int32_t RememberLastScript = 1;
    int32_t RememberLastTemplate = 1;
    int32_t RememberLastSyntax = 1;
    int32_t RememberLastProject = 1;
    int32_t LinkHandling = 0;
    int32_t OpenDuplicate = 0;
    int32_t CreateMissingFile = 0;
    int32_t ForceReadOnly = 0;
    int32_t TabGroupMain = 0;
    int32_t TabGroupScriptTemplate = 1;
    int32_t TabGroupSyntax = 1;
    int32_t TabLocation = 0;
    int32_t TabGroupStyle = 0;
    int32_t TabTearOff = 1;
    int32_t TabTitleBar = 1;
    int32_t TabShowFileName = 1;
    int32_t AutoHideFloatingTab = 1;
    int32_t KeepForLater = 0;

    // ---- Page layout
    int32_t FileBarEnabled = 0;
    int32_t FileBarEnabledScripts = 0;
    int32_t FileBarItems[3] = {11, 7, 49};
    int32_t FileBarShowRun = 1;
    int32_t FileBarShowRepository = 1;
    int32_t FileBarShowDebug = 1;
    int32_t EditorSplitOrientation = 0;
    int32_t TemplateResultsShown = 0;

    // ---- Folders
    QString TemplateDirectory;
    QString ScriptDirectory;
    QString TemplateRepositoryDirectory;
    QString ScriptRepositoryDirectory;
    QString SyntaxDirectory;
    QString SyntaxLibraryDirectory;
    QString SwapDirectory;     // default: the per-user temporary folder
    QString TempDirectory;     // default: the per-user temporary folder
    QString RecoveryDirectory; // default: the recovery folder
    QString LastDirectory;     // default: the documents folder
    QString LastTemplateDirectory;
    QString LastScriptDirectory;
    QString LastOpenDirectory;
    QString LastSaveDirectory;
    QString LastImportDirectory;
    QString LastExportDirectory;
    QString LastProjectDirectory;
    QString LastSyntaxDirectory;       // the options' Select Syntax dialog
    QString LastProjectFilesDirectory; // adding files and folders to projects
    QString LastWorkspaceDirectory;
    QString LastSettingsFile;
    int32_t DirectoryModes[10] = {0, 2, 0, 2, 1, 3, 1, 3, 1, 3};
    QString IncludeDirectories;

    // ---- Identifiers and lists
    int32_t NextUserId = 100;
    int32_t NextCharSetId = 1000;
    int32_t NextSyntaxId = 1000;
    int32_t CharSetsRecent = 1;
    int32_t SyntaxHighlightingEnabled = 1;
    int32_t HistorySize = 16;

    // ---- Most-recently-used lists
    RHistoryList RecentFiles{128};
    // Remembered view settings of recently closed files (maximum 256).
    RFileSettingsList *FileStates = nullptr;
    RHistoryList RecentProjects{128};
    RStringList FavoriteFiles;
    RHistoryList FindHistory{64};
    RHistoryList ReplaceHistory{64};
    RHistoryList GotoHistory{64};
    RHistoryList SelectStartHistory{64};
    RHistoryList SelectSizeHistory{64};
    RHistoryList FindInFilesFolderHistory{64};
    RHistoryList FindInFilesMaskHistory{64};
    // The Sort dialog's record sizes, key offsets and start columns.
    RHistoryList SortRecordSizeHistory{64};
    RHistoryList SortKeyOffsetHistory{64};
    RHistoryList SortColumnHistory{64};

    // ---- Formats
    QString DateFormat;
    QString TimeFormat;
    int32_t HexDisplayFormat = 0;
    int32_t LowercaseHex = 0;
    QString InsertDateFormat = QStringLiteral("h:mm AP M/d/yyyy");
    QString InsertColorFormat = QStringLiteral("#RRGGBB");
    int32_t InsertColorSetting = 0;
    int32_t ImportHexFilter = 0;

    // ---- Clipboard, backup, memory, recovery and caches
    int32_t UseSystemClipboard = 0;
    int32_t PasteMiddleClick = 1;
    int32_t AutoCopyAsHexText = 0;
    int32_t LimitClipboard = 0;
    Rint64 ClipboardLimit = 10000000;
    int32_t Backup = 0;
    int32_t BackupSizeLimit = 0;
    QString BackupDirectory;
    QString BackupExtension = QStringLiteral("BAK");
    int32_t BackupExtensionMode = 1;
    int32_t MemoryLimitMode = 1;
    int32_t MemoryLimit = 0;
    int32_t MemoryPercent = 25;
    int32_t Recovery = 1;
    int32_t RecoverySeconds = 5;
    int32_t CacheKeepSize = 1024;
    int32_t CacheKeepCount = 150;
    int32_t CacheRecoverySize = 1024;
    int32_t CacheRecoveryCount = 150;
    int32_t TreesitterMemoryMode = 1;
    int32_t TreesitterMemoryLimit = 0;
    int32_t TreesitterMemoryPercent = 5;
    int32_t TreesitterBlockSize = 3;
    int32_t GeneralValueA = 0;
    int32_t GeneralValueB = 0;
    int32_t GeneralValueC = 10;

    // ---- Editor display and editing
    int32_t HighlightModified = 1;
    int32_t SeparatorWidth = 3;
    int32_t SeparatorSpacing = 3;
    int32_t HighlightLine = 1;
    int32_t HighlightLineHex = 1;
    int32_t HighlightLineHexOverlay = 1;
    int32_t HighlightCurrentByte = 1;
    int32_t ShadowCursor = 1;
    int32_t CaretStyle = 1;
    int32_t CaretHeight = 2;
    int32_t CaretInsert = 2;
    int32_t CaretOverwrite = 4;
    int32_t EditorValueA = 0;
    int32_t LineNumbersSpace = 1;
    int32_t HighlightVariables = 1;
    int32_t HighlightStruct = 1;
    int32_t MinAddressDigitsHex = 4;
    int32_t MinAddressDigitsText = 3;
    int32_t MinimizeAddressDigits = 0;
    int32_t ShowColonInAddress = 1;
    int32_t ShowColonAfterAddress = 0;
    int32_t ShowTypeSpecifiers = 0;
    int32_t ShowVariableHints = 1;
    int32_t ResizeCharArea = 1;
    int32_t MouseWheelLines = 3;
    int32_t AnimatedScrolling = 1;
    int32_t MinimizeHorizontalScrolling = 1;
    int32_t ShowShadow = 1;
    int32_t HomeAlwaysZero = 0;
    int32_t DefaultLinefeedAscii = 1;
    int32_t DefaultLinefeedEbcdic = 5;
    int32_t DefaultLinefeedUnicode = 7;
    int32_t AlwaysInsert = 0;
    int32_t SelectAfterPaste = 1;
    int32_t WarnOnInsert = 1;
    int32_t AllowDeleteOverwrite = 1;
    int32_t MaxUndoRecords = 50000;
    int32_t AllowIMEs = 1;
    int32_t TextLineSpacing = 2; // extra pixels between the rows of text editors
    int32_t HexLineSpacing = 2;  // the same for hex editors
    int32_t AutoHideDelay = 30;
    int32_t AutoHide = 1;
    int32_t BarsAbove = 0;
    int32_t LineLength = 8096;
    int32_t WhitespaceLinefeeds = 1;
    int32_t WhitespaceLinefeedsDifferent = 0;
    int32_t WhitespaceSymbols[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    // ---- Import and export
    QString ImportByte = QStringLiteral("0");
    int32_t IntelHexAddressMode = 0;
    int32_t ExportIntelHexAddressMode = 0; // 0 byte addresses, 1 word addresses
    int32_t MotorolaHexAddressMode = 0;
    int32_t ExportMotorolaHexAddressMode = 0; // likewise
    int32_t ImportIntelHexDragDrop = 1;
    int32_t ImportMotorolaDragDrop = 1;
    int32_t IntelStartingAddress = 1;
    int32_t MotorolaStartingAddress = 1;
    int32_t HexTextSpaces = 1;
    int32_t HexTextLinefeeds = 1;
    int32_t ExportLastType = 0;
    int32_t ExportUseSelection = 0;
    int32_t ExportAddressMode = 0; // 0 always zero, 1 start of range, 2 custom
    QString ExportCustomAddress;
    // Per export type: hex, decimal and binary text and Python; C and Java;
    // Intel Hex; S-records; editor areas; HTML; RTF; Base64; UUencode.
    int32_t ExportBytesPerRow[9] = {16, 8, 16, 16, 16, 16, 16, 48, 45};

    // ---- Scripts, templates and debugger
    int32_t ShowOutputScript = 1;
    int32_t ShowOutputTemplate = 0;
    int32_t ShowLocalVariables = 0;
    int32_t ShowLocalVariablesInPages = 0; // the pages' results grids; the one above: panels
    int32_t PermissionDeny = 0;
    int32_t BreakpointsPersistent = 1;
    int32_t DebugShowHint = 1;
    int32_t ShowEditAfterRun = 1;
    int32_t UnoptimizedArraysCollapsible = 1;
    int32_t CompileErrorAction = 0;
    int32_t InspectorCustom = 0;
    QString InspectorTemplate = QStringLiteral("($TEMPLATE_REPOS_DIR)/Inspector.bt");

    // ---- Workspace panel
    int32_t WorkspaceSortFiles = 0;
    int32_t WorkspaceSortProjects = 0;
    int32_t WorkspaceShowOpen = 1;
    int32_t WorkspaceShowProject = 1;
    int32_t WorkspaceShowFavorite = 1;
    int32_t WorkspaceShowRecent = 1;
    int32_t WorkspaceShowRecentProjects = 1;
    int32_t WorkspaceShowBookmarked = 1;
    int32_t WorkspaceHeadersBold = 1;
    int32_t WorkspaceModifiedBold = 1;
    int32_t WorkspaceFavoriteIcons = 1;

    // ---- Fonts
    QFont FontApplication;
    QFont FontDefaultHex;
    QFont FontDefaultText;
    QFont FontWorkspace;
    QFont FontInspector;
    QFont FontOutput;
    QFont FontOutputPanel;
    QFont FontTemplateResults;
    QFont FontDockHeader;

    // ---- Colours
    int32_t CustomColors[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    RColor LegacyColorPairA{int32_t(0x000000), int32_t(0xFFFFFF)};
    RColor LegacyColorPairB{int32_t(0x016BFA), int32_t(-1)};
    RColor LegacyColorPairC{int32_t(-1), int32_t(0xFFD0D0)};
    RColor LegacyColorPairD{int32_t(0xFFFFFF), int32_t(0xFF9933)};
    RColor LegacyColorPairE{int32_t(-3), int32_t(-2)};
    RColor LegacyColorPairF{int32_t(0), int32_t(-2)};
    RColor LegacyColorPairG{int32_t(-1), int32_t(0xF0F0F0)};
    RColor LegacyColorPairH{int32_t(-1), int32_t(0x80D8EE)};
    RColor LegacyColorPairI{int32_t(0xFF8080), int32_t(-1)};
    uint32_t LegacyColorK = 0u;
    uint32_t LegacyColorL = 0xC0C0C0u;
    int32_t LegacyColorA = 0xFEF3ED;
    int32_t LegacyColorB = 0x00ABFF;
    int32_t LegacyColorC = -2;
    int32_t LegacyColorD = -4;
    int32_t LegacyColorE = 0xA0FFFF;
    int32_t LegacyColorF = 0xE0E0E0;
    int32_t LegacyColorG = -2;
    int32_t LegacyColorH = 0xE0E0E0;
    int32_t LegacyColorJ = 0x909090;
    int32_t LegacyColorI = 0x808080;
    RColor LegacyColorPairJ{int32_t(-1), int32_t(0xE0FFE0)};
    int32_t LegacyColorM = 0x3030FF;
    int32_t LegacyColorN = 0xE0E0FF;
    RColor LegacyColorPairK{int32_t(-1), int32_t(0xE0E0FF)};
    int32_t LegacyColorO = 0x30FFFF;
    int32_t LegacyColorP = 0xE0FFFF;
    RColor LegacyColorPairL{int32_t(-1), int32_t(0xC0FFFF)};

private:
    int ExpandFolderSetting(const QString &setting, const QString &fallback, bool expand,
                            QString &out);
    QString FolderSetting(const QString &setting, const QString &fallback, bool expand);
    static QString CreateTempFileIn(const QString &folder);
    static Rint64 FreeSpaceOf(const QString &folder);
    QString &RememberedFolderOf(int type);
};

// The one settings record, null before CreateSettings.
extern RConfig *gConfig;

// Creates the settings record when none exists, publishes it and names the
// configuration and bookmarks files and their older forms.
void CreateSettings();

// Default fonts; "platform" asks for the platform's own monospace font.
QFont GetDefaultEditorFont(bool platform);
QFont GetDefaultMonospaceFont(bool platform);
QFont GetDefaultOutputFont(bool platform);
// kind 0: the first remembered font one point (two for the large one)
// larger; otherwise the second remembered font.
QFont GetApplicationFont(int kind);
QFont GetLargeApplicationFont(int kind);

// The part of a menu or toolbar item id after its command prefix; empty
// when the id has none.
QString GetCommandItemName(const QString &itemId);
