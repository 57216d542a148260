/*
 * Keeps each custom toolbar's list of named items in step with its live toolbar, and draws a
 * preview of that list. EnsureCaptured copies a live toolbar into the list the first time it is
 * needed, and ResolveItem ties a name to an action or widget. InsertItem, DeleteItem,
 * SetCustomised and ResetToDefault edit the list and its saved defaults. Build creates the toolbar
 * when absent and refills it. ItemWidth's pixel widths are summed the same way by RowWidth,
 * ItemAt, ComputeDropIndex and PaintPreview, so hit tests and the drop mark line up with the
 * drawing.
 */
#include "mainwindow/customize/RToolBarLive.h"

#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "config/RDefaultLists.h"
#include "config/records/RToolBarInfo.h"
#include "editor/REditActions.h"
#include "mainwindow/RToolBar.h"
#include "mainwindow/TFormOrvoEd.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <algorithm>
#include <iterator>
#include <vector>

namespace {

const QString kNewFileTypePrefix = QStringLiteral("New File Type");
const QString kNewDocumentIcon = QStringLiteral(":/Icons/resources/new_document_20.png");

// Null when the record has no toolbar or its object is not a QToolBar.
QToolBar *LiveToolbar(const RToolBarInfo &info)
{
    return qobject_cast<QToolBar *>(info.toolbar);
}

bool IsMenuButton(const QObject *widget)
{
    // Only tool buttons with a split menu arrow count here, and ItemWidth gives them 41 pixels.
    auto *button = qobject_cast<const QToolButton *>(widget);
    return button && button->popupMode() == QToolButton::MenuButtonPopup;
}

int TextWidth(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

// The toolbar button that runs a command item; null for other names.
QToolButton *NewCommandButton(const QString &name)
{
    const QString target = GetCommandItemName(name);
    if (target.isEmpty() || !gMainWindow)
        return nullptr;
    auto *button = qobject_cast<QToolButton *>(
        TFormOrvoEd::CreateSpecialToolButton(gMainWindow, name, true));
    if (!button)
        return nullptr;
    // A new file type shows the document icon, with the command as its tooltip. Other commands
    // show their text alone, with ampersands removed.
    if (name.startsWith(kNewFileTypePrefix)) {
        button->setIcon(QIcon(kNewDocumentIcon));
        button->setToolTip(StripAmpersands(target));
    } else {
        button->setText(StripAmpersands(target));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    return button;
}

} // namespace

namespace RToolBarLive {

void EnsureCaptured(RToolBarInfo &info)
{
    QToolBar *bar = LiveToolbar(info);
    // The list is captured once, only for toolbars with defaults, and only while it is still
    // empty. The captured flag stops a list the user emptied from being refilled.
    if (!bar || !info.items.empty() || info.captured || !info.hasDefault)
        return;
    for (QAction *action : bar->actions()) {
        RToolBarItem item;
        // An action that carries a widget is recorded under the widget's name.
        if (QWidget *widget = RToolBar::WidgetOfAction(action)) {
            item.name = widget->objectName();
            item.widget = widget;
        } else {
            // A separator has no name of its own.
            item.name = action->isSeparator() && action->objectName().isEmpty()
                            ? QStringLiteral("Separator")
                            : action->objectName();
            // Separators keep no action, so Build adds a fresh separator for them by name.
            item.action = action->isSeparator() ? nullptr : action;
        }
        info.items.push_back(item);
    }
    info.captured = 1;
}

void ResolveItem(RToolBarItem &item)
{
    // Both links are cleared first. A name that matches nothing stays unresolved, and Build falls
    // back to the name.
    item.action = nullptr;
    item.widget = nullptr;
    if (!gMainWindow || item.name.isEmpty())
        return;
    // Search order is main-window actions, then editor actions, then widgets for names starting
    // with "Button". The first match wins.
    for (QAction *action : gMainWindow->findChildren<QAction *>())
        if (action->objectName() == item.name) {
            item.action = action;
            return;
        }
    if ((item.action = FindEditorAction(item.name)))
        return;
    if (!item.name.startsWith(QLatin1String("Button")))
        return;
    for (QWidget *widget : gMainWindow->findChildren<QWidget *>())
        if (widget->objectName() == item.name) {
            item.widget = widget;
            return;
        }
}

void InsertItem(RToolBarInfo &info, int index, const QString &name)
{
    // Capturing first makes the index count the toolbar's current items. An index equal to the
    // size appends, and other out-of-range indexes are ignored.
    EnsureCaptured(info);
    if (index < 0 || index > int(info.items.size()))
        return;
    RToolBarItem item;
    item.name = name;
    ResolveItem(item);
    info.items.insert(info.items.begin() + index, item);
}

void DeleteItem(RToolBarInfo &info, int index)
{
    if (index < 0 || index >= int(info.items.size()))
        return;
    info.items.erase(info.items.begin() + index);
}

void SetCustomised(RToolBarInfo &info, int value)
{
    // While the toolbar is not customised, the current names replace any saved defaults, so
    // ResetToDefault can restore them.
    if (info.hasDefault && !info.customised) {
        info.defaultNames.Clear();
        EnsureCaptured(info);
        for (const RToolBarItem &item : info.items)
            info.defaultNames.Append(item.name);
    }
    info.customised = value;
}

void ResetToDefault(RToolBarInfo &info)
{
    // The list is rebuilt from the saved names with fresh links, and the saved names are then
    // cleared.
    info.items.clear();
    for (int i = 0; i < info.defaultNames.GetCount(); ++i) {
        RToolBarItem item;
        item.name = info.defaultNames.Get(i);
        ResolveItem(item);
        info.items.push_back(item);
    }
    info.defaultNames.Clear();
}

void Build(RToolBarInfo &info, bool refill)
{
    if (!gMainWindow)
        return;
    QToolBar *bar = LiveToolbar(info);
    // A missing toolbar is created under "ToolbarCustom" plus its name, added to the top area, and
    // shown or hidden as the record says.
    if (!bar) {
        auto *made = new RToolBar(gMainWindow);
        made->setWindowTitle(info.name);
        made->setObjectName(QStringLiteral("ToolbarCustom") + info.name);
        made->setIconSize(gMainWindow->iconSize());
        // The theme's toolbar colours, as the built-in toolbars have them.
        if (gToolBars[0])
            made->setPalette(gToolBars[0]->palette());
        gMainWindow->addToolBar(Qt::TopToolBarArea, made);
        made->setVisible(info.visible != 0);
        info.toolbar = made;
        bar = made;
    }
    if (!refill)
        return;
    RToolBar::ClearItems(bar);
    std::vector<QObject *> shown;
    for (RToolBarItem &item : info.items) {
        // Unresolved items are tried again at each build, so an action that appears later is
        // picked up.
        if (!item.action && !item.widget)
            ResolveItem(item);
        if (item.name == QLatin1String("ActionFileNewHotkey")) {
            bar->addAction(gMainWindow->ActionFileNew);
        } else if (auto *action = qobject_cast<QAction *>(item.action)) {
            bar->addAction(action);
        } else if (auto *widget = qobject_cast<QWidget *>(item.widget);
                   widget && !RToolBar::IsWidgetInOtherToolbar(widget, bar) &&
                   std::find(shown.begin(), shown.end(), widget) == shown.end()) {
            // Reached only for a widget that is in no other toolbar and not yet placed here.
            // Otherwise the item falls through to the cases below.
            RToolBar::InsertWidgetItem(bar, nullptr, widget);
            shown.push_back(widget);
        } else if (item.name.startsWith(QLatin1String("Button"))) {
            // A button shown elsewhere already gets a twin of its own: a
            // widget stands in one place only.
            QWidget *made = TFormOrvoEd::CreateSpecialToolButton(gMainWindow, item.name, false);
            item.widget = made;
            if (made) {
                RToolBar::InsertWidgetItem(bar, nullptr, made);
                shown.push_back(made);
            }
        } else if (item.name.startsWith(QLatin1String("Separator"))) {
            bar->addSeparator();
        } else if (QToolButton *button = NewCommandButton(item.name)) {
            // Command buttons are made afresh each build and are not tracked in shown.
            RToolBar::InsertWidgetItem(bar, nullptr, button);
        }
    }
}

bool IsVisible(const RToolBarInfo &info)
{
    QToolBar *bar = LiveToolbar(info);
    return bar && bar->isVisible();
}

void SetVisible(RToolBarInfo &info, int value)
{
    // The value is stored even without a live toolbar, so the toolbar Build creates starts in this
    // state.
    info.visible = value;
    if (QToolBar *bar = LiveToolbar(info))
        bar->setVisible(value != 0);
}

int ItemWidth(const RToolBarItem &item, const QFont &font)
{
    // Widths are preview pixels: 25 for an icon, the text width plus 5 for text, 41 for a menu
    // button, and 5 for other widgets. A 30-pixel text gives 35.
    if (auto *action = qobject_cast<QAction *>(item.action))
        return action->icon().isNull() ? TextWidth(font, action->iconText()) + 5 : 25;
    if (item.widget) {
        if (IsMenuButton(item.widget))
            return 41;
        return qobject_cast<QToolButton *>(item.widget) ? 25 : 5;
    }
    // Items without an action or widget are measured by their command name. Separators and unknown
    // names take 5.
    const QString target = GetCommandItemName(item.name);
    if (target.isEmpty())
        return 5;
    if (item.name.startsWith(kNewFileTypePrefix))
        return 25;
    return TextWidth(font, StripAmpersands(target)) + 5;
}

int RowWidth(RToolBarInfo &info, const QFont &font)
{
    EnsureCaptured(info);
    int sum = 0;
    for (const RToolBarItem &item : info.items)
        sum += ItemWidth(item, font);
    // The extra 10 covers the frame, which PaintPreview draws total+9 wide with a one-pixel pen.
    return sum + 10;
}

int ItemAt(RToolBarInfo &info, int x, const QFont &font)
{
    if (x < 0)
        return -1;
    EnsureCaptured(info);
    int sum = 0;
    // Returns the first item whose right edge passes x. With widths 25 and 35, x 24 gives 0, x 25
    // gives 1 and x 60 gives -1.
    for (int i = 0; i < int(info.items.size()); ++i) {
        sum += ItemWidth(info.items[size_t(i)], font);
        if (sum > x)
            return i;
    }
    return -1;
}

void ComputeDropIndex(RToolBarInfo &info, int x, const QFont &font)
{
    info.dropIndex = -1;
    EnsureCaptured(info);
    int sum = 0;
    for (int i = 0; i < int(info.items.size()); ++i) {
        const int width = ItemWidth(info.items[size_t(i)], font);
        // A drop goes before the first item whose midpoint lies right of x. With widths 25 and 35,
        // x 12 gives index 0 at 0, and x 13 gives index 1 at 25.
        if (x < sum + width / 2) {
            info.dropIndex = i;
            info.dropX = sum;
            return;
        }
        sum += width;
    }
    // Past every midpoint the drop appends at the right end. An empty list gives index 0 at 0.
    info.dropIndex = int(info.items.size());
    info.dropX = sum;
}

void ClearDropIndicator(RToolBarInfo &info)
{
    info.dropIndex = -1;
}

void PaintPreview(RToolBarInfo &info, QPainter *painter, const QStyleOptionViewItem &option,
                  const QFont &font, int x0, int y0)
{
    EnsureCaptured(info);
    const QRect &r = option.rect;
    int total = 0;
    for (const RToolBarItem &item : info.items)
        total += ItemWidth(item, font);
    // The painter state is saved and restored at the end, so font, pen and brush changes do not
    // reach the caller.
    painter->save();
    painter->setFont(font);
    // The frame.
    const QPalette::ColorGroup group = option.palette.currentColorGroup();
    painter->setBrush(option.palette.brush(group, QPalette::Window));
    painter->setPen(option.palette.color(group, QPalette::Dark));
    painter->drawRect(x0, y0, total + 9, 28);
    // The items.
    auto drawIcon = [&](const QIcon &icon, int x) {
        if (!icon.isNull())
            painter->drawPixmap(x + 5, y0 + 5, icon.pixmap(20, 20, QIcon::Normal, QIcon::Off));
    };
    auto drawText = [&](const QString &text, int x) {
        painter->setPen(QColor(0, 0, 0, 255));
        const int width = TextWidth(font, text);
        painter->drawText(QRect(QPoint(x + 5, r.top()), QPoint(x + 4 + width, r.bottom())),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    int x = x0;
    for (const RToolBarItem &item : info.items) {
        const int width = ItemWidth(item, font);
        if (auto *action = qobject_cast<QAction *>(item.action)) {
            if (action->icon().isNull())
                drawText(action->iconText(), x);
            else
                drawIcon(action->icon(), x);
        } else if (item.widget) {
            // Widgets other than tool buttons draw nothing but still take their 5 pixels.
            if (auto *button = qobject_cast<QToolButton *>(item.widget)) {
                drawIcon(button->icon(), x);
                if (IsMenuButton(button)) {
                    // The arrow fills pixels 25 to 40 of the 41-pixel cell, centred on the
                    // option's rectangle.
                    const int mid = r.top() + (r.bottom() - r.top() + 1) / 2;
                    QStyleOption arrow;
                    arrow.initFrom(button);
                    arrow.rect = QRect(QPoint(x + 25, mid - 4), QPoint(x + 40, mid + 3));
                    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter,
                                         option.widget);
                }
            }
        } else {
            const QString target = GetCommandItemName(item.name);
            if (!target.isEmpty()) {
                if (item.name.startsWith(kNewFileTypePrefix))
                    drawIcon(QIcon(kNewDocumentIcon), x);
                else
                    drawText(StripAmpersands(target), x);
            }
        }
        x += width;
    }
    // The drop mark.
    if (info.dropIndex != -1) {
        const QColor red(255, 0, 0, 255);
        painter->setPen(red);
        painter->setBrush(red);
        // A red bar 3 pixels wide is drawn at the position ComputeDropIndex chose.
        painter->drawRect(QRect(QPoint(x0 + info.dropX, r.top()),
                                QPoint(x0 + info.dropX + 2, r.bottom() - 3)));
    }
    painter->restore();
}

void InstallHooks(bool on)
{
    if (!on) {
        RToolBarInfo::FindToolbarHook = nullptr;
        RDefaultListHooks::ToolbarByIndex = nullptr;
        return;
    }
    RToolBarInfo::FindToolbarHook = [](const QString &title) -> QObject * {
        // The first built-in toolbar whose title matches is returned, and null when none matches.
        for (RToolBar *bar : gToolBars)
            if (bar && bar->windowTitle() == title)
                return bar;
        return nullptr;
    };
    RDefaultListHooks::ToolbarByIndex = [](int index, QString *title) -> QObject * {
        // Out-of-range indexes and empty slots give null. The title is filled only when a pointer
        // is given.
        if (index < 0 || index >= int(std::size(gToolBars)) || !gToolBars[index])
            return nullptr;
        if (title)
            *title = gToolBars[index]->windowTitle();
        return gToolBars[index];
    };
}

} // namespace RToolBarLive
