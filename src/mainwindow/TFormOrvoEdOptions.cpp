// The window's side of the preferences dialog: making and running it, and
// the host through which the dialog brings the running program in line.
#include "mainwindow/TFormOrvoEd.h"

#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "options/ROptionsHost.h"
#include "options/TFormOptions.h"
#include "mainwindow/RMainWindowServices.h"
#include "mainwindow/TFormHotkeyList.h"
#include "mainwindow/customize/RCustomMenuTree.h"
#include "mainwindow/customize/RShortcuts.h"
#include "mainwindow/customize/RToolBarLive.h"
#include "mainwindow/customize/RToolBarTree.h"
#include "config/records/RToolBarInfo.h"
#include "editor/REditActions.h"
#include "page/TFormEdit.h"

#include <QObject>

namespace {

// Lives as a child of the dialog, so it goes with it (and with the window).
class ROptionsWindowHost : public QObject, public ROptionsHost
{
public:
    // Registering in the constructor makes the host available while the dialog is still being
    // built.
    ROptionsWindowHost(TFormOrvoEd *window, QObject *parent) : QObject(parent), m_window(window)
    {
        SetOptionsHost(this);
    }
    ~ROptionsWindowHost() override
    {
        // Only the registered host clears the registration, so a newer host is never unset by an
        // older one going away.
        if (GetOptionsHost() == this)
            SetOptionsHost(nullptr);
    }
    // The int force flags become bools for the window, where any nonzero value means forced.
    void ApplyHotkeys() override { m_window->ApplyCustomShortcuts(); }
    void ApplyToolbars(int force) override { m_window->RebuildToolbars(force != 0); }
    void ApplyCustomMenus(int force) override { m_window->RebuildCustomMenus(force != 0); }
    // Each open page reloads its syntax object and may detect one anew. After that the shared
    // highlighters are invalidated and the status-bar syntax updated once.
    void RefreshSyntax() override
    {
        for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
            if (auto *page = gEditorList->At<TFormEdit>(i)) {
                page->RefreshSyntaxObject();
                RedetectSyntax(page);
            }
        m_window->InvalidateSyntaxHighlighters();
        m_window->UpdateStatusSyntax();
    }
    // A page opened while highlighting was off, or before its row existed,
    // looks for its syntax as opening does; a choice of the user stays.
    static void RedetectSyntax(TFormEdit *page)
    {
        // A syntax the user chose, a page that already has one, or highlighting turned off leaves
        // the page as it is.
        if (page->syntaxChosenExplicitly || page->syntaxId > 0 || !gConfig ||
            !gConfig->SyntaxHighlightingEnabled)
            return;
        int syntax =
            TFormOrvoEd::DetectSyntax(page->GetFile(), page->GetCharSetIndex(), page->endian);
        // A failed detection (-1) on a page with interface id 11 falls back to syntax 5; only a
        // positive id is applied.
        if (syntax == -1 && page->interfaceId == 11)
            syntax = 5;
        if (syntax > 0)
            page->SetSyntax(syntax, false);
    }
    void RefreshOpenPages() override { m_window->RefreshPagesAfterOptions(); }
    void ShowHotkeyList(const RList &hotkeys) override { m_window->ShowShortcutListFor(hotkeys); }
    // The file pickers forward to RFileDialog, so the dialog's choices follow the same path as the
    // window's own Open dialogs.
    QString GetExistingDirectory(QWidget *parent, const QString &caption,
                                 const QString &dir) override
    {
        return RFileDialog::GetExistingDirectory(parent, caption, dir);
    }
    QString GetOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override
    {
        return RFileDialog::GetOpenFileName(parent, caption, dir, filter);
    }
    QStringList GetOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) override
    {
        return RFileDialog::GetOpenFileNames(parent, caption, dir, filter);
    }
    QString GetSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override
    {
        return RFileDialog::GetSaveFileName(parent, caption, dir, filter);
    }
    void CaptureLayout() override { m_window->SaveLastRunLayout(); }
    void ManageRecoveryFiles(int mode) override { m_window->ShowManageRecoveryDialog(mode); }

