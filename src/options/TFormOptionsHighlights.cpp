// The Highlights page: the rule details, the two colour choices and the
// rule made from a find text.
#include "options/TFormOptions.h"

#include "config/RConfig.h"
#include "config/records/RHighlight.h"
#include "syntax/RTheme.h"
#include "widgets/RColorPicker.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace {

// Theme colour slots that AddHighlightFromText reads with GetColorPair2 to give a new rule its own
// fore and back pair.
constexpr int kHighlightForeSlot = 323;
constexpr int kHighlightBackSlot = 324;

// The Maximum horizontal policy keeps the label column as narrow as its text, so the spare width
// goes to the controls in the columns beside it.
QLabel *RuleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    return label;
}

} // namespace

// Builds the highlight detail controls in code below the form's name row, wires the radio and Edit
// handlers, and registers the show and store hooks at index 1 before the syntax and repository
// pages are set up.
void TFormOptions::SetUpRulePages()
{
    GroupHighlightDetails->setTitle(tr("Highlight Options"));
    QWidget *frame = FrameHighlightDetails;
    // The name row comes from the form; the visible box sits beside it.
    CheckHighlightVisible = new QCheckBox(tr("Visible"), frame);
    // The first nested horizontal layout found under the details layout is taken as the name row.
    if (auto *nameRow = LayoutHighlightDetails->findChild<QHBoxLayout *>())
        nameRow->addWidget(CheckHighlightVisible);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    LayoutHighlightDetails->addLayout(grid);
    int row = 0;
    ComboHighlightMethod = new QComboBox(frame);
    ComboHighlightMethod->addItems({tr("Highlight Bytes"), tr("Highlight Shorts"),
                                    tr("Regular Expression / Find Expression")});
    grid->addWidget(RuleLabel(tr("Method:"), frame), row, 0);
    // The combo spans four columns but stays at its own width because of AlignLeft, while the
    // ranges edit below spans five and stretches.
    grid->addWidget(ComboHighlightMethod, row++, 1, 1, 4, Qt::AlignLeft);
    LabelHighlightRanges = RuleLabel(tr("Ranges:"), frame);
    EditHighlightRanges = new QLineEdit(frame);
    grid->addWidget(LabelHighlightRanges, row, 0);
    grid->addWidget(EditHighlightRanges, row++, 1, 1, 5);
    auto *flags = new QHBoxLayout;
    CheckHighlightMatchCase = new QCheckBox(tr("Match Case"), frame);
    CheckHighlightWholeWord = new QCheckBox(tr("Whole Word"), frame);
    flags->addWidget(CheckHighlightMatchCase);
    flags->addWidget(CheckHighlightWholeWord);
    flags->addStretch(1);
    grid->addLayout(flags, row++, 1, 1, 5);
    ComboHighlightScope = new QComboBox(frame);
    ComboHighlightScope->addItems(
        {tr("Apply to individual files"), tr("Apply to all files that use an Edit As")});
    grid->addWidget(RuleLabel(tr("Scope:"), frame), row, 0);
    grid->addWidget(ComboHighlightScope, row++, 1, 1, 4, Qt::AlignLeft);
    // The two radio buttons lie in different rows, so their handlers keep
    // them exclusive rather than a shared parent.
    LabelHighlightColor = RuleLabel(tr("Color:"), frame);
    RadioHighlightDefault = new QRadioButton(tr("Use Default Highlight Color"), frame);
    // With auto exclusion off, ShowHighlightDetails can also clear both buttons when no rule is
    // shown; Qt will not uncheck the checked button of an auto-exclusive set.
    RadioHighlightDefault->setAutoExclusive(false);
    ButtonHighlightDefaultColor = new QPushButton(tr("Edit"), frame);
    auto *defaultRow = new QHBoxLayout;
    defaultRow->addWidget(RadioHighlightDefault);
    defaultRow->addWidget(ButtonHighlightDefaultColor);
    defaultRow->addStretch(1);
    grid->addWidget(LabelHighlightColor, row, 0);
    grid->addLayout(defaultRow, row++, 1, 1, 5);
    RadioHighlightCustom = new QRadioButton(tr("Custom Color:"), frame);
    RadioHighlightCustom->setAutoExclusive(false);
    LabelHighlightColorFore = RuleLabel(tr("Fore:"), frame);
    LabelHighlightColorBack = RuleLabel(tr("Back:"), frame);
    ColorHighlightCustomFore = new RColorPicker(frame);
    ColorHighlightCustomBack = new RColorPicker(frame);
    ColorHighlightCustomFore->setObjectName(QStringLiteral("ColorHighlightCustomFore"));
    ColorHighlightCustomBack->setObjectName(QStringLiteral("ColorHighlightCustomBack"));
    for (RColorPicker *picker : {ColorHighlightCustomFore, ColorHighlightCustomBack})
        picker->setMinimumWidth(70);
    auto *customRow = new QHBoxLayout;
    customRow->addWidget(RadioHighlightCustom);
    customRow->addSpacing(6);
    customRow->addWidget(LabelHighlightColorFore);
    customRow->addWidget(ColorHighlightCustomFore);
    customRow->addSpacing(6);
    customRow->addWidget(LabelHighlightColorBack);
    customRow->addWidget(ColorHighlightCustomBack);
    customRow->addStretch(1);
    grid->addLayout(customRow, row++, 1, 1, 5);
    // Column 5 takes all extra width, so only the items that span into it grow when the dialog
    // widens.
    grid->setColumnStretch(5, 1);

    connect(RadioHighlightDefault, &QRadioButton::clicked, this,
            &TFormOptions::on_RadioHighlightDefault_clicked);
    connect(RadioHighlightCustom, &QRadioButton::clicked, this,
            &TFormOptions::on_RadioHighlightCustom_clicked);
    connect(ButtonHighlightDefaultColor, &QPushButton::clicked, this,
            &TFormOptions::on_ButtonHighlightDefaultColor_clicked);
    // Index 1 is the highlight list kind, the kind AddHighlightFromText checks for; the cast
    // assumes every record passed for that kind is an RHighlight.
    ShowItemHooks[1] = [](TFormOptions *d, void *record) {
        d->ShowHighlightDetails(static_cast<RHighlight *>(record));
    };
    StoreItemHooks[1] = [](TFormOptions *d, void *record) {
        d->StoreHighlightDetails(static_cast<RHighlight *>(record));
    };
    SetUpSyntaxPage();
    SetUpRepositoryPage();
}

