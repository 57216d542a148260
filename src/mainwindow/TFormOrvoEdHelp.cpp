// The Help menu: context help, the web pages, the version check, the
// shortcut list, the repository's status and history, support and About.
#include "mainwindow/TFormOrvoEd.h"

#include "base/RAppServices.h"
#include "mainwindow/TFormAbout.h"
#include "page/TFormEdit.h"
#include "repository/RUpdateServices.h"
#include "results/TFormFunctions.h"
#include "ui/RWidgetText.h"
#include "widgets/RDialogFrame.h"

#include <QTreeWidget>

bool TFormOrvoEd::OpenWebPage(const QString &address)
{
    // A build without the address opens nothing.
    if (address.isEmpty())
        return false;
    // A set OpenUrlHook takes the place of OpenUrl, and its result is returned unchanged.
    return OpenUrlHook ? OpenUrlHook(address) : OpenUrl(address);
}

QString TFormOrvoEd::SupportRequestAddress()
{
    // An empty support page gives an empty address, which OpenWebPage then refuses.
    const QString page = RWebAddresses::SupportPage();
    if (page.isEmpty())
        return QString();
    // The subject joins the product name, version and platform text. " Portable" is added for
    // portable builds, and " Linux" is always placed after the subject.
    QString subject = QString::asprintf("Support for %s v%s %s", qUtf8Printable(GetProductName()),
                                        qUtf8Printable(GetProductVersion()),
                                        qUtf8Printable(GetPlatformText()));
    if (IsPortable())
        subject += QStringLiteral(" Portable");
    QString address = page;
    // A slash is added only when the page lacks one, so "…/support" and "…/support/" both become
    // "…/support/support_form.html?subject=…".
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    return address + QStringLiteral("support_form.html?subject=") + subject +
           QStringLiteral(" Linux");
}

void TFormOrvoEd::on_ActionHelpTopics_triggered(bool)
{
    // The page's own help first, then the focused function list's.
    if (gCurrentEditor && gCurrentEditor->ShowContextHelp())
        return;
    if (TFormFunctions *functions = FunctionsPanel())
        if (functions->ShowHelpIfFocused())
            return;
    // The Introduction topic is shown only when neither the page nor a focused function list
    // showed help.
    ShowWidgetHelpTopic("Introduction");
}

void TFormOrvoEd::on_ActionHelpTips_triggered(bool)
{
}

void TFormOrvoEd::on_ActionHelpQuorvane_triggered(bool)
{
    OpenWebPage(RWebAddresses::HomePage());
}

void TFormOrvoEd::on_ActionHelpHomepage_triggered(bool)
{
    OpenWebPage(RWebAddresses::ProductPage());
}

void TFormOrvoEd::on_ActionHelpSupportWeb_triggered(bool)
{
    OpenWebPage(RWebAddresses::SupportPage());
}

void TFormOrvoEd::on_ActionHelpSupportEmail_triggered(bool)
{
    OpenWebPage(SupportRequestAddress());
}

void TFormOrvoEd::on_ActionHelpCheckNewVersion_triggered(bool)
{
    // A forced check: one made within the day still asks the server.
    if (CheckUpdatesAndNews(1) == -1) {
        // A result of -1 from the check is reported as a failed connection. Otherwise
        // ShowNewVersionNotice(false) returning false means there is nothing newer, and the
        // up-to-date message follows.
        ReportInfo(QStringLiteral("Could not connect to server. Please check your internet "
                                  "connection and your firewall. The server may unavailable at "
                                  "this time."));
    } else if (!ShowNewVersionNotice(false)) {
        ReportInfo(QStringLiteral("Your current version (") + GetProductVersion() +
                   QStringLiteral(") is up to date. No new version is available."));
    }
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionHelpReleaseNotes_triggered(bool)
{
    ShowWidgetHelpTopic("ReleaseNotes");
}

void TFormOrvoEd::on_ActionHelpHotkeyList_triggered(bool)
{
    ShowShortcutList();
}

void TFormOrvoEd::on_ActionHelpRepositoryStatus_triggered(bool)
{
    // The status and history commands differ only in the first argument given to ShowRepository:
    // -2 here and -3 below.
    ShowRepository(-2, nullptr, 0);
}

void TFormOrvoEd::on_ActionHelpRepositoryHistory_triggered(bool)
{
    ShowRepository(-3, nullptr, 0);
}

void TFormOrvoEd::on_ActionHelpAbout_triggered(bool)
{
    // The dialog is parented to the main frame when one exists, otherwise to this window.
    QWidget *parent = gMainFrame ? static_cast<QWidget *>(gMainFrame) : this;
    auto *about = new TFormAbout(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                             Qt::WindowCloseButtonHint |
                                             Qt::MSWindowsFixedSizeDialogHint);
    about->exec();
    // A new dialog is built for each use and deleted once exec returns, so no copies pile up under
    // the parent.
    delete about;
}
