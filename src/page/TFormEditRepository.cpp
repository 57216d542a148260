// The page's repository state (id, version, local changes, updates,
// conflicts), its icon and tool tip, and the page's Repository menu.
#include "page/TFormEdit.h"

#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "editor/RScrollAreaOrvo.h"
#include "page/RPageHost.h"
#include "page/RRepositoryAccess.h"
#include "widgets/RToolButton.h"

#include <QAction>
#include <QCryptographicHash>
#include <QFile>
#include <QIcon>
#include <QMenu>

// Registers the page_icons resource bundle so that paths under ":/Icons/resources/" resolve; it is
// called only through InitPageIcons.
static void InitPageIconResources()
{
    Q_INIT_RESOURCE(page_icons);
}

namespace {

// Joined with an icon file name such as "RepFile.png" to form the resource path given to QIcon.
const QString kRepositoryIconDir = QStringLiteral(":/Icons/resources/");

// The three markers a merge leaves in a file it could not merge.
const char *const kConflictMarkers[] = {"<<<<<<<", "=======", ">>>>>>>"};

} // namespace

void TFormEdit::InitPageIcons()
{
    // A function-local static is initialized only on the first call, so the resource is registered
    // once however often icons are refreshed, and C++ makes that first initialization thread-safe.
    static const bool done = (InitPageIconResources(), true);
    Q_UNUSED(done);
}

