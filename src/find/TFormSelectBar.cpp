// The select bar and its options popup.
#include "find/TFormSelectBar.h"

#include "base/containers/RStringList.h"
#include "base/text/RTypedValue.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWindowPlacement.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "find/RBarWidgets.h"
#include "find/TFormFindBar.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RToolButton.h"

#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Set by the constructor and cleared by the destructor only while it still points at that bar, so
// Get returns the most recently built bar, or null once that bar is gone.
TFormSelectBar *gSelectBar = nullptr;

// A start or size as typed: negative readings (16 hex digits with the top
// bit set) are refused like any other bad text.
bool SelectBarRead(const QString &text, int format, Rint64 *value)
{
    int error = 0;
    *value = ParseInteger(text, format, &error, false, false, nullptr);
    // Both a parse error and a negative result count as failure; callers then ignore *value and
    // either report the box, keep its text or pass the stored text through.
    return error == 0 && *value >= 0;
}
} // namespace

// ---------------------------------------------------------------- options popup

TFormSelectBarOptions::TFormSelectBarOptions(TFormSelectBar *bar) : QFrame(bar, Qt::Popup)
{
    setObjectName(QStringLiteral("FormSelectBarOptions"));
    // The outer layout has no margins, so the sunken frame fills the whole popup and the inner
    // layout supplies the 4-pixel padding around the method group.
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setContentsMargins(0, 0, 0, 0);
    Frame = new QFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setFrameShape(QFrame::StyledPanel);
    Frame->setFrameShadow(QFrame::Sunken);
    outer->addWidget(Frame);
    auto *inner = new QVBoxLayout(Frame);
    inner->setContentsMargins(4, 4, 4, 4);
    GroupMethod = new QGroupBox(QStringLiteral("Method"), Frame);
    GroupMethod->setObjectName(QStringLiteral("GroupMethod"));
    auto *group = new QVBoxLayout(GroupMethod);
    group->setContentsMargins(6, 4, 6, 6);
    RadioMethodSize =
        new QRadioButton(QStringLiteral("Specify Range using Start Address + Si&ze"), GroupMethod);
    RadioMethodSize->setObjectName(QStringLiteral("RadioMethodSize"));
    RadioMethodEnd = new QRadioButton(
        QStringLiteral("S&pecify Range using Start Address + End Address"), GroupMethod);
    RadioMethodEnd->setObjectName(QStringLiteral("RadioMethodEnd"));
    group->addWidget(RadioMethodSize);
    group->addWidget(RadioMethodEnd);
    inner->addWidget(GroupMethod);
    // Only an initial size: ShowPopup resizes to the layout before every show.
    resize(297, 78);
    // Each radio click reports its method to the owning bar and then closes the popup.
    connect(RadioMethodSize, &QRadioButton::clicked, this,
            &TFormSelectBarOptions::on_RadioMethodSize_clicked);
    connect(RadioMethodEnd, &QRadioButton::clicked, this,
            &TFormSelectBarOptions::on_RadioMethodEnd_clicked);
}

// Marks the anchor button as open, checks the radio for the current method (0 size, 1 end), sizes
// itself from its layout and then places itself against the anchor's rectangle.
void TFormSelectBarOptions::ShowPopup(TFormSelectBar *owner, RToolButton *anchor, int upward,
                                      const QRect &anchorRect, int method)
{
    m_owner = owner;
    m_anchor = anchor;
    if (anchor)
        anchor->SetPopupOpen(1);
    RadioMethodSize->setChecked(method == 0);
    RadioMethodEnd->setChecked(method == 1);
    // Activating the layout first makes sizeHint current; the size taken is the larger of hint and
    // minimum in each direction.
    layout()->activate();
    resize(layout()->sizeHint().expandedTo(layout()->minimumSize()));
    // Upward puts the popup's bottom on the anchor's top, e.g. anchor top 500 and height 78 give y
    // 422; otherwise it starts on the pixel just below the anchor.
    move(anchorRect.left(), upward ? anchorRect.top() - height() : anchorRect.bottom() + 1);
    KeepOnScreen(this, true, nullptr);
    show();
}

