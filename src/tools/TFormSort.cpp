/*
 * The Sort dialog: it gathers text-line or binary-record sort options, checks them, writes them
 * into the saved RSortSettings and starts a worker job that sorts an edit page. One dialog is
 * created on first use and reused: Prepare fills the controls from the saved settings for a target
 * page, exec runs it, and on Sort the controls are checked and stored before the dialog closes.
 * ShowAndStart then copies the saved settings, falling back to the whole file when the page has no
 * selection, into a SortPageJob. The job reads the page's values through SortPageData, which sends
 * selection and caret changes back to the page. A hook on the settings stores the dialog's size
 * and Advanced expansion just before the settings are written.
 */
#include "tools/TFormSort.h"

#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "config/RFileInterface.h"
#include "document/RDataPage.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "tools/RChoiceGroup.h"
#include "widgets/RGroupBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

// Guarded pointer: it turns null when the dialog is destroyed, so Instance builds a new one and
// the write hook does nothing.
QPointer<TFormSort> gSortDialog;

// An integer in the program's notation ("0x10" is 16); ok false otherwise.
qint64 SortParseInteger(const QString &text, bool signAllowed, bool *ok)
{
    // Any nonzero error marks the text invalid, but the parsed value is still returned, so callers
    // test ok as well as the value.
    int error = 0;
    const qint64 value =
        ParseInteger(text.trimmed(), 1, &error, signAllowed, true, nullptr);
    *ok = error == 0;
    return value;
}

// The page a dialog sort works on: the page's values taken on the GUI thread
// when the sort starts; a new selection and caret go back to the page
// through the event queue, and only while it is still open.
class SortPageData : public RDocumentPage
{
public:
    // The line index goes to the base as a raw pointer and is also held in m_keep, so it lives as
    // long as this object even if the page drops it. The char set is null when the page has no
    // current view.
    SortPageData(TFormEdit *page, std::shared_ptr<RLineIndex> lines)
        : RDocumentPage(page->GetFile(), page->GetEndian(),
                        page->CurrentView() ? page->CurrentView()->charSet : nullptr, lines.get()),
          m_page(page), m_keep(std::move(lines))
    {
        // Selection and caret are read once here; later changes on the page are not seen by the
        // sort.
        m_selStart = page->GetSelectionStart();
        m_selSize = page->GetSelectionSize();
        m_cursor = page->GetCursorPosition();
        // At least 1, so a zero or negative tabSize never reaches the column arithmetic.
        if (const RFileInterface *fi = page->GetInterface())
            SetTabWidth(std::max(1, int(fi->tabSize)));
    }
    // The local copy changes at once, so the rest of the sort sees the new selection; the page
    // gets the same values later.
    void SetSelection(Rint64 start, Rint64 size) override
    {
        RDocumentPage::SetSelection(start, size);
        // Copied into the lambda and tested when it runs, so a page closed in the meantime is
        // skipped.
        QPointer<TFormEdit> page = m_page;
        // The lambda runs in the application object's thread; when called from a worker thread the
        // call is queued rather than run at once.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [page, start, size] {
            if (page)
                page->SetSelection(start, size, 1);
        });
    }
    // Same pattern as SetSelection: the local caret changes now and the page's caret changes
    // later.
    void SetCursor(Rint64 position) override
    {
        RDocumentPage::SetCursor(position);
        QPointer<TFormEdit> page = m_page;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [page, position] {
            if (page)
                page->SetCursorPosition(position, RNavReason::None);
        });
    }

private:
    QPointer<TFormEdit> m_page;
    std::shared_ptr<RLineIndex> m_keep;
};

// The worker's job: the page's values and the sort over them.
class SortPageJob : public RWorkerJob
{
public:
    // m_data is declared before m_sort, so it is built first and &m_data already points at a
    // constructed object when m_sort takes it.
    SortPageJob(TFormEdit *page, const RSortSettings &settings)
        : m_data(page, page->GetTextLines()), m_sort(&m_data, settings)
    {}
    // The whole sort happens within this one call.
    void Run() override { m_sort.Run(0, 0, 0); }

private:
    SortPageData m_data;
    RSort m_sort;
};

