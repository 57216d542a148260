/*
 * Builds a calculator keypad that types into the edit page that owns it. Each key is listed once
 * in a table giving the member it fills, its object name, its grid cell and its text colour. The
 * constructor creates the buttons from that table and writes each pointer into its member, then
 * sets captions and connects the slots. Most keys type their own caption at the page's cursor
 * through Type. Backspace and Clear edit the page's bytes directly, while Copy, Run and the equals
 * key hand the work to the page.
 */
#include "page/RCalculator.h"

#include "document/RFile.h"
#include "page/TFormEdit.h"

#include <QFrame>
#include <QGridLayout>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One row of the keypad table; the constructor walks these rows to create, place, colour and store
// each button.
struct RCalculatorKey
{
    // A pointer to the RCalculator member that receives the new button, so one loop can fill all
    // the named fields.
    QToolButton *RCalculator::*member;
    const char *name;
    int row, column;
    int colour; // 0 default, 1 digit, 2 operator, 3 equals
};

// The keys use rows 0 to 3 and columns 0 to 13, but never columns 5, 9 and 12, which are left for
// the gap frames. Any button named in the captions or connect lists must appear here, or its
// member stays null.
const RCalculatorKey kCalculatorKeys[] = {
    {&RCalculator::ButtonA, "ButtonA", 0, 0, 0},
    {&RCalculator::ButtonD, "ButtonD", 0, 1, 0},
    {&RCalculator::Button7, "Button7", 0, 2, 1},
    {&RCalculator::Button8, "Button8", 0, 3, 1},
    {&RCalculator::Button9, "Button9", 0, 4, 1},
    {&RCalculator::ButtonPlus, "ButtonPlus", 0, 6, 2},
    {&RCalculator::ButtonAnd, "ButtonAnd", 0, 7, 2},
    {&RCalculator::ButtonMod, "ButtonMod", 0, 8, 2},
    {&RCalculator::ButtonSin, "ButtonSin", 0, 10, 0},
    {&RCalculator::ButtonExp, "ButtonExp", 0, 11, 0},
    {&RCalculator::ButtonBackspace, "ButtonBackspace", 0, 13, 0},
    {&RCalculator::ButtonB, "ButtonB", 1, 0, 0},
    {&RCalculator::ButtonE, "ButtonE", 1, 1, 0},
    {&RCalculator::Button4, "Button4", 1, 2, 1},
    {&RCalculator::Button5, "Button5", 1, 3, 1},
    {&RCalculator::Button6, "Button6", 1, 4, 1},
    {&RCalculator::ButtonMinus, "ButtonMinus", 1, 6, 2},
    {&RCalculator::ButtonOr, "ButtonOr", 1, 7, 2},
    {&RCalculator::ButtonShiftLeft, "ButtonShiftLeft", 1, 8, 2},
    {&RCalculator::ButtonCos, "ButtonCos", 1, 10, 0},
    {&RCalculator::ButtonLog, "ButtonLog", 1, 11, 0},
    {&RCalculator::ButtonClear, "ButtonClear", 1, 13, 0},
    {&RCalculator::ButtonC, "ButtonC", 2, 0, 0},
    {&RCalculator::ButtonF, "ButtonF", 2, 1, 0},
    {&RCalculator::Button1, "Button1", 2, 2, 1},
    {&RCalculator::Button2, "Button2", 2, 3, 1},
    {&RCalculator::Button3, "Button3", 2, 4, 1},
    {&RCalculator::ButtonMultiply, "ButtonMultiply", 2, 6, 2},
    {&RCalculator::ButtonInvert, "ButtonInvert", 2, 7, 2},
    {&RCalculator::ButtonShiftRight, "ButtonShiftRight", 2, 8, 2},
    {&RCalculator::ButtonTan, "ButtonTan", 2, 10, 0},
    {&RCalculator::ButtonAbs, "ButtonAbs", 2, 11, 0},
    {&RCalculator::ButtonCopy, "ButtonCopy", 2, 13, 0},
    {&RCalculator::ButtonLeftBracket, "ButtonLeftBracket", 3, 0, 0},
    {&RCalculator::ButtonRightBracket, "ButtonRightBracket", 3, 1, 0},
    {&RCalculator::ButtonH, "ButtonH", 3, 2, 0},
    {&RCalculator::Button0, "Button0", 3, 3, 1},
    {&RCalculator::ButtonEqual, "ButtonEqual", 3, 4, 3},
    {&RCalculator::ButtonDivide, "ButtonDivide", 3, 6, 2},
    {&RCalculator::ButtonXor, "ButtonXor", 3, 7, 2},
    {&RCalculator::ButtonPeriod, "ButtonPeriod", 3, 8, 2},
    {&RCalculator::ButtonSqrt, "ButtonSqrt", 3, 10, 0},
    {&RCalculator::ButtonPow, "ButtonPow", 3, 11, 0},
    {&RCalculator::ButtonRun, "ButtonRun", 3, 13, 0},
};

} // namespace

