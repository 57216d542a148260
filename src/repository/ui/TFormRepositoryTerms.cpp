/*
 * Shows the repository terms of use as a modal dialog, either the installing version or the
 * submitting version. AskRepositoryTerms creates the dialog, sets its mode and runs it. It then
 * deletes the dialog and returns true only when Agree was pressed. gFormRepositoryTerms points at
 * the dialog only while it is running.
 */
#include "repository/ui/TFormRepositoryTerms.h"

#include "page/RPageHost.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"

#include <QPushButton>

TFormRepositoryTerms *gFormRepositoryTerms = nullptr;

namespace {

// Shown for every mode other than 1.
const char *const TermsUse =
    "<font size='+2'>Orvo Editor Repository Terms of Use - Installing Files</font><br><br>"
    "The files in the Orvo Editor Repository are written by third parties. Quorvane Software "
    "guarantees support only for the templates and scripts installed with Orvo Editor. Every "
    "file from the repository is used at your own risk, and Quorvane Software accepts no "
    "liability for any damage caused by its use.<br><br>"
    "Quorvane Software tries to admit only good files and reviews each file before it is "
    "published. Please report any problem you find with a file. When a file names the "
    "e-mail address of its author, you may also write to the author directly.<br>";

// Shown for mode 1.
const char *const TermsSubmit =
    "<font size='+2'>Orvo Editor Repository Terms of Use - Submitting Files</font><br><br>"
    "A file submitted to the Orvo Editor Repository is released into the public domain and "
    "may be used by anyone for any purpose, commercial or non-commercial.<br><br>"
    "A submission is not guaranteed to be included in the repository. Quorvane Software "
    "reviews every submission, may refuse any file or remove it later without notice, and may "
    "change a file or its description to fix problems or to match the other files in the "
    "repository.<br><br>"
    "Quorvane Software does not promise support to the people who download your file. If you "
    "would like to be contacted about your file, please put your e-mail address in it.<br>";

} // namespace

TFormRepositoryTerms::TFormRepositoryTerms(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setupUi(this);
    addAction(ActionHelp);
    CenterOnParent(this);
    ClearWindowIcon(this);
    buttonAgree = new QPushButton(tr("&Agree"), this);
    buttonCancel = new QPushButton(tr("&Cancel"), this);
    // Replaces the buttons from the form design with Agree and Cancel.
    ButtonBox->clear();
    ButtonBox->addButton(buttonAgree, QDialogButtonBox::AcceptRole);
    ButtonBox->addButton(buttonCancel, QDialogButtonBox::RejectRole);
    // Only on_ButtonBox_clicked decides what Agree does.
    disconnect(ButtonBox, &QDialogButtonBox::accepted, nullptr, nullptr);
    buttonAgree->setDefault(true);
}

// Mode 1 selects the submitting terms, and any other value selects the installing terms, both in
// the heading and in the text.
void TFormRepositoryTerms::SetMode(int mode)
{
    LabelTerms->setText(QStringLiteral("Please agree to the following terms before ") +
                        (mode == 1 ? QStringLiteral("submitting files to")
                                   : QStringLiteral("installing files from")) +
                        QStringLiteral(" the Orvo Editor Repository:"));
    // The texts are ASCII-only literals, so reading them as Latin-1 keeps them intact.
    EditTerms->setHtml(QString::fromLatin1(mode == 1 ? TermsSubmit : TermsUse));
}

void TFormRepositoryTerms::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    buttonAgree->setFocus();
}

// Closing the window without either button also ends exec as rejected.
void TFormRepositoryTerms::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == buttonAgree)
        accept();
    else if (button == buttonCancel)
        reject();
}

void TFormRepositoryTerms::on_ActionHelp_triggered(bool)
{
    RPageHost::Get()->ShowHelpTopic(QStringLiteral("OptionsRepository"));
}

// A new dialog is built for each call and deleted after exec returns, so no state carries over
// between questions.
bool AskRepositoryTerms(int mode, QWidget *parent)
{
    auto *dialog = new TFormRepositoryTerms(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                        Qt::WindowCloseButtonHint);
    gFormRepositoryTerms = dialog;
    dialog->SetMode(mode);
    const int result = dialog->exec();
    delete dialog;
    gFormRepositoryTerms = nullptr;
    return result == QDialog::Accepted;
}
