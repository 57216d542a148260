// The goto bar: parsing and building goto texts, moving the caret, the
// history and its popups, layout, colours and auto-hide.
#include "find/TFormGotoBar.h"

#include "base/containers/RStringList.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "find/RBarWidgets.h"
#include "find/TFormFindBar.h"
#include "find/TFormGotoBarOptions.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RToolButton.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <climits>
#include <tuple>

namespace {
// Set by the constructor and cleared by the destructor only while it still names that bar; Get
// returns it, so callers must allow for null.
TFormGotoBar *gGotoBar = nullptr;
// Set when OpenOptions first creates the popup. The destructor clears it only if it still names
// this bar's popup, so SharedOptionsPopup never keeps a pointer to a popup that is gone.
TFormGotoBarOptions *gGotoOptions = nullptr;

const RNavReason kGotoReason = RNavReason::Goto;

// Both tables are indexed by goto type 0..3. The letters are the suffix that BuildGotoText
// appends, and ParseGotoText reads them back; it also takes ",a" as a byte suffix.
const char *const kGotoTypeNames[4] = {"Byte", "Line", "Sector", "Short"};
const char *const kGotoTypeLetters[4] = {"b", "l", "s", "w"};

// Overflowing arithmetic leaves the value out of range instead of wrapping.
bool GotoAdd(Rint64 a, Rint64 b, Rint64 *out)
{
    // Returns false on overflow. Goto then treats the result as out of range and never uses the
    // wrapped value.
    return !__builtin_add_overflow(a, b, out);
}

bool GotoSub(Rint64 a, Rint64 b, Rint64 *out)
{
    return !__builtin_sub_overflow(a, b, out);
}

// The value goes in twice, first signed and then unsigned, so a format such as "%lld [%llXh]"
// prints 255 as "255 [FFh]".
QString GotoNumbers(const char *format, Rint64 value)
{
    return QString::asprintf(format, (long long)value, (unsigned long long)value);
}
} // namespace

// ---------------------------------------------------------------- parsing

RGotoText ParseGotoText(const QString &input)
{
    RGotoText t;
    QString text = input.trimmed();
    if (text.isEmpty())
        return t;
    // The suffix is taken from the trimmed text before any prefix is removed. For "+10,l" it is
    // ",l", which gives relative 1, type 1 and address "10".
    const QString suffix = text.right(2).toLower();
    const QChar first = text.at(0);
    if (first == QLatin1Char('+') || first == QLatin1Char('-') || first == QLatin1Char('<')) {
        t.relative = first == QLatin1Char('+') ? 1 : first == QLatin1Char('-') ? 2 : 3;
        text.remove(0, 1);
    }
    if (suffix == QLatin1String(",a") || suffix == QLatin1String(",b"))
        t.type = 0;
    else if (suffix == QLatin1String(",l"))
        t.type = 1;
    else if (suffix == QLatin1String(",s"))
        t.type = 2;
    else if (suffix == QLatin1String(",w"))
        t.type = 3;
    if (t.type >= 0)
        text.chop(qMin<int>(2, text.size()));
    // The column separator is the first ',' that is left after the suffix is cut, or else the
    // first '|'. For "100,5,l" this gives address "100" and column "5". If the part after the
    // separator does not parse, the whole text stays in address, and Goto then reports it as an
    // invalid address.
    int at = text.indexOf(QLatin1Char(','));
    if (at < 0)
        at = text.indexOf(QLatin1Char('|'));
    if (at >= 0) {
        int error = 0;
        const QString after = text.mid(at + 1);
        const Rint64 column = ParseInteger(after, DISPLAY_FORMAT_DECIMAL, &error, true, false,
                                           nullptr);
        if (error == 0) {
            t.separator = text.at(at);
            t.column = after;
            t.columnValue = column;
            text.truncate(at);
        }
    }
    t.address = text;
    return t;
}

// ---------------------------------------------------------------- construction

