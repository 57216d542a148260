/*
 * Declares the preferences dialog as a QDialog that also inherits the generated form class, so the
 * designer's controls are direct members, and it adds by hand the controls of pages built in code.
 * Most page groups follow the same cycle: a SetUp step builds controls, a Load step fills them,
 * some pages have Validate steps returning int, an Apply step writes back, and a Reset step takes
 * a page number. Twelve RList members hold the working copies, and the Current pointers name the
 * record whose details are on screen. Static function-pointer members stand in for message boxes
 * and modal runs when they are set.
 */
#pragma once
// The preferences dialog: 27 pages over the one settings record. Opening
// copies the record into the controls and into working lists; OK checks
// everything first and only then writes it back; Cancel drops the copies.
// Created once by the main window and kept for the whole run.
#include "base/containers/RList.h"
#include "ui_TFormOptions.h"

#include <QDialog>
#include <QFont>
#include <QStringList>
#include <cstdint>

// Forward declarations are enough here because every use of these types below is a pointer or a
// reference, which keeps the record and widget headers out of every includer.
class QAbstractItemView;
class QComboBox;
class QTreeWidgetItem;
class RColorPicker;
class RTheme;
class QListWidget;
class QMenu;
class QPushButton;
class QTreeWidget;
class RShortcutRecord;
class RFileInterface;
class RTemplateEntry;
class RExternalProgram;
class RScriptRecord;
class RHighlight;
class RSyntax;
class RCharSetRecord;
class TFormOptionsNewFiles;
class TFormOptionsWhitespace;
class TFormOptionsWarnings;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolButton;
class TFormInsertSymbol;
class QCheckBox;
class QToolButton;
class RCharSetViewerArea;
struct ROptionsDialogState;

// The view state of one command tree, kept while the tree is emptied.
struct RActionTreeState
{
    // The state must outlive the tree items it describes, because emptying the tree destroys them.
    // So rows are remembered by text in expanded and current rather than by QTreeWidgetItem
    // pointers, which would dangle after the rebuild. The defaults (valid 0, scroll -1) are what a
    // state that was never saved holds.
    int32_t valid = 0;
    QStringList expanded;
    QString current;
    int32_t scroll = -1;
};

class TFormOptions : public QDialog, public Ui::FormOptions
{
    Q_OBJECT

public:
    // ListKinds sizes ShowItemHooks and StoreItemHooks, so any list-kind index used with them must
    // lie in 0 to 9. ChangedLists, a uint32_t with one bit per kind, has room for all ten.
    enum { PageCount = 27, ListKinds = 10 };

    TFormOptions(QWidget *parent, Qt::WindowFlags flags);
    ~TFormOptions() override;

    // The one dialog, null until the main window made it.
    static TFormOptions *Instance();

    void SetPage(int page);
    RList *GetWorkList(int kind);
    int LocateShortcutItem(const QString &group, const QString &name);
    void AskRestartForScaling();
    static int ParseScaleCombo(const QComboBox *combo);
    void SaveLayoutState();
    static QString GetDefaultSettingsFile();
    // The stored layout (size, splitter, colour-tree columns).
    static ROptionsDialogState &OptionsState();
    static QString PageHelpTopic(int page);
    static QString CurrentHelpTopic();

    // ---- settings transfer
    void LoadOptions();
    // A failed check goes through the private FailCheck, which takes the page, the control and the
    // message and returns int, so each Validate step can return its result straight back up to
    // this call.
    int ValidateOptions();
    void ApplyOptions(int closeAfter);
    // Every page number is accepted here, while the group resets below (ResetEditorPage,
    // ResetFolderPage, ResetToolPage, ResetScriptPage, ResetRulePage) also take a page, because
    // each group heading covers several pages.
    void ResetPage(int page);
    void RefreshGroupListColors();
    void PruneListCommands(int kind);

    // ---- working lists
    static QString KindName(int kind);
    void FillList(int kind);
    void ShowListItem(int kind, int row);
    int StoreCurrentItems();
    void NewListItem();
    QString MakeUniqueName(int kind, const QString &base);
    void SetListItemName(int kind, int index, const QString &text);
    int GetCurrentRow(int kind);
    QString GetListItemText(int kind, int index, bool stripAmpersands, bool withCategory);
    void DeleteListItem();
    void MoveListItemUp();
    void MoveListItemDown();
    void RenameListItem(const QString &text);
    // Shortcut records are looked up by list kind and item name (see FindHotkey), and list items
    // are placed into the command trees by AddListItemsToTree. That is why deleting or renaming a
    // list item is passed on by name through this pair, with the old and new names both given for
    // a rename.
    void RemoveItemActions(int kind, const QString &name);
    void RenameItemActions(int kind, const QString &oldName, const QString &newName);
    // index defaults to null, so a caller that only needs the record can leave it out, and one
    // that must edit the list position asks for it.
    RShortcutRecord *FindHotkey(int kind, const QString &name, int *index = nullptr);
    // Call this before a tree is emptied and RestoreActionTreeState after it is rebuilt, with the
    // same state record. ToolbarTreeState, MenuTreeState and HotkeyTreeState are separate members
    // so each tree keeps its own expansion, current row and scroll position.
    void SaveActionTreeState(QTreeWidget *tree, RActionTreeState &state);
    void RefreshActionTrees();
    // A page that edits a working list in its own way says so, so OK
    // copies that list back.
    void MarkListChanged(int kind);
    // These three map a list kind to its page's list, detail frame and name box, so the shared
    // list routines (FillList, NewListItem, DeleteListItem, the move and rename steps) can serve
    // any kind without a branch per page.
    QListWidget *ListWidget(int kind) const;
    QWidget *DetailFrame(int kind) const;
    QLineEdit *NameEdit(int kind) const;

