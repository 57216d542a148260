#pragma once
// The repository browser: templates, scripts, the repository's status and
// options, and the history of every record, in one modeless window kept for
// the whole run. It also holds the checks, revert and comparisons of
// installed repository files, which the page's repository commands call
// without showing the window.
//
// The index is reloaded under the window (update, reset), which deletes
// every entry: rows and the window keep entry ids and look entries up again;
// History rows keep a position checked against the index's generation.
#include "ui_TFormRepository.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <cstdio>

class QMenu;
class QPushButton;
class QModelIndex;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class RRepositoryTreeModel;
class RRepositoryEntry;
class TFormEdit;
struct RRepositoryDialogState;

class TFormRepository : public QDialog, public Ui::FormRepository
{
    Q_OBJECT

public:
    explicit TFormRepository(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~TFormRepository() override;

    // The one browser; null until first use.
    static TFormRepository *Instance();
    // Creates it on first use (the main window's frame as parent).
    static TFormRepository *Ensure(QWidget *parent);
    // Deletes it (tests and the end of the run).
    static void Destroy();

    // Tab 0 templates, 1 scripts, -2 status, other values history; an
    // entry id above 0 selects that entry where a list shows it.
    void Refresh(int tab, int32_t entryId, bool refreshStatus);
    void RefreshCurrentTab();
    static QString NewestRecordText();
    // id -1: the entry shown on the current tab.
    void InstallEntry(bool install, bool update, int32_t id);
    // 0 hidden; -1 refused (days out of range), the dialog stays open.
    int SaveAndClose(bool fromAction);
    void ApplyThemeColors();

    // ---- lists
    void FillHistory();
    QTreeWidgetItem *FindHistoryItem(int32_t id) const;
    void FillTemplateTree();
    void FillScriptTree();
    void FillTree(int kind, QTreeView *tree, int show, int sort, const QString &find);
    void UpdateItemState(const QModelIndex &row, const RRepositoryEntry *entry);
    void ColorCategoryRows(QTreeView *tree, int sort);
    void ShowEntry(int kind, int32_t id);
    static int32_t GetItemId(const QTreeWidgetItem *row);
    static int32_t GetItemId(const QModelIndex &row);
    // The row of the entry on the current tab's list; invalid when not shown.
    QModelIndex FindEntryItem(int32_t id) const;
    QTreeWidgetItem *FindVersionItemByButton(const QWidget *button) const;
    QTreeWidgetItem *FindVersionItemByMenu(const QMenu *menu) const;
    int32_t GetCurrentEntryId() const;
    QTreeView *GetCurrentEntryTree() const;
    RRepositoryTreeModel *GetTreeModel(const QTreeView *tree) const;
    QTreeWidget *GetCurrentVersionTree() const;

    // ---- the layout kept in the configuration file
    static RRepositoryDialogState &State();
    // Makes the configuration writer take the live layout first.
    static void InstallStateBlock();
    void SaveLayout();
    static void ReadState(FILE *file, int version);
    static void WriteState(FILE *file, int version);

    int updating = 0;
    int layoutPending = 1;
    int32_t currentTemplateId = 0;
    int32_t currentScriptId = 0;
    int templatesShown = 0;
    int scriptsShown = 0;
    int historyShown = 0;
    bool returnToWelcomePage = false;
    QPushButton *buttonClose = nullptr;
    QPushButton *buttonHelp = nullptr;
    QTreeWidgetItem *menuVersionItem = nullptr;
    QMenu *actionMenu = nullptr;
    RRepositoryTreeModel *templateModel = nullptr;
    RRepositoryTreeModel *scriptModel = nullptr;

    // ---- installed repository files
    // Path of the entry's installed file and the id it was installed from;
    // empty and 0 when the entry is no template or script, or not installed.
    static QString GetInstalledFile(int32_t id, int32_t *installedId);
    // Shows "Unmodified" or "MODIFIED": 1, or -1 after an error box. The
    // page, when given, is the one the command came from; its document is
    // found by the file's path either way.
    static int CheckFileModifications(int32_t id, TFormEdit *page);
    // 0 reverted, -1 failed or nothing to revert, -90 cancelled.
    static int RevertInstalledFile(int32_t id, TFormEdit *page);
    // Fills and runs the Compare dialog with path A (or version idA) against
    // version idB: 0 when accepted, -1 otherwise.
    static int DiffRepositoryFiles(int32_t idA, int32_t idB, const QString &pathA);
    static void RunRepositoryCompare();

signals:
    void closed();

public slots:
    void on_TabsRepository_currentChanged(int index);
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void On_ActivateTreeTemplatesItem();

    void on_ComboTemplateShow_currentIndexChanged(int index);
    void on_ComboTemplateSort_currentIndexChanged(int index);
    void on_EditTemplateFind_textEdited(const QString &text);
    void on_ComboScriptShow_currentIndexChanged(int index);
    void on_ComboScriptSort_currentIndexChanged(int index);
    void on_EditScriptFind_textEdited(const QString &text);
    void on_CheckAskToInstall_clicked(bool checked);
    void On_ActionButton_clicked(bool checked = false);

    void on_ButtonTemplateInstall_clicked();
    void on_ButtonScriptInstall_clicked();
    void on_ActionInstall_triggered();
    void on_ButtonTemplateUninstall_clicked();
    void on_ButtonScriptUninstall_clicked();
    void on_ActionUninstall_triggered();
    void on_ButtonTemplateUpdate_clicked();
    void on_ButtonScriptUpdate_clicked();
    void on_ActionUpdate_triggered();
    void on_ActionInstallVersion_triggered();
    void On_ButtonView_clicked(bool checked = false);
    void On_ActionMenu_aboutToShow();
    void On_TreeTemplates_currentChanged(const QModelIndex &current);
    void On_TreeScripts_currentChanged(const QModelIndex &current);
    void on_ActionEdit_triggered();
    void on_ActionViewInstalled_triggered();
    void on_ActionMoreInfo_triggered();
    void on_ActionCheckModifications_triggered();
    void on_ActionRevert_triggered();
    void on_ActionDiff_triggered();
    void on_ActionDiffVersion_triggered();
    void on_ActionDiffPrevious_triggered();
    void on_ActionDelete_triggered();
    void on_TreeTemplates_customContextMenuRequested(const QPoint &pos);
    void on_TreeScripts_customContextMenuRequested(const QPoint &pos);
    void on_ButtonRepositoryUpdateNow_clicked();
    void on_ActionResetRepository_triggered();
    void on_CheckRepositoryUpdates_clicked(bool checked);
    void on_EditRepositoryDays_textEdited(const QString &text);
    void on_CheckRepositoryAskToInstall_clicked(bool checked);
    void on_CheckRepositoryTermsUse_clicked(bool checked);
    void on_CheckRepositoryTermsUpload_clicked(bool checked);
    void on_LabelRepositoryTermsUse_linkActivated(const QString &link);
    void on_LabelRepositoryTermsUpload_linkActivated(const QString &link);
    void on_TreeHistory_itemActivated(QTreeWidgetItem *row, int column);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FillStatus();
    void UpdateRecentNotice();
    // One line on every tab while there is nothing to list or the last
    // update failed, saying why.
    void UpdateNotices();
    QLabel *noticeLabels[4] = {};
    QString updateFailure;
    void FillVersionList(int kind, const RRepositoryEntry *entry);
    // Selects the entry on its tab, emptying the find text and showing
    // "All" when they hide it; false when no tree shows it.
    bool SelectEntryInTree(const RRepositoryEntry *entry);
    void ContextMenu(QTreeView *tree, const QPoint &pos);
    void OpenVersionDiff(int32_t idA, int32_t idB, const QString &pathA);
    // Lists hold ids only; a reload of the index rebuilds them.
    void On_IndexLoaded();
};
