#pragma once
// Pieces the find, goto and select bars share: their buttons and value
// boxes, the floating lists anchored at a control, the page they act on,
// help and error boxes, and the idle test of their auto-hide timers.
#include <QString>
#include <QStringList>

#include <initializer_list>

class QObject;
class QWidget;
class RLineEditPopup;
class RToolButton;
class TFormEdit;

RToolButton *MakeBarButton(QWidget *parent, const char *name, const QString &text = QString(),
                           const char *icon = nullptr, const QString &tip = QString());
RLineEditPopup *MakeBarValueBox(QWidget *parent, const char *name);
// A text button that opens a list on press, its arrow after the text.
void MarkBarPopupButton(RToolButton *button);
// Arrows point up when the popups open upward (bars below the editor).
void PointBarArrows(std::initializer_list<RToolButton *> buttons, bool up);
// Shows the shared floating list at `anchor`, below it when the bars are
// above the editor, else above; `owner` is drawn pressed while it is open.
void ShowBarList(QWidget *anchor, RToolButton *owner, bool barsBelow, const QString &current,
                 const QStringList &entries, QObject *receiver, const char *slot);
bool IsBarListVisible();
// Whether a bar may count the time as idle: false while the focus is in it.
bool IsFocusInside(const QWidget *bar);
TFormEdit *BarCurrentPage();
void ShowBarHelp(const QString &topic);
void ReportBarError(const QString &text);
// The hex marker style of the settings (0 "h" after, 1 "0x" before).
int BarHexMarkerStyle();
