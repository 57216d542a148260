/*
 * Builds a dialog that picks one character from a character-set chart, or from a typed hexadecimal
 * code point. Setup must run before the dialog is shown. It fills the combo from the caller's list
 * of sets, keeps that list for later lookups by index, and keeps the chart on the page it was
 * showing. Choosing a set in the combo loads it into the chart, and typing a code point selects a
 * cell. The dialog closes as accepted on a chart click, on Select with a chosen symbol, or on
 * Reset, which also sets resetFlag to 1.
 */
#include "tools/TFormInsertSymbol.h"
#include "ui/RWidgetText.h"

#include "base/containers/RList.h"
#include "base/text/RTypedValue.h"
#include "document/RCharSet.h"
#include "tools/RCharSetViewer.h"
#include "tools/RDataToolsSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Removes every '&' from the set's name, so "Sym&bol" shows as "Symbol"; Setup's search for
// "Unicode" matches against these stripped names.
QString SymbolSetName(const RCharSet *set)
{
    QString name = set->name;
    return name.remove(QLatin1Char('&'));
}

} // namespace

TFormInsertSymbol::TFormInsertSymbol(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    // The object names let connectSlotsByName bind the on_<name>_<signal> slots; renaming a widget
    // silently unbinds its slot.
    setObjectName(QStringLiteral("FormInsertSymbol"));
    setWindowTitle(QStringLiteral("Insert Symbol"));
    resize(421, 325);
    ActionHelp = AddHelpAction(this, QStringLiteral("Help"));

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    auto *row = new QHBoxLayout;
    LabelCharSet = new QLabel(QStringLiteral("Character Set:"), this);
    LabelCharSet->setObjectName(QStringLiteral("LabelCharSet"));
    ComboCharSet = new QComboBox(this);
    ComboCharSet->setObjectName(QStringLiteral("ComboCharSet"));
    EditCode = new QLineEdit(this);
    EditCode->setObjectName(QStringLiteral("EditCode"));
    EditCode->setMaximumWidth(80);
    row->addWidget(LabelCharSet);
    row->addWidget(ComboCharSet);
    row->addStretch(1);
    row->addWidget(EditCode);
    top->addLayout(row);
    CharSetViewer = new RCharSetViewerArea(this);
    CharSetViewer->setObjectName(QStringLiteral("CharSetViewer"));
    CharSetViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    top->addWidget(CharSetViewer, 1);
    LabelDrag = new QLabel(QStringLiteral("(drag-and-drop to insert symbols)"), this);
    LabelDrag->setObjectName(QStringLiteral("LabelDrag"));
    LabelDrag->setAlignment(Qt::AlignCenter);
    top->addWidget(LabelDrag);
    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    ButtonSelect = ButtonBox->addButton(QStringLiteral("&Select"), QDialogButtonBox::AcceptRole);
    ButtonCancel = ButtonBox->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ButtonReset = ButtonBox->addButton(QStringLiteral("&Reset"), QDialogButtonBox::ResetRole);
    ButtonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    ButtonSelect->setDefault(true);
    top->addWidget(ButtonBox);
    // Binds only objects that already exist, so it must follow the creation of every named child.
    // Accepting is left to on_ButtonBox_clicked so that Select can refuse; only rejected is wired
    // straight to the dialog.
    QMetaObject::connectSlotsByName(this);
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setWindowIcon(QIcon());
}