void TFormSelectBarOptions::on_RadioMethodSize_clicked()
{
    // m_owner is a QPointer, so a destroyed bar reads as null and the popup only hides.
    if (m_owner)
        m_owner->SetMethod(0);
    hide();
}

void TFormSelectBarOptions::on_RadioMethodEnd_clicked()
{
    if (m_owner)
        m_owner->SetMethod(1);
    hide();
}

bool TFormSelectBarOptions::event(QEvent *event)
{
    // When HidePopupOnWidgetClick handles the press it is consumed here and never reaches QFrame.
    if (event->type() == QEvent::MouseButtonPress && m_anchor &&
        HidePopupOnWidgetClick(this, static_cast<QMouseEvent *>(event), m_anchor))
        return true;
    if (event->type() == QEvent::Hide) {
        // Runs on every hide, whether from a radio click or an outside click, so the anchor's open
        // mark cannot be left set.
        if (m_anchor)
            m_anchor->SetPopupOpen(0);
        // With the anchor cleared, later presses skip the check above until ShowPopup sets it
        // again.
        m_anchor = nullptr;
        if (m_owner)
            m_owner->activateWindow();
    }
    return QFrame::event(event);
}

// ---------------------------------------------------------------- the bar

TFormSelectBar::TFormSelectBar(QWidget *parent)
    : RInputBar(parent, "FormSelectBar", "ActionSelectBarOptions", QStringLiteral("SelectRange"))
{
    // Registers this bar as the one Get returns; a bar built later replaces it.
    gSelectBar = this;
    // Builds centred labels parented to the dock header, which LayoutControls then positions.
    const auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, DockHeader);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    LabelSelect = MakeCaption("LabelSelect", QStringLiteral("Select"));
    LabelStart = label("LabelStart", QStringLiteral("Start:"));
    EditStart = MakeBarValueBox(DockHeader, "EditStart");
    // LayoutControls places each box at its current width, so these 101 pixels set how wide the
    // boxes appear.
    EditStart->resize(101, EditStart->height());
    LabelSize = label("LabelSize", QStringLiteral("Size:"));
    EditSize = MakeBarValueBox(DockHeader, "EditSize");
    EditSize->resize(101, EditSize->height());
    AddTrailingButtons(QStringLiteral("Decimal"), QString());
    // Tab order runs close, start, size, format, options, help.
    setTabOrder(ButtonClose, EditStart);
    setTabOrder(EditStart, EditSize);
    setTabOrder(EditSize, ButtonFormat);
    setTabOrder(ButtonFormat, ButtonOptions);
    setTabOrder(ButtonOptions, ButtonHelp);

    connect(ButtonFormat, &QToolButton::pressed, this, &TFormSelectBar::on_ButtonFormat_pressed);
    connect(EditStart, &QLineEdit::returnPressed, this,
            &TFormSelectBar::on_EditStart_returnPressed);
    connect(EditSize, &QLineEdit::returnPressed, this, &TFormSelectBar::on_EditSize_returnPressed);
    connect(EditStart->button, &QToolButton::pressed, this, &TFormSelectBar::On_EditStart_popup);
    connect(EditSize->button, &QToolButton::pressed, this, &TFormSelectBar::On_EditSize_popup);
    WatchValueBox(EditStart);
    WatchValueBox(EditSize);
    // Starts hidden but already laid out; ShowBar prepares it before it is shown.
    hide();
    LayoutControls();
}

TFormSelectBar::~TFormSelectBar()
{
    // Destroying an older bar leaves a newer registered one in place.
    if (gSelectBar == this)
        gSelectBar = nullptr;
}

TFormSelectBar *TFormSelectBar::Get()
{
    return gSelectBar;
}

RSelectBarState &TFormSelectBar::State()
{
    // Used when there is no built-in block 25, so callers always get a usable object; changes made
    // to it do not reach the state block.
    static RSelectBarState fallback;
    RSelectBarState *s = RStateBlocks::BuiltIn<RSelectBarState>(25);
    return s ? *s : fallback;
}