TFormGotoBar::TFormGotoBar(QWidget *parent)
    : RInputBar(parent, "FormGotoBar", "ActionGotoBarOptions", QStringLiteral("Goto"))
{
    setWindowTitle(QStringLiteral("Form"));
    gGotoBar = this;
    LabelGoto = MakeCaption("LabelGoto", QStringLiteral("Goto"));
    ButtonType = MakeBarButton(DockHeader, "ButtonType", QStringLiteral("Line:"));
    MarkBarPopupButton(ButtonType);
    EditGoto = MakeBarValueBox(DockHeader, "EditGoto");
    EditGoto->setMinimumWidth(120);
    EditGoto->resize(160, EditGoto->height());
    ButtonGotoAction = MakeBarButton(DockHeader, "ButtonGotoAction", QString(),
                                     ":/Icons/resources/goto_action_16.png",
                                     QStringLiteral("Goto"));
    ButtonGotoAction->resize(24, ButtonGotoAction->height());
    AddTrailingButtons(QStringLiteral("Hex"), QStringLiteral("Help on Goto"));

    connect(ButtonType, &QToolButton::pressed, this, &TFormGotoBar::on_ButtonType_pressed);
    connect(ButtonFormat, &QToolButton::pressed, this, &TFormGotoBar::on_ButtonFormat_pressed);
    connect(ButtonGotoAction, &QToolButton::clicked, this,
            &TFormGotoBar::on_ButtonGotoAction_clicked);
    connect(EditGoto, &QLineEdit::returnPressed, this, &TFormGotoBar::on_EditGoto_returnPressed);
    connect(EditGoto->button, &QToolButton::pressed, this, &TFormGotoBar::On_EditGoto_popup);
    WatchValueBox(EditGoto);
    // The bar starts hidden; ShowBar shows it. UpdateLayout runs once here so the controls have
    // places before the first show.
    hide();
    UpdateLayout();
}

TFormGotoBar::~TFormGotoBar()
{
    // The popup is a child of this bar, so it goes with it. Only the global pointer needs clearing
    // here.
    if (gGotoOptions && gGotoOptions == m_options)
        gGotoOptions = nullptr;
    if (gGotoBar == this)
        gGotoBar = nullptr;
}

TFormGotoBar *TFormGotoBar::Get()
{
    return gGotoBar;
}

TFormGotoBarOptions *TFormGotoBar::SharedOptionsPopup()
{
    return gGotoOptions;
}

// If built-in block 24 is not available, a function-local static stands in. Every call then
// returns the same record, and settings still persist while the program runs.
RGotoBarState &TFormGotoBar::State()
{
    static RGotoBarState fallback;
    RGotoBarState *s = RStateBlocks::BuiltIn<RGotoBarState>(24);
    return s ? *s : fallback;
}

QString TFormGotoBar::TypeName(int type)
{
    return type >= 0 && type < 4 ? QLatin1String(kGotoTypeNames[type]) : QString();
}

QString TFormGotoBar::FormatName(int format)
{
    return format == 1 ? QStringLiteral("Decimal") : format == 2 ? QStringLiteral("Hex") : QString();
}

int TFormGotoBar::GotoType() const
{
    // Type and format are kept apart for text pages (index 0) and hex pages (index 1). A stored
    // type outside 0..3 reads as byte.
    const int t = State().type[m_modeIndex];
    return t >= 0 && t < 4 ? t : 0;
}

int TFormGotoBar::GotoFormat() const
{
    // The format is not clamped. FormatName shows an empty caption for any value but 1 or 2.
    return State().format[m_modeIndex];
}

// ---------------------------------------------------------------- showing

void TFormGotoBar::RefreshCaptions()
{
    ButtonType->setText(TypeName(GotoType()) + QLatin1Char(':'));
    ButtonFormat->setText(FormatName(GotoFormat()));
    UpdateLayout();
}

void TFormGotoBar::ShowBar()
{
    TFormEdit *page = BarCurrentPage();
    // The mode index is fixed here, when the bar is shown. It picks the type, format and history
    // index for the rest of the session until the next ShowBar.
    m_modeIndex = page && page->IsHexMode() ? 1 : 0;
    PlaceForShow({ButtonType, ButtonFormat, ButtonOptions, EditGoto->button});
    // RefreshCaptions runs before FinishShow, so the type button's width already fits its new
    // caption when the bar appears.
    RefreshCaptions();
    FinishShow(EditGoto);
    ButtonGotoAction->setToolTip(QStringLiteral("Goto"));
}

