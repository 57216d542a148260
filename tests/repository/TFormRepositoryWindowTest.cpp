// The main window's reach into the repository window: showing it through
// the page's seam and the options dialog, opening the files it names and
// the options page of an installed file.
#include "../mainwindow/FileTestSupport.h"
#include "RepositoryTestSupport.h"

#include "page/RRepositoryAccess.h"
#include "repository/RRepositoryHttp.h"
#include "repository/ui/TFormRepository.h"
#include "tools/TFormCompare.h"
#include "tools/TFormOutputCompare.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class RepoBrowserWindow : public mwtest::MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        config.ConfigFileName = dir.filePath("settings.cfg");
        config.SetTemplateRepositoryDirectory(dir.filePath("templates"));
        repo = std::make_unique<RRepository>();
        repo->SetFolders(dir.filePath("config"), dir.filePath("data"));
        w->AttachRepository(repo.get());
    }
    void TearDown() override
    {
        TFormOrvoEd::OptionsDialogHook = nullptr;
        w->AttachRepository(nullptr);
        repo.reset();
        MainWindowTest::TearDown();
    }
    std::unique_ptr<RRepository> repo;
};

} // namespace

TEST_F(RepoBrowserWindow, TemporaryCopiesOpenReadOnlyAndInstalledFilesWritable)
{
    const QString temp = repo->GetTempDirectory(true);
    QDir().mkpath(temp);
    const QString copy = temp + "T.v1.bt";
    const QString own = dir.filePath("T.bt");
    ASSERT_TRUE(orvotest::WriteBytes(copy, "struct A {};\n"));
    ASSERT_TRUE(orvotest::WriteBytes(own, "struct B {};\n"));
    w->OpenRepositoryFile(copy);
    ASSERT_TRUE(gCurrentFile);
    EXPECT_EQ(gCurrentFile->Name(), copy);
    EXPECT_TRUE(gCurrentFile->IsReadOnly());
    w->OpenRepositoryFile(own);
    EXPECT_EQ(gCurrentFile->Name(), own);
    EXPECT_FALSE(gCurrentFile->IsReadOnly());
    // Open already: switched to, not opened twice.
    w->OpenRepositoryFile(copy);
    EXPECT_EQ(gCurrentFile->Name(), copy);
    EXPECT_EQ(w->FindOpenFileIndex(copy, 0) >= 0, true);
}

TEST_F(RepoBrowserWindow, InstalledInformationOpensTheListPageAtTheFile)
{
    static QList<QPair<int, QString>> asked;
    asked.clear();
    TFormOrvoEd::OptionsDialogHook = [](int page, const QString &item, const QString &, int,
                                        TFormOrvoEd::ROptionsOutcome &) {
        asked.append({page, item});
        return false;
    };
    w->ShowInstalledInformation(true, "/x/s.1sc");
    w->ShowInstalledInformation(false, "/x/t.bt");
    EXPECT_EQ(asked, (QList<QPair<int, QString>>{{17, "/x/s.1sc"}, {18, "/x/t.bt"}}));
}

TEST_F(RepoBrowserWindow, PageSeamAndOptionsDialogReachTheWindow)
{
    RRepositoryAccess *access = RRepositoryAccess::Get();
    EXPECT_FALSE(access->IsWindowVisible());
    access->ShowRepository(1, nullptr);
    TFormRepository *d = TFormRepository::Instance();
    ASSERT_TRUE(d);
    EXPECT_EQ(d, TFormRepository::Instance());
    EXPECT_TRUE(access->IsWindowVisible());
    EXPECT_EQ(d->windowTitle(), "Repository - Scripts");
    EXPECT_EQ(d->parentWidget(), static_cast<QWidget *>(frame));

    // The options dialog may ask for the Status tab; else the window's tab
    // is refreshed while it is visible.
    TFormOrvoEd::OptionsDialogHook = [](int, const QString &, const QString &, int,
                                        TFormOrvoEd::ROptionsOutcome &outcome) {
        outcome.showRepository = 1;
        return false;
    };
    w->ShowOptions(-1);
    EXPECT_EQ(d->TabsRepository->currentIndex(), 2);
    TFormOrvoEd::OptionsDialogHook = [](int, const QString &, const QString &, int,
                                        TFormOrvoEd::ROptionsOutcome &) { return false; };
    d->TabsRepository->setCurrentIndex(3);
    d->EditTemplateFind->setText("zzz");
    w->ShowOptions(-1);
    EXPECT_EQ(d->TabsRepository->currentIndex(), 3);
    EXPECT_EQ(d->windowTitle(), "Repository - History");
    d->hide();
    EXPECT_FALSE(access->IsWindowVisible());
}

