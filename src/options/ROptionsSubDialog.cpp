/*
 * Builds the common frame of the options sub-dialogs in two calls around the caller's own widgets.
 * BeginOptionsSubDialog creates the top layout and a raised frame, then returns the frame's
 * margin-free layout for the body. EndOptionsSubDialog places that frame and adds the OK, Cancel
 * and Help row and the help action. It writes the new widgets back through the struct's reference
 * members, then wires the on_… slots.
 */
#include "options/ROptionsSubDialog.h"

#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RSmallWidgets.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

QVBoxLayout *BeginOptionsSubDialog(QDialog *dialog, QVBoxLayout *&top, RFrame *&frame)
{
    top = new QVBoxLayout(dialog);
    frame = new RFrame(dialog);
    frame->setObjectName(QStringLiteral("Frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 0);
    return inner;
}

void EndOptionsSubDialog(QDialog *dialog, QVBoxLayout *top, RFrame *frame,
                         const ROptionsSubDialogButtons &b)
{
    // The frame goes in only now, so it sits above the button row.
    top->addWidget(frame);
    // The struct is const, but its members are references, so these assignments fill the caller's
    // own pointers.
    b.box = new QDialogButtonBox(Qt::Horizontal, dialog);
    b.box->setObjectName(QStringLiteral("ButtonBox"));
    b.ok = b.box->addButton(QDialog::tr("&OK"), QDialogButtonBox::AcceptRole);
    b.cancel = b.box->addButton(QDialog::tr("&Cancel"), QDialogButtonBox::RejectRole);
    b.help = b.box->addButton(QDialog::tr("&Help"), QDialogButtonBox::HelpRole);
    b.ok->setDefault(true);
    top->addWidget(b.box);
    b.helpAction = AddHelpAction(dialog, QDialog::tr("Help"));
    // Runs after every child exists, since auto-connection only finds objects present at this
    // moment.
    QMetaObject::connectSlotsByName(dialog);
    CenterOnParent(dialog);
    ClearWindowIcon(dialog);
}