void TFormGotoBar::FocusEdit()
{
    activateWindow();
    EditGoto->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- building and going

QString TFormGotoBar::BuildGotoText() const
{
    // The text is rebuilt in canonical form. Under hex format an 'h' is appended unless the
    // address starts with "0x" or "0o" or already ends in 'h'. For example, "+1F|2" as a line goto
    // becomes "+1Fh|2,l", and "010" becomes "010h".
    const RGotoText t = ParseGotoText(EditGoto->text());
    const int type = t.type >= 0 ? t.type : GotoType();
    QString address = t.address;
    if (GotoFormat() == 2 && !address.contains(QLatin1Char(','))) {
        if (address.size() >= 3 && address.at(0) == QLatin1Char('0')) {
            const QChar second = address.at(1).toLower();
            if (second != QLatin1Char('x') && second != QLatin1Char('o'))
                address += QLatin1Char('h');
        } else if (!address.endsWith(QLatin1Char('h'))) {
            address += QLatin1Char('h');
        }
    }
    // The prefixes are indexed by RGotoText::relative, so 0 adds nothing and 3 adds '<'.
    static const char *const prefixes[4] = {"", "+", "-", "<"};
    return QLatin1String(prefixes[t.relative]) + address + t.separator + t.column +
           QLatin1Char(',') + QLatin1String(kGotoTypeLetters[type]);
}

int TFormGotoBar::Goto(const QString &text, int typeOverride, int quiet)
{
    TFormEdit *page = BarCurrentPage();
    if (!page || text.isEmpty())
        return -1;
    // A type written in the text wins over the chosen one.
    const RGotoText t = ParseGotoText(text);
    // Precedence: the suffix in the text, then a typeOverride within 0..3, then the bar's own
    // type.
    const int type = t.type >= 0 ? t.type : typeOverride >= 0 && typeOverride < 4 ? typeOverride
                                                                                   : GotoType();
    // A value that reads as negative (top bit set, or above the signed
    // range) is no address.
    int error = 0;
    Rint64 value = ParseInteger(t.address, DISPLAY_FORMAT_DECIMAL, &error, false, false, nullptr);
    if (error != 0 || value < 0) {
        ShowStatusWarning(QStringLiteral("Invalid address '") + t.address + QLatin1Char('\''));
        return -1;
    }
    // A column only for lines and sectors.
    Rint64 column = 0;
    if (!t.column.isEmpty()) {
        if (type != GotoLine && type != GotoSector) {
            ShowStatusWarning(QStringLiteral("Column '") + t.column +
                              QStringLiteral("' not supported for this goto type."));
            return -1;
        }
        column = t.columnValue;
    }
    // Where the caret stands now, and the bounds, in units of the type.
    Rint64 current = 0, inside = 0, minimum = 0, maximum = 0;
    // For lines, current and inside are turned into 1-based numbers. A text page reads the caret
    // line and column directly, while a hex page works out the line and offset from the caret's
    // address. Sectors and bytes keep minimum 0. Shorts count in 2-byte units, so the caret and
    // the size are halved.
    const Rint64 size = page->GetFileSize();
    switch (type) {
    case GotoByte:
        current = page->GetCursorPosition();
        maximum = size;
        break;
    case GotoLine: {
        Rint64 line = 0;
        if (page->IsTextMode()) {
            line = page->GetCursorLine();
            inside = std::max(page->GetCursorColumn(), 0);
        } else {
            std::tie(line, inside) = page->GetLineOfAddress(page->GetCursorPosition());
        }
        current = line + 1;
        inside += 1;
        minimum = 1;
        maximum = page->GetLineCount();
        break;
    }
    case GotoSector:
        current = page->GetCursorSector(&inside);
        maximum = page->GetSectorCount().first;
        break;
    default:
        current = page->GetCursorPosition() / 2;
        maximum = size / 2;
        break;
    }
    // From the start, forwards, backwards or from the end.
    bool inRange = true;
    switch (t.relative) {
    case 0:
        // Only absolute byte and short values are read as displayed addresses and turned into
        // positions; relative values are already counted from the caret.
        if (type == GotoByte || type == GotoShort)
            value = page->AddressToPosition(value);
        break;
    case 1:
        inRange = GotoAdd(current, value, &value) && GotoAdd(inside, column, &column);
        break;
    case 2:
        inRange = GotoSub(current, value, &value) && GotoSub(inside, column, &column);
        break;
    default:
        inRange = GotoSub(maximum, value, &value);
        break;
    }
    // Before the range check: a text that fails still enters the history.
    if (!quiet && gConfig)
        gConfig->GotoHistory.Add(text);
    // The check is inclusive at both ends. A byte goto equal to the file size is accepted and puts
    // the caret just past the last byte.
    if (!inRange || value < minimum || value > maximum) {
        // The messages are indexed by goto type.
        static const char *const messages[4] = {"Byte address out of range.",
                                                "Line number out of range.", "Sector out of range.",
                                                "Short address out of range."};
        ShowStatusWarning(QLatin1String(messages[type]));
        return -1;
    }
    QString message;
    switch (type) {
    case GotoByte: {
        const Rint64 start = page->GetSelectionStart();
        const Rint64 length = page->GetSelectionSize();
        // If the target is either end of the current selection, the selection is kept; any other
        // target collapses it to the caret.
        if (value != start && value != start + length)
            page->SetSelection(value, 0, 0);
        page->SetCursorPosition(value, kGotoReason);
        message = GotoNumbers("Jumped to byte %lld [%llXh]", page->PositionToAddress(value));
        break;
    }
    case GotoLine: {
        // Columns count from 1; a hex page's rows take a byte offset from 0.
        Rint64 col = std::clamp<Rint64>(column, 0, INT_MAX);
        if (!page->IsTextMode() && col > 0)
            --col;
        page->GotoLine(value, int(col), true, kGotoReason);
        message = GotoNumbers("Jumped to line %lld [%llXh]", value);
        // A column is reported only from 2 upward. On a text page the report shows the column the
        // caret actually took, not the typed one.
        if (column >= 2) {
            Rint64 shown = column;
            if (page->IsTextMode())
                shown = std::max(page->GetCursorColumn(), 0) + 1;
            message += GotoNumbers(" col %lld [%llXh]", shown);
        }
        break;
    }
    case GotoSector: {
        // The sector offset is clamped into int range before the cast, as the line column is.
        const Rint64 offset = std::clamp<Rint64>(column, 0, INT_MAX);
        page->GotoSector(value, int(offset), kGotoReason);
        message = GotoNumbers("Jumped to sector %lld [%llXh]", value);
        if (offset > 0)
            message += GotoNumbers(" offset %lld [%llXh]", offset);
        break;
    }
    default: {
        // A short index becomes a byte position by doubling it: short 10 selects at position 20.
        const Rint64 position = value * 2;
        page->SetSelection(position, 0, 0);
        page->SetCursorPosition(position, kGotoReason);
        message = GotoNumbers("Jumped to short %lld [%llXh]", page->PositionToAddress(value));
        break;
    }
    }
    ShowStatusMessage(message);
    page->FocusAndActivateEditor();
    // A quiet goto, such as one from the command line, leaves Goto Again pointing at the last goto
    // that was typed in.
    if (!quiet)
        m_lastGotoText = text;
    return 0;
}

void TFormGotoBar::on_EditGoto_returnPressed()
{
    // The text is built from the edit using the bar's current type and format. On failure the bar
    // stays as it is, with the warning shown.
    if (Goto(BuildGotoText(), -1, 0) != 0)
        return;
    const RGotoBarState &s = State();
    // Hide takes precedence over focus. If no page is open, focus goes back to the edit.
    if (s.hideAfterGoto) {
        hide();
        FocusPage();
    } else if (s.focusAfterGoto) {
        if (BarCurrentPage())
            FocusPage();
        else
            EditGoto->setFocus(Qt::OtherFocusReason);
    } else {
        EditGoto->setFocus(Qt::OtherFocusReason);
    }
}

void TFormGotoBar::on_ButtonGotoAction_clicked()
{
    on_EditGoto_returnPressed();
}

// ---------------------------------------------------------------- history

QStringList TFormGotoBar::GetHistoryList() const
{
    QStringList list;
    if (!gConfig)
        return list;
    static const char *const prefixes[4] = {"", "+", "-", "<"};
    const RHistoryList &history = gConfig->GotoHistory;
    for (int i = 0; i < history.GetCount(); ++i) {
        const RGotoText t = ParseGotoText(history.Get(i));
        // Only entries whose suffix matches the current type are listed, so entries without a
        // suffix never show. The suffix itself is dropped because the type implies it.
        if (t.type != GotoType())
            continue;
        QString address = t.address;
        int error = 0;
        const Rint64 value =
            ParseInteger(address, DISPLAY_FORMAT_DECIMAL, &error, false, false, nullptr);
        // A parsable address is shown again in the current format; text that does not parse is
        // listed as it was typed.
        if (error == 0)
            address = FormatInteger(value, GotoFormat(), false, BarHexMarkerStyle());
        list << QLatin1String(prefixes[t.relative]) + address + t.separator + t.column;
    }
    return list;
}

void TFormGotoBar::StepHistory(int step)
{
    // There is one index for each mode, starting at -1. Stepping +1 from there gives the first
    // entry.
    int &index = m_historyIndex[m_modeIndex];
    const int before = index;
    index += step;
    const QStringList list = GetHistoryList();
    if (list.isEmpty())
        return;
    // The index is clamped to the list. The edit is rewritten only when the index moved, so
    // stepping past either end leaves the text alone. If the list is empty, the index keeps the
    // unclamped sum.
    index = qBound(0, index, int(list.size()) - 1);
    if (index != before)
        EditGoto->setText(list.at(index));
}


// ---------------------------------------------------------------- popups

void TFormGotoBar::On_EditGoto_popup()
{
    ShowBarList(EditGoto, EditGoto->button, m_barsBelow, EditGoto->text(), GetHistoryList(), this,
                [this](const QString &text, int index) { On_ListHistory_selected(text, index); });
}

void TFormGotoBar::On_ListHistory_selected(const QString &text, int index)
{
    // Keeping the picked index lets the arrow keys step on from the entry that was chosen.
    m_historyIndex[m_modeIndex] = index;
    EditGoto->setText(text);
    FocusEdit();
}

void TFormGotoBar::on_ButtonType_pressed()
{
    QStringList entries;
    // Each entry's position equals its type, which On_ListType_selected relies on when it stores
    // the index.
    for (int i = 0; i < 4; ++i)
        entries << TypeName(i) + QStringLiteral(" (") + QLatin1String(kGotoTypeLetters[i]) +
                       QLatin1Char(')');
    ShowBarList(ButtonType, ButtonType, m_barsBelow, entries.value(GotoType()), entries, this,
                [this](const QString &text, int index) { On_ListType_selected(text, index); });
}

void TFormGotoBar::On_ListType_selected(const QString &, int index)
{
    if (index >= 0 && index < 4 && index != GotoType()) {
        State().type[m_modeIndex] = index;
        // The history list is filtered by type, so a new type starts stepping afresh.
        m_historyIndex[m_modeIndex] = -1;
    }
    RefreshCaptions();
    FocusEdit();
}

void TFormGotoBar::on_ButtonFormat_pressed()
{
    const QStringList entries{QStringLiteral("Decimal"), QStringLiteral("Hex")};
    ShowBarList(ButtonFormat, ButtonFormat, m_barsBelow, FormatName(GotoFormat()), entries, this,
                [this](const QString &text, int index) { On_ListFormat_selected(text, index); });
}

void TFormGotoBar::On_ListFormat_selected(const QString &text, int)
{
    // The format is chosen by the entry's text, not its index; any other text leaves the format
    // unchanged.
    if (text == QLatin1String("Decimal"))
        State().format[m_modeIndex] = 1;
    else if (text == QLatin1String("Hex"))
        State().format[m_modeIndex] = 2;
    RefreshCaptions();
    FocusEdit();
}

QWidget *TFormGotoBar::OptionsWidget() const
{
    return m_options;
}

void TFormGotoBar::OpenOptions()
{
    if (!isVisible())
        return;
    // The edit's current prefix is passed so the popup's direction radio matches what is typed.
    const RGotoText t = ParseGotoText(EditGoto->text());
    if (!m_options) {
        // The popup is created once, on first use, as a child of this bar, and then reused.
        m_options = new TFormGotoBarOptions(this);
        gGotoOptions = m_options;
    }
    const QRect r(ButtonOptions->mapToGlobal(QPoint(0, 0)), ButtonOptions->size());
    m_options->ShowOptions(ButtonOptions, m_barsBelow, r, this, t.relative);
}

void TFormGotoBar::SetRelativePrefix(int kind)
{
    const QString text = EditGoto->text();
    QChar prefix;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-') ||
                            text.at(0) == QLatin1Char('<')))
        prefix = text.at(0);
    QString result = text;
    // Kind 3 sets or replaces '<'. Kinds 1 and 2 add '+' only when there is no prefix, and turn
    // '<' into '+'; an existing '-' is kept, since both count as relative to the caret. Any other
    // kind strips the prefix. For example, "<20" with kind 1 becomes "+20", and "-20" stays as it
    // is.
    if (kind == 3) {
        if (prefix.isNull())
            result.prepend(QLatin1Char('<'));
        else
            result[0] = QLatin1Char('<');
    } else if (kind == 1 || kind == 2) {
        if (prefix.isNull())
            result.prepend(QLatin1Char('+'));
        else if (prefix == QLatin1Char('<'))
            result[0] = QLatin1Char('+');
    } else if (!prefix.isNull()) {
        result.remove(0, 1);
    }
    // Writing only on change avoids a needless textChanged signal.
    if (result != text)
        EditGoto->setText(result);
}

// ---------------------------------------------------------------- timer, layout, colours

void TFormGotoBar::UpdateLayout()
{
    RBarPlacer placer;
    const int h = PlaceHeader(placer);
    // The type button is sized from its caption width plus room for its popup arrow. That is why
    // RefreshCaptions calls UpdateLayout again after it changes the text.
    placer.Place(ButtonType, BarTextWidth(ButtonType, ButtonType->text()) + 32, 0, h + 9);
    placer.Place(EditGoto, EditGoto->width(), 1, h + 8);
    placer.Place(ButtonGotoAction, ButtonGotoAction->width(), 0, h + 8);
    PlaceTrailing(placer, h, 0);
}