    // ---- General page
    void UpdateGeneralControls();
    void UpdateScalingControls();
    // SelectScalePercent is the write side of ParseScaleCombo. Both are static and work on any
    // combo passed in, not only on one control of this dialog.
    static void SelectScalePercent(QComboBox *combo, int value);

    // ---- editor, opening and file dialog pages
    void RefreshInterfaceCombos();
    void UpdateOpenInterfaceCombo();
    // ---- Edit As page
    void RefreshInterfaceCharSetCombo();
    void UpdateInterfaceBOM();
    void ShowInterfaceLinefeeds();
    void ShowInterfaceTabs();
    void ShowInterfaceFont();
    // The mapping is asymmetric: turning a type into an index needs only the type, but turning an
    // index back needs lfClass as well. The same combo index can therefore mean different linefeed
    // types, and callers must keep the class alongside the index.
    static int LinefeedTypeToIndex(int type);
    static int IndexToLinefeedType(int lfClass, int index);
    static void SetComboItemCount(QComboBox *combo, int count);
    void ShowInterfaceDetails(RFileInterface *fi);
    void StoreInterfaceDetails(RFileInterface *fi);
    // ---- fonts page
    static QString FontDescription(const QFont &font);
    void ShowFontOnButton(const QFont &font, QPushButton *button);
    void ShowLineSpacingOnButton(int value, QPushButton *button);
    void ChooseFont(int slot, QPushButton *button, const QString &name);
    // value is taken by reference and is int32_t, the same type as WorkTextLineSpacing and
    // WorkHexLineSpacing, so a working spacing can be edited in place and then shown on the given
    // button.
    void EditLineSpacing(int32_t &value, QPushButton *button, const QString &title);
    void ResetFonts(int which);
    // ---- backups and directories
    void BrowseDirectory(QLineEdit *edit);
    // ---- opening the dialog at an item
    int SelectListItemByName(int page, const QString &name);
    // ---- import and export
    void ImportAllSettings();
    void ExportAllSettings();
    void AddHighlightFromText(const QString &text, int flags);

