#pragma once
// Widget-side text helpers; kept out of the engines, which never see widgets.
class QWidget;

// Dialogs carry no window icon of their own.
void ClearWindowIcon(QWidget *widget);

// Lays the widget out again and gives it the height its content needs at the
// current width.
void FitHeightToWidth(QWidget *widget);
