/*
 * A popup panel for the find bar's options. ShowOptions copies an RFindSettings object into check
 * boxes, radio buttons and edit fields, hides the boxes that don't belong to the current mode, and
 * disables those that don't apply to variable find types. A few boxes write to the settings at
 * once and ask the owning bar to refresh its rows, hex bytes or options button. CopyBack stores
 * the rest when the popup closes, whether through the close button, Escape or Enter, or a hide
 * event, and m_applied limits that copy to once per showing. Place sizes the popup to its layout
 * and puts it above or below an anchor point, then keeps it on screen.
 */
#include "find/TFormFindBarOptions.h"
#include "find/RBarWidgets.h"

#include "base/text/RFormat.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWindowPlacement.h"
#include "find/TFormFindBar.h"
#include "page/TFormEdit.h"
#include "search/RFindRanges.h"
#include "search/RFindSettings.h"
#include "widgets/RColorPicker.h"
#include "widgets/RGroupBox.h"
#include "widgets/RToolButton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Creates a check box owned by parent, gives it an object name, appends it to layout and returns
// it so the caller can keep the pointer.
QCheckBox *FindOptionsCheck(QWidget *parent, QLayout *layout, const char *name,
                            const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    layout->addWidget(c);
    return c;
}

// True for every find type from FIND_VAR_NAME through FIND_VAR_COMMENT inclusive; ShowOptions
// disables the options that don't apply to such types.
bool FindOptionsIsVariableType(int type)
{
    return type >= FIND_VAR_NAME && type <= FIND_VAR_COMMENT;
}

// The colour pair is stored as (foreground, background) values.
int FindOptionsColour(const RColorPicker *picker)
{
    // Returns the picker's colour field unchanged; it is read once for the foreground picker and
    // once for the background picker.
    return picker->colour;
}
} // namespace

