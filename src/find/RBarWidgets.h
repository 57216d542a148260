#pragma once
// Pieces the find, goto and select bars share: their buttons and value
// boxes, the floating lists anchored at a control, the page they act on,
// help and error boxes, and the idle test of their auto-hide timers.
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class QObject;
class QTimer;
class QWidget;
class RLineEditPopup;
class RToolButton;
class TFormEdit;

// Registers the bars' own icons; safe to call again.
void InitFindIcons();
RToolButton *MakeBarButton(QWidget *parent, const char *name, const QString &text = QString(),
                           const char *icon = nullptr, const QString &tip = QString());
RLineEditPopup *MakeBarValueBox(QWidget *parent, const char *name);
// A text button that opens a list on press, its arrow after the text.
void MarkBarPopupButton(RToolButton *button);
// Arrows point up when the popups open upward (bars below the editor).
void PointBarArrows(std::initializer_list<RToolButton *> buttons, bool up);
// Shows the shared floating list at `anchor`, below it when the bars are
// above the editor, else above; `owner` is drawn pressed while it is open.
// `chosen` hears the pick while `receiver` lives.
using RBarListChoice = std::function<void(const QString &text, int index)>;
void ShowBarList(QWidget *anchor, RToolButton *owner, bool barsBelow, const QString &current,
                 const QStringList &entries, QObject *receiver, const RBarListChoice &chosen);
bool IsBarListVisible();
// Whether a bar may count the time as idle: false while the focus is in it.
bool IsFocusInside(const QWidget *bar);
TFormEdit *BarCurrentPage();
void ShowBarHelp(const QString &topic);
void ReportBarError(const QString &text);
// The hex marker style of the settings (0 "h" after, 1 "0x" before).
int BarHexMarkerStyle();

// The goto and select bars are h + 12 high with a top line and a header
// under it; returns h, the font height.
int SetBarFrame(QWidget *bar, QWidget *line, QWidget *header);
// A caption's width without its mnemonic marks.
int BarTextWidth(const QWidget *w, const QString &text);
// Lays controls left to right, one pixel apart.
struct RBarPlacer
{
    int x = 0;
    void Place(QWidget *w, int width, int top, int bottom);
};
// One second of a bar's auto-hide timer: the idle time restarts while the
// focus or a popup is in the bar; past the setting's delay the bar hides.
void TickBarAutoHide(QWidget *bar, int &idleMs, const QWidget *popup, QTimer &timer);
