/*
 * Runs the Convert dialog. It lists character sets for the source and target, the linefeed kinds
 * of the chosen target, a byte-order-mark box, a range and a replacement value, and hands the
 * choices back through its getters. Prepare fills the lists for a page and must run before each
 * showing. A change of target row rebuilds the linefeed list and re-judges the mark box. Convert
 * goes through TryConvert, which refuses a no-op or an out-of-range replacement, stores the
 * replacement, range and mark choice in a shared state block, and only then accepts. Size and the
 * options group's expansion persist through StoreGeometry.
 */
#include "tools/TFormConverter.h"

#include "base/text/RFormat.h"
#include "base/text/RTextUtils.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "page/TFormEdit.h"
#include "tools/RDataToolsSupport.h"
#include "tools/RChoiceGroup.h"
#include "ui/RWidgetText.h"
#include "widgets/RGroupBox.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Menu text of the separator rows in the character set lists; SetOfText maps it, like an empty
// name, to no set.
const char kConverterSeparator[] = "---";

// Hex text of a value in the configured hex marker style, used to fill the Hex field.
QString ConverterHexText(int64_t value)
{
    return FormatInteger(value, DISPLAY_FORMAT_HEX, true, RFormatOptions::HexMarkerStyle());
}

// A single character for printable ASCII, else empty, so the Char field stays blank for control or
// non-ASCII codes.
QString ConverterCharText(int64_t value)
{
    return IsPrintableAscii(value) ? QString(QChar(char16_t(value))) : QString();
}

// Whether the document starts with the set's byte-order mark.
bool ConverterDocumentHasMark(RFile *doc, RCharSet *set, int endian)
{
    // No document, no set, or a set without a mark kind means there is no mark to look for.
    if (!doc || !set || set->bomKind == RCharSetRecord::BomNone)
        return false;
    uint8_t mark[8] = {0}, head[8] = {0};
    // WriteBOM fills mark with the set's mark in the given byte order and returns its length n.
    const int n = set->WriteBOM(mark, endian != 0);
    // True only when the mark has a positive length, the file holds at least n bytes, the read
    // returns all n, and they match byte for byte.
    return n > 0 && doc->Size() >= n && doc->ReadBytes(0, n, head) == n &&
           std::memcmp(mark, head, size_t(n)) == 0;
}

} // namespace

// Returns the converter's built-in state block, or a static default when none is available, so
// callers never receive null.
RConvertDialogState *TFormConverter::State()
{
    static RConvertDialogState fallback;
    RConvertDialogState *s = RStateBlocks::BuiltIn<RConvertDialogState>(18);
    return s ? s : &fallback;
}

