/*
 * Checks the comment header of an open template or script page before it is submitted to the
 * repository, and lets the user repair that header from the dialog. CheckFile reads the header
 * into submitFields, checks each section, writes an HTML report, and enables Submit only when
 * nothing failed. The Add Category and Add History buttons edit the page held in submitPage, then
 * save it and run CheckFile again with the stored kind and page, so CheckFile must have run first.
 * Submit passes through on_ButtonBox_clicked to AcceptSubmission, which needs an e-mail address
 * before it accepts. A single instance is kept in gFormRepositorySubmit, and the destructor clears
 * that pointer.
 */
#include "repository/ui/TFormRepositorySubmit.h"

#include "base/files/RPathUtils.h"
#include "base/text/RCharSetIds.h"
#include "base/text/RFormat.h"
#include "base/text/RIdBytes.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "document/RLineIndex.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "repository/RRepository.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"

#include <QDate>
#include <QPushButton>
#include <QToolTip>

// Set by EnsureRepositorySubmitDialog and cleared by the destructor.
TFormRepositorySubmit *gFormRepositorySubmit = nullptr;

namespace {

// The order gives each slot's index in submitFields and must agree with the SUBMIT_* constants
// that CheckFile compares slots against.
const char *const SectionKeys[10] = {"File",     "Authors",         "Version",   "Updates Version",
                                     "Purpose",  "Category",        "File Mask", "ID Bytes",
                                     "Override", "Requires Version"};

// Accepts only periods and digits. ASCII characters must be 0 to 9, while other characters pass if
// Unicode counts them as digits. For example, "1.2.3" passes and "1.2b" fails. An empty string
// passes, but CheckFile never calls this with one.
bool IsVersionText(const QString &v)
{
    for (const QChar c : v)
        if (c != QLatin1Char('.') &&
            !(c.unicode() < 128 ? (c >= QLatin1Char('0') && c <= QLatin1Char('9')) : c.isDigit()))
            return false;
    return true;
}

// Inserts text as given, so callers escape anything that comes from the file.
QString Red(const QString &text)
{
    return QStringLiteral("<font color=red>(Error: ") + text + QStringLiteral(")</font>");
}

} // namespace

