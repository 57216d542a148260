#pragma once
// The start page: a tab (or, with title-bar tabs, the whole editor area)
// titled "Startup" that lists the recent files and the news text. A double
// click or Return on a recent file asks the main window to open it.
#include "widgets/REditPage.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QCheckBox;
class QRadioButton;
class QStackedWidget;
class QPushButton;

class TFormStartup : public REditPage
{
    Q_OBJECT

public:
    explicit TFormStartup(QWidget *parent = nullptr);

    // Shows or hides the sections as the settings ask, then refreshes.
    void UpdateFromOptions();
    void RefreshRecentFiles();
    // The parts that change while the program runs (the news text).
    void RefreshDynamicContent();

    QListWidget *RecentList() const { return m_recent; }
    QLabel *NewsLabel() const { return m_news; }

signals:
    void fileChosen(const QString &name);

private:
    void OnItemActivated(QListWidgetItem *item);

    QLabel *m_heading = nullptr;
    QLabel *m_recentHeading = nullptr;
    QListWidget *m_recent = nullptr;
    QLabel *m_newsHeading = nullptr;
    QLabel *m_news = nullptr;
};

// The first-run welcome: a few pages of introduction, a choice of tutorial
// and whether to open the repository, and the choice to leave the program.
class TFormWelcome : public QDialog
{
    Q_OBJECT

public:
    enum { PageCount = 4 };
    explicit TFormWelcome(QWidget *parent = nullptr);

    void SetPage(int index);
    int CurrentPage() const;
    // 0 none, 1 first tutorial, 2 writing templates, 3 repository tutorial.
    int TutorialChoice() const;
    bool RepositoryChoice() const;
    bool ExitRequested() const { return m_exit; }

private:
    void Step(int delta);

    QStackedWidget *m_pages = nullptr;
    QRadioButton *m_tutorials[4] = {};
    QCheckBox *m_repository = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_exitButton = nullptr;
    bool m_exit = false;
};
