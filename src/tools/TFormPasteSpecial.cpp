/*
 * Lists the clipboard's formats and records the one the user accepts. FillFormats fills formatIds
 * and the list in the same order, so a list row indexes formatIds directly. On_PasteSelected is
 * reached from Paste or by activating a row; it copies that entry to selectedFormat and accepts.
 * Cancel rejects, and Help opens the dialog's help topic.
 */
#include "tools/TFormPasteSpecial.h"

#include "base/threads/RMessages.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "document/RClipboard.h"
#include "page/RPageHost.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFormPasteSpecial::TFormPasteSpecial(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPasteSpecial"));
    setWindowTitle(QStringLiteral("Paste Special"));
    resize(400, 301);
    auto *column = new QVBoxLayout(this);
    Frame = new RFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setFrameShape(QFrame::StyledPanel);
    Frame->setFrameShadow(QFrame::Raised);
    auto *inner = new QVBoxLayout(Frame);
    inner->setSpacing(4);
    inner->setContentsMargins(4, 4, 4, 4);
    LabelPasteAs = new QLabel(QStringLiteral("Paste As:"), Frame);
    LabelPasteAs->setObjectName(QStringLiteral("LabelPasteAs"));
    ListSpecial = new QListWidget(Frame);
    ListSpecial->setObjectName(QStringLiteral("ListSpecial"));
    LabelPasteAs->setBuddy(ListSpecial);
    inner->addWidget(LabelPasteAs);
    inner->addWidget(ListSpecial, 1);
    column->addWidget(Frame, 1);
    ButtonBox = new QDialogButtonBox(this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    ButtonPaste = ButtonBox->addButton(QStringLiteral("&Paste"), QDialogButtonBox::AcceptRole);
    ButtonCancel = ButtonBox->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ButtonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    ButtonPaste->setDefault(true);
    column->addWidget(ButtonBox);

    auto *help = AddHelpAction(this, QStringLiteral("Help"));
    CenterOnParent(this);
    ClearWindowIcon(this);
    connect(help, &QAction::triggered, this, &TFormPasteSpecial::on_ActionHelp_triggered);
    // All three buttons go through one clicked handler, which tells them apart by pointer.
    connect(ButtonBox, &QDialogButtonBox::clicked, this, &TFormPasteSpecial::on_ButtonBox_clicked);
    connect(ListSpecial, &QListWidget::activated, this, &TFormPasteSpecial::On_PasteSelected);
}

int TFormPasteSpecial::FillFormats(RClipboard *clipboard)
{
    ListSpecial->clear();
    // A null clipboard gives an empty list, and the function returns 0.
    formatIds = clipboard ? clipboard->GetFormats() : QStringList();
    // The generic clipboard's display texts are its identifiers.
    ListSpecial->addItems(formatIds);
    // The first format is selected, so Paste works without a click.
    if (!formatIds.isEmpty())
        ListSpecial->setCurrentRow(0);
    return int(formatIds.size());
}

void TFormPasteSpecial::On_PasteSelected()
{
    const int row = ListSpecial->currentRow();
    // A row of -1 covers both an empty list and no selection. Either one shows the message and
    // keeps the dialog open.
    if (row < 0 || row >= formatIds.size()) {
        ShowError(QStringLiteral("Please select a type from the list."));
        return;
    }
    selectedFormat = formatIds[row];
    accept();
}

void TFormPasteSpecial::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonPaste)
        On_PasteSelected();
    else if (button == ButtonCancel)
        reject();
    else if (button == ButtonHelp)
        on_ActionHelp_triggered();
}

void TFormPasteSpecial::on_ActionHelp_triggered()
{
    if (RPageHost::Get())
        RPageHost::Get()->ShowHelpTopic(QStringLiteral("PasteSpecial"));
}