// Order gives keyType indices 0 to 13: 10 and 11 are the fixed-size strings that need a length,
// and Prepare clamps to 13.
const char *const kSortKeyTypes[] = {
    "Signed Byte",       "Unsigned Byte",      "Signed Short",          "Unsigned Short",
    "Signed Int",        "Unsigned Int",       "Signed Int64",          "Unsigned Int64",
    "Float",             "Double",             "Fixed Size String",     "Fixed Size WString",
    "Null-Terminated String", "Null-Terminated WString",
};

} // namespace

// connectSlotsByName comes last because it matches on_<name>_<signal> slots against the object
// names set in BuildControls.
TFormSort::TFormSort(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormSort"));
    setWindowTitle(QStringLiteral("Sort"));
    resize(354, 497);
    BuildControls();
    ClearWindowIcon(this);
    const RSortSettings &saved = RSortSettings::Saved();
    GroupOptions->SetCollapsible(1);
    GroupOptions->SetExpanded(saved.advancedExpanded, 1);
    // The saved size is used only when both sides are positive, so a size never saved leaves the
    // default 354 by 497.
    if (saved.dialogWidth > 0 && saved.dialogHeight > 0)
        resize(saved.dialogWidth, saved.dialogHeight);
    CenterOnParent(this);
    buttonSort->setDefault(true);
    // A single global slot: assigning replaces any earlier hook. It reaches the dialog through
    // gSortDialog, so after destruction it does nothing.
    RSortSettings::BeforeWriteHook() = [] {
        if (gSortDialog)
            gSortDialog->SaveWindowState();
    };
    QMetaObject::connectSlotsByName(this);
}

TFormSort::~TFormSort()
{
    // gSortDialog still points here while this destructor body runs, so only the tracked dialog
    // clears the hook.
    if (gSortDialog == this)
        RSortSettings::BeforeWriteHook() = nullptr;
}