// Without a server every tab says so in one line: no message box, no empty
// tab left without a word.
TEST_F(RepoBrowserWindow, WithoutTheServerEveryTabSaysSoInOneLine)
{
    RRepository::SetBaseAddress(QStringLiteral("https://127.0.0.1:1/"));
    w->ShowRepository(0, nullptr, 0);
    TFormRepository *d = TFormRepository::Instance();
    ASSERT_TRUE(d);
    auto notice = [d](const char *name) { return d->findChild<QLabel *>(QLatin1String(name)); };
    QLabel *const labels[4] = {notice("LabelTemplatesNotice"), notice("LabelScriptsNotice"),
                               notice("LabelStatusNotice"), notice("LabelHistoryNotice")};
    for (QLabel *label : labels)
        ASSERT_TRUE(label);
    // Nothing downloaded yet: the lists say how to get it; the Status tab
    // shows its dates. (A tab behind others is hidden with its page.)
    for (int i : {0, 1, 3}) {
        EXPECT_FALSE(labels[i]->isHidden()) << i;
        EXPECT_TRUE(labels[i]->text().contains(QStringLiteral("Update Now"))) << i;
    }
    EXPECT_TRUE(labels[2]->isHidden());

    // Update Now fails: one line on every tab, no box.
    errors.clear();
    d->ButtonRepositoryUpdateNow->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    for (QLabel *label : labels) {
        EXPECT_FALSE(label->isHidden()) << label->objectName().toStdString();
        EXPECT_FALSE(label->text().isEmpty());
        EXPECT_FALSE(label->text().contains(QLatin1Char('\n')));
        EXPECT_EQ(label->text(), labels[0]->text());
    }
    EXPECT_EQ(labels[0]->text(), repo->lastMessage);
    // The window stays usable: its tabs still switch.
    d->TabsRepository->setCurrentIndex(3);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Repository - History"));
    d->close();
    RRepository::SetBaseAddress(QString());
}

namespace {

// Answers the Compare dialog when it comes up, as a user would: reads the
// two file boxes and the first list, then presses Compare or Cancel.
struct CompareAnswer
{
    bool compare = false;
    bool refused = false;
    QStringList shown; // file A, file B, then the items of file A's list
    QTimer timer;

    CompareAnswer()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<TFormCompare *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer.stop();
            shown = {dialog->ComboFileA->currentText(), dialog->ComboFileB->currentText()};
            for (int i = 0; i < dialog->ComboFileA->count(); ++i)
                shown << dialog->ComboFileA->itemText(i);
            QTest::mouseClick(compare ? dialog->ButtonCompare : dialog->ButtonCancel,
                              Qt::LeftButton);
            // A refused Compare keeps the dialog open: note it and cancel.
            QPointer<TFormCompare> open(dialog);
            QTimer::singleShot(3000, dialog, [this, open] {
                if (open && open->isVisible()) {
                    refused = true;
                    open->reject();
                }
            });
        });
        timer.start();
    }
    // Whether the dialog came up and has been answered.
    bool Answered()
    {
        return QTest::qWaitFor(
            [this] { return !shown.isEmpty() && !QApplication::activeModalWidget(); }, 10000);
    }
};

// Opens the version row's menu and clicks its Diff with Previous Version.
void ClickDiffPrevious(TFormRepository *d, int row)
{
    QTreeWidget *versions = d->TreeTemplateVersions;
    auto *button =
        qobject_cast<QToolButton *>(versions->itemWidget(versions->topLevelItem(row), 0));
    ASSERT_TRUE(button && button->menu());
    QMenu *menu = button->menu();
    QTimer::singleShot(0, menu, [d, menu] {
        if (QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(d->ActionDiffPrevious).center());
    });
    button->showMenu();
    QApplication::processEvents();
}

} // namespace