    // ---- Programs and Character Sets pages
    void SetUpProgramsPage();
    void SetUpCharSetsPage();
    void ShowProgramDetails(RExternalProgram *program);
    void StoreProgramDetails(RExternalProgram *program);
    // Asks for one file and puts it into edit; startFolder becomes the
    // chosen file's folder when that exists. False when cancelled.
    bool BrowseFileIntoEdit(QWidget *parent, QLineEdit *edit, const QString &caption,
                            const QString &filter, QString &startFolder);
    // These handlers use the on_ naming yet sit in a public, non-slot section, and On_ with a
    // capital O never matches the pattern. Because of that, connectSlotsByName never links them,
    // and each needs an explicit connection to its signal.
    void On_MenuArguments_triggered(QAction *action);
    void on_ButtonBrowseExternalProgram_clicked();
    void on_ButtonBrowseExternalWorkingDir_clicked();
    void ShowCharSetDetails(RCharSetRecord *set);
    void StoreCharSetDetails(RCharSetRecord *set);
    void LoadCharSetsPage();
    void ApplyCharSets();
    void ResetCharSetsPage();
    // The codec names the encoding box offers, in its order.
    static QStringList CharSetEncodingNames();
    void on_ComboCharSetEncoding_currentIndexChanged(int index);
    void on_CheckCharSetLimit128_clicked(bool checked);
    void on_CharSetViewer_CharClicked(int code);
    // Pointers to controls built in code rather than by the generated form. They start null and
    // stay null until that code runs, so nothing may use them before their page has been set up.
    QCheckBox *CheckExternalVisible = nullptr;
    QLabel *LabelExternalProgram = nullptr;
    QLineEdit *EditExternalProgram = nullptr;
    QToolButton *ButtonBrowseExternalProgram = nullptr;
    QLabel *LabelArguments = nullptr;
    QLineEdit *EditExternalArguments = nullptr;
    QPushButton *ButtonExternalInsert = nullptr;
    QLabel *LabelExternalWorkingDir = nullptr;
    QLineEdit *EditExternalWorkingDir = nullptr;
    QToolButton *ButtonBrowseExternalWorkingDir = nullptr;
    QCheckBox *CheckExternalHexAddresses = nullptr;
    QCheckBox *CheckCharSetKeepOnTop = nullptr;
    QLabel *LabelCharSetEncoding = nullptr;
    QComboBox *ComboCharSetEncoding = nullptr;
    QLabel *LabelCharSetStatus = nullptr;
    QLineEdit *EditCharSetStatus = nullptr;
    QLabel *LabelCharSetID = nullptr;
    QLineEdit *EditCharSetID = nullptr;
    QCheckBox *CheckCharSetLimit128 = nullptr;
    RCharSetViewerArea *CharSetViewer = nullptr;
    QCheckBox *CheckCharSetsRecent = nullptr;
    // ---- settings files, Compiling, Import/Export, Workspace, Inspector
    // and Cache pages, the Warnings dialog
    void ImportFromFile(int page);
    void ExportToFile(int page);
    // Puts the configuration saved by the last Import All Settings back
    // when the restart it asked for did not happen.
    void UndoSettingsImport();
    void SetUpToolPages();
    void LoadToolPages();
    void ApplyToolPages();
    void ResetToolPage(int page);
    int ValidateCacheMemory();
    int ValidateCacheLimits();
    int ValidateImportByte();
    void ApplyCachePage();
    void SetUpCachePage();
    void LoadCachePage();
    void ResetCachePage();
    void UpdateInspectorControls();
    void ResetInspectorTemplate();
    void on_CheckShowWarnings_clicked();
    void on_ButtonShowWarnings_clicked();
    void on_ButtonAddInclude_clicked();
    void on_RadioInspectorAuto_clicked();
    void on_RadioInspectorCustom_clicked();
    void on_ButtonInspectorCustomBrowse_clicked();
    void on_ButtonInspectorCustomEdit_clicked();
    void on_ButtonCacheManageKeep_clicked();
    void on_ButtonCacheManageAuto_clicked();
    QString SettingsImportBackup;
    TFormOptionsWarnings *WarningsDialog = nullptr;
    QCheckBox *CheckShowWarnings = nullptr, *CheckShowOutputScript = nullptr,
              *CheckShowOutputTemplate = nullptr, *CheckShowEditAfterRun = nullptr,
              *CheckUnoptimizedArraysCollapsible = nullptr, *CheckBreakpointsPersistent = nullptr,
              *CheckDebugShowHint = nullptr;
    QPushButton *ButtonShowWarnings = nullptr;
    QComboBox *ComboCompileErrorAction = nullptr;
    QLineEdit *EditIncludes = nullptr;
    QToolButton *ButtonAddInclude = nullptr;
    QLineEdit *EditImportByte = nullptr;
    QRadioButton *RadioIntelHexAddressBytes = nullptr, *RadioIntelHexAddressShorts = nullptr,
                 *RadioMotorolaHexAddressBytes = nullptr, *RadioMotorolaHexAddressShorts = nullptr;
    QButtonGroup *ButtonGroupIntel = nullptr, *ButtonGroupMotorola = nullptr;
    QCheckBox *CheckIntelStartingAddress = nullptr, *CheckMotorolaStartingAddress = nullptr,
              *CheckImportIntelHexDragDrop = nullptr, *CheckImportMotorolaDragDrop = nullptr,
              *CheckHexTextSpaces = nullptr, *CheckHexTextLinefeeds = nullptr;
    QCheckBox *CheckWorkspaceShowOpen = nullptr, *CheckWorkspaceShowProject = nullptr,
              *CheckWorkspaceShowFavorite = nullptr, *CheckWorkspaceShowRecent = nullptr,
              *CheckWorkspaceShowRecentProjects = nullptr,
              *CheckWorkspaceShowBookmarked = nullptr, *CheckWorkspaceHeadersBold = nullptr,
              *CheckWorkspaceModifiedBold = nullptr, *CheckWorkspaceFavoriteIcons = nullptr;
    QComboBox *ComboWorkspaceSortFiles = nullptr, *ComboWorkspaceSortProjects = nullptr;
    QRadioButton *RadioInspectorAuto = nullptr, *RadioInspectorCustom = nullptr;
    QLineEdit *EditInspectorCustom = nullptr;
    QToolButton *ButtonInspectorCustomBrowse = nullptr;
    QPushButton *ButtonInspectorCustomEdit = nullptr;
    QComboBox *ComboTimeFormat = nullptr, *ComboDateFormat = nullptr,
              *ComboHexDisplayFormat = nullptr;
    QRadioButton *RadioMemoryLimit = nullptr, *RadioMemoryPercent = nullptr,
                 *RadioTreesitterMemoryLimit = nullptr, *RadioTreesitterMemoryPercent = nullptr;
    QLineEdit *EditMemoryLimit = nullptr, *EditMemoryPercent = nullptr,
              *EditTreesitterBlockSize = nullptr, *EditTreesitterMemoryLimit = nullptr,
              *EditTreesitterMemoryPercent = nullptr, *EditCacheKeepSize = nullptr,
              *EditCacheKeepCount = nullptr, *EditCacheRecoverySize = nullptr,
              *EditCacheRecoveryCount = nullptr;
    QPushButton *ButtonCacheManageKeep = nullptr, *ButtonCacheManageAuto = nullptr;
    // The Warnings dialog's modal run (exec() otherwise).
    static inline int (*ExecWarningsHook)(TFormOptionsWarnings *dialog) = nullptr;

