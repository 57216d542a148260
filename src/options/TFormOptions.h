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

class QComboBox;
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
struct ROptionsDialogState;

// The view state of one command tree, kept while the tree is emptied.
struct RActionTreeState
{
    int32_t valid = 0;
    QStringList expanded;
    QString current;
    int32_t scroll = -1;
};

class TFormOptions : public QDialog, public Ui::FormOptions
{
    Q_OBJECT

public:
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
    int ValidateOptions();
    void ApplyOptions(int closeAfter);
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
    void RemoveItemActions(int kind, const QString &name);
    void RenameItemActions(int kind, const QString &oldName, const QString &newName);
    RShortcutRecord *FindHotkey(int kind, const QString &name, int *index = nullptr);
    void SaveActionTreeState(QTreeWidget *tree, RActionTreeState &state);
    void RefreshActionTrees();
    // A page that edits a working list in its own way says so, so OK
    // copies that list back.
    void MarkListChanged(int kind);
    QListWidget *ListWidget(int kind) const;
    QWidget *DetailFrame(int kind) const;
    QLineEdit *NameEdit(int kind) const;

    // ---- General page
    void UpdateGeneralControls();
    void UpdateScalingControls();
    static void SelectScalePercent(QComboBox *combo, int value);

    // ---- members
    int32_t CurrentPage = -1;
    int32_t CurrentListKind = -1;
    int32_t CreatingInterfaceId = 0;
    int32_t OpeningInterfaceId = 0;
    int32_t WorkWhitespaceSymbols[10] = {};
    int32_t WorkWarningMask = 0;
    int32_t ScreenCount = 1;
    QMenu *ToolsMenu = nullptr;
    QMenu *ArgumentsMenu = nullptr;
    QMenu *ResetMenu = nullptr;
    RList WorkPrograms, WorkHighlights, WorkInterfaces, WorkScripts, WorkTemplates, WorkHotkeys,
        WorkSyntaxes, WorkPermissions, WorkCharSets, WorkNewFileTypes, WorkToolbars, WorkMenus;
    RFileInterface *CurrentInterface = nullptr;
    RTemplateEntry *CurrentTemplate = nullptr;
    RExternalProgram *CurrentProgram = nullptr;
    RScriptRecord *CurrentScript = nullptr;
    RHighlight *CurrentHighlight = nullptr;
    RSyntax *CurrentSyntax = nullptr;
    void *CurrentHotkeyRecord = nullptr;
    void *CurrentNewFileType = nullptr;
    RCharSetRecord *CurrentCharSet = nullptr;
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
    static inline RItemHook ShowItemHooks[ListKinds] = {};
    static inline RItemHook StoreItemHooks[ListKinds] = {};
    // The toolbar and menu trees of their pages reset their models.
    static inline void (*ToolbarTreeChangedHook)(TFormOptions *dialog) = nullptr;
    static inline void (*MenuTreeChangedHook)(TFormOptions *dialog) = nullptr;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;

private slots:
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

private:
    int Ask(int icon, const QString &text, const QStringList &buttons);
    void ShowOptionsError(const QString &text);
    int FailCheck(int page, QWidget *control, const QString &message);
    int ValidateLists();
    void LoadGeneral();
    void ApplyGeneral();
    void ResetGeneral();
    void LoadLists();
    void ApplyLists();
    void CleanInterfaceHighlights();
    void ResetListPage(int kind);
    void ListRowChanged(QListWidget *sender, int row);
    void FreeRecord(int kind, void *record);
    void ClearWorkList(int kind);
    void CopyFromSettings(int kind);
    void **CurrentRecordSlot(int kind);
    void InstallStateBlock();
    QRect ClampedToScreen(QSize size) const;
};