// Builds a framed panel with three parts: the source combo, the target lists with the mark box,
// and a collapsible options group with the range radios and replacement fields. It then restores
// the size and centres the dialog.
TFormConverter::TFormConverter(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormConverter"));
    setWindowTitle(QStringLiteral("Convert"));
    // Object names matter: connectSlotsByName below wires the on_<name>_<signal> slots by these
    // names.
    auto named = [](QObject *o, const char *name) { o->setObjectName(QLatin1String(name)); };

    ActionHelp = AddHelpAction(this, QStringLiteral("Help"));

    auto *top = new QVBoxLayout(this);
    Frame = new QFrame(this);
    named(Frame, "Frame");
    Frame->setFrameShape(QFrame::StyledPanel);
    top->addWidget(Frame);
    auto *frameBox = new QVBoxLayout(Frame);

    GroupConvertFrom = new QGroupBox(QStringLiteral("Convert From"), Frame);
    named(GroupConvertFrom, "GroupConvertFrom");
    auto *fromBox = new QHBoxLayout(GroupConvertFrom);
    LabelFromCharacterSet = new QLabel(QStringLiteral("S&ource Character Set:"), GroupConvertFrom);
    named(LabelFromCharacterSet, "LabelFromCharacterSet");
    ComboSourceCharSet = new QComboBox(GroupConvertFrom);
    named(ComboSourceCharSet, "ComboSourceCharSet");
    ComboSourceCharSet->setMaxVisibleItems(20);
    LabelFromCharacterSet->setBuddy(ComboSourceCharSet);
    fromBox->addWidget(LabelFromCharacterSet);
    fromBox->addWidget(ComboSourceCharSet, 1);
    frameBox->addWidget(GroupConvertFrom);

    GroupConvertTo = new QGroupBox(QStringLiteral("Convert To"), Frame);
    named(GroupConvertTo, "GroupConvertTo");
    auto *toGrid = new QGridLayout(GroupConvertTo);
    LabelToCharacterSet = new QLabel(QStringLiteral("&Target Character Set:"), GroupConvertTo);
    named(LabelToCharacterSet, "LabelToCharacterSet");
    ListTargetCharSet = new QListWidget(GroupConvertTo);
    named(ListTargetCharSet, "ListTargetCharSet");
    LabelToCharacterSet->setBuddy(ListTargetCharSet);
    LabelToLinefeeds = new QLabel(QStringLiteral("Target &Linefeeds:"), GroupConvertTo);
    named(LabelToLinefeeds, "LabelToLinefeeds");
    ListTargetLinefeeds = new QListWidget(GroupConvertTo);
    named(ListTargetLinefeeds, "ListTargetLinefeeds");
    ListTargetLinefeeds->setMaximumWidth(140);
    LabelToLinefeeds->setBuddy(ListTargetLinefeeds);
    toGrid->addWidget(LabelToCharacterSet, 0, 0);
    toGrid->addWidget(LabelToLinefeeds, 0, 1);
    toGrid->addWidget(ListTargetCharSet, 1, 0);
    toGrid->addWidget(ListTargetLinefeeds, 1, 1);
    CheckBOM = new QCheckBox(QStringLiteral("Include &Byte Order Mark (BOM)"), GroupConvertTo);
    named(CheckBOM, "CheckBOM");
    toGrid->addWidget(CheckBOM, 2, 0, 1, 2);
    frameBox->addWidget(GroupConvertTo, 1);

    GroupOptions = new RGroupBox(Frame);
    named(GroupOptions, "GroupOptions");
    GroupOptions->SetTitle(QStringLiteral("Opt&ions"));
    auto *optionsBox = new QHBoxLayout(GroupOptions);
    GroupRange = RChoiceGroup::Range(GroupOptions, &RadioFile, &RadioSelection,
                                     QStringLiteral("&Entire File"));
    optionsBox->addWidget(GroupRange);
    GroupValue = new QGroupBox(QStringLiteral("Replace Invalid Characters With"), GroupOptions);
    named(GroupValue, "GroupValue");
    auto *valueBox = new QHBoxLayout(GroupValue);
    // Makes one label and edit pair for the replacement value, filling the caller's label and edit
    // pointers through references.
    auto field = [&](QLabel *&label, QLineEdit *&edit, const char *caption, const char *labelName,
                     const char *editName) {
        label = new QLabel(QLatin1String(caption), GroupValue);
        named(label, labelName);
        edit = new QLineEdit(GroupValue);
        named(edit, editName);
        // Narrow, yet wide enough for a code point in any of the three forms.
        FitLineEditToText(edit, QStringLiteral("10FFFFh"));
        // Caps the width at the fitted minimum so the three edits stay the same narrow size.
        edit->setMaximumWidth(edit->minimumWidth());
        label->setBuddy(edit);
        valueBox->addWidget(label);
        valueBox->addWidget(edit);
    };
    field(LabelChar, EditValueChar, "Cha&r:", "LabelChar", "EditValueChar");
    field(LabelHex, EditValueHex, "He&x:", "LabelHex", "EditValueHex");
    field(LabelDecimal, EditValueDecimal, "Deci&mal:", "LabelDecimal", "EditValueDecimal");
    optionsBox->addWidget(GroupValue);
    frameBox->addWidget(GroupOptions);

    ButtonBox = new QDialogButtonBox(this);
    named(ButtonBox, "ButtonBox");
    ButtonConvert = ButtonBox->addButton(QStringLiteral("Con&vert"), QDialogButtonBox::AcceptRole);
    ButtonCancel = ButtonBox->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ButtonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    ButtonConvert->setDefault(true);
    top->addWidget(ButtonBox);

    setTabOrder(ComboSourceCharSet, ListTargetCharSet);
    setTabOrder(ListTargetCharSet, ListTargetLinefeeds);
    setTabOrder(ListTargetLinefeeds, RadioFile);
    setTabOrder(RadioFile, RadioSelection);
    setTabOrder(RadioSelection, EditValueChar);
    setTabOrder(EditValueChar, EditValueHex);
    setTabOrder(EditValueHex, EditValueDecimal);
    setTabOrder(EditValueDecimal, ButtonBox);

    // Runs after every child is named, so the button box, edit, list and radio slots all find
    // their widgets.
    QMetaObject::connectSlotsByName(this);
    // Convert closes the dialog only through its checks.
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Restores the options group's expansion and the last size; a zero or negative stored size
    // gives 520 by 420.
    const RConvertDialogState *s = State();
    GroupOptions->SetCollapsible(1);
    GroupOptions->SetExpanded(s->optionsExpanded, 1);
    if (s->width > 0 && s->height > 0)
        resize(s->width, s->height);
    else
        resize(520, 420);
    DataToolsCentre(this);
}