// The Qt::Popup flag makes this a top-level popup that Qt hides when the user clicks outside it,
// which reaches event() as a Hide event. m_bar is set here and replaced by each ShowOptions call.
TFormFindBarOptions::TFormFindBarOptions(TFormFindBar *bar)
    : QWidget(bar, Qt::Popup), m_bar(bar)
{
    InitFindIcons();
    setObjectName(QStringLiteral("FormFindBarOptions"));
    setWindowTitle(QStringLiteral("Dialog"));
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(8, 6, 8, 8);
    top->setSpacing(3);

    auto *head = new QHBoxLayout;
    auto *checks = new QVBoxLayout;
    // Stretch 1 gives the check column all spare width, so the close button stays at the right
    // edge.
    head->addLayout(checks, 1);
    ButtonClose = new QToolButton(this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setText(QStringLiteral("..."));
    ButtonClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    ButtonClose->setAutoRaise(true);
    // AlignTop keeps the close button in the top corner instead of centring it beside the tall
    // check column.
    head->addWidget(ButtonClose, 0, Qt::AlignTop);
    top->addLayout(head);

    CheckFindAllOccurances = FindOptionsCheck(this, checks, "CheckFindAllOccurances",
                                              QStringLiteral("&Find All Occurrences"));
    CheckShowAllReplacements = FindOptionsCheck(this, checks, "CheckShowAllReplacements",
                                                QStringLiteral("S&how All Replacements"));
    CheckPadWithZeros =
        FindOptionsCheck(this, checks, "CheckPadWithZeros", QStringLiteral("&Pad With Zeros"));
    CheckMatchCase =
        FindOptionsCheck(this, checks, "CheckMatchCase", QStringLiteral("Match Ca&se (C)"));
    CheckWholeWord =
        FindOptionsCheck(this, checks, "CheckWholeWord", QStringLiteral("Match &Whole Word (W)"));
    CheckRegularExpressions =
        FindOptionsCheck(this, checks, "CheckRegularExpressions",
                         QStringLiteral("Search with Regular E&xpressions (R)"));
    CheckWildcardSearch = FindOptionsCheck(this, checks, "CheckWildcardSearch",
                                           QStringLiteral("S&earch with Wildcards"));
    CheckMultipleRanges = FindOptionsCheck(this, checks, "CheckMultipleRanges",
                                           QStringLiteral("Allow &Multiple Find Ranges"));
    CheckListAllFiles =
        FindOptionsCheck(this, checks, "CheckListAllFiles", QStringLiteral("L&ist All Files"));
    CheckSubdirectories = FindOptionsCheck(this, checks, "CheckSubdirectories",
                                           QStringLiteral("Include Su&bdirectories"));

    auto *groups = new QHBoxLayout;
    GroupDirection = new QGroupBox(QStringLiteral("Direction"), this);
    GroupDirection->setObjectName(QStringLiteral("GroupDirection"));
    auto *dir = new QVBoxLayout(GroupDirection);
    RadioUp = new QRadioButton(QStringLiteral("&Up"), GroupDirection);
    RadioUp->setObjectName(QStringLiteral("RadioUp"));
    RadioDown = new QRadioButton(QStringLiteral("&Down"), GroupDirection);
    RadioDown->setObjectName(QStringLiteral("RadioDown"));
    dir->addWidget(RadioUp);
    dir->addWidget(RadioDown);
    groups->addWidget(GroupDirection);
    GroupRange = new QGroupBox(QStringLiteral("Range"), this);
    GroupRange->setObjectName(QStringLiteral("GroupRange"));
    auto *range = new QVBoxLayout(GroupRange);
    ButtonLockRange = new QToolButton(GroupRange);
    ButtonLockRange->setObjectName(QStringLiteral("ButtonLockRange"));
    ButtonLockRange->setText(QStringLiteral("Lock"));
    ButtonLockRange->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    range->addWidget(ButtonLockRange);
    groups->addWidget(GroupRange);
    top->addLayout(groups);

    GroupFloat = new QGroupBox(QStringLiteral("Float"), this);
    GroupFloat->setObjectName(QStringLiteral("GroupFloat"));
    auto *fl = new QHBoxLayout(GroupFloat);
    LabelTolerance = new QLabel(QStringLiteral("F&loat Find Tolerance:"), GroupFloat);
    LabelTolerance->setObjectName(QStringLiteral("LabelTolerance"));
    EditTolerance = new QLineEdit(GroupFloat);
    EditTolerance->setObjectName(QStringLiteral("EditTolerance"));
    // The buddy lets the label's &l mnemonic move focus into the tolerance edit.
    LabelTolerance->setBuddy(EditTolerance);
    LabelTolerancePlusMinus = new QLabel(QStringLiteral("(+/-)"), GroupFloat);
    LabelTolerancePlusMinus->setObjectName(QStringLiteral("LabelTolerancePlusMinus"));
    fl->addWidget(LabelTolerance);
    fl->addWidget(EditTolerance);
    fl->addWidget(LabelTolerancePlusMinus);
    top->addWidget(GroupFloat);

    GroupAdvancedOptions = new RGroupBox(this);
    GroupAdvancedOptions->setObjectName(QStringLiteral("GroupAdvancedOptions"));
    GroupAdvancedOptions->SetTitle(QStringLiteral("Advanced &Options"));
    GroupAdvancedOptions->SetCollapsible(1);
    auto *adv = new QGridLayout(GroupAdvancedOptions);
    auto *advChecks = new QVBoxLayout;
    // The check column spans all four grid columns; rows 2 and 3 below put a label across columns
    // 0–1 and a fixed-width edit in column 2.
    adv->addLayout(advChecks, 0, 0, 1, 4);
    CheckIncremental = FindOptionsCheck(GroupAdvancedOptions, advChecks, "CheckIncremental",
                                        QStringLiteral("Incremen&tal Search"));
    CheckAllowWrapping = FindOptionsCheck(GroupAdvancedOptions, advChecks, "CheckAllowWrapping",
                                          QStringLiteral("Allow Wrappin&g"));
    CheckAllowTypeSpecifiers =
        FindOptionsCheck(GroupAdvancedOptions, advChecks, "CheckAllowTypeSpecifiers",
                         QStringLiteral("Allow T&ype Specifiers"));
    CheckHideAfterSearch = FindOptionsCheck(GroupAdvancedOptions, advChecks, "CheckHideAfterSearch",
                                            QStringLiteral("Hide Find Bar after Search"));
    CheckQuickFindNextPrevious =
        FindOptionsCheck(GroupAdvancedOptions, advChecks, "CheckQuickFindNext",
                         QStringLiteral("Quick Find Next/Previous"));
    CheckSymbolicLinks = FindOptionsCheck(GroupAdvancedOptions, advChecks, "CheckSymbolicLinks",
                                          QStringLiteral("Follow Symbolic Links"));
    CheckCustomColor = new QCheckBox(QStringLiteral("Use C&ustom Color:"), GroupAdvancedOptions);
    CheckCustomColor->setObjectName(QStringLiteral("CheckCustomColor"));
    LabelColorFore = new QLabel(QStringLiteral("Fore:"), GroupAdvancedOptions);
    LabelColorFore->setObjectName(QStringLiteral("LabelColorFore"));
    ColorCustomFore = new RColorPicker(GroupAdvancedOptions);
    ColorCustomFore->setObjectName(QStringLiteral("ColorCustomFore"));
    LabelColorBack = new QLabel(QStringLiteral("Back:"), GroupAdvancedOptions);
    LabelColorBack->setObjectName(QStringLiteral("LabelColorBack"));
    ColorCustomBack = new RColorPicker(GroupAdvancedOptions);
    ColorCustomBack->setObjectName(QStringLiteral("ColorCustomBack"));
    auto *colours = new QHBoxLayout;
    colours->addWidget(CheckCustomColor);
    colours->addWidget(LabelColorFore);
    colours->addWidget(ColorCustomFore);
    colours->addWidget(LabelColorBack);
    colours->addWidget(ColorCustomBack);
    colours->addStretch();
    adv->addLayout(colours, 1, 0, 1, 4);
    CheckLimitOccurrences =
        new QCheckBox(QStringLiteral("Limit Find Occurrences:"), GroupAdvancedOptions);
    CheckLimitOccurrences->setObjectName(QStringLiteral("CheckLimitOccurrences"));
    EditLimitOccurrences = new QLineEdit(GroupAdvancedOptions);
    EditLimitOccurrences->setObjectName(QStringLiteral("EditLimitOccurrences"));
    EditLimitOccurrences->setFixedWidth(90);
    adv->addWidget(CheckLimitOccurrences, 2, 0, 1, 2);
    adv->addWidget(EditLimitOccurrences, 2, 2);
    LabelWilcardLength =
        new QLabel(QStringLiteral("Maximum Wildcard Match Length:"), GroupAdvancedOptions);
    LabelWilcardLength->setObjectName(QStringLiteral("LabelWilcardLength"));
    EditWildcardLength = new QLineEdit(GroupAdvancedOptions);
    EditWildcardLength->setObjectName(QStringLiteral("EditWildcardLength"));
    EditWildcardLength->setFixedWidth(90);
    adv->addWidget(LabelWilcardLength, 3, 0, 1, 2);
    adv->addWidget(EditWildcardLength, 3, 2);
    // Column 3 takes all spare width, so the edits in column 2 stay beside their labels instead of
    // drifting right.
    adv->setColumnStretch(3, 1);
    top->addWidget(GroupAdvancedOptions);

    connect(ButtonClose, &QToolButton::clicked, this, &TFormFindBarOptions::on_ButtonClose_clicked);
    // Expanding shows every row of the group; the in-files row only
    // belongs to the in-files modes.
    connect(GroupAdvancedOptions, &RGroupBox::groupExpanded, this,
            &TFormFindBarOptions::ShowModeAdvancedOptions);
    // These are wired to clicked, not toggled, so the setChecked calls in ShowOptions and in the
    // regex/wildcard handlers don't run the handlers or write settings.
    connect(CheckMatchCase, &QCheckBox::clicked, this,
            &TFormFindBarOptions::on_CheckMatchCase_clicked);
    connect(CheckWholeWord, &QCheckBox::clicked, this,
            &TFormFindBarOptions::on_CheckWholeWord_clicked);
    connect(CheckAllowTypeSpecifiers, &QCheckBox::clicked, this,
            &TFormFindBarOptions::on_CheckAllowTypeSpecifiers_clicked);
    connect(CheckPadWithZeros, &QCheckBox::clicked, this,
            &TFormFindBarOptions::on_CheckPadWithZeros_clicked);
    connect(CheckRegularExpressions, &QCheckBox::clicked, this,
            &TFormFindBarOptions::on_CheckRegularExpressions_clicked);
    connect(CheckWildcardSearch, &QCheckBox::clicked, this,
            &TFormFindBarOptions::on_CheckWildcardSearch_clicked);
    connect(CheckCustomColor, &QCheckBox::clicked, this,
            &TFormFindBarOptions::on_CheckCustomColor_clicked);
    connect(CheckLimitOccurrences, &QCheckBox::clicked, this,
            &TFormFindBarOptions::on_CheckLimitOccurrences_clicked);
    connect(ButtonLockRange, &QToolButton::clicked, this,
            &TFormFindBarOptions::on_ButtonLockRange_clicked);
    connect(ColorCustomFore, &RColorPicker::ColorChanged, this,
            &TFormFindBarOptions::on_ColorCustomFore_ColorChanged);
    connect(ColorCustomBack, &RColorPicker::ColorChanged, this,
            &TFormFindBarOptions::on_ColorCustomBack_ColorChanged);

    // A single-shot 10 ms timer that ShowOptions starts just before show(). It runs Place a second
    // time after pending layout work has been handled, because showEvent places the popup before
    // its size has settled.
    m_refit.setSingleShot(true);
    m_refit.setInterval(10);
    connect(&m_refit, &QTimer::timeout, this, [this] {
        m_refit.stop();
        Place();
    });
}

// Loads settings into the controls and opens the popup at the anchor. When barsBelow is nonzero,
// the popup's bottom edge sits at the anchor's top. When it is zero, the popup opens just under
// anchorRect. m_mode controls which boxes are shown: 0 shows find-all and multiple ranges, 1 shows
// show-all-replacements, 1 or 3 shows pad-with-zeros, and 2 or more shows the file options. For
// example, mode 3 shows pad-with-zeros and the file boxes and hides find-all.
void TFormFindBarOptions::ShowOptions(RToolButton *anchorButton, int barsBelow,
                                      const QRect &anchorRect, TFormFindBar *owner,
                                      RFindSettings *settings, int mode, int findType,
                                      TFormEdit *page, int advancedExpanded)
{
    m_page = page;
    m_bar = owner;
    m_settings = settings;
    m_mode = mode;
    m_findType = findType;
    m_barsBelow = barsBelow;
    m_anchor = anchorRect.topLeft();
    // QRect::bottom() is top + height - 1, so a rect at y 100 with height 20 gives bottom 119 and
    // the popup opens at y 120.
    if (!barsBelow)
        m_anchor.setY(anchorRect.bottom() + 1);
    // Only one anchor button shows its popup open.
    if (m_anchorButton)
        m_anchorButton->SetPopupOpen(0);
    m_anchorButton = anchorButton;
    if (anchorButton)
        anchorButton->SetPopupOpen(1);
    // The advanced group gets the same anchor point and the same above/below choice as the popup.
    GroupAdvancedOptions->anchored = barsBelow ? 1 : 0;
    GroupAdvancedOptions->anchorX = m_anchor.x();
    GroupAdvancedOptions->anchorY = m_anchor.y();
    ClearStatusMessage();
    GroupAdvancedOptions->SetExpanded(advancedExpanded, 0);
    // The boxes from the settings; those of other modes hidden.
    const RFindSettings &s = *settings;
    const bool variable = FindOptionsIsVariableType(findType);
    // Modes 2 and above are the in-files modes; only they show the list-all-files, subdirectory
    // and symbolic-link boxes.
    const bool files = mode >= 2;
    CheckFindAllOccurances->setChecked(s.FindAllOccurrences);
    CheckFindAllOccurances->setVisible(mode == 0);
    CheckFindAllOccurances->setEnabled(!variable);
    CheckShowAllReplacements->setChecked(s.ShowAllReplacements);
    CheckShowAllReplacements->setVisible(mode == 1);
    CheckPadWithZeros->setChecked(s.PadWithZeros);
    CheckPadWithZeros->setVisible(mode == 1 || mode == 3);
    CheckMatchCase->setChecked(s.MatchCase);
    CheckWholeWord->setChecked(s.WholeWord);
    // Method is 0 for plain text, 1 for wildcards and 2 for regular expressions, so at most one of
    // these two boxes starts checked.
    CheckRegularExpressions->setChecked(s.Method == 2);
    CheckRegularExpressions->setEnabled(!variable);
    CheckWildcardSearch->setChecked(s.Method == 1);
    CheckWildcardSearch->setEnabled(!variable);
    CheckMultipleRanges->setChecked(s.AllowMultipleFindRanges);
    CheckMultipleRanges->setVisible(mode == 0);
    CheckMultipleRanges->setEnabled(!variable);
    CheckListAllFiles->setChecked(s.ListAllFiles);
    CheckListAllFiles->setVisible(files);
    CheckSubdirectories->setChecked(s.IncludeSubdirectories);
    CheckSubdirectories->setVisible(files);
    // Down decides between the two radio buttons: any nonzero value checks Down and zero checks
    // Up.
    RadioDown->setChecked(s.Down != 0);
    RadioUp->setChecked(s.Down == 0);
    GroupRange->setEnabled(!variable);
    GroupFloat->setVisible(findType == FIND_FLOAT || findType == FIND_DOUBLE);
    EditTolerance->setText(s.Tolerance);
    CheckIncremental->setChecked(s.IncrementalSearch);
    CheckAllowWrapping->setChecked(s.AllowWrapping);
    CheckAllowTypeSpecifiers->setChecked(s.AllowTypeSpecifiers);
    CheckHideAfterSearch->setChecked(s.HideFindBarAfterSearch);
    CheckQuickFindNextPrevious->setChecked(s.QuickFindNextPrevious);
    CheckSymbolicLinks->setChecked(s.FollowSymbolicLinks);
    // Must come after m_mode is assigned above, because the symbolic-link box's visibility depends
    // on the mode and on the group's expanded state.
    ShowModeAdvancedOptions();
    CheckCustomColor->setChecked(s.UseCustomColor);
    CheckCustomColor->setEnabled(!variable);
    ColorCustomFore->SetColor(s.CustomColor.fore, false, 1, true);
    ColorCustomBack->SetColor(s.CustomColor.back, false, 1, true);
    CheckLimitOccurrences->setChecked(s.LimitOccurrences);
    CheckLimitOccurrences->setEnabled(!variable);
    // The cast picks the 64-bit QString::number overload for the occurrence limit.
    EditLimitOccurrences->setText(QString::number(qlonglong(s.OccurrenceLimit)));
    EditWildcardLength->setText(s.MaxWildcardLength);
    LabelWilcardLength->setEnabled(!variable);
    EditWildcardLength->setEnabled(!variable);
    // Both calls depend on state set above: the lock button reads m_page and m_mode, and
    // UpdateEnabled reads the check states just loaded.
    UpdateLockButton();
    UpdateEnabled();
    // Activating the layout first makes minimumSize reflect the boxes just shown or hidden. Width
    // 100 is only a start, because Place widens the popup to the layout's minimum width.
    layout()->activate();
    resize(100, layout()->minimumSize().height());
    // Re-arms CopyBack for this showing; it stays a no-op after the first copy until the next
    // ShowOptions.
    m_applied = false;
    m_refit.start();
    show();
}

// The height comes from heightForWidth at the current width when the layout supports it, or else
// from the minimum height. With bars below, the popup ends at the anchor: anchor y 500 and height
// 300 put the top at 200.
void TFormFindBarOptions::Place()
{
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                : layout()->minimumSize().height();
    resize(qMax(width(), layout()->minimumSize().width()), h);
    const int top = m_barsBelow ? m_anchor.y() - height() : m_anchor.y();
    move(m_anchor.x(), top);
    KeepOnScreen(this, true, nullptr);
}

// Re-places the popup on every show, using the anchor stored by ShowOptions.
void TFormFindBarOptions::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Place();
}

