// The repository browser window over the client's fixtures: layout and its
// stored block, the lists, the Status options, the actions and Update Now
// against the local server.
#include "RepositoryTestSupport.h"

#include "config/RStateBlocks.h"
#include "config/RTemplateEntry.h"
#include "RecordingRepositoryAccess.h"
#include "repository/ui/RRepositoryBrowserHost.h"
#include "repository/ui/TFormRepository.h"
#include "syntax/RTheme.h"
#include "widgets/RToolButton.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <functional>

using namespace repotest;

namespace {

Rec Tpl(int id, const QString &name, const QString &version, const QByteArray &bytes,
        const QString &category = QString(), const QString &date = QStringLiteral("2020-01-01"))
{
    Rec r;
    r.id = id;
    r.filename = name;
    r.version = version;
    r.hash = Sha1(bytes);
    r.category = category;
    r.date = date;
    return r;
}

QStringList TopTexts(QTreeView *tree)
{
    QStringList out;
    const QAbstractItemModel *m = tree->model();
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->index(i, 0).data().toString();
    return out;
}

// Every row's text in the order shown, children after their parent.
QStringList AllTexts(QTreeView *tree, int column = 0)
{
    QStringList out;
    const QAbstractItemModel *m = tree->model();
    // Depth-first, pre-order: each row's text is taken from the requested column, but children are
    // looked up under the column-0 index of the same row, because a tree model hangs child rows
    // off column 0.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int i = 0; i < m->rowCount(parent); ++i) {
            out << m->index(i, column, parent).data().toString();
            walk(m->index(i, 0, parent));
        }
    };
    // The default QModelIndex is the model's invisible root, so the walk starts at the top-level
    // rows.
    walk({});
    return out;
}

// With no current row the index is invalid, and its data() is an empty QVariant, so this returns
// an empty string rather than failing.
QString CurrentText(QTreeView *tree)
{
    return tree->currentIndex().data().toString();
}

// The browser over a fresh repository; the seams record what they are asked.
class RepoBrowser : public RepoFixture
{
protected:
    // The base fixture runs first so the repository and folders exist before the seams are
    // installed. The theme flags are saved because RTheme::Current() is shared across tests and
    // some tests toggle FlagNativeDialogs on it.
    void SetUp() override
    {
        RepoFixture::SetUp();
        RStateBlocks::ResetAll();
        access = std::make_unique<RecordingRepositoryAccess>();
        RRepositoryAccess::Install(access.get());
        RRepositoryBrowserHost::Install(&host);
        savedFlags = RTheme::Current().flags;
    }
    // The shared window is destroyed before the seams are cleared. The recording access object is
    // still owned here, so it stays alive until the fixture itself goes away.
    void TearDown() override
    {
        TFormRepository::Destroy();
        RRepositoryBrowserHost::Install(nullptr);
        RRepositoryAccess::Install(nullptr);
        RTheme::Current().flags = savedFlags;
        RepoFixture::TearDown();
    }
    // The tab value goes straight to Refresh. The tests use 0 for Templates, -2 for Status and -3
    // for History. Waiting for exposure lets later checks of isVisible, painting and grabs see a
    // real window.
    TFormRepository *Open(int tab = 0)
    {
        TFormRepository *d = TFormRepository::Ensure(nullptr);
        d->Refresh(tab, 0, true);
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        return d;
    }
    // Version files in the local folder, so installs need no server.
    Rec Local(int id, const QString &name, const QString &version,
              const QString &category = QString(), const QString &date = "2020-01-01")
    {
        // Each version file holds its own name and version, so every version gets distinct bytes
        // and a distinct hash. For example, Local(1, "A.bt", "1.0") writes "// A.bt 1.0\n" and
        // returns a record hashed from exactly those bytes, so installing it needs no download.
        QDir().mkpath(RepoFixture::Local());
        const QByteArray bytes = ("// " + name + " " + version + "\n").toUtf8();
        orvotest::WriteBytes(RepoFixture::Local() + RRepository::GetVersionFileName(name, version),
                             bytes);
        return Tpl(id, name, version, bytes, category, date);
    }

    // The host and the access object collect the names of the calls made on them, and the tests
    // match against those lists.
    RRepositoryBrowserHost host;
    std::unique_ptr<RecordingRepositoryAccess> access;
    uint32_t savedFlags = 0;
};

} // namespace

