#pragma once
// The Bookmarks panel: the current page's bookmarks in a results grid in
// bookmark mode, with adding, editing, removing and clearing them, CSV
// export and import. The main window makes one for its dock and keeps it;
// the bookmark operations refresh it through Instance().
#include <QString>
#include <QWidget>
#include <cstdio>

class QAction;
class QMenu;
class QVBoxLayout;
class RTemplateView;
class TFormEdit;
struct RResultsPanelState;

class TFormBookmarks : public QWidget
{
    Q_OBJECT

public:
    explicit TFormBookmarks(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TFormBookmarks() override;

    static TFormBookmarks *Instance();
    // Refresh of the one panel, when there is one and it is visible.
    static void RefreshPanelIfVisible();

    void Refresh();
    void RefreshIfVisible();
    void SelectRow(int row);
    void SaveViewState();
    void RestoreViewState();
    void ApplyOptions();
    void ApplyFont();
    // Docks or floats the panel as its stored state says (start-up).
    void ApplyDockState();
    static void ReadState(FILE *stream, int version);
    static void WriteState(FILE *stream, int version);
    static RResultsPanelState &State();

    // The main window's commands the panel runs (Search menu's Add
    // Bookmark and Clear All Bookmarks, its CSV file dialogs and the view
    // export); null ones do nothing.
    static inline void (*AddBookmarkCommand)() = nullptr;
    static inline void (*ClearAllBookmarksCommand)() = nullptr;
    static inline int (*ExportViewCSV)(const QString &baseName, RTemplateView *view) = nullptr;
    static inline QString (*ImportFileName)(const QString &defaultName) = nullptr;

    RTemplateView *GridBookmarks = nullptr;
    QAction *ActionAddBookmark = nullptr;
    QAction *ActionEditBookmark = nullptr;
    QAction *ActionRemoveBookmark = nullptr;
    QAction *ActionExportCSV = nullptr;
    QAction *ActionImport = nullptr;
    QAction *ActionClearAllBookmarks = nullptr;
    QAction *ActionAllowDocking = nullptr;
    QMenu *ContextMenu = nullptr;

public slots:
    void on_GridBookmarks_customContextMenuRequested(const QPoint &pos);
    void on_ActionAddBookmark_triggered();
    void on_ActionEditBookmark_triggered();
    void on_ActionRemoveBookmark_triggered();
    void on_ActionExportCSV_triggered();
    void on_ActionImport_triggered();
    void on_ActionClearAllBookmarks_triggered();
    void on_ActionAllowDocking_triggered(bool checked);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Brings the context menu's actions up to date (also for the tests).
public:
    void UpdateMenuActions();
};