// Copies the current size and options expansion into the state block, which the constructor reads
// back.
void TFormConverter::StoreGeometry()
{
    RConvertDialogState *s = State();
    s->width = width();
    s->height = height();
    s->optionsExpanded = GroupOptions->expanded ? 1 : 0;
}

// Maps a list entry to a character set. Through endian it also gives a byte order: the order the
// name lookup reports when it is 0 or more, else the page's endian, else 0. Empty text and the
// separator give null and leave the order at -1, so endian then comes from the page.
RCharSet *TFormConverter::SetOfText(const QString &text, int *endian) const
{
    int order = -1;
    RCharSet *set = nullptr;
    if (gConfig && !text.isEmpty() && text != QLatin1String(kConverterSeparator))
        set = static_cast<RCharSet *>(gConfig->FindCharSetByName(text, &order));
    if (endian)
        *endian = order >= 0 ? order : (m_page ? m_page->GetEndian() : 0);
    return set;
}

RCharSet *TFormConverter::GetSourceCharSet() const
{
    return SetOfText(ComboSourceCharSet->currentText(), nullptr);
}

int TFormConverter::GetSourceEndian() const
{
    int endian = 0;
    SetOfText(ComboSourceCharSet->currentText(), &endian);
    return endian;
}

RCharSet *TFormConverter::GetTargetCharSet() const
{
    QListWidgetItem *item = ListTargetCharSet->currentItem();
    // No current row gives null, which HasSomethingToDo and UpdateMarkBox treat as nothing chosen.
    return item ? SetOfText(item->text(), nullptr) : nullptr;
}

int TFormConverter::GetTargetEndian() const
{
    int endian = 0;
    QListWidgetItem *item = ListTargetCharSet->currentItem();
    // With no current row, the empty name skips the lookup, so the endian is the page's.
    SetOfText(item ? item->text() : QString(), &endian);
    return endian;
}

// Row 0 is the (No Change) entry and yields 0. Row r names the target class's kind at index r - 1,
// so row 2 gives the kind GetLinefeedName reports for index 1.
int TFormConverter::GetLinefeedType() const
{
    const int row = ListTargetLinefeeds->currentRow();
    RCharSet *target = GetTargetCharSet();
    if (row <= 0 || !target)
        return 0;
    int kind = 0;
    GetLinefeedName(target->lineFeedClass, row - 1, &kind);
    return kind;
}

int TFormConverter::GetMarkMode() const
{
    // A disabled box means the target has no usable mark kind or the selection does not start the
    // file, so marks are left alone.
    if (!CheckBOM->isEnabled())
        return -1;
    return CheckBOM->isChecked() ? 1 : 0;
}

// Both this value and the replacement are written only by TryConvert, so they reflect the last
// accepted Convert or the stored default.
int TFormConverter::GetRange() const
{
    return State()->range;
}

int TFormConverter::GetReplacement() const
{
    return State()->replacement;
}