void TFormSort::BuildControls()
{
    auto named = [](QObject *o, const char *name) { o->setObjectName(QLatin1String(name)); };
    ActionHelp = AddHelpAction(this, QStringLiteral("Help"));

    auto *outer = new QVBoxLayout(this);
    Frame = new QFrame(this);
    named(Frame, "Frame");
    Frame->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(Frame);
    auto *frameLayout = new QVBoxLayout(Frame);

    auto *row = new QHBoxLayout;
    // RChoiceGroup hands back its two radio buttons through the last two pointers, so RadioText
    // and RadioBinary are set from here on.
    GroupType = new RChoiceGroup(Frame, "GroupType", QStringLiteral("Sort Type"), "RadioText",
                                 QStringLiteral("&Text Lines"), "RadioBinary",
                                 QStringLiteral("Bi&nary Records"), &RadioText, &RadioBinary);
    GroupDirection = new RChoiceGroup(Frame, "GroupDirection", QStringLiteral("Direction"),
                                      "RadioUp", QStringLiteral("&Ascending"), "RadioDown",
                                      QStringLiteral("&Descending"), &RadioUp, &RadioDown);
    GroupRange = RChoiceGroup::Range(Frame, &RadioFile, &RadioSelection);
    row->addWidget(GroupType);
    row->addWidget(GroupDirection);
    row->addWidget(GroupRange);
    frameLayout->addLayout(row);

    // Page order: 0 text, 1 binary; UpdateControls switches between them by widget.
    StackOptions = new QStackedWidget(Frame);
    named(StackOptions, "StackOptions");
    PageText = new QWidget;
    named(PageText, "PageText");
    PageBinary = new QWidget;
    named(PageBinary, "PageBinary");
    StackOptions->addWidget(PageText);
    StackOptions->addWidget(PageBinary);
    frameLayout->addWidget(StackOptions);

    auto *textLayout = new QVBoxLayout(PageText);
    textLayout->setContentsMargins(0, 0, 0, 0);
    GroupBasicOptions = new QGroupBox(QStringLiteral("Options"), PageText);
    named(GroupBasicOptions, "GroupBasicOptions");
    auto *basic = new QVBoxLayout(GroupBasicOptions);
    auto check = [&](QCheckBox **box, const char *name, const QString &text, QWidget *parent) {
        *box = new QCheckBox(text, parent);
        named(*box, name);
        return *box;
    };
    basic->addWidget(check(&CheckMatchCase, "CheckMatchCase", QStringLiteral("&Match Case"),
                           GroupBasicOptions));
    basic->addWidget(check(&CheckRemoveDuplicate, "CheckRemoveDuplicate",
                           QStringLiteral("Remove Duplicates"), GroupBasicOptions));
    basic->addWidget(check(&CheckRemoveEmpty, "CheckRemoveEmpty",
                           QStringLiteral("Remove &Empty Lines"), GroupBasicOptions));
    textLayout->addWidget(GroupBasicOptions);

    auto *binaryLayout = new QVBoxLayout(PageBinary);
    binaryLayout->setContentsMargins(0, 0, 0, 0);
    GroupOptionsBinary = new QGroupBox(QStringLiteral("Options"), PageBinary);
    named(GroupOptionsBinary, "GroupOptionsBinary");
    auto *grid = new QGridLayout(GroupOptionsBinary);
    auto label = [&](QLabel **l, const char *name, const QString &text, QWidget *parent) {
        *l = new QLabel(text, parent);
        named(*l, name);
        return *l;
    };
    auto combo = [&](QComboBox **c, const char *name, bool editable, QWidget *parent) {
        *c = new QComboBox(parent);
        named(*c, name);
        (*c)->setEditable(editable);
        return *c;
    };
    grid->addWidget(label(&LabelRecordSize, "LabelRecordSize", QStringLiteral("Record Size:"),
                          GroupOptionsBinary),
                    0, 0);
    grid->addWidget(combo(&ComboRecordSize, "ComboRecordSize", true, GroupOptionsBinary), 0, 1);
    ComboRecordSize->setMaximumWidth(80);
    grid->addWidget(label(&LabelDataType, "LabelDataType", QStringLiteral("Key Data Type:"),
                          GroupOptionsBinary),
                    1, 0);
    grid->addWidget(combo(&ComboDataType, "ComboDataType", false, GroupOptionsBinary), 1, 1, 1, 3);
    // Fourteen visible rows show every key type without a scroll bar.
    ComboDataType->setMaxVisibleItems(14);
    for (const char *type : kSortKeyTypes)
        ComboDataType->addItem(QLatin1String(type));
    EditDataTypeSize = new QLineEdit(GroupOptionsBinary);
    named(EditDataTypeSize, "EditDataTypeSize");
    EditDataTypeSize->setMaximumWidth(40);
    grid->addWidget(EditDataTypeSize, 2, 1);
    grid->addWidget(label(&LabelDataTypeSize, "LabelDataTypeSize", QStringLiteral("Characters"),
                          GroupOptionsBinary),
                    2, 2);
    grid->addWidget(label(&LabelKeyOffset, "LabelKeyOffset", QStringLiteral("Key Offset:"),
                          GroupOptionsBinary),
                    3, 0);
    grid->addWidget(combo(&ComboKeyOffset, "ComboKeyOffset", true, GroupOptionsBinary), 3, 1);
    ComboKeyOffset->setMaximumWidth(80);
    grid->setColumnStretch(3, 1);
    binaryLayout->addWidget(GroupOptionsBinary);

    // Pages and their children are kept from growing past their hints and their layouts keep at
    // least their minimum size, so the stack does not stretch the options.
    for (QWidget *w : StackOptions->findChildren<QWidget *>()) {
        w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        if (w->layout())
            w->layout()->setSizeConstraint(QLayout::SetMinimumSize);
    }
    StackOptions->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    GroupOptions = new RGroupBox(Frame);
    named(GroupOptions, "GroupOptions");
    GroupOptions->SetTitle(QStringLiteral("Advanced O&ptions"));
    auto *optionsLayout = new QVBoxLayout(GroupOptions);
    GroupAdvancedTextOptions = new QGroupBox(QStringLiteral("Advanced Text Options"), GroupOptions);
    named(GroupAdvancedTextOptions, "GroupAdvancedTextOptions");
    optionsLayout->addWidget(GroupAdvancedTextOptions);
    auto *adv = new QGridLayout(GroupAdvancedTextOptions);
    adv->addWidget(check(&CheckIgnoreWhitespace, "CheckIgnoreWhitespace",
                         QStringLiteral("Ignore Leading Whitespace"), GroupAdvancedTextOptions),
                   0, 0, 1, 3);
    adv->addWidget(check(&CheckNumericSort, "CheckNumericSort", QStringLiteral("Numeric Sort"),
                         GroupAdvancedTextOptions),
                   1, 0, 1, 3);
    adv->addWidget(check(&CheckColumn, "CheckColumn", QStringLiteral("Start at Column:"),
                         GroupAdvancedTextOptions),
                   2, 0);
    adv->addWidget(combo(&ComboColumn, "ComboColumn", true, GroupAdvancedTextOptions), 2, 1);
    ComboColumn->setFixedWidth(60);
    adv->addWidget(check(&CheckDelimiter, "CheckDelimiter", QStringLiteral("Delimiter:"),
                         GroupAdvancedTextOptions),
                   3, 0);
    adv->addWidget(combo(&ComboDelimiter, "ComboDelimiter", false, GroupAdvancedTextOptions), 3,
                   1);
    // Indices 0 to 5; index 5, Custom, is the only one that shows EditDelimiter, and Prepare
    // clamps to this range.
    ComboDelimiter->addItems({QStringLiteral("Comma ,"), QStringLiteral("Semicolon ;"),
                              QStringLiteral("Tab"), QStringLiteral("Pipe |"),
                              QStringLiteral("Space"), QStringLiteral("Custom")});
    EditDelimiter = new QLineEdit(GroupAdvancedTextOptions);
    named(EditDelimiter, "EditDelimiter");
    EditDelimiter->setMaximumWidth(40);
    adv->addWidget(EditDelimiter, 3, 2);
    adv->addWidget(label(&LabelKey, "LabelKey", QStringLiteral("Sort by Field:"),
                         GroupAdvancedTextOptions),
                   4, 0);
    adv->addWidget(combo(&ComboKey, "ComboKey", false, GroupAdvancedTextOptions), 4, 1, 1, 2);
    adv->addWidget(check(&CheckQuotes, "CheckQuotes", QStringLiteral("Handle Quoted Fields"),
                         GroupAdvancedTextOptions),
                   5, 0, 1, 3);
    adv->setColumnStretch(3, 1);
    frameLayout->addWidget(GroupOptions);
    frameLayout->addStretch(1);

    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    named(ButtonBox, "ButtonBox");
    buttonSort = ButtonBox->addButton(QStringLiteral("&Sort"), QDialogButtonBox::AcceptRole);
    buttonCancel = ButtonBox->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    buttonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    outer->addWidget(ButtonBox);

    setTabOrder(RadioText, RadioBinary);
    setTabOrder(RadioBinary, CheckRemoveDuplicate);
    setTabOrder(CheckRemoveDuplicate, CheckRemoveEmpty);
}

