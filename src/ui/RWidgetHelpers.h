#pragma once
// Small widget helpers shared by dialogs and panels.
#include <QString>

class QComboBox;
class QFont;
class QLabel;
class QMouseEvent;
class QWidget;
class RHistoryList;

// Point size times 1.3 (truncated).
void EnlargeWidgetFont(QWidget *widget);
// Sets the font (after a larger one, so the widget measures again) and fixes
// the widget's height.
void ApplyFontWithHeight(QWidget *widget, const QFont &font, int height);
// Shows the image through an icon of the same path at the image's size, so a
// high-resolution variant is used.
void SetLabelPixmap(QLabel *label, const QString &imagePath);
// Hides the popup once the event loop runs when the click lies on widget.
bool HidePopupOnWidgetClick(QWidget *popup, QMouseEvent *event, QWidget *widget);
// Repaints a scroll area's viewport and bars, or those inside a widget.
void RefreshWidget(QWidget *widget);
// Gives the input fields inside the widget one solid Base colour in every
// colour group.
void FixInputPalettes(QWidget *widget);

// Refills a combo box with the history's entries in order. With keepEditText
// the text typed in an editable box survives the refill.
void FillComboBox(QComboBox *box, const RHistoryList &history, bool keepEditText);

// Hooks with nothing to do on this platform.
void OnOptionsDialogBuilt(QWidget *dialog);
void OnWindowActivatedOrTransparentPaint(QWidget *window);
void EmailFile(const QString &path);

// A tab dragged out of its bar starts (0) or ends (1): tells the main window,
// which installs the receiver; without one nothing happens.
void NotifyTabDrag(int ended);
void SetNotifyTabDragHook(void (*hook)(int ended));