// Both lists are filled from one name list, so a combo index and a list row name the same set.
// Both start at the page's set, so by default nothing would change.
void TFormConverter::Prepare(TFormEdit *page)
{
    m_page = page;
    const RConvertDialogState *s = State();
    QStringList names;
    // Without a configuration both lists stay empty and the set getters return null.
    if (gConfig)
        names = gConfig->GetCharSetMenuNames(true, true, 4, QLatin1String(kConverterSeparator),
                                             true);
    ComboSourceCharSet->clear();
    ComboSourceCharSet->addItems(names);
    ListTargetCharSet->clear();
    ListTargetCharSet->addItems(names);
    // The source starts as the page's character set.
    RCharSet *pageSet = page ? page->charSet : nullptr;
    int at = pageSet ? pageSet->FindDisplayName(names, true, true, page->GetEndian() != 0) : -1;
    // A page set missing from the list falls back to the first entry.
    if (at < 0)
        at = 0;
    ComboSourceCharSet->setCurrentIndex(at);
    ListTargetCharSet->setCurrentRow(at);
    // Called directly so the linefeed list and mark box follow the target even if no row-change
    // signal fired.
    on_ListTargetCharSet_currentRowChanged(at);
    // Reset after the rebuild, which would otherwise keep the previous linefeed choice.
    ListTargetLinefeeds->setCurrentRow(0);
    // Selection is offered only when the page has one; the stored range picks the initial radio.
    GroupRange->OfferSelection(page && page->GetSelectionSize() > 0, s->range != 0, true);
    // The replacement byte in its three forms.
    EditValueChar->setText(ConverterCharText(s->replacement));
    EditValueHex->setText(ConverterHexText(s->replacement));
    EditValueDecimal->setText(QString::number(s->replacement));
    // A set with a byte order mark shows whether the document has one.
    CheckBOM->setText(QStringLiteral("Include &Byte Order Mark (BOM)"));
    m_documentHasMark = false;
    // Two modes. When the page's set has no mark kind, the box shows the remembered choice, and
    // TryConvert stores it back. Otherwise it shows whether the file starts with the mark, is not
    // stored, and its label says which.
    if (!pageSet || pageSet->bomKind == RCharSetRecord::BomNone) {
        m_rememberMark = true;
        CheckBOM->setChecked(s->includeMark != 0);
    } else {
        m_rememberMark = false;
        m_documentHasMark =
            ConverterDocumentHasMark(page->GetFile(), pageSet, page->GetEndian());
        CheckBOM->setChecked(m_documentHasMark);
        CheckBOM->setText(CheckBOM->text() + (m_documentHasMark
                                                  ? QStringLiteral(" (currently exists)")
                                                  : QStringLiteral(" (not present)")));
    }
    UpdateMarkBox();
}

// With no target, the box keeps its previous state. A selection range not beginning at offset 0
// disables it, since a mark sits only at the file start. Otherwise the box is enabled only for
// UTF-8 or UTF-16 mark kinds.
void TFormConverter::UpdateMarkBox()
{
    RCharSet *target = GetTargetCharSet();
    if (!target)
        return;
    if (RadioSelection->isChecked() && m_page && m_page->GetSelectionSize() > 0 &&
        m_page->GetSelectionStart() > 0) {
        CheckBOM->setEnabled(false);
        return;
    }
    CheckBOM->setEnabled(target->bomKind == RCharSetRecord::BomUtf8 ||
                         target->bomKind == RCharSetRecord::BomUtf16);
}

void TFormConverter::on_ListTargetCharSet_currentRowChanged(int)
{
    // Keeps the previous linefeed row when the rebuilt list still has it. For example, row 3
    // survives only if the new class has at least 3 kinds, making 4 rows; otherwise it drops to
    // (No Change).
    const int remembered = ListTargetLinefeeds->currentRow();
    ListTargetLinefeeds->clear();
    ListTargetLinefeeds->addItem(QStringLiteral("(No Change)"));
    if (RCharSet *target = GetTargetCharSet()) {
        const int n = GetLinefeedKindCount(target->lineFeedClass);
        for (int i = 0; i < n; ++i)
            ListTargetLinefeeds->addItem(GetLinefeedName(target->lineFeedClass, i, nullptr));
    }
    ListTargetLinefeeds->setCurrentRow(remembered > 0 && remembered < ListTargetLinefeeds->count()
                                           ? remembered
                                           : 0);
    UpdateMarkBox();
}

// False when either set is null. Otherwise true when the source and target positions differ, a
// linefeed kind is chosen, or the mark box would change the file. That last case needs a page set
// with a mark kind and an enabled box that differs from the file's current mark. Comparing
// positions works because both lists hold the same names.
bool TFormConverter::HasSomethingToDo() const
{
    RCharSet *source = GetSourceCharSet();
    RCharSet *target = GetTargetCharSet();
    if (!source || !target)
        return false;
    RCharSet *pageSet = m_page ? m_page->charSet : nullptr;
    bool markChanges = false;
    if (pageSet && pageSet->bomKind != RCharSetRecord::BomNone && CheckBOM->isEnabled())
        markChanges = CheckBOM->isChecked() != m_documentHasMark;
    return ComboSourceCharSet->currentIndex() != ListTargetCharSet->currentRow() ||
           ListTargetLinefeeds->currentRow() > 0 || markChanges;
}

