#pragma once
// Everything around one editor view on a document page: the file bar, the
// ruler, the mini map beside the view in a splitter, both scroll bars and
// the two splitter buttons that show the panes above and below again. The
// container wires the view's signals to its page and keeps the bars and the
// map in step with the view.
#include "ui_RScrollAreaOrvo.h"

#include <QWidget>

class RFile;
class REditViewPage;

// The main window that receives the views' context menus and address
// clicks (On_EditorContextMenu, On_EditorAddressClicked); it installs
// itself at start-up and removes itself before it is destroyed.
void SetEditorMainWindow(QObject *window);
QObject *GetEditorMainWindow();

class RScrollAreaOrvo : public QWidget, public Ui::RScrollAreaOrvo
{
    Q_OBJECT

public:
    explicit RScrollAreaOrvo(QWidget *parent = nullptr);

    // Hands the view its page and document and makes the connections of
    // the wiring table; returns how many were made (27 with a main window
    // and a page that has every slot).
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