// The parent is used only when the dialog is first created; later calls return the existing dialog
// unchanged.
TFormRepositorySubmit *EnsureRepositorySubmitDialog(QWidget *parent)
{
    if (!gFormRepositorySubmit)
        gFormRepositorySubmit = new TFormRepositorySubmit(
            parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    return gFormRepositorySubmit;
}

TFormRepositorySubmit::TFormRepositorySubmit(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setupUi(this);
    addAction(ActionHelp);
    CenterOnParent(this);
    ClearWindowIcon(this);
    buttonSubmit = new QPushButton(tr("&Submit"), this);
    buttonCancel = new QPushButton(tr("&Cancel"), this);
    buttonHelp = new QPushButton(tr("&Help"), this);
    // Removes the buttons from the form design so that only the three created here remain.
    ButtonBox->clear();
    ButtonBox->addButton(buttonSubmit, QDialogButtonBox::AcceptRole);
    ButtonBox->addButton(buttonCancel, QDialogButtonBox::RejectRole);
    ButtonBox->addButton(buttonHelp, QDialogButtonBox::HelpRole);
    // Submit checks the address first: only on_ButtonBox_clicked accepts.
    disconnect(ButtonBox, &QDialogButtonBox::accepted, nullptr, nullptr);
    if (gConfig) {
        EditAuthor->setText(gConfig->RepositoryAuthor);
        EditEmail->setText(gConfig->RepositoryEmail);
    }
    buttonSubmit->setDefault(true);
    // Pads the fields to their full count so that every slot index is valid before the first
    // CheckFile.
    for (int i = 0; i < SUBMIT_FIELD_COUNT; ++i)
        submitFields << QString();
}

TFormRepositorySubmit::~TFormRepositorySubmit()
{
    if (gFormRepositorySubmit == this)
        gFormRepositorySubmit = nullptr;
}

RHeaderLines TFormRepositorySubmit::PageLines(TFormEdit *page, bool utf8)
{
    // Yields false when the page or its line index is missing, when n is out of range, or when the
    // read returns a negative result.
    return [page, utf8](int n, QString *line) {
        if (!page || !page->lineIndex || n < 0 || n >= page->GetLineCount())
            return false;
        if (utf8)
            return page->lineIndex->GetLineText(n, *line, CHARSET_UTF8, 0) >= 0;
        return page->GetLineText(n, line, 0) >= 0;
    };
}

void TFormRepositorySubmit::CheckFile(int kind, TFormEdit *page)
{
    submitKind = kind;
    submitPage = page;
    // Refills every header slot from the page, read as UTF-8.
    ReadHeader(submitFields, PageLines(page, true), false, true);
    const QString kindWord = kind == 0 ? QStringLiteral("template") : QStringLiteral("script");
    const QString pageName = page ? ExtractFileName(page->GetFileName()) : QString();
    QString report = QStringLiteral("<table>");
    bool errors = false;
    // Check each header field; the optional ones may be left out.
    for (int slot = 0; slot < 10; ++slot) {
        const QString name = QString::fromLatin1(SectionKeys[slot]);
        const QString value = submitFields[slot];
        QString error;
        if (value.isEmpty()) {
            // Updates Version and the slots from File Mask onward are optional; any other empty
            // section is an error.
            if (slot == 3 || slot >= 6)
                continue;
            error = QStringLiteral("Missing the '") + name +
                    QStringLiteral("' section in the comments header.");
        } else if (slot == SUBMIT_FILE) {
            // The header's value is escaped; the page's name is compared the
            // same way so that a name with "&" still matches.
            if (value != EscapeHtml(pageName))
                error = QStringLiteral("File name '") + value +
                        QStringLiteral("' does not match the file name of the current file '") +
                        EscapeHtml(pageName) + QStringLiteral("'.");
            else {
                // Kind 0 must end in .bt and every other kind in .1sc.
                const QString wanted = kind == 0 ? QStringLiteral(".bt") : QStringLiteral(".1sc");
                if (ExtractFileExt(value) != wanted)
                    error = QStringLiteral("File name '") + value +
                            QStringLiteral("' must have the extension '") + wanted +
                            QStringLiteral("'.");
            }
        } else if (slot == SUBMIT_ID_BYTES) {
            QString parseError;
            if (!ValidateIdBytes(value, &parseError))
                error = QStringLiteral("Invalid ID Bytes: ") + EscapeHtml(parseError) +
                        QStringLiteral(".");
        } else if (slot == SUBMIT_VERSION) {
            if (!IsVersionText(value)) {
                error = QStringLiteral("The version number '") + value +
                        QStringLiteral("' must contain only numbers or periods.");
            } else if (gRepository) {
                // When the same file is already in the repository and not deleted, Updates Version
                // is overwritten with its version, replacing any value from the header. The new
                // version must compare greater, so an equal version is also rejected, even when
                // the existing entry is deleted.
                const RRepositoryEntry *e =
                    gRepository->FindEntryByName(kind, pageName, QString(), 0, false, false);
                if (e) {
                    if (!(e->flags & REPOS_FLAG_DELETED))
                        submitFields[SUBMIT_UPDATES_VERSION] = EscapeHtml(e->version);
                    if (CompareVersions(value, e->version) != 1)
                        error = QStringLiteral("Version number must be greater than '") +
                                EscapeHtml(e->version) + QStringLiteral("'.");
                }
            }
        }
        report += QStringLiteral("<tr><td>") + name + QStringLiteral(": ");
        if (error.isEmpty()) {
            // Values without errors are put in as read, because the header reader has already
            // escaped them.
            report += QStringLiteral("<td>") + submitFields[slot];
        } else {
            report += QStringLiteral("<td>") + Red(error);
            errors = true;
        }
    }
    // The history must describe the version being submitted.
    const QString version = submitFields[SUBMIT_VERSION];
    if (!version.isEmpty()) {
        report += QStringLiteral("<tr><td>History: ");
        // A value of ":" in the history slot marks a first History line that had no colon.
        if (submitFields[SUBMIT_HISTORY] == QLatin1String(":")) {
            report += QStringLiteral("<tr><td colspan=2>&nbsp; &nbsp; ") +
                      Red(QStringLiteral("Could not parse first line in the History. A colon "
                                         "':' was not found"));
            errors = true;
        } else if (submitFields[SUBMIT_HISTORY_VERSION] != version) {
            report += QStringLiteral("<tr><td colspan=2>&nbsp; &nbsp; ") +
                      Red(QStringLiteral("Missing the history information for version '") +
                          version + QStringLiteral("'"));
            errors = true;
        } else {
            // These four parts sit in consecutive slots starting at SUBMIT_HISTORY_VERSION.
            const char *const fields[4] = {"Version", "Date", "Author", "Changes"};
            for (int i = 0; i < 4; ++i) {
                const QString field = QString::fromLatin1(fields[i]);
                const QString value = submitFields[SUBMIT_HISTORY_VERSION + i];
                report +=
                    QStringLiteral("<tr><td>&nbsp; &nbsp; ") + field + QStringLiteral(":<td>");
                if (!value.isEmpty()) {
                    report += value;
                } else {
                    report += QStringLiteral("<font color=red>(Error: Missing the ") +
                              field.toLower() +
                              QStringLiteral(" in the history for this version).</font>");
                    errors = true;
                }
            }
        }
    }
    report += QStringLiteral("</table>");
    EditInfo->setHtml(report);
    LabelInfo->setText(
        QStringLiteral("The following information has been extracted from the comments at the "
                       "beginning of the ") +
        kindWord + QStringLiteral(". ") +
        (errors ? QStringLiteral("<font color=red>Please correct the following errors before "
                                 "submitting your file:</font>")
                : QStringLiteral("Please ensure this information is correct before submitting "
                                 "your file. Please note that all submissions will be reviewed "
                                 "by Quorvane Software before inclusion in the repository.")));
    // Sections the header lacks are asked for below the report.
    buttonSubmit->setEnabled(!errors);
    const bool noCategory = submitFields[SUBMIT_CATEGORY].isEmpty();
    GroupCategory->setVisible(noCategory);
    GroupHistory->setTitle(version.isEmpty() ? tr("History Information")
                                             : tr("History Information") +
                                                   QStringLiteral(" for Version ") + version);
    // The history form stays hidden when the history version matches, including when both are
    // empty.
    GroupHistory->setVisible(submitFields[SUBMIT_HISTORY_VERSION] != version);
    GroupContact->setVisible(!errors);
    if (noCategory) {
        ComboCategory->clear();
        if (gRepository)
            ComboCategory->addItems(gRepository->GetCategories(kind));
        // Selects the first category, or none when the list is empty.
        ComboCategory->setCurrentIndex(ComboCategory->count() > 0 ? 0 : -1);
    }
}

void TFormRepositorySubmit::SaveAndRecheck()
{
    if (submitPage)
        RPageHost::Get()->SaveFile(submitPage);
    CheckFile(submitKind, submitPage);
}

void TFormRepositorySubmit::on_ButtonAddCategory_clicked(bool)
{
    const QString category = ComboCategory->currentText();
    if (category.isEmpty()) {
        ShowError(QStringLiteral("Please select a category."));
        return;
    }
    if (!submitPage)
        return;
    // Add to an existing Category line, or insert one.
    const int line = FindHeaderLine(QStringLiteral("Category"), PageLines(submitPage, false));
    if (line >= 0) {
        QString text;
        submitPage->GetLineText(line, &text, 0);
        submitPage->SetLineText(line, AppendWithSpace(text, category));
    } else {
        const int at = FindInsertLine(PageLines(submitPage, false), false);
        if (at < 0) {
            ShowError(QStringLiteral("Could not find a location in the file to insert the "
                                     "category."));
            return;
        }
        submitPage->InsertLineText(at, QStringLiteral("//  Category: ") + category);
    }
    SaveAndRecheck();
}

// Needs an author and a change description before it edits anything. It finds or inserts the
// History line and puts the new entry directly below it.
void TFormRepositorySubmit::on_ButtonAddHistory_clicked(bool)
{
    const QString author = EditAuthor->text();
    if (author.isEmpty()) {
        ShowError(QStringLiteral("Please enter the author information (could be just "
                                 "initials)."));
        EditAuthor->setFocus();
        return;
    }
    const QString changes = EditChanges->toPlainText();
    if (changes.isEmpty()) {
        ShowError(QStringLiteral("Please enter a short description of the changes in this "
                                 "version."));
        EditChanges->setFocus();
        return;
    }
    if (!submitPage)
        return;
    // Find the History line, inserting one if the header has none.
    int history = FindHeaderLine(QStringLiteral("History"), PageLines(submitPage, false));
    if (history < 0) {
        const int at = FindInsertLine(PageLines(submitPage, false), true);
        if (at < 0) {
            ShowError(QStringLiteral("Could not find a location in the file to insert the "
                                     "history."));
            return;
        }
        submitPage->InsertLineText(at, QStringLiteral("//   History: "));
        history = at;
    }
    // The version goes back into the file: undo the escaping of the list.
    QString version = submitFields[SUBMIT_VERSION];
    // "&amp;" is replaced last, so only one level of escaping is undone: "&amp;lt;" becomes
    // "&lt;", not "<".
    version.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    // Pads the version to at least five characters without cutting longer ones, so "1.2" becomes
    // "1.2" followed by two spaces.
    version = version.leftJustified(5, QLatin1Char(' '));
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The first line of the changes follows the date; the rest line up under it.
    const QStringList lines = changes.split(QLatin1Char('\n'));
    // The prefix before the first change line is 24 characters plus the author's length: 5 for "//
    // ", 5 for the padded version, 10 for the date, and 4 for the separators. With author "AB"
    // that is 26 characters, the same width as the indent below. Versions longer than five
    // characters break the alignment. Since changes is not empty, lines[0] always exists.
    submitPage->InsertLineText(history + 1, QStringLiteral("//   ") + version + QLatin1Char(' ') +
                                                date + QLatin1Char(' ') + author +
                                                QStringLiteral(": ") + lines[0]);
    const QString indent = QStringLiteral("//") + QString(author.size() + 22, QLatin1Char(' '));
    for (int k = 1; k < lines.size(); ++k)
        submitPage->InsertLineText(history + 1 + k, indent + lines[k]);
    // Remembered for the next submission.
    if (gConfig)
        gConfig->RepositoryAuthor = author;
    SaveAndRecheck();
}

void TFormRepositorySubmit::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == buttonSubmit)
        AcceptSubmission();
    else if (button == buttonCancel)
        reject();
    else if (button == buttonHelp)
        on_ActionHelp_triggered();
}