// The window is given a parent so that its placement can be checked against the parent's centre.
TEST_F(RepoBrowser, FirstOpenLayoutAndTitle)
{
    LoadUser({Local(1, "A.bt", "1.0"), Local(2, "A.bt", "1.1")});
    QWidget parent;
    parent.setGeometry(100, 100, 1200, 900);
    parent.show();
    TFormRepository *d = TFormRepository::Ensure(&parent);
    d->Refresh(0, 0, true);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    // This is the size on first open, with no stored layout after ResetAll.
    EXPECT_EQ(d->size(), QSize(578, 476));
    // The centres may differ by up to 2 pixels so that rounding in the centring does not fail the
    // check.
    EXPECT_NEAR(d->geometry().center().x(), parent.geometry().center().x(), 2);
    EXPECT_NEAR(d->geometry().center().y(), parent.geometry().center().y(), 2);
    const QList<int> split = d->SplitterTemplate->sizes();
    ASSERT_EQ(split.size(), 2);
    EXPECT_EQ(split[0], 140);
    // The second pane gets whatever the first pane and the handle leave over. For example, a
    // 560-pixel splitter with a 5-pixel handle would give 140 and 415.
    EXPECT_EQ(split[1], d->SplitterTemplate->width() - 140 - d->SplitterTemplate->handleWidth());
    QHeaderView *h = d->TreeTemplateVersions->header();
    QList<int> widths;
    for (int i = 0; i < h->count(); ++i)
        widths << h->sectionSize(i);
    EXPECT_EQ(widths, (QList<int>{100, 100, 80, 100, 280, 100, 80}));
    EXPECT_EQ(d->windowTitle(), "Repository - Templates");
    // Switching tabs changes the title and the stacked page together, and RefreshCurrentTab then
    // keeps the tab that was chosen.
    d->TabsRepository->setCurrentIndex(1);
    EXPECT_EQ(d->windowTitle(), "Repository - Scripts");
    EXPECT_EQ(d->StackRepository->currentIndex(), 1);
    d->RefreshCurrentTab();
    EXPECT_EQ(d->TabsRepository->currentIndex(), 1);
    // A Refresh with -2 followed by RefreshCurrentTab lands on the Status tab.
    d->Refresh(-2, 0, true);
    d->RefreshCurrentTab();
    EXPECT_EQ(d->windowTitle(), "Repository - Status");

    // F1 anywhere asks for the dialog's topic.
    host.calls.clear();
    // F1 is sent to the template tree rather than to the window, so the help request must reach
    // the dialog from a child widget.
    QTest::keyClick(d->TreeTemplates, Qt::Key_F1);
    EXPECT_TRUE(host.calls.contains("ShowHelpTopic RepositoryDialog"));
}

TEST_F(RepoBrowser, StoredBlockRestoresSortNotShowAndOldFilesKeepColumnDefaults)
{
    // The block is installed before State() is read and before the round trip through WriteState
    // and ReadState.
    TFormRepository::InstallStateBlock();
    RRepositoryDialogState &state = TFormRepository::State();
    const RRepositoryDialogState defaults;
    // Version 70 stores the first sixteen fields only.
    for (int i = 0; i < 40; ++i)
        state.values[i] = 500 + i;
    state.values[2] = REPOS_SHOW_UPDATE;
    state.values[3] = REPOS_SORT_NEWEST;
    // Fields 0 and 1 are set to 600 and 500 so that, once read back, they come out as the window's
    // restored size.
    state.values[0] = 600;
    state.values[1] = 500;
    orvotest::TempDir tmp;
    const QByteArray path = QFile::encodeName(tmp.file("block"));
    FILE *f = std::fopen(path.constData(), "wb");
    ASSERT_TRUE(f);
    TFormRepository::WriteState(f, 70);
    std::fclose(f);
    // Resetting to defaults before reading means every non-default value afterwards came from the
    // file. Fields 16 to 39 must keep their defaults because version 70 carries only the first
    // sixteen.
    state = defaults;
    f = std::fopen(path.constData(), "rb");
    ASSERT_TRUE(f);
    TFormRepository::ReadState(f, 70);
    std::fclose(f);
    EXPECT_EQ(state.values[6], 506);
    EXPECT_EQ(state.values[15], 515);
    for (int i = 16; i < 40; ++i)
        EXPECT_EQ(state.values[i], defaults.values[i]) << i;

    LoadUser({Local(1, "A.bt", "1.0")});
    TFormRepository *d = TFormRepository::Ensure(nullptr);
    // The Show combo stays on "All" even though REPOS_SHOW_UPDATE was stored, while the stored
    // sort and size are applied.
    EXPECT_EQ(d->ComboTemplateShow->currentText(), "All");
    EXPECT_EQ(d->ComboTemplateSort->currentText(), "Newest");
    EXPECT_EQ(d->size(), QSize(600, 500));
    // Never shown: the stored values are written back unchanged.
    d->ComboTemplateSort->setCurrentIndex(0);
    d->SaveLayout();
    EXPECT_EQ(state.values[3], REPOS_SORT_NEWEST);
}

// Categories that differ only in case sort together, so they are one group
// under the first spelling, not a group per spelling.
TEST_F(RepoBrowser, CategoriesDifferingInCaseShareOneGroup)
{
    // The fourth argument of Local is the category, so "Images" and "images" differ only in case.
    LoadUser({Local(1, "BMP.bt", "1", "Images"), Local(2, "gif.bt", "1", "images"),
              Local(3, "PNG.bt", "1", "Images"), Local(4, "ZIP.bt", "1", "archives")});
    QTreeView *t = Open()->TreeTemplates;
    // "archives" comes before "Images" because categories compare without case. The group takes
    // the spelling of BMP.bt, and its children then sort BMP, gif, PNG.
    EXPECT_EQ(TopTexts(t), (QStringList{"archives", "Images"}));
    EXPECT_EQ(AllTexts(t),
              (QStringList{"archives", "ZIP.bt", "Images", "BMP.bt", "gif.bt", "PNG.bt"}));
}