RCalculator::RCalculator(TFormEdit *page) : QWidget(page), m_page(page)
{
    setObjectName(QStringLiteral("FrameCalculator"));
    setWindowTitle(QStringLiteral("Form"));
    resize(492, 97);
    // The outer layout has no margins and holds only the grid and a spacer. The spacer takes any
    // extra height, so the keys stay packed at the top.
    vboxLayout = new QVBoxLayout(this);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout->setContentsMargins(0, 0, 0, 0);
    vboxLayout->setSpacing(0);
    gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(4, 4, 4, 4);
    gridLayout->setSpacing(2);
    vboxLayout->addLayout(gridLayout);
    vboxLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    for (const RCalculatorKey &k : kCalculatorKeys) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(k.name));
        // Fixed vertical policy plus a 20 pixel minimum keeps every row the same height however
        // the widget is stretched.
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setMinimumHeight(20);
        // Colour 0 keeps the default palette. Any other value sets the active and inactive text
        // colour, and a fixed grey for the disabled state.
        if (k.colour) {
            QPalette p = b->palette();
            const QColor text = k.colour == 1   ? QColor(91, 134, 178)
                                : k.colour == 2 ? QColor(0, 170, 0)
                                                : QColor(255, 0, 0);
            p.setColor(QPalette::Active, QPalette::ButtonText, text);
            p.setColor(QPalette::Inactive, QPalette::ButtonText, text);
            p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(118, 116, 108));
            b->setPalette(p);
            // Only digit keys (colour 1) are also drawn bold.
            if (k.colour == 1) {
                QFont f = b->font();
                f.setWeight(QFont::Bold);
                b->setFont(f);
            }
        }
        gridLayout->addWidget(b, k.row, k.column);
        // Stores the button in the member named by the table row; RetranslateUi and the connect
        // calls below read these members, so this must happen first.
        this->*k.member = b;
    }
    // Each of these empty frames sits in row 0 of one unused column. Their 16 pixel minimum width
    // opens a gap between the key groups on each side, for example between the digit block ending
    // at column 4 and the operators starting at column 6.
    QFrame **gaps[3] = {&FrameEmpty2, &FrameEmpty3, &FrameEmpty4};
    const int gapColumns[3] = {5, 9, 12};
    for (int i = 0; i < 3; ++i) {
        *gaps[i] = new QFrame(this);
        (*gaps[i])->setObjectName(QStringLiteral("FrameEmpty%1").arg(i + 2));
        (*gaps[i])->setFrameShape(QFrame::NoFrame);
        (*gaps[i])->setMinimumSize(16, 20);
        gridLayout->addWidget(*gaps[i], 0, gapColumns[i]);
    }
    // Captions must be set before any click, because On_ButtonClicked types the caption text
    // itself.
    RetranslateUi();

    // Each of these keys types its caption verbatim, for example "<<" for ButtonShiftLeft.
    for (QToolButton *b : {Button0, Button1, Button2, Button3, Button4, Button5, Button6, Button7,
                           Button8, Button9, ButtonA, ButtonB, ButtonC, ButtonD, ButtonE, ButtonF,
                           ButtonH, ButtonLeftBracket, ButtonRightBracket, ButtonPeriod, ButtonPlus,
                           ButtonMinus, ButtonMultiply, ButtonDivide, ButtonMod, ButtonOr,
                           ButtonXor, ButtonInvert, ButtonShiftLeft, ButtonShiftRight})
        connect(b, &QToolButton::clicked, this, &RCalculator::On_ButtonClicked);
    // The And key cannot use On_ButtonClicked: its caption is "&&" so the button shows a single
    // ampersand, and typing the caption would insert two.
    connect(ButtonAnd, &QToolButton::clicked, this, &RCalculator::On_ButtonAndClicked);
    // Function keys type their caption followed by an opening bracket, for example "Sin(".
    for (QToolButton *b : {ButtonSin, ButtonCos, ButtonTan, ButtonSqrt, ButtonExp, ButtonLog,
                           ButtonAbs, ButtonPow})
        connect(b, &QToolButton::clicked, this, &RCalculator::On_ButtonFunctionClicked);
    connect(ButtonBackspace, &QToolButton::clicked, this, &RCalculator::On_ButtonBackspaceClicked);
    connect(ButtonClear, &QToolButton::clicked, this, &RCalculator::On_ButtonClearClicked);
    connect(ButtonCopy, &QToolButton::clicked, this, &RCalculator::On_ButtonCopyClicked);
    connect(ButtonRun, &QToolButton::clicked, this, &RCalculator::On_ButtonRunClicked);
    // The equals key triggers the same page evaluation as Run and types nothing.
    connect(ButtonEqual, &QToolButton::clicked, this, &RCalculator::On_ButtonRunClicked);
}