bool TFormSelectBar::IsHexFormat(const TFormEdit *page)
{
    const RSelectBarState &s = State();
    // Hex pages read formatHex, and other pages or a null page read formatText; 2 is hex, as on
    // the format button (1 Decimal, 2 Hex).
    return (page && page->IsHexMode() ? s.formatHex : s.formatText) == 2;
}

int TFormSelectBar::Format() const
{
    const RSelectBarState &s = State();
    // m_pageKind comes from ShowBar, so the format follows the page kind found when the bar was
    // last shown.
    return m_pageKind ? s.formatHex : s.formatText;
}

QString TFormSelectBar::FormatNumber(Rint64 value) const
{
    return FormatInteger(value, Format(), true, BarHexMarkerStyle());
}

// ---------------------------------------------------------------- showing

void TFormSelectBar::ShowBar()
{
    TFormEdit *page = BarCurrentPage();
    // Captured once per show; Format and the format list handler use it until the next ShowBar.
    m_pageKind = page && page->IsHexMode() ? 1 : 0;
    PlaceForShow({ButtonFormat, ButtonOptions, EditStart->button, EditSize->button});
    const int format = Format();
    // Any format other than 1 or 2 leaves the button blank.
    ButtonFormat->setText(format == 1 ? QStringLiteral("Decimal")
                                      : format == 2 ? QStringLiteral("Hex") : QString());
    LabelSize->setText(State().method == 1 ? QStringLiteral("End:") : QStringLiteral("Size:"));
    FillFromSelection();
    FinishShow(EditStart);
}

void TFormSelectBar::FillFromSelection()
{
    TFormEdit *page = BarCurrentPage();
    if (!page)
        return;
    const Rint64 size = page->GetSelectionSize();
    // With a selection the start box gets its start; without one it gets the caret address and the
    // size box keeps its old text.
    const Rint64 start = size > 0 ? page->GetSelectionStartAddress() : page->GetCursorAddress();
    EditStart->setText(FormatNumber(start));
    if (size > 0)
        EditSize->setText(FormatNumber(State().method == 1 ? start + size : size));
}

// ---------------------------------------------------------------- selecting

int TFormSelectBar::SelectRange()
{
    // Checks run in a fixed order (start given and valid, size or end given and valid, end after
    // start, inside the file, nonzero), and only the first failure is reported.
    const QString startText = EditStart->text().trimmed();
    const QString sizeText = EditSize->text().trimmed();
    TFormEdit *page = BarCurrentPage();
    if (!page)
        return -1;
    const bool end = State().method == 1;
    // Every failure shows its message, focuses the offending box and returns -1.
    const auto fail = [](const QString &text, QLineEdit *edit) {
        ReportBarError(text);
        edit->setFocus(Qt::OtherFocusReason);
        return -1;
    };
    // Start.
    Rint64 start = 0;
    if (startText.isEmpty())
        return fail(QStringLiteral("Enter a start value."), EditStart);
    if (!SelectBarRead(startText, Format(), &start))
        return fail(QStringLiteral("Invalid start value."), EditStart);
    // Size, or end in end mode.
    Rint64 size = 0;
    if (sizeText.isEmpty())
        return fail(end ? QStringLiteral("Enter an end value.") : QStringLiteral("Enter a size value."),
                    EditSize);
    if (!SelectBarRead(sizeText, Format(), &size))
        return fail(end ? QStringLiteral("Invalid end value.") : QStringLiteral("Invalid size value."),
                    EditSize);
    // An end becomes a size.
    if (end) {
        // An end equal to the start is refused as well, so the end is exclusive: start 0x10 and
        // end 0x30 become size 0x20.
        if (start >= size)
            return fail(QStringLiteral("Invalid end value. End address should be greater than "
                                       "the start address."),
                        EditSize);
        size -= start;
    }
    // Compared without adding, so huge sizes cannot wrap.
    const Rint64 position = page->AddressToPosition(start);
    const Rint64 fileSize = page->GetFileSize();
    // The typed start is an address, and AddressToPosition maps it into the file; a negative
    // result means it maps nowhere. A start equal to the file size passes here, but any nonzero
    // size then fails below.
    if (position < 0 || position > fileSize)
        return fail(QStringLiteral("Start address is past the end of the file."), EditStart);
    // fileSize - position cannot be negative after the previous check; e.g. file 1000, position
    // 990, size 20 fails because 20 > 10.
    if (size > fileSize - position)
        return fail(QStringLiteral("Selection is past the end of the file."), EditSize);
    // Checked after the range, so a zero size at the very end of the file reports this message and
    // not the past-the-end one.
    if (size == 0)
        return fail(QStringLiteral("Size is zero."), EditSize);
    if (gConfig) {
        // Histories get decimal file positions, with the end position in end mode, so
        // GetHistoryTexts can read them back as decimal whatever the display format.
        gConfig->SelectStartHistory.Add(QString::number(position));
        gConfig->SelectSizeHistory.Add(QString::number(end ? position + size : size));
    }
    // Select, with the caret at the far end.
    page->SetSelection(position, size, 1);
    // The caret lands one past the last selected byte.
    page->SetCursorPosition(position + size, RNavReason::Goto);
    return 0;
}