// The arrow keys walk the rows as shown, category rows included, and the
// details follow the current row.
TEST_F(RepoBrowser, ArrowKeysWalkEntriesAndCategoryRows)
{
    // The rows as shown are Archives, A.bt, Images, B.bt and C.bt, so the walk below starts on
    // A.bt (id 1).
    LoadUser({Local(1, "A.bt", "1", "Archives"), Local(2, "B.bt", "1", "Images"),
              Local(3, "C.bt", "1", "Images")});
    TFormRepository *d = Open();
    QTreeView *t = d->TreeTemplates;
    t->setFocus();
    t->setCurrentIndex(d->FindEntryItem(1));
    QTest::keyClick(t, Qt::Key_Down);
    // Down from A.bt reaches the Images category row, which has no entry, so the details pane is
    // empty.
    EXPECT_EQ(CurrentText(t), "Images");
    EXPECT_TRUE(d->LabelTemplate->toPlainText().isEmpty());
    QTest::keyClick(t, Qt::Key_Down);
    EXPECT_EQ(CurrentText(t), "B.bt");
    EXPECT_EQ(d->currentTemplateId, 2);
    EXPECT_TRUE(d->LabelTemplate->toPlainText().contains("B.bt"));
    // End reaches C.bt (id 3), and Home goes back to the Archives row at the top.
    QTest::keyClick(t, Qt::Key_End);
    EXPECT_EQ(d->currentTemplateId, 3);
    QTest::keyClick(t, Qt::Key_Home);
    EXPECT_EQ(CurrentText(t), "Archives");
}

TEST_F(RepoBrowser, TreesGroupOrderAndFind)
{
    Rec bmp = Local(1, "BMP.bt", "1", "Images", "2020-01-01");
    Rec png = Local(2, "PNG.bt", "1", "Images", "2021-05-01");
    png.description = "Also reads Bmp headers";
    Rec zip = Local(3, "ZIP.bt", "1", "Archives", "2021-05-01");
    // ICO.bt has an empty category, so it is listed at the top level ahead of the groups. Its mask
    // matches .bmp files without regard to case.
    Rec ico = Local(4, "ICO.bt", "1", "", "2019-01-01");
    ico.filemask = "*.ico;*.BMP";
    Rec elf = Local(5, "ELF.bt", "1", "Executables", "2018-01-01");
    LoadUser({bmp, png, zip, ico, elf});
    // With the native-dialog flag set, group rows use a fixed grey background and black text
    // instead of theme colours.
    RTheme::Current().flags |= RTheme::FlagNativeDialogs;
    TFormRepository *d = Open();
    QTreeView *t = d->TreeTemplates;
    const QAbstractItemModel *m = t->model();
    auto colour = [](const QModelIndex &i, int role) {
        return i.data(role).value<QBrush>().color();
    };

    // Category: italic expanded groups, the uncategorised entry on top.
    EXPECT_EQ(TopTexts(t), (QStringList{"ICO.bt", "Archives", "Executables", "Images"}));
    // The top rows are ICO.bt, Archives, Executables and Images, so index 3 is the Images group.
    // GetItemId gives 0 for a category row.
    const QModelIndex images = m->index(3, 0);
    EXPECT_TRUE(images.data(Qt::FontRole).value<QFont>().italic());
    EXPECT_TRUE(t->isExpanded(images));
    EXPECT_EQ(m->rowCount(images), 2);
    EXPECT_EQ(TFormRepository::GetItemId(images), 0);
    for (int i = 0; i < m->rowCount(); ++i) {
        EXPECT_EQ(colour(m->index(i, 0), Qt::BackgroundRole), QColor(235, 235, 235));
        EXPECT_EQ(colour(m->index(i, 0), Qt::ForegroundRole), QColor(Qt::black));
    }
    // The background is read from the painted viewport, not only from the model role, a few pixels
    // inside the right edge of the row so the branch indicator and text are avoided.
    const QImage shot = t->viewport()->grab().toImage();
    const QRect r = t->visualRect(images);
    EXPECT_EQ(QColor(shot.pixel(r.right() - 4, r.center().y())), QColor(235, 235, 235));
    // Without the native-dialog flag the theme's slots colour them.
    RTheme::Current().flags &= ~RTheme::FlagNativeDialogs;
    // ApplyThemeColors must be called after the flag changes. The view is then repainted so the
    // grabbed pixel shows theme slot 226.
    d->ApplyThemeColors();
    EXPECT_EQ(colour(images, Qt::BackgroundRole), RTheme::Current().GetColor(226));
    EXPECT_EQ(colour(images, Qt::ForegroundRole), RTheme::Current().GetColor(225));
    t->viewport()->repaint();
    EXPECT_EQ(QColor(t->viewport()->grab().toImage().pixel(r.right() - 4, r.center().y())),
              RTheme::Current().GetColor(226));

    // Newest: by date, then name.
    d->ComboTemplateSort->setCurrentIndex(REPOS_SORT_NEWEST);
    // PNG.bt and ZIP.bt share the date 2021-05-01 and tie-break by name, followed by BMP (2020),
    // ICO (2019) and ELF (2018). Newest sort puts every entry at the top level.
    EXPECT_EQ(TopTexts(t), (QStringList{"PNG.bt", "ZIP.bt", "BMP.bt", "ICO.bt", "ELF.bt"}));

    // Find: name, description or mask, in any case; the cancel button
    // brings the full list back.
    d->EditTemplateFind->setFocus();
    QTest::keyClicks(d->EditTemplateFind, "bmp");
    // "bmp" matches BMP.bt by name, PNG.bt by its description "Bmp headers" and ICO.bt by its mask
    // "*.BMP". The Newest order is kept among the matches.
    EXPECT_EQ(TopTexts(t), (QStringList{"PNG.bt", "BMP.bt", "ICO.bt"}));
    d->EditTemplateFind->button->click();
    EXPECT_EQ(m->rowCount(), 5);

    // A category row shows nothing.
    d->ComboTemplateSort->setCurrentIndex(REPOS_SORT_CATEGORY);
    // Back under Category sort, row 1 is the Archives group, since ICO.bt holds row 0.
    t->setCurrentIndex(m->index(1, 0));
    EXPECT_TRUE(d->LabelTemplate->toPlainText().isEmpty());
    EXPECT_FALSE(d->ButtonTemplateInstall->isVisible());
    EXPECT_FALSE(d->CheckAskToInstall->isVisible());
    EXPECT_EQ(d->TreeTemplateVersions->topLevelItemCount(), 0);
}

