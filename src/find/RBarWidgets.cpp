/*
 * Builds the tool buttons and popup value boxes of the find-style bars, shows the single shared
 * floating list at a control, and reaches the current page, help and error reporting through the
 * page host and the find bar host. It also sizes the goto and select bar frames, places controls
 * in a row and counts idle seconds for auto-hide; settings come from gConfig, with defaults when
 * it is null.
 */
#include "find/RBarWidgets.h"

#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "find/TFormFindBar.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RToolButton.h"
#include "widgets/RWidgetResources.h"
#include "widgets/TFormFloatingList.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QTimer>

// The bar's icons live with the shared widget icons.
void InitFindIcons()
{
    InitWidgetResources();
}

RToolButton *MakeBarButton(QWidget *parent, const char *name, const QString &text,
                           const char *icon, const QString &tip)
{
    // Icons are registered before any QIcon is made from a resource name.
    InitFindIcons();
    auto *b = new RToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    if (icon)
        b->setIcon(QIcon(QLatin1String(icon)));
    b->setToolTip(tip);
    // Text with an icon puts them side by side; an icon with empty text shows only the icon; no
    // icon shows only text, even when that text is empty.
    b->setToolButtonStyle(text.isEmpty() || !icon ? (icon ? Qt::ToolButtonIconOnly
                                                           : Qt::ToolButtonTextOnly)
                                                  : Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

RLineEditPopup *MakeBarValueBox(QWidget *parent, const char *name)
{
    auto *e = new RLineEditPopup(parent);
    e->setObjectName(QLatin1String(name));
    // The inner button gets the box's name plus Popup: a box named EditGoto has a button named
    // EditGotoPopup.
    e->button->setObjectName(QLatin1String(name) + QStringLiteral("Popup"));
    return e;
}

void MarkBarPopupButton(RToolButton *b)
{
    b->actOnPress = 1;
    b->iconAfterText = 1;
    b->greyArrow = 1;
}

void PointBarArrows(std::initializer_list<RToolButton *> buttons, bool up)
{
    for (RToolButton *b : buttons) {
        b->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        b->menuArrowUp = up ? 1 : 0;
        b->update();
    }
}

void ShowBarList(QWidget *anchor, RToolButton *owner, bool barsBelow, const QString &current,
                 const QStringList &entries, QObject *receiver, const RBarListChoice &chosen)
{
    const QRect r(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    TFormFloatingList *list = TFormFloatingList::GetFloatingList();
    // Showing drops the previous caller's connection; an empty list shows
    // nothing and keeps it.
    list->ShowList(r, barsBelow ? 0 : 2, owner, current, entries);
    if (entries.isEmpty())
        return;
    QObject::connect(list, &TFormFloatingList::selected, receiver, chosen);
    // The list opens over the editor: a match under it would be out of sight.
    if (TFormEdit *page = BarCurrentPage(); page && list->isVisible()) {
        const QRect shown = list->geometry();
        page->KeepCaretVisibleOutside(shown.x(), shown.y(), shown.width(), shown.height());
    }
}

bool IsBarListVisible()
{
    TFormFloatingList *list = TFormFloatingList::GetFloatingList();
    return list && list->isVisible();
}

bool IsFocusInside(const QWidget *bar)
{
    return IsChildOf(bar, QApplication::focusWidget());
}

TFormEdit *BarCurrentPage()
{
    RPageHost *h = RPageHost::Get();
    return h ? h->CurrentPage() : nullptr;
}

void ShowBarHelp(const QString &topic)
{
    if (RPageHost *h = RPageHost::Get())
        h->ShowHelpTopic(topic);
}

void ReportBarError(const QString &text)
{
    TFormFindBar::Host()->ReportError(text);
}

int BarHexMarkerStyle()
{
    return gConfig ? gConfig->HexDisplayFormat : 0;
}

int SetBarFrame(QWidget *bar, QWidget *line, QWidget *header)
{
    // With a font 16 px high the bar is fixed at 28 px, the line fills row 0, and the header fills
    // the 27 rows from y 1 to the bottom.
    const int h = QFontMetrics(bar->font()).height();
    bar->setMinimumHeight(h + 12);
    bar->setMaximumHeight(h + 12);
    line->setGeometry(0, 0, bar->width(), 1);
    header->setGeometry(0, 1, bar->width(), h + 11);
    return h;
}

int BarTextWidth(const QWidget *w, const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    return QFontMetrics(w->font()).horizontalAdvance(plain);
}

void RBarPlacer::Place(QWidget *w, int width, int top, int bottom)
{
    // bottom is inclusive, so top 2 and bottom 21 give a height of 20; x then moves past the
    // control plus one pixel of gap.
    w->setGeometry(x, top, width, bottom - top + 1);
    x += width + 1;
}

void TickBarAutoHide(QWidget *bar, int &idleMs, const QWidget *popup, QTimer &timer)
{
    // Each call adds one second; while the focus, the popup or the floating list is in use the
    // count restarts at zero. With AutoHideDelay 5 the bar hides on the fifth idle tick in a row,
    // and the timer stops, so no further ticks run until it is started again.
    idleMs += 1000;
    if (IsFocusInside(bar) || (popup && popup->isVisible()) || IsBarListVisible())
        idleMs = 0;
    if (gConfig && gConfig->AutoHide && idleMs >= gConfig->AutoHideDelay * 1000) {
        timer.stop();
        bar->hide();
    }
}