// The parent and flags take effect only on first creation; later calls return the same dialog.
TFormSort *TFormSort::Instance(QWidget *parent)
{
    if (!gSortDialog)
        gSortDialog = new TFormSort(parent, Qt::Dialog | Qt::WindowTitleHint |
                                                Qt::WindowSystemMenuHint |
                                                Qt::WindowCloseButtonHint);
    return gSortDialog;
}

bool TFormSort::PageHasSelection() const
{
    // False when no page is set, even though the dialog may be open.
    return page && page->GetSelectionSize() > 0;
}

// loading stops the index and text-changed slots from running while the controls are filled one by
// one. The sort type follows the page's mode, not the saved binaryRecords: a text-mode page picks
// Text Lines, and a null target picks Binary Records.
void TFormSort::Prepare(TFormEdit *target)
{
    loading = true;
    page = target;
    const RSortSettings &s = RSortSettings::Saved();
    const bool text = target && target->IsTextMode();
    RadioText->setChecked(text);
    RadioBinary->setChecked(!text);
    RadioUp->setChecked(s.descending == 0);
    RadioDown->setChecked(s.descending != 0);
    const bool selection = PageHasSelection();
    GroupRange->OfferSelection(selection, s.rangeMode == 1, true);
    CheckMatchCase->setChecked(s.matchCase);
    CheckRemoveDuplicate->setChecked(s.removeDuplicates);
    CheckRemoveEmpty->setChecked(s.removeEmptyLines);
    CheckIgnoreWhitespace->setChecked(s.ignoreLeadingWhitespace);
    CheckNumericSort->setChecked(s.numericSort);
    CheckColumn->setChecked(s.useColumn);
    ComboColumn->setEditText(QString::number(s.startColumn));
    CheckDelimiter->setChecked(s.useDelimiter);
    ComboDelimiter->setCurrentIndex(std::clamp(s.delimiterKind, 0, 5));
    EditDelimiter->setText(s.customDelimiter);
    CheckQuotes->setChecked(s.handleQuotes);
    ComboRecordSize->setEditText(s.recordSize);
    ComboDataType->setCurrentIndex(std::clamp(s.keyType, 0, 13));
    EditDataTypeSize->setText(s.keyLength);
    ComboKeyOffset->setEditText(s.keyOffset);
    loading = false;
    // The field list must be filled first so ComboKey holds its 30 entries before the saved field
    // index is clamped against count() - 1.
    UpdateFieldList();
    ComboKey->setCurrentIndex(std::clamp(s.sortField, 0, ComboKey->count() - 1));
    UpdateControls();
    FixInputPalettes(this);
    // The 10 ms timer resizes the dialog after the layout has taken in the new visibility.
    layoutTimer.start(10, this);
}

