// The window's side of the preferences dialog: making and running it, and
// the host through which the dialog brings the running program in line.
#include "mainwindow/TFormOrvoEd.h"

#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "options/ROptionsHost.h"
#include "options/TFormOptions.h"
#include "mainwindow/TFormHotkeyList.h"
#include "page/TFormEdit.h"

#include <QObject>

namespace {

// Lives as a child of the dialog, so it goes with it (and with the window).
class ROptionsWindowHost : public QObject, public ROptionsHost
{
public:
    ROptionsWindowHost(TFormOrvoEd *window, QObject *parent) : QObject(parent), m_window(window)
    {
        SetOptionsHost(this);
    }
    ~ROptionsWindowHost() override
    {
        if (GetOptionsHost() == this)
            SetOptionsHost(nullptr);
    }
    void ApplyHotkeys() override { m_window->ApplyCustomShortcuts(); }
    void ApplyToolbars(int force) override { m_window->RebuildToolbars(force != 0); }
    void ApplyCustomMenus(int force) override { m_window->RebuildCustomMenus(force != 0); }
    void RefreshSyntax() override
    {
        for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
            if (auto *page = gEditorList->At<TFormEdit>(i))
                page->RefreshSyntaxObject();
        m_window->InvalidateSyntaxHighlighters();
    }
    void RefreshOpenPages() override { m_window->RefreshPagesAfterOptions(); }
    void ShowHotkeyList(const RList &hotkeys) override { m_window->ShowShortcutListFor(hotkeys); }

private:
    TFormOrvoEd *m_window;
};

} // namespace

TFormOptions *TFormOrvoEd::OptionsDialog()
{
    if (TFormOptions *dialog = TFormOptions::Instance())
        return dialog;
    QWidget *parent = gMainFrame ? static_cast<QWidget *>(gMainFrame) : this;
    auto *dialog = new TFormOptions(parent, Qt::Dialog | Qt::WindowTitleHint |
                                                Qt::WindowSystemMenuHint |
                                                Qt::WindowCloseButtonHint);
    new ROptionsWindowHost(this, dialog);
    return dialog;
}

bool TFormOrvoEd::RunOptionsDialog(int page, const QString &item, const QString &highlightText,
                                   int highlightFlags, ROptionsOutcome &outcome)
{
    Q_UNUSED(item);
    Q_UNUSED(highlightText);
    Q_UNUSED(highlightFlags);
    // 1.-2.
    TFormOptions *dialog = OptionsDialog();
    dialog->LoadOptions();
    // 3.
    if (page != -1)
        dialog->SetPage(page);
    // 5. Showing a named list item and adding a highlight come with their pages.
    // 6.
    int result = 0;
    if (ExecOptionsHook) {
        dialog->show();
        result = ExecOptionsHook(dialog);
        dialog->hide();
    } else {
        result = dialog->exec();
    }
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
    auto *dialog = qobject_cast<TFormHotkeyList *>(m_hotkeyList.data());
    if (!dialog) {
        dialog = new TFormHotkeyList(gMainFrame ? static_cast<QWidget *>(gMainFrame) : this,
                                     Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint);
        dialog->SetWindow(this);
        m_hotkeyList = dialog;
    }
    dialog->Fill(hotkeys, 1);
    // Already inside the options: its change button has nowhere else to go.
    return HotkeyListHook ? HotkeyListHook(dialog) : dialog->exec();
}