// Called from ShowOptions and whenever the advanced group expands. Because CopyBack skips hidden
// boxes, FollowSymbolicLinks stays unchanged while the group is collapsed or the mode isn't an
// in-files mode.
void TFormFindBarOptions::ShowModeAdvancedOptions()
{
    CheckSymbolicLinks->setVisible(m_mode >= 2 && GroupAdvancedOptions->expanded);
}

// In modes 0 and 1 with a page, a locked range offers Unlock, always enabled, while an unlocked
// one offers Lock only when the selection is non-empty. In every other mode, or without a page,
// the button shows Lock but is disabled.
void TFormFindBarOptions::UpdateLockButton()
{
    TFormEdit *page = m_page;
    if ((m_mode == 0 || m_mode == 1) && page) {
        if (page->IsRangeLocked()) {
            ButtonLockRange->setText(QStringLiteral("Unlock\nSelection"));
            ButtonLockRange->setIcon(QIcon(QStringLiteral(":/Icons/resources/unlock_find_16.png")));
            ButtonLockRange->setEnabled(true);
        } else {
            ButtonLockRange->setText(QStringLiteral("Lock to\nSelection"));
            ButtonLockRange->setIcon(QIcon(QStringLiteral(":/Icons/resources/lock_find_16.png")));
            ButtonLockRange->setEnabled(page->GetSelectionSize() > 0);
        }
        return;
    }
    ButtonLockRange->setText(QStringLiteral("Lock to\nSelection"));
    ButtonLockRange->setIcon(QIcon(QStringLiteral(":/Icons/resources/lock_find_16.png")));
    ButtonLockRange->setEnabled(false);
}