// Advanced options are hidden for binary records, and the string length pair shows only for
// fixed-size string types 10 and 11.
void TFormSort::UpdateControls()
{
    const bool binary = RadioBinary->isChecked();
    StackOptions->setCurrentWidget(binary ? PageBinary : PageText);
    ComboColumn->setEnabled(CheckColumn->isChecked());
    const bool delimiter = CheckDelimiter->isChecked();
    ComboDelimiter->setEnabled(delimiter);
    EditDelimiter->setEnabled(delimiter);
    LabelKey->setEnabled(delimiter);
    ComboKey->setEnabled(delimiter);
    EditDelimiter->setVisible(ComboDelimiter->currentIndex() == 5);
    const int type = ComboDataType->currentIndex();
    EditDataTypeSize->setVisible(type == 10 || type == 11);
    LabelDataTypeSize->setVisible(type == 10 || type == 11);
    GroupOptions->setVisible(!binary);
}

// Labels the 30 field entries from the page's first line. With comma delimiter and the first line
// "alpha,beta", the entries read "1 (alpha)", "2 (beta)", "3", and so on; a field over 20
// characters is cut to 20 plus "...".
void TFormSort::UpdateFieldList()
{
    while (ComboKey->count() < 30)
        ComboKey->addItem(QString());
    QStringList fields;
    if (page && CheckDelimiter->isChecked()) {
        // Scratch settings read the current, unsaved control values without touching the saved
        // ones.
        RSortSettings scratch;
        StoreOptions(&scratch);
        QString text;
        // A negative result means the first line could not be read, and every entry stays a bare
        // number.
        if (page->GetLineText(0, &text, 16192) >= 0) {
            if (scratch.useColumn && scratch.startColumn > 1) {
                const RFileInterface *fi = page->GetInterface();
                text = RSort::CutAtColumn(text, scratch.startColumn,
                                          fi ? std::max(1, int(fi->tabSize)) : 4);
            }
            if (!text.isEmpty())
                RSort::GetField(text, scratch.delimiterKind, scratch.customDelimiter, 0,
                                scratch.handleQuotes, &fields);
        }
    }
    const QFontMetrics metrics(ComboKey->font());
    int widest = 0;
    for (int i = 0; i < 30; ++i) {
        QString entry = QString::number(i + 1);
        if (i < fields.size()) {
            QString field = fields[i];
            if (field.size() > 20)
                field = field.left(20) + QStringLiteral("...");
            entry += QStringLiteral(" (") + field + QLatin1Char(')');
            widest = std::max(widest, metrics.horizontalAdvance(entry));
        }
        ComboKey->setItemText(i, entry);
    }
    // With no fields widest stays 0 and the minimum width is 40; a widest entry of 260 or more
    // jumps to a fixed 340.
    ComboKey->setMinimumWidth(widest + 40 < 300 ? widest + 40 : 340);
}