void TFormConverter::TryConvert()
{
    if (!HasSomethingToDo()) {
        DataToolsMessage(1, QStringLiteral("Please choose a conversion to apply to the file."));
        return;
    }
    // One UTF-16 unit at most: a larger value would be cut to another
    // character.
    int error = 0, negative = 0;
    // The decimal field is read because the char and hex handlers copy their value into it.
    const int64_t value =
        ParseInteger(EditValueDecimal->text(), DISPLAY_FORMAT_DECIMAL, &error, true, true,
                     &negative);
    if (error != 0 || negative || value < 0 || value > 0xFFFF) {
        DataToolsMessage(3, QStringLiteral("Invalid byte value."));
        EditValueHex->setFocus();
        return;
    }
    // State is written only after every check passes, so a refused Convert leaves it untouched.
    RConvertDialogState *s = State();
    s->replacement = int32_t(value);
    // The range is stored only when a selection existed, since the radio choice means nothing
    // otherwise.
    if (m_page && m_page->GetSelectionSize() > 0)
        s->range = RadioSelection->isChecked() ? 1 : 0;
    // The mark choice persists only for pages whose set has no mark kind; otherwise the box
    // mirrors the file.
    if (m_rememberMark)
        s->includeMark = CheckBOM->isChecked() ? 1 : 0;
    accept();
}

void TFormConverter::on_ButtonBox_clicked(QAbstractButton *button)
{
    // Convert goes through TryConvert's checks; Help opens its topic and leaves the dialog open.
    if (button == ButtonConvert)
        TryConvert();
    else if (button == ButtonHelp)
        on_ActionHelp_triggered();
}

void TFormConverter::on_ActionHelp_triggered()
{
    DataToolsHelp(QStringLiteral("Convert"));
}

void TFormConverter::on_EditValueChar_textEdited(const QString &text)
{
    // One character fills the other two fields, with a code above 0xFF taken as 0; empty or longer
    // text clears them.
    if (text.size() == 1) {
        const int code = text.at(0).unicode() > 0xFF ? 0 : text.at(0).unicode();
        EditValueHex->setText(ConverterHexText(code));
        EditValueDecimal->setText(QString::number(code));
    } else {
        EditValueHex->clear();
        EditValueDecimal->clear();
    }
}

void TFormConverter::on_EditValueHex_textEdited(const QString &text)
{
    int error = 0, negative = 0;
    const int64_t v = ParseInteger(text, DISPLAY_FORMAT_HEX, &error, true, true, &negative);
    // A parse failure or negative value clears the other fields. There is no upper limit here;
    // TryConvert rejects values above 0xFFFF.
    if (error != 0 || negative || v < 0) {
        EditValueDecimal->clear();
        EditValueChar->clear();
        return;
    }
    EditValueDecimal->setText(QString::number(v));
    EditValueChar->setText(ConverterCharText(v));
}

void TFormConverter::on_EditValueDecimal_textEdited(const QString &text)
{
    int error = 0, negative = 0;
    const int64_t v = ParseInteger(text, DISPLAY_FORMAT_DECIMAL, &error, true, true, &negative);
    // Mirrors the hex handler; for example, 65 fills Hex with 65 in hex form and Char with A.
    if (error != 0 || negative || v < 0) {
        EditValueHex->clear();
        EditValueChar->clear();
        return;
    }
    EditValueHex->setText(ConverterHexText(v));
    EditValueChar->setText(ConverterCharText(v));
}

void TFormConverter::on_ListTargetCharSet_itemActivated(QListWidgetItem *)
{
    // Activation converts at once, but only when something would change, so no warning appears.
    if (HasSomethingToDo())
        TryConvert();
}

void TFormConverter::on_ListTargetLinefeeds_itemActivated(QListWidgetItem *)
{
    if (HasSomethingToDo())
        TryConvert();
}

void TFormConverter::on_RadioFile_clicked()
{
    // The range radios decide whether the mark box can apply.
    UpdateMarkBox();
}

void TFormConverter::on_RadioSelection_clicked()
{
    UpdateMarkBox();
}

void TFormConverter::closeEvent(QCloseEvent *event)
{
    // Not in the middle of a conversion on this thread.
    if (RProgress::GetGui() && RProgress::GetGui()->IsRunning()) {
        // Ignoring the event keeps the dialog open while the progress runs.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormConverter::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is reset to Convert on every showing.
    ButtonConvert->setFocus();
}
