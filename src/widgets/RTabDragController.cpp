/*
 * Runs a tab drag across widgets by hand rather than through the toolkit's drag system. The
 * constructor swaps the cursor for the tab picture and calls NotifyTabDrag(0), and the destructor
 * restores the cursor and calls NotifyTabDrag(1). Between them, the source bar calls Move for each
 * pointer position. Move finds the RTabWidget group under the pointer, or else a bare RTabBar, and
 * sends it enter, move and leave calls. Release drops the tab on that target or asks for a
 * tear-off. Move assigns targetGroup or targetBar only right after LeaveTargets has cleared both.
 */
#include "widgets/RTabDragController.h"

#include "ui/RWidgetHelpers.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabHost.h"
#include "widgets/RTabWidget.h"

#include <QApplication>
#include <QCursor>

RTabDragController::RTabDragController(RTabBar *source, const QPixmap &picture, int dragStartX,
                                       int lastDragX)
    : source(source), picture(picture), dragStartX(dragStartX), lastDragX(lastDragX),
      tearOffAllowed(IsTabTearOffAllowed() ? 1 : 0)
{
    // A hotspot of -1, -1 puts the cursor's hot point at the centre of the picture.
    QApplication::setOverrideCursor(QCursor(picture, -1, -1));
    cursorOverridden = 1;
    NotifyTabDrag(0);
    pictureCursor = 1;
}

RTabDragController::~RTabDragController()
{
    if (cursorOverridden) {
        QApplication::restoreOverrideCursor();
        cursorOverridden = 0;
    }
    NotifyTabDrag(1);
}

void RTabDragController::LeaveTargets()
{
    if (targetGroup)
        targetGroup->TabDragLeave();
    if (targetBar)
        targetBar->DragLeave();
    targetGroup = nullptr;
    targetBar = nullptr;
}

// Returns false whenever tear-off is off. Otherwise the group counts as the same when it is the
// source bar or its parent, or the linked bar or that bar's parent.
bool RTabDragController::IsSameGroup(const RTabWidget *group) const
{
    if (!tearOffAllowed || !group)
        return false;
    const QObject *g = group;
    if (g == source || g == source->parent())
        return true;
    const RTabBar *twin = source->linkedBar;
    return twin && (g == twin || g == twin->parent());
}

int RTabDragController::Move(const QPoint &globalPos)
{
    // Back over the source bar, every foreign target is left and 1 is returned, so the caller can
    // go back to moving the tab inside its own bar.
    if (source->rect().contains(source->mapFromGlobal(globalPos))) {
        LeaveTargets();
        return 1;
    }
    QWidget *under = QApplication::widgetAt(globalPos);
    RTabWidget *group = nullptr;
    // Groups are searched first along the whole parent chain, so a bar that sits inside a group is
    // reached through the group's drop zones, not directly.
    for (QWidget *w = under; w && !group; w = w->parentWidget())
        group = qobject_cast<RTabWidget *>(w);
    if (!group) {
        RTabBar *bar = nullptr;
        for (QWidget *w = under; w && !bar; w = w->parentWidget())
            bar = qobject_cast<RTabBar *>(w);
        // A bar gets DragEnter with the picture only on its first move. Later moves over the same
        // bar are only DragMove.
        if (bar && bar == targetBar) {
            bar->DragMove(bar->mapFromGlobal(globalPos));
        } else if (bar) {
            LeaveTargets();
            targetBar = bar;
            bar->DragEnter(bar->mapFromGlobal(globalPos), picture);
        } else {
            LeaveTargets();
        }
    } else if (group != targetGroup) {
        LeaveTargets();
        targetGroup = group;
        group->TabDragEnter(group->mapFromGlobal(globalPos), IsSameGroup(group), picture);
    } else {
        group->TabDragMove(group->mapFromGlobal(globalPos), IsSameGroup(group));
    }
    // The picture cursor stays while a tear-off could still happen or some target is under the
    // pointer. Otherwise the forbidden cursor shows. Restoring before each set keeps exactly one
    // override on Qt's cursor stack, which the destructor then pops.
    const int wanted = (tearOffAllowed || targetGroup || targetBar) ? 1 : 0;
    if (wanted != pictureCursor) {
        pictureCursor = wanted;
        if (cursorOverridden)
            QApplication::restoreOverrideCursor();
        QApplication::setOverrideCursor(wanted ? QCursor(picture, -1, -1)
                                               : QCursor(Qt::ForbiddenCursor));
        cursorOverridden = 1;
    }
    return 0;
}

void RTabDragController::Release(const QPoint &globalPos)
{
    bool taken = false;
    if (targetGroup)
        taken = targetGroup->TabDrop(targetGroup->mapFromGlobal(globalPos));
    else if (targetBar)
        taken = targetBar->Drop(targetBar->mapFromGlobal(globalPos));
    // The new window's top-left is the release point minus half the picture, so the picture stays
    // centred on the pointer. Example: a 120x30 picture released at (500, 400) asks for (440,
    // 385).
    if (!taken && tearOffAllowed)
        RequestTabTearOff(globalPos - QPoint(picture.width() / 2, picture.height() / 2));
    LeaveTargets();
}