// Enables the colour pickers and the limit edit only while their check boxes are ticked; the
// values themselves are stored only by CopyBack.
void TFormFindBarOptions::UpdateEnabled()
{
    const bool colours = CheckCustomColor->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(LabelColorFore), static_cast<QWidget *>(ColorCustomFore),
                       static_cast<QWidget *>(LabelColorBack), static_cast<QWidget *>(ColorCustomBack)})
        w->setEnabled(colours);
    EditLimitOccurrences->setEnabled(CheckLimitOccurrences->isChecked());
}

// ---------------------------------------------------------------- immediate effects

void TFormFindBarOptions::on_CheckMatchCase_clicked(bool checked)
{
    // Stored at once so the bar's options button and rows reflect the change while the popup is
    // still open; CopyBack stores the same box again on close.
    m_settings->MatchCase = checked ? 1 : 0;
    m_bar->UpdateOptionsButton();
    m_bar->LayoutRows();
}

void TFormFindBarOptions::on_CheckWholeWord_clicked(bool checked)
{
    m_settings->WholeWord = checked ? 1 : 0;
    m_bar->UpdateOptionsButton();
    m_bar->LayoutRows();
}

void TFormFindBarOptions::on_CheckAllowTypeSpecifiers_clicked(bool checked)
{
    // Type specifiers change how the bar builds its hex bytes, so those are recomputed
    // immediately.
    m_settings->AllowTypeSpecifiers = checked ? 1 : 0;
    m_bar->UpdateHexBytes();
}

