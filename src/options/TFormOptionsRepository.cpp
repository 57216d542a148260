// The Repository page, and the load, check, write-back and reset steps of
// the Highlights, Syntax and Repository pages.
#include "options/TFormOptions.h"

#include "base/text/RTypedValue.h"
#include "config/RConfig.h"
#include "page/RRepositoryAccess.h"
#include "widgets/TFormAsk.h"

#include <QBoxLayout>

namespace {

const char kCloseQuestion[] = "This operation will close the Options dialog and save any "
                              "changes.\nAre you sure you want to continue?";

// The check box is created without text, so the label next to it serves as its caption; margins
// are zeroed so the row lines up with the other group contents, and stretch factor 1 gives the
// label all the spare width.
QWidget *TermsRow(QCheckBox *box, QLabel *label, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(box);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

void TFormOptions::SetUpRepositoryPage()
{
    QWidget *page = ScrollAreaRepositoryContents;
    // qobject_cast returns null when the scroll area's layout is not a box layout; the groups are
    // still built and connected, but the check at the end then leaves them out of the page.
    auto *layout = qobject_cast<QBoxLayout *>(page->layout());
    // Updates.
    GroupRepositoryUpdates = new QGroupBox(tr("Updates"), page);
    auto *updates = new QHBoxLayout(GroupRepositoryUpdates);
    CheckRepositoryUpdates = new QCheckBox(tr("Check for Updates Every:"), GroupRepositoryUpdates);
    // The days are typed as free text; RepositoryDaysValue checks them only when the page is
    // validated or applied.
    EditRepositoryDays = new QLineEdit(GroupRepositoryUpdates);
    EditRepositoryDays->setMaximumWidth(100);
    CheckRepositoryDaysInfo = new QLabel(tr("Days"), GroupRepositoryUpdates);
    ButtonRepositoryStatus = new QPushButton(tr("Check Status..."), GroupRepositoryUpdates);
    updates->addWidget(CheckRepositoryUpdates);
    updates->addWidget(EditRepositoryDays);
    updates->addWidget(CheckRepositoryDaysInfo);
    updates->addStretch(1);
    updates->addWidget(ButtonRepositoryStatus);
    // Installing.
    GroupRepositoryInstalling = new QGroupBox(tr("Installing"), page);
    auto *installing = new QVBoxLayout(GroupRepositoryInstalling);
    CheckRepositoryAskToInstall =
        new QCheckBox(tr("Ask to Install Templates when Opening Files"), GroupRepositoryInstalling);
    installing->addWidget(CheckRepositoryAskToInstall);
    // Terms.
    GroupRepositoryTerms = new QGroupBox(tr("Terms"), page);
    auto *terms = new QVBoxLayout(GroupRepositoryTerms);
    CheckRepositoryTermsUse = new QCheckBox(GroupRepositoryTerms);
    LabelRepositoryTermsUse = new QLabel(
        tr("I Agree to the <a href=\"terms\">Terms</a> of Using the Orvo Editor Repository"),
        GroupRepositoryTerms);
    CheckRepositoryTermsUpload = new QCheckBox(GroupRepositoryTerms);
    LabelRepositoryTermsUpload = new QLabel(
        tr("I Agree to the <a href=\"terms\">Terms</a> of Submitting Files to the Orvo Editor "
           "Repository"),
        GroupRepositoryTerms);
    // Rich text is needed for the anchor to become a link. With openExternalLinks off, QLabel
    // emits linkActivated instead of opening the URL, and the handlers connected below rely on
    // that signal.
    for (QLabel *label : {LabelRepositoryTermsUse, LabelRepositoryTermsUpload}) {
        label->setTextFormat(Qt::RichText);
        // The link opens our own terms dialog, never a browser.
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    }
    terms->addWidget(
        TermsRow(CheckRepositoryTermsUse, LabelRepositoryTermsUse, GroupRepositoryTerms));
    terms->addWidget(
        TermsRow(CheckRepositoryTermsUpload, LabelRepositoryTermsUpload, GroupRepositoryTerms));
    // Indices 0 to 2 place the three groups, in this order, ahead of anything the layout already
    // holds.
    if (layout) {
        layout->insertWidget(0, GroupRepositoryUpdates);
        layout->insertWidget(1, GroupRepositoryInstalling);
        layout->insertWidget(2, GroupRepositoryTerms);
    }

    connect(CheckRepositoryUpdates, &QCheckBox::clicked, this,
            &TFormOptions::on_CheckRepositoryUpdates_clicked);
    connect(ButtonRepositoryStatus, &QPushButton::clicked, this,
            &TFormOptions::on_ButtonRepositoryStatus_clicked);
    connect(LabelRepositoryTermsUse, &QLabel::linkActivated, this,
            &TFormOptions::on_LabelRepositoryTermsUse_linkActivated);
    connect(LabelRepositoryTermsUpload, &QLabel::linkActivated, this,
            &TFormOptions::on_LabelRepositoryTermsUpload_linkActivated);
}

// ---- load, check, write-back, reset

void TFormOptions::LoadRulePages()
{
    // Each stored flag is an int: any nonzero value ticks its box, and only 0 leaves it clear.
    const RConfig &c = *gConfig;
    // Syntax: the rows themselves came with the other working lists.
    CheckSyntaxDisable->setChecked(c.SyntaxHighlightingEnabled == 0);
    // Runs after the box is set, so it sees the loaded value rather than the previous one.
    UpdateSyntaxEnabled();
    // Repository.
    CheckRepositoryUpdates->setChecked(c.RepositoryCheckUpdates != 0);
    CheckRepositoryAskToInstall->setChecked(c.RepositoryAskToInstall != 0);
    CheckRepositoryTermsUse->setChecked(c.RepositoryTermsUseAgreed != 0);
    CheckRepositoryTermsUpload->setChecked(c.RepositoryTermsUploadAgreed != 0);
    // setChecked from code does not emit clicked, so on_CheckRepositoryUpdates_clicked never runs
    // here; the edit's enabled state has to be set directly.
    EditRepositoryDays->setEnabled(c.RepositoryCheckUpdates != 0);
    EditRepositoryDays->setText(QString::number(c.RepositoryCheckDays));
}

namespace {
// *value is written even when the check fails. Example: "30" passes; "0", "366", empty text, or
// anything ParseInteger reports as an error returns false.
bool RepositoryDaysValue(const QLineEdit *edit, int64_t *value)
{
    int error = 0;
    *value = ParseInteger(edit->text(), 1, &error, false, false, nullptr);
    return error == 0 && *value >= 1 && *value <= 365;
}
} // namespace

// Returns 0 when the page passes; otherwise it returns what FailCheck gives back for the days
// edit.
int TFormOptions::ValidateRepositoryPage()
{
    // Checked whether or not the update check is on: the value is stored.
    int64_t days = 0;
    if (!RepositoryDaysValue(EditRepositoryDays, &days))
        return FailCheck(
            19, EditRepositoryDays,
            tr("Number of days between updates must be an integer between 1 and 365."));
    return 0;
}

void TFormOptions::ApplyRulePages()
{
    RConfig &c = *gConfig;
    // The box is inverted again: ticked stores 0.
    const int32_t enabled = CheckSyntaxDisable->isChecked() ? 0 : 1;
    // Comparing first means an unchanged setting never calls MarkListChanged.
    if (c.SyntaxHighlightingEnabled != enabled) {
        c.SyntaxHighlightingEnabled = enabled;
        // The open pages take their syntax again, as after a row change.
        MarkListChanged(6);
    }
    c.RepositoryAskToInstall = CheckRepositoryAskToInstall->isChecked() ? 1 : 0;
    c.RepositoryTermsUseAgreed = CheckRepositoryTermsUse->isChecked() ? 1 : 0;
    c.RepositoryTermsUploadAgreed = CheckRepositoryTermsUpload->isChecked() ? 1 : 0;
    c.RepositoryCheckUpdates = CheckRepositoryUpdates->isChecked() ? 1 : 0;
    // When the text is not a valid 1 to 365 integer, the previously stored days are kept rather
    // than overwritten.
    int64_t days = 0;
    if (RepositoryDaysValue(EditRepositoryDays, &days))
        c.RepositoryCheckDays = int32_t(days);
}

// Only pages 15 and 19 are reset here; any other page number does nothing. Page 15's default
// leaves highlighting on, with the inverted box clear.
void TFormOptions::ResetRulePage(int page)
{
    if (page == 15) {
        CheckSyntaxDisable->setChecked(false);
        UpdateSyntaxEnabled();
    } else if (page == 19) {
        CheckRepositoryAskToInstall->setChecked(true);
        CheckRepositoryTermsUse->setChecked(false);
        CheckRepositoryTermsUpload->setChecked(false);
        CheckRepositoryUpdates->setChecked(true);
        // Needed because setChecked above does not emit clicked, so the handler that enables the
        // edit is not run.
        EditRepositoryDays->setEnabled(true);
        EditRepositoryDays->setText(QStringLiteral("3"));
    }
}

// ---- handlers

void TFormOptions::on_CheckRepositoryUpdates_clicked(bool checked)
{
    // Only user clicks arrive here; Load and Reset set the edit's enabled state themselves.
    EditRepositoryDays->setEnabled(checked);
}

// Declining leaves the box as it was, so an already ticked box is never cleared from here.
void TFormOptions::on_LabelRepositoryTermsUse_linkActivated(const QString &)
{
    // Agreeing ticks the box; nothing is stored before OK.
    if (RRepositoryAccess::Get()->AskRepositoryTerms(0))
        CheckRepositoryTermsUse->setChecked(true);
}

void TFormOptions::on_LabelRepositoryTermsUpload_linkActivated(const QString &)
{
    if (RRepositoryAccess::Get()->AskRepositoryTerms(1))
        CheckRepositoryTermsUpload->setChecked(true);
}

void TFormOptions::on_ButtonRepositoryStatus_clicked()
{
    if (gConfig->AskCloseForRepositoryStatus) {
        // This is filled only by ShowAskMessage's "do not show again" box. On the MessageHook path
        // it stays 0, so the question remains switched on.
        int checked = 0;
        const QString text = tr(kCloseQuestion);
        const int answer = MessageHook
                               ? MessageHook(4, text, {tr("C&ontinue"), tr("&Cancel")})
                               : ShowAskMessage(4, text, tr("Do not show this message again"),
                                                &checked, tr("C&ontinue"), 0, tr("&Cancel"), 1);
        // Any answer other than 0 (the Continue button) cancels without changing anything.
        if (answer != 0)
            return;
        // Ticking "do not show again" stores 0, which skips the question next time.
        gConfig->AskCloseForRepositoryStatus = checked ? 0 : 1;
    }
    // An entry id below 1 asks the window for its status tab.
    RepositoryRequest = 1;
    RepositoryEntryId = -1;
    // The request fields are set before ApplyOptions, so they are already in place if it closes
    // the dialog.
    ApplyOptions(1);
    // A failed check keeps the dialog open: then nothing is requested.
    if (isVisible())
        RepositoryRequest = 0;
}