TEST_F(RepoBrowser, DetailsEscapeServerTextAndVersionsListEveryRelease)
{
    Rec v1 = Local(1, "A.bt", "1.0");
    Rec v2 = Local(2, "A.bt", "1.1");
    // As the index file holds them: escaped for XML.
    Rec v3 = Local(3, "A.bt", "1.2", "", "&lt;b&gt;2022&lt;/b&gt;");
    // The entities stay in the record so that the details pane must decode them: the shown text
    // contains "<i>A</i> & more", not the entity form.
    v3.description = "Reads &lt;i&gt;A&lt;/i&gt; &amp; more";
    LoadUser({v1, v2, v3});
    // Installing version 1.1 while 1.2 exists gives the status "Installed, Update Available" and
    // shows Update instead of Install.
    ASSERT_EQ(repo->InstallEntryById(2, false, false, nullptr), 0);
    TFormRepository *d = Open();
    const QString text = d->LabelTemplate->toPlainText();
    EXPECT_TRUE(text.contains("Reads <i>A</i> & more")) << text.toStdString();
    EXPECT_TRUE(text.contains("Updated: <b>2022</b>")) << text.toStdString();
    EXPECT_TRUE(text.contains("Status: Installed, Update Available"));
    // Link following is off, so markup that arrives from the server cannot open a link by itself.
    EXPECT_FALSE(d->LabelTemplate->openLinks());
    EXPECT_TRUE(d->ButtonTemplateUpdate->isVisible());
    EXPECT_FALSE(d->ButtonTemplateInstall->isVisible());
    EXPECT_FALSE(d->CheckAskToInstall->isVisible()) << "installed";

    QTreeWidget *v = d->TreeTemplateVersions;
    // Versions are listed newest first in column 1, and the installed one is marked.
    EXPECT_EQ(AllTexts(v, 1), (QStringList{"1.2", "1.1 (Installed)", "1.0"}));
    auto menuTexts = [&](int row) {
        QStringList out;
        auto *b = qobject_cast<QToolButton *>(v->itemWidget(v->topLevelItem(row), 0));
        for (QAction *a : b->menu()->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    };
    EXPECT_TRUE(menuTexts(0).contains("Diff with &Previous Version..."));
    // The menu of the oldest row has only Install and Diff, since it has no earlier version to
    // diff against.
    EXPECT_EQ(menuTexts(2), (QStringList{"&Install", "&Diff..."}));
    // The oldest row's menu leaves the previous-version diff alone.
    auto *oldest = qobject_cast<QToolButton *>(v->itemWidget(v->topLevelItem(2), 0));
    // Emitting aboutToShow by hand is what records the row in menuVersionItem, the row the version
    // actions then work on.
    emit oldest->menu()->aboutToShow();
    EXPECT_EQ(d->menuVersionItem, v->topLevelItem(2));
    d->ActionDiffPrevious->trigger();
    // Opening a file hides the window, as the view test below shows, so a window that is still
    // visible means nothing was opened.
    EXPECT_TRUE(d->isVisible());
}

TEST_F(RepoBrowser, RefreshFindsHiddenEntriesAndHistoryRecords)
{
    Rec a = Local(1, "A.bt", "1");
    Rec b = Local(2, "B.bt", "1");
    Rec c;
    // A comment record has no version or hash, only an id, a file name and a date.
    c.kind = "comment";
    c.id = 3;
    c.filename = "A.bt";
    c.date = "2021-01-01";
    LoadUser({a, b, c});
    ASSERT_EQ(repo->InstallEntryById(1, false, false, nullptr), 0);
    // Previous revision 1 means records with higher ids count as new and are shown in bold.
    gConfig->RepositoryPreviousRevision = 1;
    TFormRepository *d = Open();

    // Find text hides it: the field is emptied.
    d->EditTemplateFind->setText("A.bt");
    // FillTemplateTree applies the find text, so B.bt is hidden before Refresh asks for id 2.
    d->FillTemplateTree();
    d->Refresh(-1, 2, false);
    EXPECT_TRUE(d->EditTemplateFind->text().isEmpty());
    EXPECT_EQ(CurrentText(d->TreeTemplates), "B.bt");
    EXPECT_EQ(d->TabsRepository->currentIndex(), 0);
    // One "Installed" hides it: "All".
    d->ComboTemplateShow->setCurrentIndex(REPOS_SHOW_INSTALLED);
    d->Refresh(-1, 2, false);
    EXPECT_EQ(d->ComboTemplateShow->currentIndex(), REPOS_SHOW_ALL);
    EXPECT_EQ(d->currentTemplateId, 2);

    // A comment record opens History on its row; newer records are bold.
    d->Refresh(-1, 3, true);
    EXPECT_EQ(d->TabsRepository->currentIndex(), 3);
    ASSERT_TRUE(d->TreeHistory->currentItem());
    EXPECT_EQ(d->TreeHistory->currentItem()->text(6), "3");
    EXPECT_FALSE(d->LabelHistoryRecent->isHidden());
    // Column 6 holds the record id, and the rows run 3, 2, 1. Row 0 (id 3) is above the seen
    // revision and is bold, while row 2 (id 1) is not.
    EXPECT_EQ(AllTexts(d->TreeHistory, 6), (QStringList{"3", "2", "1"}));
    EXPECT_TRUE(d->TreeHistory->topLevelItem(0)->font(4).bold());
    EXPECT_FALSE(d->TreeHistory->topLevelItem(2)->font(0).bold());
    EXPECT_FALSE(d->TreeHistory->topLevelItem(1)->icon(1).isNull()) << ".bt has the template icon";
    // Activating a template record selects it on its tab; a gone id does
    // nothing.
    d->on_TreeHistory_itemActivated(d->TreeHistory->topLevelItem(1), 0);
    EXPECT_EQ(d->TabsRepository->currentIndex(), 0);
    QTreeWidgetItem ghost;
    ghost.setText(6, "99");
    d->on_TreeHistory_itemActivated(&ghost, 0);
    // 99999999999 is larger than a 32-bit int, so this checks that an id text out of range also
    // does nothing.
    ghost.setText(6, "99999999999");
    d->on_TreeHistory_itemActivated(&ghost, 0);
    EXPECT_EQ(d->TabsRepository->currentIndex(), 0);

    // Seen nothing yet: nothing bold, no notice.
    gConfig->RepositoryPreviousRevision = 0;
    d->Refresh(-3, 0, true);
    EXPECT_TRUE(d->LabelHistoryRecent->isHidden());
    EXPECT_FALSE(d->TreeHistory->topLevelItem(0)->font(0).bold());
}

TEST_F(RepoBrowser, UninstallUnderInstalledSelectsTheNextSibling)
{
    // All three entries are installed into one group, "Img", so the sibling rules can be checked
    // within it.
    LoadUser(
        {Local(1, "A.bt", "1", "Img"), Local(2, "B.bt", "1", "Img"), Local(3, "C.bt", "1", "Img")});
    for (int id : {1, 2, 3})
        ASSERT_EQ(repo->InstallEntryById(id, false, false, nullptr), 0);
    TFormRepository *d = Open();
    d->ComboTemplateShow->setCurrentIndex(REPOS_SHOW_INSTALLED);
    d->TreeTemplates->setCurrentIndex(d->FindEntryItem(2));
    ASSERT_EQ(d->currentTemplateId, 2);
    // Uninstall never asks for the terms.
    access->calls.clear();
    // Removing B.bt under "Installed" drops its row, and the next sibling, C.bt, becomes current.
    d->ButtonTemplateUninstall->click();
    EXPECT_FALSE(access->calls.join(';').contains("AskRepositoryTerms"));
    EXPECT_EQ(AllTexts(d->TreeTemplates), (QStringList{"Img", "A.bt", "C.bt"}));
    EXPECT_EQ(CurrentText(d->TreeTemplates), "C.bt");
    // The host is told to update the template menu and to write the settings, so the uninstall is
    // kept.
    EXPECT_TRUE(host.calls.contains("UpdateTemplateMenu 1"));
    EXPECT_TRUE(host.calls.contains("WriteSettings"));
    // The last one of its group falls back to the row before it.
    d->ButtonTemplateUninstall->click();
    EXPECT_EQ(CurrentText(d->TreeTemplates), "A.bt");
}

TEST_F(RepoBrowser, InstallAsksTheTermsFirst)
{
    LoadUser({Local(1, "A.bt", "1")});
    // Clearing the stored agreement makes the next install ask for the terms.
    gConfig->RepositoryTermsUseAgreed = 0;
    TFormRepository *d = Open();
    access->termsAgreed = false;
    d->ButtonTemplateInstall->click();
    // With the terms refused there is exactly one prompt, nothing is installed, and neither the
    // box nor the stored setting changes.
    EXPECT_EQ(access->calls, QStringList{"AskRepositoryTerms 0"});
    EXPECT_EQ(gConfig->FindTemplateByRepositoryId(1), nullptr);
    EXPECT_FALSE(d->CheckRepositoryTermsUse->isChecked());
    EXPECT_EQ(gConfig->RepositoryTermsUseAgreed, 0);
    access->termsAgreed = true;
    d->ButtonTemplateInstall->click();
    EXPECT_NE(gConfig->FindTemplateByRepositoryId(1), nullptr);
    EXPECT_TRUE(d->CheckRepositoryTermsUse->isChecked());
    // Agreeing through the prompt both ticks the Status tab's box and stores 1 straight away.
    EXPECT_EQ(gConfig->RepositoryTermsUseAgreed, 1);
    EXPECT_TRUE(d->ButtonTemplateUninstall->isVisible());
    // With the terms agreed it does not ask again.
    d->ButtonTemplateUninstall->click();
    // The log is cleared after the uninstall so that only the second install's calls are checked.
    access->calls.clear();
    d->ButtonTemplateInstall->click();
    EXPECT_TRUE(access->calls.isEmpty());
}

TEST_F(RepoBrowser, ContextMenuFollowsTheFlags)
{
    LoadUser(
        {Local(1, "A.bt", "1", "Img"), Local(2, "B.bt", "1", "Img"), Local(3, "B.bt", "2", "Img")});
    // Id 2 is B.bt 1 being installed, so id 3 (B.bt 2) is both installed by name and newer, which
    // offers Uninstall and Update. Id 1, which is not installed, offers only Install.
    ASSERT_EQ(repo->InstallEntryById(2, false, false, nullptr), 0);
    TFormRepository *d = Open();
    QTreeView *t = d->TreeTemplates;
    struct Case
    {
        int id;
        bool install, uninstall, update;
    };
    for (const Case &c : {Case{1, true, false, false}, Case{3, false, true, true}}) {
        const QModelIndex row = d->FindEntryItem(c.id);
        ASSERT_TRUE(row.isValid()) << c.id;
        t->setCurrentIndex(row);
        // The slot is called with the centre of the row because the menu is chosen from the row at
        // that point, not from the current index alone.
        d->on_TreeTemplates_customContextMenuRequested(t->visualRect(row).center());
        EXPECT_TRUE(d->actionMenu->isVisible()) << c.id;
        EXPECT_EQ(d->ActionInstall->isVisible(), c.install) << c.id;
        EXPECT_EQ(d->ActionUninstall->isVisible(), c.uninstall) << c.id;
        EXPECT_EQ(d->ActionUpdate->isVisible(), c.update) << c.id;
        d->actionMenu->hide();
    }
    // Row 0 is the "Img" category, which has no entry id.
    d->on_TreeTemplates_customContextMenuRequested(t->visualRect(t->model()->index(0, 0)).center());
    EXPECT_FALSE(d->actionMenu->isVisible()) << "a category row has no menu";
}

TEST_F(RepoBrowser, DaysMustBeOneTo365AndValidDaysStoreAtOnce)
{
    LoadUser({Local(1, "A.bt", "1")});
    ScriptedSink sink;
    TFormRepository *d = Open();
    // "0" and "366" are out of range, while "week" and "" are not integers. Each one must refuse
    // Close, jump to the Status tab (2) and show the error.
    for (const char *text : {"0", "366", "week", ""}) {
        d->EditRepositoryDays->setText(QString::fromLatin1(text));
        d->TabsRepository->setCurrentIndex(0);
        d->buttonClose->click();
        EXPECT_TRUE(d->isVisible()) << text;
        EXPECT_EQ(d->TabsRepository->currentIndex(), 2) << text;
        // value() on an empty list gives an empty string, so a missing box fails the comparison
        // instead of reading past the end.
        EXPECT_EQ(sink.boxes.value(sink.boxes.size() - 1),
                  "Error: Number of days between updates must be an integer between 1 and 365.")
            << text;
    }
    // None of the refused texts reached the setting, which keeps its starting 3.
    EXPECT_EQ(gConfig->RepositoryCheckDays, 3) << "nothing stored";
    d->EditRepositoryDays->clear();
    // A valid number typed into the box is stored at once, before any Close.
    QTest::keyClicks(d->EditRepositoryDays, "14");
    EXPECT_EQ(gConfig->RepositoryCheckDays, 14) << "stored before closing";

    // Terms agreed through the link follow the settings only on Close.
    d->on_LabelRepositoryTermsUse_linkActivated("terms");
    EXPECT_TRUE(d->CheckRepositoryTermsUse->isChecked());
    EXPECT_EQ(gConfig->RepositoryTermsUseAgreed, 0);
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(gConfig->RepositoryTermsUseAgreed, 0);
    d->show();
    d->on_LabelRepositoryTermsUse_linkActivated("terms");
    d->EditRepositoryDays->setText("365");
    const int before = sink.boxes.size();
    // Close with a valid 365 shows no box and stores both the days and the terms agreement.
    d->buttonClose->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(sink.boxes.size(), before);
    EXPECT_EQ(gConfig->RepositoryTermsUseAgreed, 1);
    EXPECT_EQ(gConfig->RepositoryCheckDays, 365);

    // The Status tab's ask-to-install box drives the template's own box.
    d->show();
    d->Refresh(0, 0, true);
    // The Status tab's box starts ticked here. Clicking it clears the stored setting and disables
    // the template's own box.
    d->CheckRepositoryAskToInstall->click();
    EXPECT_FALSE(d->CheckAskToInstall->isEnabled());
    EXPECT_EQ(gConfig->RepositoryAskToInstall, 0);
}

// The template's own ask-to-install box changes the ignored list, and the
// settings file keeps the change at once: a run that ends without its last
// settings write does not offer the template again.
TEST_F(RepoBrowser, AskToInstallBoxKeepsTheChoiceInTheSettingsFile)
{
    LoadUser({Local(1, "Ignorable.bt", "1")});
    TFormRepository *d = Open();
    ASSERT_TRUE(d->CheckAskToInstall->isVisible());
    ASSERT_TRUE(d->CheckAskToInstall->isChecked());
    // The settings file's text encoding is not fixed here, so the name is looked for as UTF-8 and
    // as UTF-16 in both byte orders. For example, "I" (0x49) is "I\0" little-endian and "\0I"
    // big-endian. An empty file counts as not stored.
    auto stored = [&] {
        const QByteArray bytes = orvotest::ReadBytes(gConfig->ConfigFileName);
        const QString name = QStringLiteral("Ignorable.bt");
        QByteArray le, be;
        for (QChar c : name) {
            le += char(c.unicode() & 0xFF), le += char(c.unicode() >> 8);
            be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
        }
        return !bytes.isEmpty() && (bytes.contains(name.toUtf8()) || bytes.contains(le) ||
                                    bytes.contains(be));
    };
    // Unticking adds the file to the ignored list, and ticking it again removes it. Both changes
    // must already be in the file on disk.
    d->CheckAskToInstall->click();
    EXPECT_EQ(gConfig->RepositoryIgnoredFiles, QStringList{"Ignorable.bt"});
    EXPECT_TRUE(stored()) << "written when unchecked";
    d->CheckAskToInstall->click();
    EXPECT_TRUE(gConfig->RepositoryIgnoredFiles.isEmpty());
    EXPECT_FALSE(stored()) << "written when checked again";
}

TEST_F(RepoBrowser, ViewEditAndViewInstalledCloseThenOpen)
{
    LoadUser({Local(1, "A.bt", "1"), Local(2, "A.bt", "2")});
    ASSERT_EQ(repo->InstallEntryById(1, false, false, nullptr), 0);
    TFormRepository *d = Open();
    // The flag is set so that opening a file can be seen to clear it.
    d->returnToWelcomePage = true;
    QTreeWidget *v = d->TreeTemplateVersions;
    auto *newest = qobject_cast<QToolButton *>(v->itemWidget(v->topLevelItem(0), 0));
    ASSERT_TRUE(newest);
    // The tool button on the newest row views version 2. The window closes first and then asks the
    // host to open the temporary copy.
    newest->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->returnToWelcomePage);
    ASSERT_FALSE(host.calls.isEmpty());
    EXPECT_EQ(host.calls.last(), "OpenRepositoryFile " + repo->GetTempDirectory(true) +
                                     RRepository::GetVersionFileName("A.bt", "2"));
    d->show();
    // Edit opens the installed file in the template folder, not a version copy.
    d->ActionEdit->trigger();
    EXPECT_EQ(host.calls.last(), "OpenRepositoryFile " + TemplateDir() + "A.bt");
    d->show();
    d->ActionViewInstalled->trigger();
    // 18 is the page the main window uses for a file that is not a script, as
    // ShowInstalledInformation(false, …) shows in the window tests.
    EXPECT_EQ(host.calls.last(), "ShowInstalledInformation 18 " + TemplateDir() + "A.bt");
    // A refused close opens nothing.
    d->show();
    // Days "0" makes the close fail, and the sink takes the error box, so Edit must leave the
    // window open and make no host call.
    d->EditRepositoryDays->setText("0");
    ScriptedSink sink;
    const int calls = host.calls.size();
    d->ActionEdit->trigger();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(host.calls.size(), calls);
}