    // ---- Theme/Colors page
    void BuildColorTree();
    // The last three arguments default to -1, so a row without a separate back mask or opacity
    // passes only the first seven: caption, parent, the two slots, the two none values and mask.
    QTreeWidgetItem *AddColorItem(const QString &caption, QTreeWidgetItem *parent, int foreSlot,
                                  int backSlot, int foreNone, int backNone, int mask,
                                  int backMask = -1, int foreOpacity = -1, int backOpacity = -1);
    void BuildStyleItems();
    void LoadThemeControls();
    void RefreshColorTree();
    void UpdateStyleButtons();
    void RestoreTheme();
    // Each theme action handler below receives a checked bool, and these take one flag word bit
    // plus that bool, so every Native or Rounded handler can reduce to a single call with its own
    // bit.
    void SetNativeFlag(uint32_t bit, bool on);
    void SetRoundedFlag(uint32_t bit, bool on);
    void MoveStyle(int step);
    void ResetThemePage();
    // The picker's native-look mask (0: none).
    static int PickerMask(const RColorPicker *picker);
    // Runs the steps every live colour change ends with.
    void RunRefreshChain();

    // ---- Shortcuts page
    void BuildActionTree(QTreeWidget *tree, RActionTreeState &state, int withShortcuts,
                         int withSeparators, int withEditor);
    void AddMenuActions(const QString &group, QTreeWidgetItem *groupRow, int withShortcuts);
    void AddListItemsToTree(QTreeWidgetItem *groupRow, int kind, int withShortcuts,
                            const QString &icon);
    // Restores what SaveActionTreeState recorded by matching row texts, which works only because
    // the rebuilt tree gives the same rows the same texts.
    void RestoreActionTreeState(QTreeWidget *tree, RActionTreeState &state);
    void ShowShortcutItem(QTreeWidgetItem *row);
    void UpdateInUseLabel();
    QString FindShortcutConflict(const RShortcutRecord *record);
    int CheckShortcutConflicts();
    void ResetShortcutsPage();
    // Key texts in another platform's form (the Command-key symbols) in ours.
    static QString NormalizeShortcutText(const QString &text);
    // The window's commands, in their order, without those kept out of
    // every tree.
    QList<QAction *> CommandActions() const;

    // ---- Scripts, Templates and Permissions pages
    void SetUpScriptPages();
    void LoadScriptPages();
    void ApplyScriptPages();
    void ResetScriptPage(int page);
    // record is untyped because one routine serves more than one record type. kind says which type
    // it points to, so the two must always be passed as a matching pair.
    void ShowFileEntryDetails(int kind, void *record);
    void StoreFileEntryDetails(int kind, void *record);
    void AddFileEntries(int kind);
    void BrowseFileEntryName(int kind);
    void FileEntryCategoryEdited(int kind, const QString &text);
    void AddPermissionRow();
    // The comment-header slots of a script, template or syntax file (18,
    // empty when the head of the file cannot be read as text).
    static QStringList ReadCommentHeader(const QString &path, bool syntaxMode);
    void EditFileAndClose(const QString &typedPath);
    void ShowRepositoryEntryAndClose(int32_t entryId);
    // The question before a button closes the dialog; false when cancelled.
    bool AskCloseDialog(int32_t &askFlag);
    // That question with its check box: the index of the button chosen,
    // *checked set when "Do not show this message again" was ticked.
    static inline int (*CloseQuestionHook)(const QString &text, int *checked) = nullptr;
    QCheckBox *CheckScriptVisible = nullptr, *CheckScriptIDBytesRequire = nullptr,
              *CheckScriptRunOnLoad = nullptr, *CheckScriptShowEditorOnLoad = nullptr,
              *CheckScriptRunOnStartup = nullptr, *CheckScriptRunOnShutdown = nullptr;
    QLineEdit *EditScriptFilename = nullptr, *EditScriptMask = nullptr,
              *EditScriptIDBytes = nullptr;
    QToolButton *ButtonBrowseScriptFilename = nullptr, *ButtonScriptEdit = nullptr,
                *ButtonScriptStatusInfo = nullptr;
    QComboBox *ComboScriptCategory = nullptr;
    QLabel *LabelScriptStatusInfo = nullptr, *LabelScriptStatus = nullptr;
    QCheckBox *CheckTemplateVisible = nullptr, *CheckTemplateIDBytesRequire = nullptr,
              *CheckTemplateRunOnLoad = nullptr, *CheckTemplateShowEditorOnLoad = nullptr;
    QLineEdit *EditTemplateFilename = nullptr, *EditTemplateMask = nullptr,
              *EditTemplateIDBytes = nullptr;
    QToolButton *ButtonBrowseTemplateFilename = nullptr, *ButtonTemplateEdit = nullptr,
                *ButtonTemplateStatusInfo = nullptr;
    QComboBox *ComboTemplateCategory = nullptr;
    QLabel *LabelTemplateStatusInfo = nullptr, *LabelTemplateStatus = nullptr;
    QGroupBox *GroupPermissionsGlobal = nullptr;
    QCheckBox *CheckPermissionDenyRead = nullptr, *CheckPermissionDenyWrite = nullptr,
              *CheckPermissionDenyExecute = nullptr;