// Diff with Previous Version names both versions in the Compare dialog as
// "Repository: NAME (vVERSION)" and fetches nothing from the server until
// the user presses Compare; then both are compared from read-only copies.
TEST_F(RepoBrowserWindow, DiffNamesTheVersionsAndFetchesThemOnlyOnCompare)
{
    if (!repotest::Certs().ok)
        GTEST_SKIP() << "openssl is missing: no test certificates";
    repotest::TestServer server;
    ASSERT_TRUE(server.ok());
    RRepositoryHttp::AddCaCertificates({repotest::Certs().good});
    RRepository::SetBaseAddress(server.Base());
    struct Restore
    {
        ~Restore()
        {
            RRepositoryHttp::ClearCaCertificates();
            RRepository::SetBaseAddress(QString());
        }
    } restore;

    // Both versions are only on the server.
    QList<repotest::Rec> records;
    QStringList routes;
    for (const char *version : {"1.0", "1.1"}) {
        const QByteArray bytes = QByteArray("// A.bt ") + version + "\nint x;\n";
        const QString route = QStringLiteral("/orvoeditor/repository/files/") +
                              RRepository::GetVersionFileName("A.bt", version);
        server.SetRoute(route, {200, bytes});
        routes << route;
        repotest::Rec r;
        r.id = records.size() + 1;
        r.filename = "A.bt";
        r.version = version;
        r.hash = repotest::Sha1(bytes);
        r.date = "2020-01-01";
        records << r;
    }
    QDir().mkpath(QFileInfo(repo->GetIndexFileName(true)).absolutePath());
    ASSERT_TRUE(orvotest::WriteBytes(repo->GetIndexFileName(true), repotest::IndexXml(records)));
    repo->LoadIndex();
    const auto fetched = [&] { return server.Hits(routes[0]) + server.Hits(routes[1]); };
    // The version copies this test may leave in the shared temporary folder.
    const auto copies = [&] {
        QStringList found;
        for (const char *version : {"1.0", "1.1"})
            for (const QString &folder : {repo->GetTempDirectory(true), repo->GetLocalDirectory()})
                if (QFileInfo::exists(folder + RRepository::GetVersionFileName("A.bt", version)))
                    found << folder + RRepository::GetVersionFileName("A.bt", version);
        return found;
    };

    frame->show();
    w->ShowRepository(0, nullptr, 0);
    TFormRepository *d = TFormRepository::Instance();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->TreeTemplateVersions->topLevelItemCount(), 2);

    // Cancel: the dialog named both versions, nothing was fetched.
    {
        CompareAnswer answer;
        ClickDiffPrevious(d, 0);
        ASSERT_TRUE(answer.Answered());
        ASSERT_GE(answer.shown.size(), 5);
        EXPECT_EQ(answer.shown[0], QStringLiteral("Repository: A.bt (v1.1)"));
        EXPECT_EQ(answer.shown[1], QStringLiteral("Repository: A.bt (v1.0)"));
        // The list offers the entry's versions, newest first.
        EXPECT_EQ(answer.shown.mid(2, 3),
                  (QStringList{"Repository: A.bt (v1.1)", "Repository: A.bt (v1.0)", "--------"}));
    }
    EXPECT_EQ(fetched(), 0);
    EXPECT_TRUE(copies().isEmpty()) << copies().join(',').toStdString();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();

    // Compare: each version is fetched once and both are compared.
    {
        CompareAnswer answer;
        answer.compare = true;
        ClickDiffPrevious(d, 0);
        ASSERT_TRUE(answer.Answered());
        EXPECT_FALSE(answer.refused);
        EXPECT_EQ(answer.shown.value(0), QStringLiteral("Repository: A.bt (v1.1)"));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    const QString temp = repo->GetTempDirectory(true);
    const auto comparedPages = [&] {
        QStringList names;
        for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
            if (auto *page = gEditorList->At<TFormEdit>(i))
                if (page->compare && page->GetFile()->IsReadOnly())
                    names << page->GetFile()->Name();
        names.sort();
        return names;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return comparedPages().size() == 2; }, 10000))
        << comparedPages().join(',').toStdString();
    EXPECT_EQ(comparedPages(),
              (QStringList{temp + RRepository::GetVersionFileName("A.bt", "1.0"),
                           temp + RRepository::GetVersionFileName("A.bt", "1.1")}));
    EXPECT_EQ(server.Hits(routes[0]), 1);
    EXPECT_EQ(server.Hits(routes[1]), 1);
    EXPECT_FALSE(d->isVisible());
    // The comparison found the lines that differ.
    ASSERT_TRUE(TFormOutputCompare::Get());
    EXPECT_TRUE(QTest::qWaitFor([] { return TFormOutputCompare::Get()->RowCount() > 0; }, 5000));
}