void RCalculator::RetranslateUi()
{
    struct Caption
    {
        QToolButton *button;
        const char *text;
        const char *tip;
    };
    const Caption captions[] = {
        {ButtonA, "A", nullptr},          {ButtonD, "D", nullptr},
        {Button7, "7", nullptr},          {Button8, "8", nullptr},
        {Button9, "9", nullptr},          {ButtonPlus, "+", nullptr},
        {ButtonAnd, "&&", "Binary And"},  {ButtonMod, "%", "Modulus"},
        {ButtonSin, "Sin", nullptr},      {ButtonExp, "Exp", nullptr},
        {ButtonBackspace, "Backspace", nullptr},
        {ButtonB, "B", nullptr},          {ButtonE, "E", nullptr},
        {Button4, "4", nullptr},          {Button5, "5", nullptr},
        {Button6, "6", nullptr},          {ButtonMinus, "-", nullptr},
        {ButtonOr, "|", "Binary Or"},     {ButtonShiftLeft, "<<", "Shift Left"},
        {ButtonCos, "Cos", nullptr},      {ButtonLog, "Log", nullptr},
        {ButtonClear, "Clear", nullptr},  {ButtonC, "C", nullptr},
        {ButtonF, "F", nullptr},          {Button1, "1", nullptr},
        {Button2, "2", nullptr},          {Button3, "3", nullptr},
        {ButtonMultiply, "*", nullptr},   {ButtonInvert, "~", "Binary Invert"},
        {ButtonShiftRight, ">>", "Shift Right"},
        {ButtonTan, "Tan", nullptr},      {ButtonAbs, "Abs", nullptr},
        {ButtonCopy, "Copy", nullptr},    {ButtonLeftBracket, "(", nullptr},
        {ButtonRightBracket, ")", nullptr},
        {ButtonH, "h", nullptr},          {Button0, "0", nullptr},
        {ButtonEqual, "=", nullptr},      {ButtonDivide, "/", nullptr},
        {ButtonXor, "^", "Binary Xor"},   {ButtonPeriod, ".", ""},
        {ButtonSqrt, "Sqrt", nullptr},    {ButtonPow, "Pow", nullptr},
        {ButtonRun, "Run", nullptr},
    };
    // A tip is only set where the entry has one, so buttons with a null tip keep whatever tooltip
    // they already have.
    for (const Caption &c : captions) {
        c.button->setText(QLatin1String(c.text));
        if (c.tip)
            c.button->setToolTip(QLatin1String(c.tip));
    }
}

void RCalculator::SetRunShortcut(const QKeySequence &sequence)
{
    // An empty sequence gives plain "Run"; otherwise the shortcut is appended in portable form,
    // such as "Run (Ctrl+R)". RetranslateUi sets the caption back to "Run", so this has to be
    // called after it.
    ButtonRun->setText(sequence.isEmpty()
                           ? QStringLiteral("Run")
                           : QStringLiteral("Run (") +
                                 sequence.toString(QKeySequence::PortableText) +
                                 QStringLiteral(")"));
}

void RCalculator::Type(const QByteArray &text)
{
    // No page or no text means nothing is written.
    if (!m_page || text.isEmpty())
        return;
    m_page->WriteBytesAtCursor(reinterpret_cast<const uchar *>(text.constData()), text.size(), 2,
                               3);
    // Collapses the selection to zero length at the cursor position that the write left behind.
    m_page->SetSelection(m_page->GetCursorPosition(), 0);
}

void RCalculator::On_ButtonClicked()
{
    // The caption is converted with the local 8-bit encoding before it is written as raw bytes.
    if (auto *b = qobject_cast<QToolButton *>(sender()))
        Type(b->text().toLocal8Bit());
}

void RCalculator::On_ButtonAndClicked()
{
    Type(QByteArrayLiteral("&"));
}

void RCalculator::On_ButtonFunctionClicked()
{
    if (auto *b = qobject_cast<QToolButton *>(sender()))
        Type(b->text().toLocal8Bit() + '(');
}

void RCalculator::On_ButtonBackspaceClicked()
{
    // Steps the cursor back one byte and deletes the byte now under it. For example, a caret at 5
    // moves to 4 and byte 4 is removed. At position 0 nothing happens.
    const Rint64 caret = m_page->GetCursorPosition();
    if (caret <= 0)
        return;
    m_page->SetCursorPosition(caret - 1, RNavReason::Plain);
    // The delete only runs if a byte exists at the new position.
    if (m_page->GetCursorPosition() < m_page->GetFileSize())
        m_page->EditorDelete(RFile::UndoSingle);
}

void RCalculator::On_ButtonClearClicked()
{
    // Selects the whole file, bytes 0 to size, and deletes it as a single undo step, then puts the
    // cursor at 0. An empty file is left untouched.
    const Rint64 size = m_page->GetFileSize();
    if (size <= 0)
        return;
    m_page->SetSelection(0, size);
    m_page->EditorDelete(RFile::UndoSingle);
    m_page->SetCursorPosition(0, RNavReason::Plain);
}

void RCalculator::On_ButtonCopyClicked()
{
    m_page->CopyCalculatorResult();
}

void RCalculator::On_ButtonRunClicked()
{
    m_page->RunCalculator();
}