void TFormFindBarOptions::on_CheckPadWithZeros_clicked(bool checked)
{
    // Zero padding also changes the bar's hex bytes, so those are recomputed immediately.
    m_settings->PadWithZeros = checked ? 1 : 0;
    m_bar->UpdateHexBytes();
}

void TFormFindBarOptions::on_CheckRegularExpressions_clicked(bool checked)
{
    // Regular expressions and wildcards exclude each other. setChecked doesn't emit clicked, so
    // the wildcard handler doesn't run and Method is set only here.
    if (checked)
        CheckWildcardSearch->setChecked(false);
    // Unticking either box falls back to plain search (Method 0), not to the other method.
    m_settings->Method = checked ? 2 : 0;
    m_bar->UpdateHexBytes();
    m_bar->UpdateOptionsButton();
    m_bar->LayoutRows();
}

void TFormFindBarOptions::on_CheckWildcardSearch_clicked(bool checked)
{
    if (checked)
        CheckRegularExpressions->setChecked(false);
    m_settings->Method = checked ? 1 : 0;
    m_bar->UpdateHexBytes();
    m_bar->UpdateOptionsButton();
}

void TFormFindBarOptions::on_ColorCustomFore_ColorChanged()
{
    // Both pickers are read each time, so the stored pair stays whole whichever one changed; focus
    // then goes back to the bar's find field.
    m_settings->CustomColor = RColor(FindOptionsColour(ColorCustomFore),
                                     FindOptionsColour(ColorCustomBack));
    m_bar->FocusFindValue();
}

