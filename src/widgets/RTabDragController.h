#pragma once
// Runs a tab drag once the pointer has left the drag-out zone of its bar.
// Not a toolkit drag: the source bar keeps the mouse and feeds every move
// and the release. The controller shows the tab's picture as the cursor,
// forwards enter, move and leave to the tab group or title-bar bar under
// the pointer, and on release drops the tab there or asks for a tear-off.
#include <QPixmap>
#include <QPoint>

class RTabBar;
class RTabWidget;

class RTabDragController
{
public:
    RTabDragController(RTabBar *source, const QPixmap &picture, int dragStartX, int lastDragX);
    ~RTabDragController();
    RTabDragController(const RTabDragController &) = delete;
    RTabDragController &operator=(const RTabDragController &) = delete;

    // 1 when the pointer is back over the source bar, else 0.
    int Move(const QPoint &globalPos);
    void Release(const QPoint &globalPos);
    // The drag given up (Escape): the targets are left, nothing is dropped
    // and nothing torn off.
    void Cancel() { LeaveTargets(); }

    RTabBar *source;
    RTabWidget *targetGroup = nullptr;
    RTabBar *targetBar = nullptr;
    QPixmap picture;
    int cursorOverridden = 0;
    int dragStartX;
    int lastDragX;
    int tearOffAllowed;
    int pictureCursor = 0;

private:
    void LeaveTargets();
    bool IsSameGroup(const RTabWidget *group) const;
};
