#pragma once
// Shared pieces of the tab machinery tests: the program's style installed
// for a test, test pages with the document getters, and a stand-in main
// window that creates groups, records tab-drag notices and tear-offs, and
// carries out dropped tabs.
#include "syntax/RTheme.h"
#include "ui/RWidgetHelpers.h"
#include "widgets/REditPage.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RStyle.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabHost.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <vector>

namespace tabtest {

// The program's style for the test's lifetime (the application owns it).
class StyleGuard
{
public:
    StyleGuard() : m_old(QApplication::style()->name())
    {
        QApplication::setStyle(new RStyle);
    }
    ~StyleGuard() { QApplication::setStyle(m_old); }

private:
    QString m_old;
};

// The current theme with changes made for one test undone at its end.
class ThemeGuard
{
public:
    ThemeGuard() { m_saved.Assign(RTheme::Current()); }
    ~ThemeGuard() { RTheme::Current().Assign(m_saved); }
    RTheme &theme() { return RTheme::Current(); }

private:
    RTheme m_saved;
};

// A page with the document getters; documents are "untitled" when asked.
class TestPage : public REditPage, public RDocumentPageInfo
{
public:
    explicit TestPage(const QString &name, bool document = true) : name(name), document(document)
    {
        SetTitle(name);
    }
    bool IsUnsavedUntitled() const override { return untitled; }
    QString GetFileIdentifier() const override { return name; }
    bool IsReadOnly() const override { return readOnly; }
    qint64 GetHorizontalScroll() const override { return 3; }
    qint64 GetTopLine() const override { return 40; }
    qint64 GetCursorPosition() const override { return 1234; }
    qint64 GetSelectionStart() const override { return 1200; }
    qint64 GetSelectionSize() const override { return 34; }
    double GetColumnSelectionStart() const override { return 1.5; }
    double GetColumnSelectionSize() const override { return 2.5; }
    qint64 GetStartingAddress() const override { return 0x1000; }
    QString GetExplicitScript() const override { return script; }
    QString GetExplicitTemplate() const override { return templateName; }
    QString GetExplicitTarget() const override { return QString(); }
    QString GetExplicitSyntax() const override { return syntax; }
    QString GetHighlightListText() const override { return QStringLiteral("1,3"); }

    QString name;
    bool document;
    bool untitled = false;
    bool readOnly = false;
    QString script, templateName, syntax;
};

// A start page: an REditPage without the document getters.
class StartPage : public REditPage
{
public:
    StartPage() { SetTitle(QStringLiteral("Start Page")); }
};

// Does what the main window does for the tab machinery.
class Harness : public RTabGroupHost
{
public:
    Harness()
    {
        SetTabGroupHost(this);
        s_current = this;
        SetNotifyTabDragHook(&Harness::OnTabDrag);
        SetTabTearOffReceiver([this](const QPoint &p) { tearOffs.push_back(p); });
    }
    ~Harness() override
    {
        SetTabGroupHost(nullptr);
        SetNotifyTabDragHook(nullptr);
        SetTabTearOffReceiver(nullptr);
        s_current = nullptr;
    }

    QWidget *MainWindow() override { return mainWindow; }
    RTabWidget *NewTabWidget(RTabWidgetStack *stack, int index, bool) override
    {
        auto *group = new RTabWidget;
        group->setAcceptDrops(true);
        group->SetShowCloseButton(1);
        group->SetShowListButton(1);
        group->SetAllowDragOut(1);
        group->owningStack = stack;
        group->setDocumentMode(true);
        QObject::connect(group, &RTabWidget::dragTab, group,
                         [this, group](int kind, int at, QByteArray &data) {
                             OnTabDragged(group, kind, at, data);
                         });
        stack->InsertTabWidget(index, group);
        if (stack->titleBarTabs) {
            // The group's twin in the title bar, hidden until shown there.
            auto *twin = new RTabBar;
            twin->setAcceptDrops(true);
            twin->SetActive(group->tabBar()->active);
            twin->inTitleBar = twin->closeButtons = twin->listButton = twin->allowDragOut = 1;
            twin->setDocumentMode(true);
            twin->linkedBar = group->tabBar();
            group->tabBar()->linkedBar = twin;
            stack->titleBarTabs->InsertTabBar(index, twin);
            twin->hide();
        }
        ++groupsCreated;
        return group;
    }
    void ActivateTabGroupWindow(QWidget *window) override { activated.push_back(window); }
    void WindowDragEnter(QDragEnterEvent *) override { ++windowDragEnters; }
    void WindowDrop(QDropEvent *, QWidget *) override { ++windowDrops; }

    // A page dropped on a group: the dragged page is `current`.
    void OnTabDragged(RTabWidget *target, int kind, int index, QByteArray &)
    {
        drops.push_back({kind, index});
        auto *page = qobject_cast<REditPage *>(current.data());
        if (!page || (kind != 0 && kind != 1))
            return;
        RTabWidget *from = page->GetTabWidget();
        const int at = from ? from->indexOf(page) : -1;
        const QString text = from ? from->tabText(at) : page->GetTitle();
        if (from == target) {
            if (index < 0)
                return;
            if (at < index)
                --index;
            target->tabBar()->moveTab(at, index);
            return;
        }
        if (from)
            from->removeTab(at);
        const int placed = target->insertTab(index, page, text);
        page->SetTabWidget(target);
        target->setCurrentIndex(placed);
    }

    // What the main window does for every title bar when a tab drag starts
    // (0) and ends (1).
    static void OnTabDrag(int ended)
    {
        if (!s_current)
            return;
        s_current->tabDragNotices.push_back(ended);
        for (QSplitter *titleBar : s_current->titleBars)
            RTitleBarTabs::UpdateTitleMasks(titleBar, ended == 1);
    }

    QWidget *mainWindow = nullptr;
    std::vector<QSplitter *> titleBars;
    QPointer<QWidget> current;
    int groupsCreated = 0;
    int windowDragEnters = 0;
    int windowDrops = 0;
    std::vector<QWidget *> activated;
    std::vector<QPoint> tearOffs;
    std::vector<int> tabDragNotices;
    std::vector<std::pair<int, int>> drops;

private:
    static inline Harness *s_current = nullptr;
};

// Adds a test page to a group as the main window does.
inline TestPage *AddPage(RTabWidget &group, const QString &name)
{
    auto *page = new TestPage(name);
    group.addTab(page, name);
    page->SetTabWidget(&group);
    return page;
}

inline QImage Grab(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace tabtest
