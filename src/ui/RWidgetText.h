#pragma once
// Widget-side text helpers; kept out of the engines, which never see widgets.
class QWidget;

// Dialogs carry no window icon of their own.
void ClearWindowIcon(QWidget *widget);

// A dialog's help action: "ActionHelp", F1 anywhere in the dialog.
class QAction;
class QString;
QAction *AddHelpAction(QWidget *dialog, const QString &text);

// Fills a dialog's button box with push buttons of these texts; the roles
// go accept, then reject and help for each text given (an empty text is
// left out). The first is the default; the box's accepted() no longer
// accepts (the dialog's own handler checks first), rejected() rejects.
class QDialog;
class QDialogButtonBox;
class QPushButton;
QPushButton *SetDialogButtons(QDialog *dialog, QDialogButtonBox *box, const QString &accept,
                              const QString &reject, const QString &help,
                              QPushButton **rejectOut = nullptr, QPushButton **helpOut = nullptr);

// Lays the widget out again and gives it the height its content needs at the
// current width.
void FitHeightToWidth(QWidget *widget);

// The width a line edit needs to show the text whole, frame and margins
// included; FitLineEditToText makes that its minimum width, so that a
// layout never squeezes a value of that length into a scrolled tail.
class QLineEdit;
int LineEditWidthFor(const QLineEdit *edit, const QString &text);
void FitLineEditToText(QLineEdit *edit, const QString &sample);

#include "base/files/RFileHash.h"

#include <QString>
#include <cstdint>

class QFont;

// Shortens a path to width pixels (-1: count average character widths):
// the part after a late ":" goes first, then folders around a "..." in the
// middle. Paths at most 24 pixels wide or already fitting are returned as
// they are.
QString ElidePath(const QString &path, const QFont &font, int width, int count);
// The longest prefix with an ellipsis that fits; the ellipsis alone when not
// even one character does.
QString ElideText(const QString &text, const QFont &font, int width);
// 0 letter or "_", 1 digit, 2 white space, 3 other; merge: letters and
// digits give 4.
int GetCharClass(char16_t ch, bool merge);
// "Line 12 (34)" gives 34 with second 12; "Line 12" -1 with 12; "1234 ..."
// 1234 with second 0.
int64_t ParseLineReference(const QString &text, int *error, int64_t *second);
bool OpenUrl(const QString &url);