// Hashes the whole file with SHA-1 and compares the hex digest to hash, ignoring case, so an
// upper-case stored hash still matches. An empty path or hash, a file that cannot be opened or a
// failed read all return false, which LocateRepositoryID treats as a differing file.
bool TFormEdit::FileHashEquals(const QString &path, const QString &hash)
{
    if (path.isEmpty() || hash.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash sha(QCryptographicHash::Sha1);
    if (!sha.addData(&file))
        return false;
    return QString::fromLatin1(sha.result().toHex()).compare(hash, Qt::CaseInsensitive) == 0;
}

void TFormEdit::LocateRepositoryIDs(RFile *document)
{
    // A null document, or one without a page list, leaves the loop with nothing to do.
    RList *pages = document ? document->Pages() : nullptr;
    for (int i = 0; pages && i < pages->Count; ++i)
        if (auto *page = dynamic_cast<TFormEdit *>(static_cast<RDocumentView *>(pages->Items[i])))
            page->LocateRepositoryID();
}

// Looks up the repository entry of the page's template or script by file name and derives the
// version, update, local-change and conflict flags from it. It then refreshes either the icon or
// the whole file bar.
void TFormEdit::LocateRepositoryID()
{
    ++locateRepositoryCalls;
    // Only templates and scripts have entries: a page that is neither, had
    // none and shows so keeps its state (each save asks again).
    if (repositoryLocated && repositoryId == 0 && !IsTemplateInterface() &&
        !IsScriptInterface())
        return;
    repositoryLocated = true;
    const int32_t oldId = repositoryId;
    // All state is cleared before the lookup, so any lookup that fails below leaves id 0 and no
    // stale flags.
    repositoryId = 0;
    repositoryDiffers = 0;
    repositoryUpdateAvailable = 0;
    repositoryConflict = 0;
    repositoryVersion.clear();
    // The entry the template or script was installed from.
    const QString name = m_file ? m_file->Name() : QString();
    // Without a configuration or a file the id stays 0 and the page shows as not in the
    // repository.
    if (gConfig && m_file) {
        if (IsTemplateInterface()) {
            if (RTemplateEntry *t = gConfig->FindTemplate(name, true, true))
                repositoryId = t->repositoryId;
        } else if (IsScriptInterface()) {
            if (RScriptRecord *s = gConfig->FindScript(name, true, true))
                repositoryId = s->repositoryId;
        }
    }
    // An entry the repository no longer knows is dropped.
    if (repositoryId > 0) {
        const RRepositoryEntryInfo *entry = RRepositoryAccess::Get()->FindEntry(repositoryId, true);
        if (!entry) {
            repositoryId = 0;
        } else {
            repositoryVersion = entry->version;
            // Any entry the repository does not flag as newest counts as having an update
            // available.
            repositoryUpdateAvailable = (entry->flags & RRepositoryEntryInfo::FlagNewest) ? 0 : 1;
            // The file is compared on disk with the entry's hash; unsaved edits are not seen here,
            // and UpdateRepositoryIcon adds them.
            repositoryDiffers = FileHashEquals(name, entry->hash) ? 0 : 1;
            // A non-negative result means the name is listed as a merge conflict file.
            if (gConfig->IsMergeConflictFile(name) >= 0) {
                repositoryConflict = 1;
                // The conflict stands only while all three markers are still in the text. For
                // example, a file that still holds "<<<<<<<" and "=======" but no ">>>>>>>" counts
                // as resolved.
                bool markers = true;
                for (const char *marker : kConflictMarkers)
                    markers = markers && m_file->FindString(marker) >= 0;
                // The user resolved the conflict: the stale entry goes.
                if (!markers) {
                    repositoryConflict = 0;
                    // The removal is written out at once, so the stored list of conflict files
                    // matches the page.
                    gConfig->RemoveMergeConflictFile(name);
                    gConfig->Write();
                }
            }
        }
    }
    // A changed entry rebuilds the file bar; otherwise the icon is enough.
    if (repositoryId == oldId)
        UpdateRepositoryIcon();
    else
        BuildFileBar();
}

// Chooses a large icon for the scroll area's button and a "_20" variant for the floating bar from
// the state flags, and builds the tool tip. A conflict outranks an update, and an update outranks
// plain modification. The results are also stored in members.
void TFormEdit::UpdateRepositoryIcon()
{
    InitPageIcons();
    // Local changes are either a hash mismatch found by LocateRepositoryID or unsaved edits in the
    // document.
    const bool modified = repositoryDiffers || (m_file && m_file->IsModified());
    // With the split view shown, the button lives in the top scroll area.
    RScrollAreaOrvo *area = IsSplitViewShown() ? ScrollAreaTop : ScrollArea;
    QString large, small;
    // A file without an entry gets no large icon, only the small "RepFileNone_20.png".
    if (repositoryId <= 0) {
        small = QStringLiteral("RepFileNone_20.png");
    } else if (repositoryConflict) {
        large = QStringLiteral("RepFileConflict.png");
    } else if (repositoryUpdateAvailable && modified) {
        large = QStringLiteral("RepFileUpdateMod.png");
    } else if (repositoryUpdateAvailable) {
        large = QStringLiteral("RepFileUpdate.png");
    } else if (modified) {
        large = QStringLiteral("RepFileMod.png");
    } else {
        large = QStringLiteral("RepFile.png");
    }
    if (!large.isEmpty()) {
        small = large;
        // "_20" goes before the four-character extension: "RepFile.png" has 11 characters, so the
        // insertion at index 7 gives "RepFile_20.png".
        small.insert(small.size() - 4, QStringLiteral("_20"));
    }
    QString tip = QStringLiteral("Repository Status:\n");
    if (repositoryId <= 0) {
        tip += QStringLiteral("File not in repository");
    } else {
        tip += QStringLiteral("Installed from Repository");
        if (!repositoryVersion.isEmpty())
            tip += QStringLiteral(" (v") + repositoryVersion + QLatin1Char(')');
        if (repositoryConflict)
            tip += QStringLiteral("\nCONFLICT");
        if (modified)
            tip += QStringLiteral("\nLocally Modified");
        if (repositoryUpdateAvailable)
            tip += QStringLiteral("\nUpdate Available");
    }
    // Icons are set only when they change: every title update
    // lands here.
    if (repositoryId > 0) {
        // The large button is updated only for files with an entry.
        QAbstractButton *button = area->ButtonRepositoryIcon;
        // The icon name is kept as a dynamic property, so a QIcon is loaded only when the name
        // changes; the tool tip is set every time.
        if (button->property("repositoryIcon").toString() != large) {
            button->setIcon(QIcon(kRepositoryIconDir + large));
            button->setProperty("repositoryIcon", large);
        }
        button->setToolTip(tip);
    }
    // This is null until the floating bar has been made, and then only the members below are
    // updated.
    if (QAbstractButton *floating = FloatingRepositoryButton()) {
        if (floating->property("repositoryIcon").toString() != small) {
            floating->setIcon(QIcon(kRepositoryIconDir + small));
            floating->setProperty("repositoryIcon", small);
        }
        floating->setToolTip(tip);
    }
    repositoryIcon = large;
    repositorySmallIcon = small;
    repositoryToolTip = tip;
}

QAbstractButton *TFormEdit::FloatingRepositoryButton() const
{
    // Made with the floating bar, on its first show.
    return ButtonFloatingRepository;
}

// Builds the menu on the first call and returns the same QMenu afterwards. The page is its parent,
// so Qt deletes it with the page.
QMenu *TFormEdit::BuildRepositoryMenu()
{
    if (repositoryMenu)
        return repositoryMenu;
    repositoryMenu = new QMenu(QStringLiteral("Repos&itory"), this);
    repositoryMenu->setObjectName(QStringLiteral("MenuRepository"));
    // A nullptr entry becomes a separator, and any name PageAction does not find is left out of
    // the menu.
    const char *const order[] = {
        "ActionRepositoryUpdate", "ActionRepositorySubmit",        nullptr,
        "ActionRepositoryCheck",  "ActionRepositoryDiff",          "ActionRepositoryRevert",
        "ActionRepositoryDelete", nullptr,                         "ActionRepositoryViewInstalled",
        "ActionRepositoryViewLog", "ActionRepositoryView",
    };
    for (const char *name : order) {
        if (!name)
            repositoryMenu->addSeparator();
        else if (QAction *a = PageAction(name))
            repositoryMenu->addAction(a);
    }
    // Item visibility is decided each time the menu opens, because the entry can change after the
    // menu is built.
    connect(repositoryMenu, &QMenu::aboutToShow, this, &TFormEdit::On_RepositoryMenu_aboutToShow);
    repositoryMenu->setIcon(QIcon(kRepositoryIconDir + QStringLiteral("Repository_20.png")));
    return repositoryMenu;
}

void TFormEdit::On_RepositoryMenu_aboutToShow()
{
    // Submit is always offered. Browsing the repository is offered only for files without an
    // entry, and the entry-specific actions only for files with one.
    const bool inRepository = repositoryId > 0;
    PageAction("ActionRepositorySubmit")->setVisible(true);
    PageAction("ActionRepositoryView")->setVisible(!inRepository);
    for (const char *name :
         {"ActionRepositoryUpdate", "ActionRepositoryCheck", "ActionRepositoryDiff",
          "ActionRepositoryRevert", "ActionRepositoryDelete", "ActionRepositoryViewInstalled",
          "ActionRepositoryViewLog"})
        PageAction(name)->setVisible(inRepository);
}

// ---- repository actions

int TFormEdit::RepositoryKind() const
{
    // This is the kind passed to the submit and deletion dialogs: 1 for scripts, 0 for any other
    // page.
    return IsScriptInterface() ? 1 : 0;
}

void TFormEdit::On_ButtonRepositoryIcon_Clicked(bool)
{
    // Clicking the repository icon opens the entry's log.
    on_ActionRepositoryViewLog_triggered();
}

void TFormEdit::on_ActionRepositoryViewLog_triggered()
{
    if (repositoryId <= 0)
        return;
    RRepositoryAccess *repository = RRepositoryAccess::Get();
    // Opens the repository window with this page's entry, looked up by id.
    repository->ShowRepository(-1, repository->FindEntry(repositoryId, false));
}

// Runs the submit chain: unsaved changes must be saved first, then the submit dialog runs, then
// the one-time upload terms are asked, and only then Submit runs. A cancel at any step stops the
// chain.
void TFormEdit::on_ActionRepositorySubmit_triggered()
{
    if (!m_file)
        return;
    if (m_file->IsModified()) {
        const int answer = ShowMessageBox(
            4,
            QStringLiteral("This file must be saved before it can be submitted. Save changes to '") +
                m_file->Name() + QStringLiteral("'?"),
            RMessageButton(QStringLiteral("&Save"), 0),
            RMessageButton(QStringLiteral("&Cancel"), 1));
        // The Save button returns 0. Cancel, closing the box, or a save that returns a negative
        // value ends the submission.
        if (answer != 0 || RPageHost::Get()->SaveFile(this) < 0)
            return;
    }
    RRepositoryAccess *repository = RRepositoryAccess::Get();
    const int kind = RepositoryKind();
    if (!repository->RunSubmitDialog(kind, this))
        return;
    // Uploading needs the terms accepted once.
    if (gConfig && !gConfig->RepositoryTermsUploadAgreed) {
        if (!repository->AskRepositoryTerms(1))
            return;
        gConfig->RepositoryTermsUploadAgreed = 1;
    }
    repository->Submit(kind, this);
}

// Installs the newest version of the entry when one exists and reports the outcome. The editor
// gets focus back after each message.
void TFormEdit::on_ActionRepositoryUpdate_triggered()
{
    if (repositoryId <= 0)
        return;
    RRepositoryAccess *repository = RRepositoryAccess::Get();
    const RRepositoryEntryInfo *entry = repository->FindEntry(repositoryId, true);
    // An entry flagged newest needs no install.
    if (entry && (entry->flags & RRepositoryEntryInfo::FlagNewest)) {
        ShowInfo(QStringLiteral(
            "No new version could be located to install. The current file is up to date."));
        FocusAndActivateEditor();
        return;
    }
    // A negative id means no newer version was found.
    const int32_t latest = repository->FindLatestVersion(repositoryId);
    if (latest < 0) {
        ShowInfo(QStringLiteral("Could not update file to the latest version."));
        FocusAndActivateEditor();
        return;
    }
    // The client installs only an entry it verified; a refusal leaves
    // the installed file and the settings as they were.
    QString error;
    const int result = repository->InstallEntryById(latest, true, true, &error);
    if (result != 0) {
        // A question the user cancelled is no failure.
        if (result != -90)
            ShowError(error.isEmpty()
                          ? QStringLiteral("Could not update file to the latest version.")
                          : error);
        FocusAndActivateEditor();
        return;
    }
    if (gConfig)
        gConfig->Write();
    // Only an open repository window has its current tab refreshed.
    if (repository->IsWindowVisible())
        repository->RefreshCurrentTab();
    // Every page showing the same document re-reads its entry; a page without a document updates
    // only itself.
    const int32_t oldId = repositoryId;
    if (m_file)
        LocateRepositoryIDs(m_file);
    else
        LocateRepositoryID();
    // The success message appears only when the id changed, that is, when the page now points at
    // the installed version. Otherwise the method returns without a message.
    const RRepositoryEntryInfo *installed =
        repositoryId != oldId ? repository->FindEntry(repositoryId, true) : nullptr;
    if (!installed)
        return;
    ShowInfo(QStringLiteral("Updated to version ") + installed->version + QLatin1Char('.'));
    FocusAndActivateEditor();
}

void TFormEdit::on_ActionRepositoryCheck_triggered()
{
    // Only files with an entry have a modification status to show.
    if (repositoryId > 0)
        RRepositoryAccess::Get()->ShowModificationStatus(this);
}

void TFormEdit::on_ActionRepositoryDiff_triggered()
{
    if (repositoryId <= 0 || !m_file)
        return;
    RRepositoryAccess *repository = RRepositoryAccess::Get();
    // The diff window opens only when PrepareDiff returns 0.
    if (repository->PrepareDiff(m_file->Name()) == 0)
        repository->ShowDiff();
}

void TFormEdit::on_ActionRepositoryRevert_triggered()
{
    if (repositoryId <= 0)
        return;
    // After the revert, the host moves focus back to the current file.
    RRepositoryAccess::Get()->RevertFile(this);
    RPageHost::Get()->FocusCurrentFile();
}

void TFormEdit::on_ActionRepositoryDelete_triggered()
{
    if (repositoryId <= 0)
        return;
    RRepositoryAccess *repository = RRepositoryAccess::Get();
    const RRepositoryEntryInfo *entry = repository->FindEntry(repositoryId, false);
    // A missing entry is reported with its id and ends the deletion before any dialog is shown.
    if (!entry) {
        ShowError(QStringLiteral("Could not locate repository ID '") +
                  QString::number(repositoryId) + QStringLiteral("'."));
        return;
    }
    const int kind = RepositoryKind();
    // The deletion request is sent only when the dialog is confirmed.
    if (repository->RunDeletionDialog(kind, entry->fileName))
        repository->RequestDeletion(kind);
}

void TFormEdit::on_ActionRepositoryViewInstalled_triggered()
{
    if (repositoryId <= 0 || !m_file)
        return;
    // Script pages and template pages open different options pages, each given the file name.
    RPageHost::Get()->ShowOptions(IsScriptInterface() ? 17 : 18, m_file->Name(), QString(), false);
}

void TFormEdit::on_ActionRepositoryView_triggered()
{
    // Browses the repository for this page's kind without preselecting an entry.
    RRepositoryAccess::Get()->ShowRepository(IsScriptInterface() ? 1 : 0, nullptr);
}
