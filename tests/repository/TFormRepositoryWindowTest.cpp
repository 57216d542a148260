// The main window's reach into the repository window: showing it through
// the page's seam and the options dialog, opening the files it names and
// the options page of an installed file.
#include "../mainwindow/FileTestSupport.h"
#include "RepositoryTestSupport.h"

#include "page/RRepositoryAccess.h"
#include "repository/ui/TFormRepository.h"

#include <QDir>
#include <QLabel>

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