void TFormFindBarOptions::on_ColorCustomBack_ColorChanged()
{
    // A background change rebuilds the same colour pair.
    on_ColorCustomFore_ColorChanged();
}

void TFormFindBarOptions::on_CheckCustomColor_clicked(bool)
{
    UpdateEnabled();
}

void TFormFindBarOptions::on_CheckLimitOccurrences_clicked(bool)
{
    UpdateEnabled();
}

// Toggles the lock. A locked range is always unlocked. An unlocked one is locked to the current
// selection only when its size is above zero, so a click with an empty selection calls
// SetLockRange with false. The page is then marked for recolouring and repainted so the range
// highlight redraws, and the button text and the bar's rows are refreshed.
void TFormFindBarOptions::on_ButtonLockRange_clicked(bool)
{
    TFormEdit *page = m_page;
    if (!page)
        return;
    const Rint64 start = page->GetSelectionStart(), size = page->GetSelectionSize();
    const bool lock = !page->IsRangeLocked() && size > 0;
    page->SetLockRange(lock, start, size);
    page->SetColorsStale();
    page->Repaint();
    UpdateLockButton();
    m_bar->LayoutRows();
}

// ---------------------------------------------------------------- closing

void TFormFindBarOptions::on_ButtonClose_clicked()
{
    ApplyAndClose();
}

