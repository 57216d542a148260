#include "mainwindow/TFormStartup.h"

#include "config/RConfig.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TFormStartup::TFormStartup(QWidget *parent) : REditPage(parent)
{
    setObjectName(QStringLiteral("FormStartup"));
    SetTitle(QStringLiteral("Startup"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(8);
    m_heading = new QLabel(QStringLiteral("Orvo Editor"), this);
    QFont big = m_heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    m_heading->setFont(big);
    column->addWidget(m_heading);
    m_recentHeading = new QLabel(QStringLiteral("Recent Files"), this);
    QFont bold = m_recentHeading->font();
    bold.setBold(true);
    m_recentHeading->setFont(bold);
    column->addWidget(m_recentHeading);
    m_recent = new QListWidget(this);
    m_recent->setObjectName(QStringLiteral("ListRecentFiles"));
    m_recent->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_recent, 2);
    m_newsHeading = new QLabel(QStringLiteral("News"), this);
    m_newsHeading->setFont(bold);
    column->addWidget(m_newsHeading);
    m_news = new QLabel(this);
    m_news->setObjectName(QStringLiteral("LabelNews"));
    m_news->setWordWrap(true);
    m_news->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_news->setTextFormat(Qt::PlainText);
    column->addWidget(m_news, 1);
    connect(m_recent, &QListWidget::itemActivated, this, &TFormStartup::OnItemActivated);
}

void TFormStartup::UpdateFromOptions()
{
    const bool recent = !gConfig || gConfig->StartPageShowRecent;
    const bool news = !gConfig || gConfig->StartPageShowNews;
    m_recentHeading->setVisible(recent);
    m_recent->setVisible(recent);
    m_newsHeading->setVisible(news);
    m_news->setVisible(news);
    RefreshRecentFiles();
    RefreshDynamicContent();
}

void TFormStartup::RefreshRecentFiles()
{
    m_recent->clear();
    if (!gConfig)
        return;
    for (int i = 0; i < gConfig->RecentFiles.GetCount(); ++i) {
        const QString &name = gConfig->RecentFiles.Get(i);
        // Untitled entries carry their identifier after "|"; show the name.
        const int bar = name.indexOf(QLatin1Char('|'));
        auto *item = new QListWidgetItem(QDir::toNativeSeparators(bar < 0 ? name : name.left(bar)),
                                         m_recent);
        item->setData(Qt::UserRole, name);
        item->setToolTip(name);
    }
}

void TFormStartup::RefreshDynamicContent()
{
    m_news->setText(gConfig ? gConfig->NewsText : QString());
}

void TFormStartup::OnItemActivated(QListWidgetItem *item)
{
    if (item)
        emit fileChosen(item->data(Qt::UserRole).toString());
}

// ---- The welcome dialog

TFormWelcome::TFormWelcome(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormWelcome"));
    setWindowTitle(QStringLiteral("Welcome to Orvo Editor"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(520, 340);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    auto *heading = new QLabel(QStringLiteral("Welcome to Orvo Editor"), this);
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    heading->setFont(big);
    column->addWidget(heading);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);
    const char *const texts[] = {
        "Orvo Editor edits text and binary files of any size, drives and memory.",
        "Binary Templates map the bytes of a file onto structures you can read and edit. "
        "Scripts automate editing.",
        "Would you like to start with a tutorial?",
        "The repository holds templates and scripts written by other users.",
    };
    for (int i = 0; i < PageCount; ++i) {
        auto *page = new QWidget(m_pages);
        auto *v = new QVBoxLayout(page);
        auto *label = new QLabel(QString::fromLatin1(texts[i]), page);
        label->setWordWrap(true);
        v->addWidget(label);
        if (i == 2) {
            auto *group = new QButtonGroup(page);
            const char *const names[] = {"No tutorial", "First Steps Tutorial",
                                         "Writing Templates Tutorial", "Repository Tutorial"};
            for (int t = 0; t < 4; ++t) {
                m_tutorials[t] = new QRadioButton(QString::fromLatin1(names[t]), page);
                group->addButton(m_tutorials[t], t);
                v->addWidget(m_tutorials[t]);
            }
            m_tutorials[0]->setChecked(true);
        } else if (i == 3) {
            m_repository = new QCheckBox(QStringLiteral("Open the Repository"), page);
            v->addWidget(m_repository);
        }
        v->addStretch(1);
        m_pages->addWidget(page);
    }
    auto *buttons = new QHBoxLayout;
    m_exitButton = new QPushButton(QStringLiteral("E&xit Program"), this);
    m_back = new QPushButton(QStringLiteral("< &Back"), this);
    m_next = new QPushButton(QStringLiteral("&Next >"), this);
    buttons->addWidget(m_exitButton);
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    column->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { Step(1); });
    connect(m_exitButton, &QPushButton::clicked, this, [this] {
        m_exit = true;
        reject();
    });
    SetPage(0);
}

void TFormWelcome::SetPage(int index)
{
    index = qBound(0, index, PageCount - 1);
    m_pages->setCurrentIndex(index);
    m_back->setEnabled(index > 0);
    m_next->setText(index == PageCount - 1 ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
    m_next->setDefault(true);
    m_next->setFocus();
}

int TFormWelcome::CurrentPage() const
{
    return m_pages->currentIndex();
}

void TFormWelcome::Step(int delta)
{
    if (delta > 0 && CurrentPage() == PageCount - 1) {
        accept();
        return;
    }
    SetPage(CurrentPage() + delta);
}

int TFormWelcome::TutorialChoice() const
{
    for (int t = 1; t < 4; ++t)
        if (m_tutorials[t] && m_tutorials[t]->isChecked())
            return t;
    return 0;
}

bool TFormWelcome::RepositoryChoice() const
{
    return m_repository && m_repository->isChecked();
}