void TFormSelectBar::ReturnPressed()
{
    // The bar closes only after a successful selection; on failure it stays open with the bad box
    // focused.
    if (SelectRange() == 0)
        HideBar();
}

void TFormSelectBar::on_EditStart_returnPressed()
{
    ReturnPressed();
}

void TFormSelectBar::on_EditSize_returnPressed()
{
    ReturnPressed();
}

void TFormSelectBar::SetMethod(int method)
{
    // Any value other than 1 is stored as 0, the size mode.
    State().method = method == 1 ? 1 : 0;
    LabelSize->setText(method == 1 ? QStringLiteral("End:") : QStringLiteral("Size:"));
    // The label switches between Size: and End:, which can change its width, so the row is placed
    // again.
    LayoutControls();
    EditSize->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- histories

QStringList TFormSelectBar::GetHistoryTexts(const RHistoryList &history) const
{
    // The range dialog stores texts as typed: those that are no decimal
    // number are listed unchanged.
    QStringList list;
    for (int i = 0; i < history.GetCount(); ++i) {
        Rint64 value = 0;
        // A stored "256" is shown as hexadecimal 100 when the format is 2; entries that do not
        // read as decimal are listed unchanged.
        list << (SelectBarRead(history.Get(i), DISPLAY_FORMAT_DECIMAL, &value)
                     ? FormatInteger(value, Format(), false, BarHexMarkerStyle())
                     : history.Get(i));
    }
    return list;
}

void TFormSelectBar::Step(RLineEditPopup *edit, const RHistoryList *history, int *position,
                          int step)
{
    // position is the index last shown, and -1 means none yet, so a first step of +1 shows entry
    // 0.
    const int before = *position;
    *position += step;
    if (!history || history->GetCount() == 0)
        return;
    *position = qBound(0, *position, history->GetCount() - 1);
    if (*position != before)
        edit->setText(GetHistoryTexts(*history).value(*position));
}

void TFormSelectBar::StepStartHistory(int step)
{
    // With no config a null history is passed, and the step does nothing beyond moving the index.
    Step(EditStart, gConfig ? &gConfig->SelectStartHistory : nullptr, &m_startPos, step);
}

void TFormSelectBar::StepSizeHistory(int step)
{
    Step(EditSize, gConfig ? &gConfig->SelectSizeHistory : nullptr, &m_sizePos, step);
}

void TFormSelectBar::StepValueHistory(RLineEditPopup *box, int step)
{
    // Any box other than EditStart steps the size history.
    if (box == EditStart)
        StepStartHistory(step);
    else
        StepSizeHistory(step);
}

void TFormSelectBar::On_EditStart_popup()
{
    // Without a config there are no histories, so no list is shown.
    if (!gConfig)
        return;
    // A chosen entry comes back through On_ListStartHistory_selected with its index.
    ShowBarList(EditStart, EditStart->button, m_barsBelow, EditStart->text(),
                GetHistoryTexts(gConfig->SelectStartHistory), this,
                [this](const QString &text, int index) { On_ListStartHistory_selected(text, index); });
}

void TFormSelectBar::On_EditSize_popup()
{
    if (!gConfig)
        return;
    ShowBarList(EditSize, EditSize->button, m_barsBelow, EditSize->text(),
                GetHistoryTexts(gConfig->SelectSizeHistory), this,
                [this](const QString &text, int index) { On_ListSizeHistory_selected(text, index); });
}

void TFormSelectBar::On_ListStartHistory_selected(const QString &text, int index)
{
    // Storing the index makes the next history step continue from the chosen entry.
    m_startPos = index;
    EditStart->setText(text);
    EditStart->setFocus(Qt::OtherFocusReason);
}

void TFormSelectBar::On_ListSizeHistory_selected(const QString &text, int index)
{
    m_sizePos = index;
    EditSize->setText(text);
    EditSize->setFocus(Qt::OtherFocusReason);
}

void TFormSelectBar::on_ButtonFormat_pressed()
{
    ShowBarList(ButtonFormat, ButtonFormat, m_barsBelow, ButtonFormat->text(),
                {QStringLiteral("Decimal"), QStringLiteral("Hex")}, this,
                [this](const QString &text, int index) { On_ListFormat_selected(text, index); });
}

void TFormSelectBar::On_ListFormat_selected(const QString &text, int)
{
    // Unknown texts leave format 0, which changes nothing but still refreshes the button and the
    // layout.
    int format = 0;
    if (text == QLatin1String("Decimal"))
        format = 1;
    else if (text == QLatin1String("Hex"))
        format = 2;
    const int old = Format();
    if (format && format != old) {
        RSelectBarState &s = State();
        (m_pageKind ? s.formatHex : s.formatText) = format;
        // Both boxes are read in the old format and rewritten in the new one, so decimal "255"
        // becomes its hex form; a box that does not parse is left as typed.
        for (QLineEdit *edit : {static_cast<QLineEdit *>(EditStart),
                                static_cast<QLineEdit *>(EditSize)}) {
            Rint64 value = 0;
            if (SelectBarRead(edit->text().trimmed(), old, &value))
                edit->setText(FormatNumber(value));
        }
    }
    ButtonFormat->setText(Format() == 1 ? QStringLiteral("Decimal")
                                        : Format() == 2 ? QStringLiteral("Hex") : QString());
    // The button text may have changed width.
    LayoutControls();
    EditStart->setFocus(Qt::OtherFocusReason);
}

QWidget *TFormSelectBar::OptionsWidget() const
{
    return m_options;
}

void TFormSelectBar::OpenOptions()
{
    // Opens only while the bar is visible; the popup is created on first use and reused
    // afterwards.
    if (!isVisible())
        return;
    if (!m_options)
        m_options = new TFormSelectBarOptions(this);
    // The options button's rectangle in global coordinates; ShowPopup opens above it when
    // m_barsBelow is nonzero and below it otherwise.
    const QRect r(ButtonOptions->mapToGlobal(QPoint(0, 0)), ButtonOptions->size());
    m_options->ShowPopup(this, ButtonOptions, m_barsBelow, r, State().method);
}

// ---------------------------------------------------------------- timer, layout, colours

void TFormSelectBar::LayoutControls()
{
    RBarPlacer placer;
    // Header items are placed first; the start pair, the size pair and the trailing buttons follow
    // left to right. Label widths are text width plus 8, so the row follows the Size:/End: label.
    const int h = PlaceHeader(placer);
    placer.Place(LabelStart, BarTextWidth(LabelStart, LabelStart->text()) + 8, 0, h + 9);
    placer.Place(EditStart, EditStart->width(), 1, h + 8);
    placer.Place(LabelSize, BarTextWidth(LabelSize, LabelSize->text()) + 8, 0, h + 8);
    placer.Place(EditSize, EditSize->width(), 1, h + 8);
    PlaceTrailing(placer, h, 1);
}