TEST_F(RepoBrowser, IndexReloadRebuildsTheListsAndDropsTheMenuRow)
{
    LoadUser({Local(1, "A.bt", "1"), Local(2, "A.bt", "2")});
    TFormRepository *d = Open();
    QTreeWidget *v = d->TreeTemplateVersions;
    auto *b = qobject_cast<QToolButton *>(v->itemWidget(v->topLevelItem(0), 0));
    // aboutToShow sets menuVersionItem to the newest row, and the reload below must clear it.
    emit b->menu()->aboutToShow();
    ASSERT_TRUE(d->menuVersionItem);
    // Loading a new index rebuilds both the template tree and History from it.
    LoadUser({Local(5, "Z.bt", "1")});
    EXPECT_EQ(d->menuVersionItem, nullptr);
    EXPECT_EQ(AllTexts(d->TreeTemplates), QStringList{"Z.bt"});
    EXPECT_EQ(AllTexts(d->TreeHistory, 6), QStringList{"5"});
    // Actions on the gone menu row do nothing.
    d->ActionInstallVersion->trigger();
    d->ActionDiffVersion->trigger();
    EXPECT_TRUE(d->isVisible());
}

// History rows show their record's texts and keep showing them only while
// the index they came from is loaded.
TEST_F(RepoBrowser, HistoryRowsShowTheirRecordsUntilTheIndexIsReloaded)
{
    QDir().mkpath(RepoFixture::Local());
    // The index is written by hand so that History gets requires-version, updates-version, comment
    // and script fields that the Rec helper does not set.
    ASSERT_TRUE(orvotest::WriteBytes(
        repo->GetIndexFileName(true),
        "<template><id>1</id><filename>A.bt</filename><version>1.0</version>"
        "<description>Reads A</description><requiresversion>11.0</requiresversion>"
        "<date>2021-02-03</date></template>\n"
        "<template><id>2</id><filename>A.bt</filename><version>1.1</version>"
        "<updatesversion>1.0</updatesversion><description>Reads A</description>"
        "<comment>Fixed A</comment><date>2021-03-04</date></template>\n"
        "<comment><id>4</id><comment>Hello</comment><date>2021-04-05</date></comment>\n"
        "<script><id>6</id><filename>S.1SC</filename><version>2</version>"
        "<description>Runs S</description><date>2021-05-06</date></script>\n"));
    repo->LoadIndex();
    TFormRepository *d = Open(-3);
    QTreeWidget *h = d->TreeHistory;
    // Columns are date, file, kind, version, text, required version and id. An update shows its
    // comment instead of its description, and the comment record has no file or version.
    const QList<QStringList> rows = {
        {"2021-05-06", "S.1SC", "New", "2", "Runs S", "", "6"},
        {"2021-04-05", "", "Comment", "", "", "", "4"},
        {"2021-03-04", "A.bt", "Update", "1.1", "Fixed A", "", "2"},
        {"2021-02-03", "A.bt", "New", "1.0", "Reads A", "11.0", "1"},
    };
    ASSERT_EQ(h->topLevelItemCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(h->topLevelItem(r)->text(c), rows[r][c]) << "row " << r << " column " << c;
    // The script's upper-case ".1SC" still gets an icon, the comment row gets none, and the script
    // and template icons differ.
    EXPECT_FALSE(h->topLevelItem(0)->icon(1).isNull()) << "script icon, whatever the case";
    EXPECT_TRUE(h->topLevelItem(1)->icon(1).isNull());
    EXPECT_NE(h->topLevelItem(0)->icon(1).cacheKey(), h->topLevelItem(3)->icon(1).cacheKey());
    // The view paints what the rows answer.
    EXPECT_FALSE(h->model()->index(2, 4).data().toString().isEmpty());

    // A row kept past a reload answers nothing and does nothing; the list
    // itself is rebuilt from the new index.
    d->TabsRepository->setCurrentIndex(0);
    // takeTopLevelItem removes the row from the tree and hands it over, so the reload cannot
    // delete it and unique_ptr frees it here.
    std::unique_ptr<QTreeWidgetItem> kept(h->takeTopLevelItem(3));
    LoadUser({Local(9, "Z.bt", "1")});
    for (int c = 0; c < 7; ++c)
        EXPECT_TRUE(kept->text(c).isEmpty()) << c;
    EXPECT_TRUE(kept->icon(1).isNull());
    // A stale row must not switch tabs or select anything when activated.
    d->on_TreeHistory_itemActivated(kept.get(), 0);
    EXPECT_EQ(d->TabsRepository->currentIndex(), 0);
    EXPECT_EQ(AllTexts(h, 1), QStringList{"Z.bt"});
    EXPECT_EQ(AllTexts(h, 6), QStringList{"9"});
}

TEST_F(RepoBrowser, ResetWithOnlyTheDeliveredIndexDoesNothing)
{
    // Only the delivered index is loaded, so there is no user index for a reset to remove.
    LoadDelivered({Local(1, "A.bt", "1")});
    TFormRepository *d = Open();
    ScriptedSink sink;
    // The sink answers the confirmation with "&Reset". The box is still shown, but no settings are
    // written.
    sink.answers = QStringList{"&Reset"};
    d->ActionResetRepository->trigger();
    EXPECT_EQ(sink.boxes, QStringList{"Are you sure you wish to reset the repository?"});
    EXPECT_FALSE(host.calls.contains("WriteSettings"));

    // With a user index it goes back to the delivered one.
    LoadUser({Local(1, "A.bt", "1"), Local(2, "B.bt", "1")});
    // A last-update date and revision are set so that the reset can be seen clearing them to
    // "(never)" and -1.
    gConfig->RepositoryLastUpdate = QDateTime::currentDateTime();
    gConfig->RepositoryLastRevision = 2;
    sink.answers = QStringList{"&Reset"};
    d->ActionResetRepository->trigger();
    EXPECT_FALSE(QFileInfo::exists(repo->GetIndexFileName(true)));
    // Removing the user index drops back to the delivered one, which has a single entry, and the
    // window switches to the Status tab.
    EXPECT_EQ(repo->GetNumEntries(), 1);
    EXPECT_EQ(d->LabelRepositoryUpdatesDate->text(), "(never)");
    EXPECT_EQ(gConfig->RepositoryLastRevision, -1);
    EXPECT_EQ(d->TabsRepository->currentIndex(), 2);
    EXPECT_TRUE(host.calls.contains("WriteSettings"));
}

namespace {

class RepoBrowserServer : public RepoServerFixture
{
protected:
    void SetUp() override
    {
        RepoServerFixture::SetUp();
        // When the base fixture has skipped, no host is installed, and TearDown's Install(nullptr)
        // then has nothing to undo.
        if (IsSkipped())
            return;
        RRepositoryBrowserHost::Install(&host);
    }
    void TearDown() override
    {
        TFormRepository::Destroy();
        RRepositoryBrowserHost::Install(nullptr);
        RepoServerFixture::TearDown();
    }
    RRepositoryBrowserHost host;
};

} // namespace

TEST_F(RepoBrowserServer, UpdateNowCountsNewRecordsAndOffersHistory)
{
    const QString update = QStringLiteral("/orvoeditor/repository/update.php");
    // The fourth argument of Tpl is the file's bytes, not a category. These records therefore have
    // no category, and the tree stays flat with one row per entry.
    LoadUser({Tpl(1, "a.bt", "1", "a"), Tpl(2, "b.bt", "1", "b")});
    gConfig->RepositoryPreviousRevision = -1;
    TFormRepository *d = TFormRepository::Ensure(nullptr);
    d->Refresh(-2, 0, true);
    d->show();
    QByteArray reply = "<update></update>\n";
    // The reply is an empty update element followed by three new records, ids 3 to 5.
    for (int id : {3, 4, 5})
        reply += Tpl(id, QString("n%1.bt").arg(id), "1", "n").Xml();
    server->SetRoute(update, {200, reply});
    ScriptedSink sink;
    // Answering "&View" to the count box opens History (tab 3).
    sink.answers = QStringList{"&View"};
    d->ButtonRepositoryUpdateNow->click();
    EXPECT_EQ(sink.boxes.value(0), "The repository has been updated with 3 new records. Would "
                                   "you like to view them now?");
    EXPECT_EQ(d->TabsRepository->currentIndex(), 3);
    EXPECT_EQ(d->TreeHistory->topLevelItemCount(), 5);
    // Row 0 (id 5) is new and bold, while row 3 (id 2) was there before the update and is not.
    EXPECT_TRUE(d->TreeHistory->topLevelItem(0)->font(0).bold());
    EXPECT_FALSE(d->TreeHistory->topLevelItem(3)->font(0).bold());
    EXPECT_FALSE(d->LabelHistoryRecent->isHidden());
    EXPECT_NE(d->LabelRepositoryUpdatesDate->text(), "(never)");
    // The recent date is Tpl's default date together with the highest id received.
    EXPECT_EQ(d->LabelRecentDate->text(), "2020-01-01 (ID 5)");
    EXPECT_EQ(AllTexts(d->TreeTemplates).size(), 5);

    // An update that brings no records gives the up-to-date box as the second one shown.
    server->SetRoute(update, {200, "<update></update>\n"});
    d->ButtonRepositoryUpdateNow->click();
    EXPECT_EQ(sink.boxes.value(1), "The repository is up to date. No new records were downloaded.");
}