// Combo index 2 is the expression method. It renames the text label, and the case and whole-word
// boxes are enabled only while a rule is current and uses that method.
void TFormOptions::UpdateHighlightMethodControls()
{
    const bool expression = ComboHighlightMethod->currentIndex() == 2;
    LabelHighlightRanges->setText(expression ? tr("Expression:") : tr("Ranges:"));
    const bool on = expression && CurrentHighlight;
    CheckHighlightMatchCase->setEnabled(on);
    CheckHighlightWholeWord->setEnabled(on);
}

// The fore and back labels and pickers follow the custom radio; when neither radio is checked, as
// with no rule shown, they are disabled.
void TFormOptions::UpdateHighlightColorControls()
{
    const bool custom = RadioHighlightCustom->isChecked();
    for (QWidget *w :
         std::initializer_list<QWidget *>{LabelHighlightColorFore, ColorHighlightCustomFore,
                                          LabelHighlightColorBack, ColorHighlightCustomBack})
        w->setEnabled(custom);
}

// A null rule clears the controls. A method outside 0 to 2 shows as the first method, so a stored
// 5 appears as Highlight Bytes, and any scope other than 1 shows as 0.
void TFormOptions::ShowHighlightDetails(RHighlight *h)
{
    CheckHighlightVisible->setChecked(h && h->visible);
    ComboHighlightMethod->setCurrentIndex(h && h->method >= 0 && h->method <= 2 ? h->method : 0);
    EditHighlightRanges->setText(h ? h->GetFirstText() : QString());
    CheckHighlightMatchCase->setChecked(h && h->matchCase);
    CheckHighlightWholeWord->setChecked(h && h->wholeWord);
    ComboHighlightScope->setCurrentIndex(h && h->scope == 1 ? 1 : 0);
    const bool custom = h && h->useCustomColor;
    // Without a rule neither colour choice is on and the pickers keep
    // what they showed.
    RadioHighlightDefault->setChecked(h && !custom);
    RadioHighlightCustom->setChecked(custom);
    if (h) {
        // The pickers are only refreshed when a rule exists.
        ColorHighlightCustomFore->SetColor(h->customColor.fore, false, 1, true);
        ColorHighlightCustomBack->SetColor(h->customColor.back, false, 1, true);
    }
    UpdateHighlightColorControls();
    UpdateHighlightMethodControls();
}

// Does nothing for a null rule. The name is read from EditHighlightName, which sits in the form's
// name row rather than in the controls built here.
void TFormOptions::StoreHighlightDetails(RHighlight *h)
{
    if (!h)
        return;
    h->name = EditHighlightName->text();
    h->SetMethod(ComboHighlightMethod->currentIndex());
    h->visible = CheckHighlightVisible->isChecked() ? 1 : 0;
    // A changed text must reach the tables too, not only a new entry.
    const QString text = EditHighlightRanges->text();
    // An empty entry list still gets SetFirstText, even when the edit holds an empty string.
    if (h->entries.empty() || h->entries.front().text != text)
        h->SetFirstText(text);
    // The picker colours are stored even when the default colour is chosen, so they come back if
    // the user switches to custom later.
    h->SetCustomColor(RadioHighlightCustom->isChecked() ? 1 : 0,
                      RColor(ColorHighlightCustomFore->colour, ColorHighlightCustomBack->colour));
    h->matchCase = CheckHighlightMatchCase->isChecked() ? 1 : 0;
    h->wholeWord = CheckHighlightWholeWord->isChecked() ? 1 : 0;
    // The scope combo index is stored as is: 0 for individual files, 1 for Edit As.
    h->scope = ComboHighlightScope->currentIndex();
    UpdateHighlightMethodControls();
}