// Returns 0 when the options can run, or -1 after showing a message and focusing the control at
// fault. Numbers follow SortParseInteger, so a record size of "0x10" passes as 16 and "0" fails.
int TFormSort::ValidateOptions()
{
    auto fail = [](const QString &text, QWidget *focus) {
        ShowError(text);
        if (focus)
            focus->setFocus();
        return -1;
    };
    bool ok = false;
    if (RadioText->isChecked()) {
        // Text sorting needs a page that shows text and has a line index; no control is focused
        // because none can fix this.
        if (!page || !page->IsTextMode() || !page->GetLineIndex())
            return fail(QStringLiteral("Could not sort text lines. File must be displaying data "
                                       "in text mode."),
                        nullptr);
        if (CheckColumn->isChecked() &&
            (SortParseInteger(ComboColumn->currentText(), false, &ok) <= 0 || !ok))
            return fail(QStringLiteral("Enter a Column number greater than zero."), ComboColumn);
        if (CheckDelimiter->isChecked() && ComboDelimiter->currentIndex() == 5 &&
            EditDelimiter->text().isEmpty())
            return fail(QStringLiteral("Enter a custom delimiter."), EditDelimiter);
        return 0;
    }
    if (SortParseInteger(ComboRecordSize->currentText(), false, &ok) <= 0 || !ok)
        return fail(QStringLiteral("Invalid Record Size."), ComboRecordSize);
    const int type = ComboDataType->currentIndex();
    if ((type == 10 || type == 11) &&
        (SortParseInteger(EditDataTypeSize->text(), false, &ok) <= 0 || !ok))
        return fail(QStringLiteral("Invalid String length value."), EditDataTypeSize);
    // Signs are allowed here, so a negative key offset passes; only text that does not parse
    // fails.
    SortParseInteger(ComboKeyOffset->currentText(), true, &ok);
    if (!ok)
        return fail(QStringLiteral("Invalid Key Offset value."), ComboKeyOffset);
    return 0;
}

// The range is stored only while the page has a selection, so with no selection the saved choice
// is kept for next time. The sort field is stored only while Delimiter is checked.
void TFormSort::StoreOptions(RSortSettings *s)
{
    s->binaryRecords = RadioBinary->isChecked() ? 1 : 0;
    s->descending = RadioDown->isChecked() ? 1 : 0;
    s->matchCase = CheckMatchCase->isChecked() ? 1 : 0;
    s->removeDuplicates = CheckRemoveDuplicate->isChecked() ? 1 : 0;
    s->removeEmptyLines = CheckRemoveEmpty->isChecked() ? 1 : 0;
    s->ignoreLeadingWhitespace = CheckIgnoreWhitespace->isChecked() ? 1 : 0;
    s->numericSort = CheckNumericSort->isChecked() ? 1 : 0;
    s->useColumn = CheckColumn->isChecked() ? 1 : 0;
    s->useDelimiter = CheckDelimiter->isChecked() ? 1 : 0;
    if (PageHasSelection())
        s->rangeMode = RadioSelection->isChecked() ? 1 : 0;
    // The same reading as the check: "0x10" is column 16.
    bool ok = false;
    const qint64 column = SortParseInteger(ComboColumn->currentText(), false, &ok);
    // Invalid text, zero, negative or values above INT32_MAX become 0; for example "abc" gives 0
    // and "0x10" gives 16.
    s->startColumn = ok && column > 0 && column <= INT32_MAX ? int32_t(column) : 0;
    // currentIndex is -1 for an empty combo, which is stored as 0.
    s->delimiterKind = std::max(0, ComboDelimiter->currentIndex());
    s->customDelimiter = EditDelimiter->text();
    if (CheckDelimiter->isChecked())
        s->sortField = std::max(0, ComboKey->currentIndex());
    s->handleQuotes = CheckQuotes->isChecked() ? 1 : 0;
    s->recordSize = ComboRecordSize->currentText();
    s->keyType = std::max(0, ComboDataType->currentIndex());
    s->keyLength = EditDataTypeSize->text();
    s->keyOffset = ComboKeyOffset->currentText();
}

// Reads the saved settings, already updated by StoreOptions on Sort, and forces the whole-file
// range when the page has no selection now.
void TFormSort::GetRunSettings(RSortSettings *settings)
{
    *settings = RSortSettings::Saved();
    if (!PageHasSelection())
        settings->rangeMode = 0;
}