    // Set while the dialog changes list selections, rows or details itself.
    static bool IsListUpdating();
    static void SetListUpdating(bool on);

    // ---- Toolbars and Menus pages
    void SetUpCustomizePages();
    void LoadToolbarPages();
    void LoadThemePage();
    int CheckShortcutTexts();
    void NormalizeWorkHotkeys();
    void RefreshToolbarTree();
    void RefreshMenuTree();
    void ResetToolbarsPage();
    void ResetMenusPage();
    // Asks for a toolbar name; false when cancelled.
    static inline bool (*ToolbarNameHook)(const QString &title, QString &name) = nullptr;

    // ---- Highlights, Syntax and Repository pages
    void SetUpRulePages();
    void SetUpSyntaxPage();
    void SetUpRepositoryPage();
    void LoadRulePages();
    int ValidateRepositoryPage();
    void ApplyRulePages();
    void ResetRulePage(int page);
    static QString MakeHighlightName(const QString &text);
    void UpdateHighlightMethodControls();
    void UpdateHighlightColorControls();
    void ShowHighlightDetails(RHighlight *h);
    void StoreHighlightDetails(RHighlight *h);
    void ShowSyntaxDetails(RSyntax *row);
    void StoreSyntaxDetails(RSyntax *row);
    void UpdateSyntaxEnabled();
    void BrowseSyntaxFile(QLineEdit *edit, const QString &caption, const QString &filter);
    void on_RadioHighlightDefault_clicked();
    void on_RadioHighlightCustom_clicked();
    void on_ButtonHighlightDefaultColor_clicked();
    void on_ButtonSyntaxNew_clicked();
    void on_ButtonBrowseSyntaxDLL_clicked();
    void on_ButtonBrowseSyntaxHighlight_clicked();
    void on_ButtonSyntaxHighlightEdit_clicked();
    void on_CheckSyntaxDisable_clicked();
    void on_CheckRepositoryUpdates_clicked(bool checked);
    void on_ButtonRepositoryStatus_clicked();
    void on_LabelRepositoryTermsUse_linkActivated(const QString &link);
    void on_LabelRepositoryTermsUpload_linkActivated(const QString &link);
    QCheckBox *CheckHighlightVisible = nullptr, *CheckHighlightMatchCase = nullptr,
              *CheckHighlightWholeWord = nullptr;
    QComboBox *ComboHighlightMethod = nullptr, *ComboHighlightScope = nullptr;
    QLabel *LabelHighlightRanges = nullptr, *LabelHighlightColor = nullptr,
           *LabelHighlightColorFore = nullptr, *LabelHighlightColorBack = nullptr;
    QLineEdit *EditHighlightRanges = nullptr;
    QRadioButton *RadioHighlightDefault = nullptr, *RadioHighlightCustom = nullptr;
    QPushButton *ButtonHighlightDefaultColor = nullptr;
    RColorPicker *ColorHighlightCustomFore = nullptr, *ColorHighlightCustomBack = nullptr;
    QGroupBox *GroupSyntaxOptions = nullptr;
    QPushButton *ButtonSyntaxNew = nullptr;
    QCheckBox *CheckSyntaxVisible = nullptr, *CheckSyntaxKeepOnTop = nullptr,
              *CheckSyntaxDisable = nullptr;
    QLineEdit *EditSyntaxDLL = nullptr, *EditSyntaxHighlight = nullptr, *EditSyntaxMask = nullptr,
              *EditSyntaxInjection = nullptr, *EditSyntaxRegex = nullptr;
    QToolButton *ButtonBrowseSyntaxDLL = nullptr, *ButtonBrowseSyntaxHighlight = nullptr,
                *ButtonSyntaxHighlightEdit = nullptr;
    QComboBox *ComboSyntaxEditAs = nullptr;
    QGroupBox *GroupRepositoryUpdates = nullptr, *GroupRepositoryInstalling = nullptr,
              *GroupRepositoryTerms = nullptr;
    QCheckBox *CheckRepositoryUpdates = nullptr, *CheckRepositoryAskToInstall = nullptr,
              *CheckRepositoryTermsUse = nullptr, *CheckRepositoryTermsUpload = nullptr;
    QLineEdit *EditRepositoryDays = nullptr;
    QLabel *CheckRepositoryDaysInfo = nullptr, *LabelRepositoryTermsUse = nullptr,
           *LabelRepositoryTermsUpload = nullptr;
    QPushButton *ButtonRepositoryStatus = nullptr;

