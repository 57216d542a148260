#pragma once
// Everything around one editor view on a document page: the file bar, the
// ruler, the mini map beside the view in a splitter, both scroll bars and
// the two splitter buttons that show the panes above and below again. The
// container hands the view its page, has the page and the main window
// connect to the view's signals, and keeps the bars and the map in step
// with the view.
#include "ui_RScrollAreaOrvo.h"

#include <QWidget>

class RFile;
class REditViewPage;

// The main window whose widgets the pages' bars reach; when it implements
// REditViewWindow it takes the views' context menus and address clicks. It
// installs itself at start-up and removes itself before it is destroyed.
void SetEditorMainWindow(QObject *window);
QObject *GetEditorMainWindow();

class RScrollAreaOrvo : public QWidget, public Ui::RScrollAreaOrvo
{
    Q_OBJECT

public:
    explicit RScrollAreaOrvo(QWidget *parent = nullptr);

    // Hands the view its page and document and makes the view's channels:
    // the page's eight answers (the view asks the page it holds), the page's
    // notifications, the main window's two, and the three that keep the
    // scroll bars and the mini map in step. Returns how many were new (27 the first time with a
    // main window, none when nothing changed).
    int SetupEditor(RFile *document, REditViewPage *page);
    void AttachSplitterButtons();
    void UpdateSplitterButtons();
    void SetMiniMapSide(int side);
    bool SetMiniMapWidth(int width);

    QSplitter *topSplitter = nullptr;
    QSplitter *bottomSplitter = nullptr;
    QWidget *topPane = nullptr;
    QWidget *bottomPane = nullptr;
    int miniMapSide = 1;

signals:
    void splitterResized(int width);

public slots:
    void EditorScroll();
    void on_SplitterMiniMap_splitterMoved(int position, int index);
};
