#pragma once
// The shape the Options dialog's small sub-dialogs share: a raised frame
// holding their body, then OK, Cancel and Help.
class QAction;
class QDialog;
class QDialogButtonBox;
class QPushButton;
class QVBoxLayout;
class RFrame;

// Makes the dialog's top layout and the frame `Frame` inside it; returns the
// frame's own layout (no margins), which the caller fills.
QVBoxLayout *BeginOptionsSubDialog(QDialog *dialog, QVBoxLayout *&top, RFrame *&frame);

struct ROptionsSubDialogButtons
{
    QDialogButtonBox *&box;
    QPushButton *&ok;
    QPushButton *&cancel;
    QPushButton *&help;
    QAction *&helpAction;
};

// Adds the frame and the button row `ButtonBox` under it, the F1 action,
// joins the on_… slots, centres the dialog over its parent and drops the
// window icon.
void EndOptionsSubDialog(QDialog *dialog, QVBoxLayout *top, RFrame *frame,
                         const ROptionsSubDialogButtons &buttons);