void TFormInsertSymbol::Setup(int mode, const QFont &font, RList *charSets)
{
    // Read before the set is replaced and reapplied at the end, after the new set has been loaded
    // into the chart.
    const int page = CharSetViewer->GetPage();
    // Cleared so that a Reset from an earlier run does not carry into this one.
    resetFlag = 0;
    setWindowTitle(mode == 100 ? QStringLiteral("Insert Symbol") : QStringLiteral("Change Symbol"));
    LabelDrag->setVisible(mode == 100);
    CharSetViewer->SetFont(font);
    m_charSets = charSets;
    // The name of the set shown in the previous run, read before the combo is cleared.
    const QString remembered = ComboCharSet->currentText();
    {
        // While the combo is refilled, its signals are blocked so that the handler does not run
        // against a half-built combo; it is called once by hand at the end.
        const QSignalBlocker block(ComboCharSet);
        ComboCharSet->clear();
        for (int i = 0; charSets && i < charSets->Count; ++i)
            ComboCharSet->addItem(SymbolSetName(charSets->At<RCharSet>(i)));
    }
    // The remembered set, else Unicode, else the first.
    int at = ComboCharSet->findText(remembered, Qt::MatchExactly);
    if (remembered.isEmpty() || at < 0)
        at = ComboCharSet->findText(QStringLiteral("Unicode"), Qt::MatchExactly);
    // When neither the remembered set nor "Unicode" is found, the first set is used; with an empty
    // list the handler below returns early.
    if (at < 0)
        at = 0;
    ComboCharSet->setCurrentIndex(at);
    // Called directly because the combo's index may already equal at, for example 0 after the
    // first addItem, and then no signal would fire.
    on_ComboCharSet_currentIndexChanged(at);
    CharSetViewer->SetPage(page);
}

void TFormInsertSymbol::on_ComboCharSet_currentIndexChanged(int index)
{
    // Guards against a missing list and against -1 or stale indexes.
    if (!m_charSets || index < 0 || index >= m_charSets->Count)
        return;
    CharSetViewer->SetCharSet(m_charSets->At<RCharSet>(index));
    // Typed codes are code points, so the field is enabled only while the chart shows a Unicode
    // set.
    EditCode->setEnabled(CharSetViewer->Viewer->IsUnicodeSet());
}

void TFormInsertSymbol::SetSelectedCell(int cell)
{
    CharSetViewer->SetViewerValue(cell);
}

void TFormInsertSymbol::SetSelectedChar(int code)
{
    CharSetViewer->SetSelectedChar(code);
}

void TFormInsertSymbol::SelectCode(int code)
{
    CharSetViewer->SelectCode(code);
}

int TFormInsertSymbol::GetSelectedChar() const
{
    return CharSetViewer->GetSelectedChar();
}

void TFormInsertSymbol::on_EditCode_textEdited(const QString &text)
{
    // For example, " U+00E9 " is trimmed, loses its prefix and parses as hex 0xE9, which is 233.
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("U+"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    int error = 0;
    const int64_t code = ParseInteger(digits, DISPLAY_FORMAT_HEX, &error, false, false, nullptr);
    // Partial or empty text leaves the current selection as it is.
    if (error != 0)
        return;
    // A code past the chart's pages would select another character.
    const int64_t last = int64_t(CharSetViewer->Viewer->GetMaxPage()) * 256 + 255;
    // The chart has 256 cells per page, so a maximum page of 2 gives last = 2*256+255 = 767.
    // Out-of-range codes clear both the value and the character, then repaint.
    if (code < 0 || code > last) {
        CharSetViewer->SetViewerValue(-1);
        CharSetViewer->SetSelectedChar(-1);
        CharSetViewer->Viewer->update();
        return;
    }
    CharSetViewer->SelectCode(int(code));
}

// The clicked code is not used; the caller reads GetSelectedChar after the dialog is accepted.
void TFormInsertSymbol::on_CharSetViewer_CharClicked(int)
{
    accept();
}

void TFormInsertSymbol::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonSelect) {
        // Without a chart value the dialog stays open.
        if (CharSetViewer->GetViewerValue() < 0) {
            DataToolsMessage(3, QStringLiteral("Please selected a symbol by clicking on the chart "
                                               "or entering a Unicode code point."));
            return;
        }
        accept();
    } else if (button == ButtonReset) {
        // The caller tells a reset from a pick by this flag, because both end in accept.
        resetFlag = 1;
        accept();
    } else if (button == ButtonHelp) {
        on_ActionHelp_triggered();
    }
}

void TFormInsertSymbol::on_ActionHelp_triggered()
{
    DataToolsHelp(QStringLiteral("OptionsCharSets"));
}