void TFormRepositorySubmit::on_ActionHelp_triggered(bool)
{
    RPageHost::Get()->ShowHelpTopic(QStringLiteral("RepositorySubmit"));
}

// The only check is that the address contains "@". The address is stored in the configuration
// before the dialog is accepted.
void TFormRepositorySubmit::AcceptSubmission()
{
    const QString email = EditEmail->text();
    if (!email.contains(QLatin1Char('@'))) {
        ShowError(QStringLiteral("Please enter a valid e-mail address. This address will not be "
                                 "published and will only be used to send you a message if "
                                 "there is a problem with your submission."));
        EditEmail->setFocus();
        return;
    }
    if (gConfig)
        gConfig->RepositoryEmail = email;
    accept();
}

void TFormRepositorySubmit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base show event so that the input widgets are already shown.
    FixInputPalettes(this);
    buttonSubmit->setFocus();
}

// Shows the sender's own tooltip at its top-left corner in screen coordinates; a sender that is
// not a widget shows nothing.
void TFormRepositorySubmit::ShowSenderTip()
{
    if (auto *w = qobject_cast<QWidget *>(sender()))
        QToolTip::showText(w->mapToGlobal(QPoint(0, 0)), w->toolTip());
}

void TFormRepositorySubmit::on_HintAuthor_clicked(bool)
{
    ShowSenderTip();
}

void TFormRepositorySubmit::on_HintChanges_clicked(bool)
{
    ShowSenderTip();
}

void TFormRepositorySubmit::on_HintEmail_clicked(bool)
{
    ShowSenderTip();
}