    // ---- members
    QAbstractItemView *TreeToolbars = nullptr;
    QAbstractItemView *TreeMenus = nullptr;
    QMenu *ThemeMenu = nullptr;
    RTheme *ThemeBackup = nullptr;
    int32_t ColorRefreshQueued = 0;
    int32_t ToolbarsEdited = 0;
    int32_t MenusEdited = 0;
    // -1 lies outside any page number from 0 to PageCount minus 1, so it stands for no page chosen
    // yet.
    int32_t CurrentPage = -1;
    // -1 lies outside the list kinds 0 to ListKinds minus 1, so it marks that no list page is
    // current.
    int32_t CurrentListKind = -1;
    int32_t CreatingInterfaceId = 0;
    int32_t OpeningInterfaceId = 0;
    int32_t WorkWhitespaceSymbols[10] = {};
    int32_t WorkWarningMask = 0;
    int32_t ScreenCount = 1;
    QMenu *ToolsMenu = nullptr;
    QMenu *ArgumentsMenu = nullptr;
    QMenu *ResetMenu = nullptr;
    // Working copies: edits on list pages change only these until Apply copies them back. Entries
    // are released through FreeRecord and ClearWorkList, and both take a kind because the record
    // type differs from list to list.
    RList WorkPrograms, WorkHighlights, WorkInterfaces, WorkScripts, WorkTemplates, WorkHotkeys,
        WorkSyntaxes, WorkPermissions, WorkCharSets, WorkNewFileTypes, WorkToolbars, WorkMenus;
    // Each pointer names the record shown in its page's detail controls. CurrentRecordSlot(kind)
    // returns a void** so shared code can reach such a pointer for any kind, which is also why the
    // hotkey and new-file-type pointers are plain void*.
    RFileInterface *CurrentInterface = nullptr;
    RTemplateEntry *CurrentTemplate = nullptr;
    RExternalProgram *CurrentProgram = nullptr;
    RScriptRecord *CurrentScript = nullptr;
    RHighlight *CurrentHighlight = nullptr;
    RSyntax *CurrentSyntax = nullptr;
    void *CurrentHotkeyRecord = nullptr;
    void *CurrentNewFileType = nullptr;
    RCharSetRecord *CurrentCharSet = nullptr;
    // Nine slots, the same count as the nine font buttons declared with the Fonts slots, so
    // ChooseFont's slot argument must stay within 0 to 8.
    QFont WorkFonts[9];
    int32_t WorkTextLineSpacing = 0;
    int32_t WorkHexLineSpacing = 0;
    QString PendingOpenFile;
    int32_t RepositoryRequest = 0;
    int32_t RepositoryEntryId = -1;
    int32_t RestartCode = 0;
    int32_t FirstShow = 1;
    int32_t ShownOnce = 0;
    int32_t ColorsPageShown = 0;
    int32_t ThemeChanged = 0;
    // Set through MarkListChanged for pages that edit a list in their own way. Bit n stands for
    // kind n, and kinds 0 to 9 use only the low ten bits.
    uint32_t ChangedLists = 0; // one bit per list kind edited since the load
    RActionTreeState ToolbarTreeState, MenuTreeState, HotkeyTreeState;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonHelp = nullptr;

