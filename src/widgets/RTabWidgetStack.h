#pragma once
// The tab groups of one window of the editor area in a splitter: one above
// the other or side by side. Decides where a dragged tab may split off a
// new group and which groups show their tabs in the title bar, and saves
// and restores its part of a workspace layout.
#include <QList>
#include <QWidget>

class QSplitter;
class REditPage;
class RTabWidget;
class RTitleBarTabs;
class RWorkspaceLayout;

class RTabWidgetStack : public QWidget
{
    Q_OBJECT

public:
    explicit RTabWidgetStack(QWidget *parent = nullptr);
    ~RTabWidgetStack() override;

    int GetCount() const;
    RTabWidget *GetTabWidget(int index) const;
    void InsertTabWidget(int index, RTabWidget *group);
    int IndexOfTabWidget(RTabWidget *group) const;
    bool IsVertical() const;
    void SetGroupOrientation(bool vertical);
    void UpdateSplitTargets();
    void UpdateTitleBarTabs(bool on, bool suppressed);
    // The sizes EqualizeSizes gives: the splitter's extent / the group count.
    QList<int> EqualSizes() const;
    void EqualizeSizes();
    bool IsEmpty() const;
    bool HasSingleTab() const;
    REditPage *FindPage(const QString &title) const;
    void ActivateGroupLayouts();
    void SaveLayout(RWorkspaceLayout &layout, QWidget *currentPage);
    void RestoreLayout(RWorkspaceLayout &layout, int windowIndex);

    QSplitter *splitter = nullptr;
    int floating = 0;
    RTitleBarTabs *titleBarTabs = nullptr;

public slots:
    void On_SplitterMoved(int pos, int index);

private:
    void ShowBars(RTabWidget *group, bool ownBar, bool twin);
};