// Does nothing when this showing was already applied or when no settings were ever given.
// isVisibleTo(this) checks a box against the popup rather than the screen, so it still gives the
// right answer while the popup itself is being hidden.
void TFormFindBarOptions::CopyBack()
{
    if (m_applied || !m_settings)
        return;
    m_applied = true;
    RFindSettings &s = *m_settings;
    // Boxes of other modes are hidden and keep their settings.
    if (CheckPadWithZeros->isVisibleTo(this))
        s.PadWithZeros = CheckPadWithZeros->isChecked();
    if (CheckFindAllOccurances->isVisibleTo(this))
        s.FindAllOccurrences = CheckFindAllOccurances->isChecked();
    if (CheckShowAllReplacements->isVisibleTo(this))
        s.ShowAllReplacements = CheckShowAllReplacements->isChecked();
    if (CheckSubdirectories->isVisibleTo(this))
        s.IncludeSubdirectories = CheckSubdirectories->isChecked();
    if (CheckSymbolicLinks->isVisibleTo(this))
        s.FollowSymbolicLinks = CheckSymbolicLinks->isChecked();
    if (CheckListAllFiles->isVisibleTo(this))
        s.ListAllFiles = CheckListAllFiles->isChecked();
    // These boxes are stored in every mode, including the ones disabled for variable find types.
    s.MatchCase = CheckMatchCase->isChecked();
    s.WholeWord = CheckWholeWord->isChecked();
    s.AllowMultipleFindRanges = CheckMultipleRanges->isChecked();
    s.AllowTypeSpecifiers = CheckAllowTypeSpecifiers->isChecked();
    s.AllowWrapping = CheckAllowWrapping->isChecked();
    s.IncrementalSearch = CheckIncremental->isChecked();
    s.QuickFindNextPrevious = CheckQuickFindNextPrevious->isChecked();
    s.Tolerance = EditTolerance->text();
    // Wildcard wins if both boxes were somehow ticked; the click handlers normally keep them
    // exclusive.
    s.Method = CheckWildcardSearch->isChecked() ? 1 : CheckRegularExpressions->isChecked() ? 2 : 0;
    s.Down = RadioDown->isChecked() ? 1 : 0;
    // A bad tolerance is kept but named.
    if (m_findType == FIND_FLOAT || m_findType == FIND_DOUBLE) {
        const QString t = EditTolerance->text();
        // Blank, non-numeric and negative text triggers the warning, while zero passes. The text
        // was already stored above either way, so for example "-0.5" is kept and named.
        if (t.trimmed().isEmpty() || !IsValidDouble(t) || StringToDouble(t) < 0)
            ShowStatusWarning(QStringLiteral("Invalid tolerance value '") + t + QStringLiteral("'."));
    }
    // A bad wildcard length is named and not stored.
    int error = 0, negative = 0;
    const QString wild = EditWildcardLength->text();
    const int64_t w = ParseInteger(wild, 1, &error, true, true, &negative);
    // Only 1 through INT32_MAX is stored. For example, "0" or "3000000000" gives a warning and
    // leaves the previous MaxWildcardLength in place.
    if (error == 0 && !negative && w > 0 && w <= INT32_MAX)
        s.MaxWildcardLength = wild;
    else
        ShowStatusWarning(QStringLiteral("Invalid maximum wildcard length '") + wild +
                          QStringLiteral("'."));
    // The limit is a 64-bit value; zero or less would mean no limit at all.
    error = 0;
    negative = 0;
    const QString limitText = EditLimitOccurrences->text();
    const int64_t limit = ParseInteger(limitText, 1, &error, true, true, &negative);
    // A rejected limit leaves OccurrenceLimit unchanged, but LimitOccurrences below is still
    // stored from its box.
    if (error == 0 && !negative && limit > 0)
        s.OccurrenceLimit = limit;
    else
        ShowStatusWarning(QStringLiteral("Invalid limit find occurrences value '") + limitText +
                          QStringLiteral("'."));
    s.UseCustomColor = CheckCustomColor->isChecked();
    // The colour pair is read again here even though the picker handlers already stored it, so the
    // last picker state always wins.
    s.CustomColor = RColor(FindOptionsColour(ColorCustomFore), FindOptionsColour(ColorCustomBack));
    s.HideFindBarAfterSearch = CheckHideAfterSearch->isChecked();
    s.LimitOccurrences = CheckLimitOccurrences->isChecked();
    // Clears the anchor button's open state so it no longer shows the popup as open.
    if (m_anchorButton)
        m_anchorButton->SetPopupOpen(0);
    m_anchorButton = nullptr;
    // The bar's state records whether the advanced group was left expanded.
    m_bar->State().advancedOptionsExpanded = GroupAdvancedOptions->expanded;
}

// CopyBack runs before hide(). The Hide event then calls CopyBack again, which does nothing
// because m_applied is set, and wasOpen is false, so the window isn't reactivated.
void TFormFindBarOptions::ApplyAndClose()
{
    CopyBack();
    hide();
}

// Escape applies the options just like Enter; no key discards the edits.
void TFormFindBarOptions::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ApplyAndClose();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// A mouse press that HidePopupOnWidgetClick handles for the anchor button is consumed here and
// never reaches the base class.
bool TFormFindBarOptions::event(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && m_anchorButton &&
        HidePopupOnWidgetClick(this, static_cast<QMouseEvent *>(event), m_anchorButton))
        return true;
    if (event->type() == QEvent::Hide) {
        // A click outside closes the popup: its settings still apply.
        const bool wasOpen = !m_applied;
        CopyBack();
        if (wasOpen && m_bar)
            m_bar->window()->activateWindow();
    }
    // Every event, including Hide, still goes to QWidget's handler.
    return QWidget::event(event);
}