    // ---- seams
    // Every box of the dialog: icon (2 warning, 3 error, 4 question), the
    // whole text and the button captions; returns the index of the button
    // chosen (0 accepts, 1 rejects), -1 when closed.
    static inline int (*MessageHook)(int icon, const QString &text,
                                     const QStringList &buttons) = nullptr;
    // The number of screens (the application's otherwise).
    static inline int (*ScreenCountHook)() = nullptr;
    // The detail controls of each list kind beyond the name, for the pages
    // that own them: Show loads a record (null: clear), Store copies back.
    using RItemHook = void (*)(TFormOptions *dialog, void *record);
    // Both tables are value-initialized to null and sized by ListKinds, so the list kind is the
    // array index and must be below 10. Show and Store entries for one kind belong together: one
    // loads a record's extra controls and the other copies them back.
    static inline RItemHook ShowItemHooks[ListKinds] = {};
    static inline RItemHook StoreItemHooks[ListKinds] = {};
    // Runs a sub-dialog modally (new file types, whitespace, the symbol
    // chooser, the spacing input); exec() otherwise.
    static inline int (*ExecSubDialogHook)(QDialog *dialog) = nullptr;
    TFormOptionsNewFiles *NewFilesDialog = nullptr;
    TFormOptionsWhitespace *WhitespaceDialog = nullptr;
    // Static, like the hook it sits beside, so the sub-dialogs held below (NewFilesDialog,
    // WhitespaceDialog) and the other modal inputs can be run without a dialog object.
    static int ExecSubDialog(QDialog *dialog);
    void setVisible(bool visible) override;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;

private slots:
    // Slots in this section that follow the on_<object>_<signal> form are linked by
    // connectSlotsByName when the generated setupUi runs on this dialog. Renaming a control in the
    // form or one of these slots therefore quietly breaks the link with no build error. The On_
    // slots further down do not match that pattern and rely on explicit connections.
    void on_ListGroups_currentRowChanged(int row);
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_ButtonMisc_clicked();
    void on_ButtonReset_clicked();
    void on_ActionResetGeneral_triggered();
    void on_ActionResetAll_triggered();
    void on_ActionResetApplication_triggered();
    // General
    void on_CheckUpdates_clicked();
    void on_CheckAutoHide_clicked();
    void on_CheckLimitClipboard_clicked();
    void on_CheckScaling_clicked();
    void on_ButtonImport_clicked();
    void on_ButtonExport_clicked();
    // Editor pages
    void on_ComboCreatingFilesInterface_currentIndexChanged(int index);
    void on_ComboOpeningFilesInterface_currentIndexChanged(int index);
    void on_RadioOpenInterfaceAuto_clicked();
    void on_RadioOpenInterfaceCustom_clicked();
    void on_ButtonManageNewFileTypes_clicked();
    void on_ButtonWhitespaceChange_clicked();
    // Edit As
    void on_ComboInterfaceCharSet_currentIndexChanged(int index);
    void on_ComboInterfaceLinefeeds_currentIndexChanged(int index);
    void on_ButtonInterfaceFont_clicked();
    void on_CheckInterfaceFontDefault_clicked(bool checked);
    // Fonts
    void on_ButtonFontApplication_clicked();
    void on_ButtonFontDefaultHex_clicked();
    void on_ButtonFontDefaultText_clicked();
    void on_ButtonFontWorkspace_clicked();
    void on_ButtonFontInspector_clicked();
    void on_ButtonFontOutput_clicked();
    void on_ButtonFontOutputPanel_clicked();
    void on_ButtonFontTemplateResults_clicked();
    void on_ButtonFontDockHeader_clicked();
    void on_ButtonLineSpacingText_clicked();
    void on_ButtonLineSpacingHex_clicked();
    // Backups and directories
    void on_CheckRecovery_clicked();
    void on_ButtonDirectoryBrowse_clicked();
    void on_ButtonBrowseSwapDirectory_clicked();
    void on_ButtonBrowseTempDirectory_clicked();
    void on_ButtonBrowseScriptDir_clicked();
    void on_ButtonBrowseTemplateDir_clicked();
    void on_ButtonBrowseScriptReposDir_clicked();
    void on_ButtonBrowseTemplateReposDir_clicked();
    void on_ButtonBrowseSyntaxDir_clicked();
    void on_ButtonBrowseSyntaxDLLDir_clicked();
    void on_ButtonBrowseRecoveryDir_clicked();
    // Lists
    void on_ListExternals_currentRowChanged(int row);
    void on_ListHighlights_currentRowChanged(int row);
    void on_ListInterfaces_currentRowChanged(int row);
    void on_ListScripts_currentRowChanged(int row);
    void on_ListTemplates_currentRowChanged(int row);
    void on_ListSyntax_currentRowChanged(int row);
    void on_ListCharSets_currentRowChanged(int row);
    void on_ButtonExternalNew_clicked();
    void on_ButtonHighlightNew_clicked();
    void on_ButtonCharSetNew_clicked();
    void on_ButtonInterfaceNew_clicked();
    void on_ButtonExternalDelete_clicked();
    void on_ButtonInterfaceDelete_clicked();
    void on_ButtonCharSetDelete_clicked();
    void on_ButtonHighlightDelete_clicked();
    void on_ButtonSyntaxDelete_clicked();
    void on_ButtonScriptDelete_clicked();
    void on_ButtonTemplateDelete_clicked();
    void on_ButtonPermissionDelete_clicked();
    void on_ButtonExternalMoveUp_clicked();
    void on_ButtonInterfaceMoveUp_clicked();
    void on_ButtonCharSetMoveUp_clicked();
    void on_ButtonHighlightMoveUp_clicked();
    void on_ButtonSyntaxMoveUp_clicked();
    void on_ButtonScriptMoveUp_clicked();
    void on_ButtonTemplateMoveUp_clicked();
    void on_ButtonPermissionMoveUp_clicked();
    void on_ButtonExternalMoveDown_clicked();
    void on_ButtonInterfaceMoveDown_clicked();
    void on_ButtonCharSetMoveDown_clicked();
    void on_ButtonHighlightMoveDown_clicked();
    void on_ButtonSyntaxMoveDown_clicked();
    void on_ButtonScriptMoveDown_clicked();
    void on_ButtonTemplateMoveDown_clicked();
    void on_ButtonPermissionMoveDown_clicked();
    void on_EditExternalName_textEdited(const QString &text);
    void on_EditInterfaceName_textEdited(const QString &text);
    void on_EditHighlightName_textEdited(const QString &text);
    void on_EditScriptName_textEdited(const QString &text);
    void on_EditTemplateName_textEdited(const QString &text);
    void on_EditCharSetName_textEdited(const QString &text);
    // Theme/Colors
    void on_ActionThemeNativeDialogs_triggered(bool checked);
    void on_ActionThemeNativeMenuBar_triggered(bool checked);
    void on_ActionThemeNativeMenus_triggered(bool checked);
    void on_ActionThemeNativeToolBar_triggered(bool checked);
    void on_ActionThemeNativeToolButtons_triggered(bool checked);
    void on_ActionThemeNativeDock_triggered(bool checked);
    void on_ActionThemeNativeDocTabs_triggered(bool checked);
    void on_ActionThemeNativeAppTabs_triggered(bool checked);
    void on_ActionThemeNativeHeaders_triggered(bool checked);
    void on_ActionThemeNativeScrollBars_triggered(bool checked);
    void on_ActionThemeNativeGroupBoxes_triggered(bool checked);
    void on_ActionThemeRoundedTabs_triggered(bool checked);
    void on_ActionThemeRoundedHeaders_triggered(bool checked);
    void on_ActionThemeRoundedMenus_triggered(bool checked);
    void on_ActionThemeRoundedButtons_triggered(bool checked);
    void on_ActionThemeRoundedScrollBars_triggered(bool checked);
    void on_ActionThemeTallerTabs_triggered(bool checked);
    void on_ActionThemeResetAlways_triggered(bool checked);
    void on_ActionThemeResetNever_triggered(bool checked);
    void on_ActionThemeResetAsk_triggered(bool checked);
    void on_ComboTheme_currentIndexChanged(int index);
    void on_TreeColors_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void on_TreeColors_itemChanged(QTreeWidgetItem *item, int column);
    void on_ButtonStyleNew_clicked();
    void on_ButtonStyleDelete_clicked();
    void on_ButtonStyleMoveUp_clicked();
    void on_ButtonStyleMoveDown_clicked();
    void On_ColorPicker_ColorChanged(int final);
    void On_ColorBold_clicked(bool checked);
    void On_ColorReset_clicked();
    void On_ColorRefresh();
    // Shortcuts
    void on_TreeHotkeyActions_currentItemChanged(QTreeWidgetItem *current,
                                                 QTreeWidgetItem *previous);
    void on_EditShortcut_textEdited(const QString &text);
    void on_ButtonClearShortcut_clicked();
    void on_ButtonResetShortcut_clicked();
    void on_CheckShortcutMultiple_clicked(bool checked);
    // Toolbars
    void on_ButtonToolbarNew_clicked();
    void on_ButtonToolbarDelete_clicked();
    void on_ButtonToolbarRename_clicked();

private:
    // Takes the same icon code, text and button captions as MessageHook, so it returns the same
    // button index, with -1 when the box is closed.
    int Ask(int icon, const QString &text, const QStringList &buttons);
    void ShowOptionsError(const QString &text);
    // The single point through which a validation failure is reported. Because it receives the
    // page and the control, the report can name where the bad value sits, and its int result is
    // what every Validate step returns.
    int FailCheck(int page, QWidget *control, const QString &message);
    int ValidateLists();
    void LoadGeneral();
    void ApplyGeneral();
    void ResetGeneral();
    void LoadLists();
    void ApplyLists();
    void CleanInterfaceHighlights();
    void ResetListPage(int kind);
    // Receives the sending list together with the row, so the seven list currentRowChanged slots
    // above can share one body instead of each repeating the store-and-show steps.
    void ListRowChanged(QListWidget *sender, int row);
    void FreeRecord(int kind, void *record);
    void ClearWorkList(int kind);
    void CopyFromSettings(int kind);
    // Returns the address of a kind's current-record pointer rather than its value, so generic
    // code can both read and reset it, for example to null after a delete.
    void **CurrentRecordSlot(int kind);
    void InstallStateBlock();
    void SetUpEditorPages();
    void LoadEditorPages();
    void LoadOpeningPages();
    void LoadFontsPage();
    void LoadFolderPages();
    int ValidateEditorPages();
    int ValidateFolderPages();
    void ApplyEditorPages();
    void ApplyOpeningPage();
    void AskRestartForTabGroupStyle();
    void ApplyFontsPage();
    void ApplyFolderPages();
    void ApplyFileDialogsPage();
    void ResetEditorPage(int page);
    void ResetFolderPage(int page);
    QComboBox *FileDialogCombo(int kind) const;
    void FitPagesWidth();
    QRect ClampedToScreen(QSize size) const;
    void FitPageList(int storedWidth);
};
