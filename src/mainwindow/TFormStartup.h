#pragma once
// The start page: a tab (or, with title-bar tabs, the whole editor area)
// titled "Startup" with a tip, the recent files, the news text and the way
// to the repository, each section shown as the user chose, and the choice
// of what the program does at start-up. A double click or Return on a
// recent file asks the main window to open it.
#include "widgets/REditPage.h"

#include <QDialog>

class QAction;
class QLabel;
class QModelIndex;
class QStandardItemModel;
class RTreeView;
class QComboBox;
class QPushButton;
class RCheckBoxHover;
class RStackedWidgetAnimate;
class RStackedWidgetIndicator;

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
    // The theme's start-page colours on the page, its list and its texts.
    void ApplyColors();

    QLabel *NewsLabel() const { return m_news; }
    // Steps the tip shown by delta, round the list.
    void StepTip(int delta);
    static QStringList Tips();

    QAction *ActionShowTips = nullptr;
    QAction *ActionShowRecent = nullptr;
    QAction *ActionShowNews = nullptr;
    QAction *ActionShowRepository = nullptr;
    QComboBox *ComboStartupAction = nullptr;

signals:
    void fileChosen(const QString &name);
    void repositoryRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnItemChosen(const QModelIndex &index);
    void OnItemDeleted(QModelIndex &index);
    void OnSectionToggled();
    void ShowSections();
    void FitSplit();

    QLabel *m_heading = nullptr;
    QLabel *m_recentHeading = nullptr;
    RTreeView *m_recent = nullptr;
    QStandardItemModel *m_recentModel = nullptr;
    int m_autoSplit = 125;
    QLabel *m_newsHeading = nullptr;
    QLabel *m_news = nullptr;
    QWidget *m_tips = nullptr;
    QLabel *m_tip = nullptr;
    QWidget *m_repository = nullptr;
};

// The first-run welcome: an introduction, the theme and start-up choice, a
// choice of tutorial and whether to open the repository, and the choice to
// leave the program. The pages slide; the dots below them jump.
class TFormWelcome : public QDialog
{
    Q_OBJECT

public:
    enum { PageCount = 4 };
    explicit TFormWelcome(QWidget *parent = nullptr);

    // 0 the first page, 1 the second-to-last (the tutorials), 2 the last.
    void SetWelcomeStartPage(int which);
    void SetPage(int index);
    // The page shown, or the one a slide is heading for.
    int CurrentPage() const;
    // 0 none, 1 first tutorial, 2 writing templates, 3 repository tutorial.
    int TutorialChoice() const { return m_tutorial; }
    bool RepositoryChoice() const;
    bool ExitRequested() const { return m_exit; }
    // The state of "show at every start-up", read from and kept for the
    // settings by the caller.
    void SetShowOnStartup(bool on);
    bool ShowOnStartupChoice() const;

    QWidget *Page(int index) const;

signals:
    // The current theme was rebuilt from the user's choice.
    void themeChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *NewPage(const QString &heading, const QString &intro);
    void Step(int delta);
    void GoTo(int index);
    void UpdateControls(int index);
    void FillThemes();
    void OnThemeChosen(int row);
    void ApplyColors();

    RStackedWidgetAnimate *m_pages = nullptr;
    RStackedWidgetIndicator *m_dots = nullptr;
    QComboBox *m_theme = nullptr;
    QWidget *m_preview = nullptr;
    RCheckBoxHover *m_showOnStartup = nullptr;
    RCheckBoxHover *m_repository = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_exitButton = nullptr;
    QList<QLabel *> m_notes;
    int m_tutorial = 0;
    bool m_exit = false;
};
