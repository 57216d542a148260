/*
 * Shows and checks a request to delete one repository file, kept as a single dialog in
 * gFormRepositoryDelete that EnsureRepositoryDeleteDialog creates on first use and the destructor
 * clears. SetFile must run before the dialog is shown. It records the file and fills the version
 * list with "All" followed by the file's live template or script versions. Submit goes to
 * AcceptDeletion, which checks author, reason and e-mail and stores author and e-mail back in
 * gConfig. It then fills submitFields with HTML-escaped values and accepts. Cancel rejects, and
 * Help opens a help topic.
 */
#include "repository/ui/TFormRepositoryDelete.h"

#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "page/RPageHost.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"

#include <QDate>
#include <QPushButton>
#include <QToolTip>

TFormRepositoryDelete *gFormRepositoryDelete = nullptr;

// Creates the dialog on the first call with only a title, a system menu and a close button; later
// calls ignore parent and return the same dialog.
TFormRepositoryDelete *EnsureRepositoryDeleteDialog(QWidget *parent)
{
    if (!gFormRepositoryDelete)
        gFormRepositoryDelete = new TFormRepositoryDelete(
            parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    return gFormRepositoryDelete;
}

TFormRepositoryDelete::TFormRepositoryDelete(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setupUi(this);
    addAction(ActionHelp);
    CenterOnParent(this);
    ClearWindowIcon(this);
    buttonSubmit = new QPushButton(tr("&Submit"), this);
    buttonCancel = new QPushButton(tr("&Cancel"), this);
    buttonHelp = new QPushButton(tr("&Help"), this);
    // The box is emptied so it holds only these three buttons in the roles given here.
    ButtonBox->clear();
    ButtonBox->addButton(buttonSubmit, QDialogButtonBox::AcceptRole);
    ButtonBox->addButton(buttonCancel, QDialogButtonBox::RejectRole);
    ButtonBox->addButton(buttonHelp, QDialogButtonBox::HelpRole);
    // Submit validates first: only on_ButtonBox_clicked accepts.
    disconnect(ButtonBox, &QDialogButtonBox::accepted, nullptr, nullptr);
    // Prefilled from the last accepted request, because AcceptDeletion writes both fields back to
    // gConfig.
    if (gConfig) {
        EditAuthor->setText(gConfig->RepositoryAuthor);
        EditEmail->setText(gConfig->RepositoryEmail);
    }
    buttonSubmit->setDefault(true);
}

TFormRepositoryDelete::~TFormRepositoryDelete()
{
    // Clears the global only when it points at this dialog, so the next
    // EnsureRepositoryDeleteDialog builds a new one.
    if (gFormRepositoryDelete == this)
        gFormRepositoryDelete = nullptr;
}

void TFormRepositoryDelete::SetFile(int kind, const QString &name)
{
    fileKind = kind;
    fileName = name;
    // The name comes from the server's index: never read as markup.
    LabelInfo->setTextFormat(Qt::PlainText);
    LabelInfo->setText(QStringLiteral("Use this form to request deletion of the file '") + name +
                       QStringLiteral("' from the repository:"));
    // Rebuilt on every call, so a reused dialog lists only this file's versions. "All" stays at
    // index 0 even when no record matches.
    ComboVersion->clear();
    ComboVersion->addItem(tr("All"));
    if (gRepository)
        for (int i = gRepository->GetNumEntries() - 1; i >= 0; --i) {
            const RRepositoryEntry *e = gRepository->GetEntry(i);
            if (e->filename == name && (e->kind == REPOS_TEMPLATE || e->kind == REPOS_SCRIPT) &&
                !(e->flags & REPOS_FLAG_DELETED))
                ComboVersion->addItem(e->version);
        }
    ComboVersion->setCurrentIndex(0);
    FixInputPalettes(this);
}

void TFormRepositoryDelete::AcceptDeletion()
{
    const QString author = EditAuthor->text();
    const QString reason = EditReason->toPlainText();
    const QString email = EditEmail->text();
    // Checks run in field order and stop at the first failure, focusing that field and leaving the
    // dialog open.
    if (author.isEmpty()) {
        ShowError(QStringLiteral("Please enter either your name or your initials."));
        EditAuthor->setFocus();
        return;
    }
    if (reason.isEmpty()) {
        ShowError(QStringLiteral("Please enter the reason for this deletion."));
        EditReason->setFocus();
        return;
    }
    // The only test is for an '@', so "a@" passes.
    if (!email.contains(QLatin1Char('@'))) {
        ShowError(QStringLiteral("Please enter a valid e-mail address. This address will not be "
                                 "published and will only be used to send you a message if "
                                 "there is a problem with your submission."));
        EditEmail->setFocus();
        return;
    }
    // Written back only once every check has passed.
    if (gConfig) {
        gConfig->RepositoryAuthor = author;
        gConfig->RepositoryEmail = email;
    }
    // Filled with SUBMIT_FIELD_COUNT empty strings so the indexed writes below stay in range;
    // fields not set here stay empty.
    submitFields.clear();
    for (int i = 0; i < SUBMIT_FIELD_COUNT; ++i)
        submitFields << QString();
    submitFields[SUBMIT_FILE] = fileName;
    submitFields[SUBMIT_VERSION] = ComboVersion->currentText();
    submitFields[SUBMIT_HISTORY_DATE] = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    submitFields[SUBMIT_HISTORY_AUTHOR] = author;
    submitFields[SUBMIT_HISTORY_CHANGES] = reason;
    submitFields[SUBMIT_DELETE] = QStringLiteral("1");
    // Non-empty fields, including file name and version, are HTML-escaped before the caller sends
    // them.
    for (QString &field : submitFields)
        if (!field.isEmpty())
            field = EscapeHtml(field);
    accept();
}

void TFormRepositoryDelete::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == buttonSubmit)
        AcceptDeletion();
    else if (button == buttonCancel)
        reject();
    else if (button == buttonHelp)
        on_ActionHelp_triggered();
}

void TFormRepositoryDelete::on_ActionHelp_triggered(bool)
{
    RPageHost::Get()->ShowHelpTopic(QStringLiteral("RepositoryMenu"));
}

void TFormRepositoryDelete::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    EditReason->setFocus();
}

void TFormRepositoryDelete::ShowSenderTip()
{
    // sender() is null outside a signal, and then nothing is shown; otherwise the tip appears at
    // the button's top-left corner.
    if (auto *w = qobject_cast<QWidget *>(sender()))
        QToolTip::showText(w->mapToGlobal(QPoint(0, 0)), w->toolTip());
}

void TFormRepositoryDelete::on_HintAuthor_clicked(bool)
{
    ShowSenderTip();
}

void TFormRepositoryDelete::on_HintReason_clicked(bool)
{
    ShowSenderTip();
}

void TFormRepositoryDelete::on_HintEmail_clicked(bool)
{
    ShowSenderTip();
}