// Skipped before the first show, so a settings write before then keeps the saved size and
// expansion rather than the constructor's.
void TFormSort::SaveWindowState()
{
    if (firstShow)
        return;
    RSortSettings &s = RSortSettings::Saved();
    s.dialogWidth = width();
    s.dialogHeight = height();
    s.advancedExpanded = GroupOptions->expanded;
}

// Sort closes the dialog only when the options pass; otherwise it stays open with focus on the bad
// field.
void TFormSort::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == buttonSort) {
        if (ValidateOptions() == 0) {
            StoreOptions(&RSortSettings::Saved());
            accept();
        }
    } else if (button == buttonCancel) {
        reject();
    } else if (button == buttonHelp) {
        on_ActionHelp_triggered();
    }
}

void TFormSort::on_ActionHelp_triggered()
{
    RPageHost::Get()->ShowHelpTopic(QStringLiteral("Sort"));
}

// Changing the sort type swaps the options page and hides or shows Advanced options, so the height
// is recomputed.
void TFormSort::on_RadioText_clicked()
{
    UpdateControls();
    layoutTimer.start(10, this);
}

void TFormSort::on_RadioBinary_clicked()
{
    UpdateControls();
    layoutTimer.start(10, this);
}

// The column and delimiter settings change what the first line splits into, so the field names are
// rebuilt.
void TFormSort::on_CheckColumn_clicked()
{
    UpdateControls();
    UpdateFieldList();
}

void TFormSort::on_CheckDelimiter_clicked()
{
    UpdateControls();
    UpdateFieldList();
}

// Ignored while Prepare fills the controls; Prepare updates the controls once at the end.
void TFormSort::on_ComboDelimiter_currentIndexChanged(int)
{
    if (loading)
        return;
    UpdateControls();
    UpdateFieldList();
}

// Only the string length row changes here, but it alters the height, so the resize timer is
// restarted.
void TFormSort::on_ComboDataType_currentIndexChanged(int)
{
    if (loading)
        return;
    UpdateControls();
    layoutTimer.start(10, this);
}

// textEdited fires only on user edits, so it needs no loading guard.
void TFormSort::on_EditDelimiter_textEdited(const QString &)
{
    UpdateFieldList();
}

// editTextChanged also fires on setEditText from Prepare, hence the guard.
void TFormSort::on_ComboColumn_editTextChanged(const QString &)
{
    if (!loading)
        UpdateFieldList();
}

// Restarting the timer before it fires merges several requests into one resize. The width is kept
// and the height becomes the layout's height-for-width or size hint, never below its minimum.
void TFormSort::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != layoutTimer.timerId()) {
        QDialog::timerEvent(event);
        return;
    }
    layoutTimer.stop();
    if (QLayout *l = layout()) {
        l->invalidate();
        l->activate();
        const int h = l->hasHeightForWidth() ? l->heightForWidth(width()) : l->sizeHint().height();
        resize(width(), std::max(h, l->minimumSize().height()));
    }
}

// The saved expansion is applied again on the first show; Sort takes focus on every show so Enter
// starts the sort.
void TFormSort::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (firstShow) {
        GroupOptions->SetExpanded(RSortSettings::Saved().advancedExpanded, 1);
        firstShow = false;
    }
    buttonSort->setFocus();
}

// Returns 1 when a sort was started, 0 when the dialog was cancelled or has no page. The settings
// come from GetRunSettings rather than the controls.
int TFormSort::ShowAndStart(TFormEdit *target, QWidget *parent)
{
    TFormSort *dialog = Instance(parent);
    dialog->Prepare(target);
    if (dialog->exec() != QDialog::Accepted || !dialog->page)
        return 0;
    RSortSettings settings;
    dialog->GetRunSettings(&settings);
    StartPageSort(dialog->page, settings);
    return 1;
}

// The job is built here, on the calling thread, so SortPageData reads the page's selection, caret
// and file now; a null target starts nothing.
void TFormSort::StartPageSort(TFormEdit *target, const RSortSettings &settings)
{
    if (target)
        target->StartSort(new SortPageJob(target, settings));
}