    QList<QAction *> CommandActions() override
    {
        // Only the window's direct child actions are taken, not those of nested widgets.
        QList<QAction *> actions = m_window->findChildren<QAction *>(Qt::FindDirectChildrenOnly);
        // The editor's actions are process-wide, owned elsewhere.
        if (QObject *owner = ActionEditorMoveToNextChar ? ActionEditorMoveToNextChar->parent()
                                                        : nullptr)
            for (QAction *a : owner->findChildren<QAction *>(Qt::FindDirectChildrenOnly))
                if (a->objectName().startsWith(QLatin1String("ActionEditor")) &&
                    !actions.contains(a))
                    actions << a;
        return actions;
    }
    int SwitchTheme(const QString &name) override { return m_window->SwitchTheme(name); }
    void ApplyThemeColors() override { m_window->ApplyThemeColors(true); }
    void InvalidateSyntaxHighlighters() override { m_window->InvalidateSyntaxHighlighters(); }
    QStringList SplitShortcutText(const QString &text) override { return SplitShortcutList(text); }
    QStringList ActionShortcutTexts(const QAction *action, const RShortcutRecord *record) override
    {
        return ShortcutTexts(action, record);
    }
    QString ActionMenuName(const QAction *action) override { return CategoryOfAction(action); }
    QString HotkeyMenuName(const RShortcutRecord *record) override
    {
        return CategoryOfEntry(record);
    }
    QLineEdit *CreateHotkeyEdit(QWidget *parent) override { return new RHotkeyLineEdit(parent); }
    void SetHotkeyEditMultiple(QLineEdit *edit, int on) override
    {
        // An edit not made by CreateHotkeyEdit is ignored; for the others, a nonzero value turns
        // on append mode.
        if (auto *hotkeys = qobject_cast<RHotkeyLineEdit *>(edit))
            hotkeys->appendMode = on;
    }
    QAbstractItemView *CreateToolbarEditor(QWidget *parent) override
    {
        return new RToolBarTree(parent);
    }
    void SetToolbarEditorList(QAbstractItemView *view, RList *list) override
    {
        // The casts drop views not made by the matching Create method, so a wrong view leaves its
        // list unset.
        if (auto *tree = qobject_cast<RToolBarTree *>(view))
            tree->SetToolbars(list);
    }
    QAbstractItemView *CreateMenuEditor(QWidget *parent) override
    {
        return new RCustomMenuTree(parent);
    }
    void SetMenuEditorList(QAbstractItemView *view, RList *list) override
    {
        if (auto *tree = qobject_cast<RCustomMenuTree *>(view))
            tree->SetMenus(list);
    }
    // A null record is ignored. The record is reset to its defaults, flagged for rebuild and
    // marked as no longer customised.
    void ResetToolbar(RToolBarInfo *record) override
    {
        if (!record)
            return;
        RToolBarLive::ResetToDefault(*record);
        record->needsRebuild = 1;
        RToolBarLive::SetCustomised(*record, 0);
    }

private:
    // The window is only used, never owned; it outlives the dialog, which is its child or the main
    // frame's.
    TFormOrvoEd *m_window;
};

} // namespace

TFormOptions *TFormOrvoEd::OptionsDialog()
{
    // One dialog is kept and reused, so a later call makes no new host.
    if (TFormOptions *dialog = TFormOptions::Instance())
        return dialog;
    QWidget *parent = gMainFrame ? static_cast<QWidget *>(gMainFrame) : this;
    // The host first: the dialog asks it for the window's editors while it
    // builds its pages.
    auto *host = new ROptionsWindowHost(this, nullptr);
    auto *dialog = new TFormOptions(parent, Qt::Dialog | Qt::WindowTitleHint |
                                                Qt::WindowSystemMenuHint |
                                                Qt::WindowCloseButtonHint);
    host->setParent(dialog);
    return dialog;
}

bool TFormOrvoEd::RunOptionsDialog(int page, const QString &item, const QString &highlightText,
                                   int highlightFlags, ROptionsOutcome &outcome)
{
    TFormOptions *dialog = OptionsDialog();
    // The settings are loaded again on every run, so a reused dialog shows the current values.
    dialog->LoadOptions();
    if (page != -1)
        dialog->SetPage(page);
    // Select the named entry and add the highlight passed along.
    if (!item.isEmpty())
        dialog->SelectListItemByName(page, item);
    if (!highlightText.isEmpty())
        dialog->AddHighlightFromText(highlightText, highlightFlags);
    // Tests answer the dialog through the hook instead of a modal loop.
    int result = 0;
    // With the hook set, the dialog is shown without a modal loop and the hook's value stands for
    // the exec result.
    if (ExecOptionsHook) {
        dialog->show();
        result = ExecOptionsHook(dialog);
        dialog->hide();
    } else {
        result = dialog->exec();
    }
    // A cancelled dialog puts back the theme it was loaded with.
    if (result != QDialog::Accepted && dialog->ThemeChanged)
        dialog->RestoreTheme();
    // The outcome is filled in even when the dialog was cancelled; only the return value tells
    // whether it was accepted.
    outcome.fileToOpen = dialog->PendingOpenFile;
    outcome.showRepository = dialog->RepositoryRequest;
    outcome.repositoryEntry = dialog->RepositoryEntryId;
    outcome.restartRequest = dialog->RestartCode;
    outcome.themePreviewed = dialog->ThemeChanged != 0;
    return result == QDialog::Accepted;
}

void TFormOrvoEd::RefreshPagesAfterOptions()
{
    if (!gConfig)
        return;
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i) {
        auto *page = gEditorList->At<TFormEdit>(i);
        if (!page)
            continue;
        // The list of interfaces may have been replaced: look up by id.
        RFileInterface *fi = gConfig->FindInterface(page->interfaceId);
        if (!fi)
            fi = gConfig->FindInterfaceForFile(page->GetFileName(), false);
        if (!fi && gConfig->FileInterfaces.GetCount() > 0)
            fi = gConfig->FileInterfaces.At<RFileInterface>(0);
        if (fi)
            page->SetInterface(fi, true);
        page->ApplyInterface(true);
        page->UpdateTemplateResultsFont();
        RefreshFileInterface(page);
        page->ApplyThemeColors();
        page->onInvalidateAll(1);
    }
}

int TFormOrvoEd::ShowShortcutListFor(const RList &hotkeys)
{
    // The list is kept in m_hotkeyList and made again only once it no longer exists.
    auto *dialog = qobject_cast<TFormHotkeyList *>(m_hotkeyList.data());
    if (!dialog) {
        dialog = new TFormHotkeyList(gMainFrame ? static_cast<QWidget *>(gMainFrame) : this,
                                     Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint);
        dialog->SetWindow(this);
        m_hotkeyList = dialog;
    }
    // Filled again on every call, so a reused list shows the hotkeys passed this time.
    dialog->Fill(hotkeys, 1);
    // Already inside the options: its change button has nowhere else to go.
    return HotkeyListHook ? HotkeyListHook(dialog) : dialog->exec();
}