// With auto exclusion off, clicking an already checked radio would uncheck it, so both handlers
// set both buttons explicitly.
void TFormOptions::on_RadioHighlightDefault_clicked()
{
    RadioHighlightDefault->setChecked(true);
    RadioHighlightCustom->setChecked(false);
    UpdateHighlightColorControls();
}

void TFormOptions::on_RadioHighlightCustom_clicked()
{
    RadioHighlightCustom->setChecked(true);
    RadioHighlightDefault->setChecked(false);
    UpdateHighlightColorControls();
}

// Switches to page 6 and selects the "Highlighting (Text)" row at any depth of TreeColors. If the
// row is missing, only the page changes.
void TFormOptions::on_ButtonHighlightDefaultColor_clicked()
{
    SetPage(6);
    const QList<QTreeWidgetItem *> rows = TreeColors->findItems(
        QStringLiteral("Highlighting (Text)"), Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (rows.isEmpty())
        return;
    TreeColors->setCurrentItem(rows.first());
    TreeColors->scrollToItem(rows.first(), QAbstractItemView::PositionAtTop);
}

// Drops each backslash together with the character after it, everything inside parentheses (nested
// depth is counted) and inside square brackets (not nested). It keeps only letters and digits. For
// example, "foo(bar)\d+[xy]z" keeps f, o, o and z and returns "Highlight_fooz". If nothing is
// kept, it returns an empty string.
QString TFormOptions::MakeHighlightName(const QString &text)
{
    QString kept;
    int group = 0;
    bool inClass = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (ch == QLatin1Char('(')) {
            ++group;
            continue;
        }
        // A stray closing parenthesis with no open group is skipped without driving the depth
        // negative.
        if (ch == QLatin1Char(')')) {
            if (group > 0)
                --group;
            continue;
        }
        if (ch == QLatin1Char('[')) {
            inClass = true;
            continue;
        }
        if (ch == QLatin1Char(']')) {
            inClass = false;
            continue;
        }
        if (group || inClass)
            continue;
        const ushort u = ch.unicode();
        const bool ascii =
            (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        // ASCII punctuation, including underscore, is never kept; above 127 any Unicode letter or
        // number is kept.
        if (ascii || (u >= 128 && ch.isLetterOrNumber()))
            kept += ch;
    }
    return kept.isEmpty() ? QString() : QStringLiteral("Highlight_") + kept;
}

// Works only while the highlight list is shown. It adds a new rule through NewListItem and fills
// it as an expression rule. Bit 0 of flags sets Match Case and bit 1 sets Whole Word, so flags 3
// sets both.
void TFormOptions::AddHighlightFromText(const QString &text, int flags)
{
    if (CurrentListKind != 1)
        return;
    NewListItem();
    RHighlight *h = CurrentHighlight;
    if (!h)
        return;
    // The previous updating state is saved and put back afterwards, so a caller that was already
    // updating keeps its state.
    const bool wasUpdating = IsListUpdating();
    SetListUpdating(true);
    const QString proposal = MakeHighlightName(text);
    if (!proposal.isEmpty()) {
        bool taken = false;
        // A proposal already used by any working highlight is replaced with MakeUniqueName; an
        // empty proposal leaves the rule's name untouched.
        for (int i = 0; i < WorkHighlights.Count && !taken; ++i)
            taken = WorkHighlights.At<RHighlight>(i)->name == proposal;
        h->name = taken ? MakeUniqueName(1, proposal) : proposal;
    }
    h->SetMethod(2);
    h->scope = 0;
    h->SetFirstText(text);
    // The rule's own pair: used once the user switches to a custom colour.
    h->customColor = RTheme::Current().GetColorPair2(kHighlightForeSlot, kHighlightBackSlot);
    h->matchCase = (flags & 1) ? 1 : 0;
    h->wholeWord = (flags & 2) ? 1 : 0;
    // The list is marked changed and refilled before the details are shown, and the last row is
    // taken to be the new rule.
    MarkListChanged(1);
    FillList(1);
    SetListUpdating(wasUpdating);
    ShowListItem(1, WorkHighlights.Count - 1);
}
