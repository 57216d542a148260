/*
 * The Base Converter dialog shows one value in nine line edits: decimal, hex, octal, binary,
 * float, double, ASCII, EBCDIC and Unicode. An edit in one field runs ConvertValue, which reads
 * the text either as one integer or as a list of bytes. ShowInteger or ShowBytes then fills every
 * other field. The last edited text is kept so that switching the byte order can run it again.
 * Byte order, geometry and visibility live in configuration state block 11, or in a static copy
 * when that block is absent. m_byteList records which kind of reading the fields last showed.
 */
#include "tools/TFormBaseConverter.h"
#include "ui/RWidgetText.h"

#include "base/text/RCharSetIds.h"
#include "base/text/RTextUtils.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "ui/RWindowPlacement.h"
#include "config/RStateBlocks.h"
#include "config/RConfigVersions.h"
#include "document/RCharSet.h"
#include "document/RTextConvert.h"
#include "tools/RDataToolsSupport.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

enum BaseField { FieldDecimal, FieldHex, FieldOctal, FieldBinary, FieldFloat, FieldDouble,
                 FieldAscii, FieldEbcdic, FieldUnicode, FieldCount };

// Entries follow BaseField order. For the four integer fields the entry is the base code passed to
// ParseInteger, and the text fields have 0.
const int kBaseFieldKinds[FieldCount] = {1, 2, 3, 4, 8, 9, 0, 0, 0};

// Program-wide: one conversion at a time.
bool gBaseConverting = false;

// A hook may choose the character set and the endian flag. Without a hook, or when it returns
// null, the ANSI set with endian 0 is used.
RCharSet *BaseConverterCharSet(int *endian)
{
    *endian = 0;
    RCharSet *set = TFormBaseConverter::CharSetHook ? TFormBaseConverter::CharSetHook(endian)
                                                    : nullptr;
    return set ? set : GetCharSet(CHARSET_ANSI);
}

// Decodes up to the first zero byte; empty when a character is not printable.
QString BaseConverterDecode(const QByteArray &bytes)
{
    int endian = 0;
    RCharSet *set = BaseConverterCharSet(&endian);
    // Only bytes before the first zero are decoded. For example, the bytes 41 00 42 decode at most
    // one character.
    int n = int(bytes.indexOf('\0'));
    if (n < 0)
        n = int(bytes.size());
    if (!set || n == 0)
        return QString();
    const QString text = set->ToUnicode(endian ? 1 : 0, bytes.constData(), n);
    for (QChar c : text)
        if (!c.isPrint())
            return QString();
    return text;
}

// Reads sizeof(T) bytes in memory order, reversing them first when bigEndian is set.
template<class T> T BaseConverterRead(const uint8_t *bytes, bool bigEndian)
{
    uint8_t copy[sizeof(T)];
    std::memcpy(copy, bytes, sizeof(T));
    if (bigEndian)
        std::reverse(copy, copy + sizeof(T));
    T value;
    std::memcpy(&value, copy, sizeof(T));
    return value;
}

// NaN and infinity give empty text. The callers pass 7 digits for float and 15 for double.
QString BaseConverterFloatText(double value, int digits)
{
    if (std::isnan(value) || std::isinf(value))
        return QString();
    return QString::number(value, 'g', digits);
}

} // namespace

RBaseConverterState *TFormBaseConverter::State()
{
    static RBaseConverterState fallback;
    RBaseConverterState *s = RStateBlocks::BuiltIn<RBaseConverterState>(11);
    return s ? s : &fallback;
}

// Any nonzero stored value means big endian (1).
int TFormBaseConverter::ByteOrder()
{
    return State()->byteOrder ? 1 : 0;
}

TFormBaseConverter::TFormBaseConverter(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormBaseConverter"));
    setWindowTitle(QStringLiteral("Base Converter"));
    resize(251, 293);
    ActionHelp = AddHelpAction(this, QStringLiteral("Help"));

    auto *top = new QVBoxLayout(this);
    Frame = new QFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setFrameShape(QFrame::StyledPanel);
    Frame->setFrameShadow(QFrame::Raised);
    top->addWidget(Frame, 1);
    auto *grid = new QGridLayout(Frame);
    // The object names must match the on_<name>_<signal> slots, because connectSlotsByName below
    // wires them by name.
    static const char *const names[FieldCount][3] = {
        {"EditDecimal", "LabelDecimal", "&Decimal:"}, {"EditHex", "LabelHex", "He&x:"},
        {"EditOctal", "LabelOctal", "&Octal:"},       {"EditBinary", "LabelBinary", "&Binary"},
        {"EditFloat", "LabelFloat", "&Float:"},       {"EditDouble", "LabelDouble", "Doub&le:"},
        {"EditAscii", "LabelAscii", "&ASCII:"},       {"EditEbcdic", "LabelEbcdic", "&EBCDIC:"},
        {"EditUnicode", "LabelUnicode", "&UNICODE:"}};
    for (int i = 0; i < FieldCount; ++i) {
        Labels[i] = new QLabel(QLatin1String(names[i][2]), Frame);
        Labels[i]->setObjectName(QLatin1String(names[i][1]));
        Fields[i] = new QLineEdit(Frame);
        Fields[i]->setObjectName(QLatin1String(names[i][0]));
        Labels[i]->setBuddy(Fields[i]);
        grid->addWidget(Labels[i], i, 0);
        grid->addWidget(Fields[i], i, 1);
    }
    EditDecimal = Fields[FieldDecimal];
    EditHex = Fields[FieldHex];
    EditOctal = Fields[FieldOctal];
    EditBinary = Fields[FieldBinary];
    EditFloat = Fields[FieldFloat];
    EditDouble = Fields[FieldDouble];
    EditAscii = Fields[FieldAscii];
    EditEbcdic = Fields[FieldEbcdic];
    EditUnicode = Fields[FieldUnicode];
    auto *radios = new QHBoxLayout;
    RadioLittleEndian = new QRadioButton(QStringLiteral("Lit&tle Endian"), Frame);
    RadioLittleEndian->setObjectName(QStringLiteral("RadioLittleEndian"));
    RadioBigEndian = new QRadioButton(QStringLiteral("Bi&g Endian"), Frame);
    RadioBigEndian->setObjectName(QStringLiteral("RadioBigEndian"));
    // Each button unchecks the other itself.
    RadioLittleEndian->setAutoExclusive(false);
    RadioBigEndian->setAutoExclusive(false);
    radios->addWidget(RadioLittleEndian);
    radios->addWidget(RadioBigEndian);
    grid->addLayout(radios, FieldCount, 0, 1, 2);

    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    ButtonClose = ButtonBox->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    ButtonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    ButtonClose->setDefault(true);
    top->addWidget(ButtonBox);
    // Tab order runs down the nine fields, then through the two radio buttons, then to the button
    // box.
    for (int i = 0; i + 1 < FieldCount; ++i)
        setTabOrder(Fields[i], Fields[i + 1]);
    setTabOrder(Fields[FieldCount - 1], RadioLittleEndian);
    setTabOrder(RadioLittleEndian, RadioBigEndian);
    setTabOrder(RadioBigEndian, ButtonBox);

    QMetaObject::connectSlotsByName(this);
    connect(ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setWindowIcon(QIcon());
}

// Each handler passes its field index and a kind. The kind is only stored, so that Reconvert can
// replay the call.
void TFormBaseConverter::on_EditDecimal_textEdited(const QString &t) { ConvertValue(t, 1, 0); }
void TFormBaseConverter::on_EditHex_textEdited(const QString &t) { ConvertValue(t, 2, 1); }
void TFormBaseConverter::on_EditOctal_textEdited(const QString &t) { ConvertValue(t, 3, 2); }
void TFormBaseConverter::on_EditBinary_textEdited(const QString &t) { ConvertValue(t, 4, 3); }
void TFormBaseConverter::on_EditFloat_textEdited(const QString &t) { ConvertValue(t, 8, 4); }
void TFormBaseConverter::on_EditDouble_textEdited(const QString &t) { ConvertValue(t, 9, 5); }
void TFormBaseConverter::on_EditAscii_textEdited(const QString &t) { ConvertValue(t, 0, 6); }
void TFormBaseConverter::on_EditEbcdic_textEdited(const QString &t) { ConvertValue(t, 0, 7); }
void TFormBaseConverter::on_EditUnicode_textEdited(const QString &t) { ConvertValue(t, 0, 8); }

void TFormBaseConverter::on_RadioLittleEndian_clicked(bool checked)
{
    // A click on the already checked button unchecks it, because auto-exclusive is off.
    // Re-checking it keeps exactly one byte order selected.
    if (!checked) {
        RadioLittleEndian->setChecked(true);
        return;
    }
    State()->byteOrder = 0;
    RadioBigEndian->setChecked(false);
    Reconvert();
}

void TFormBaseConverter::on_RadioBigEndian_clicked(bool checked)
{
    if (!checked) {
        RadioBigEndian->setChecked(true);
        return;
    }
    State()->byteOrder = 1;
    RadioLittleEndian->setChecked(false);
    Reconvert();
}

void TFormBaseConverter::Reconvert()
{
    // m_lastField is -1 until the first edit, so a byte-order change before any edit converts
    // nothing.
    if (m_lastField != -1)
        ConvertValue(m_lastText, m_lastKind, m_lastField);
}

void TFormBaseConverter::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonClose)
        hide();
    else if (button == ButtonHelp)
        on_ActionHelp_triggered();
}

void TFormBaseConverter::on_ActionHelp_triggered()
{
    DataToolsHelp(QStringLiteral("BaseConverter"));
}

void TFormBaseConverter::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The radios follow the stored byte order each time the dialog is shown, since the order may
    // have been read from the configuration meanwhile.
    const int order = ByteOrder();
    RadioLittleEndian->setChecked(order == 0);
    RadioBigEndian->setChecked(order == 1);
    EditDecimal->setFocus();
}

void TFormBaseConverter::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // HiddenHook, when set, is told every time the dialog hides, including through Close.
    if (HiddenHook)
        HiddenHook();
}

void TFormBaseConverter::StoreState()
{
    RBaseConverterState *s = State();
    // Geometry is stored as x, y, width and height in geometry[0..3].
    const QRect g = geometry();
    s->geometry[0] = g.x();
    s->geometry[1] = g.y();
    s->geometry[2] = g.width();
    s->geometry[3] = g.height();
    s->visible = isVisible() ? 1 : 0;
}

void TFormBaseConverter::ReadState(FILE *stream, int version)
{
    if (RStateBlock *block = RStateBlocks::Get(11))
        block->Read(stream, version);
}

void TFormBaseConverter::WriteState(FILE *stream)
{
    // The geometry is stored first, so the block written holds the dialog's current placement.
    StoreState();
    if (RStateBlock *block = RStateBlocks::Get(11))
        block->Write(stream, RConfigVersion::kConfigVersion);
}

void TFormBaseConverter::ApplySavedGeometry(QDialog *dialog)
{
    const RBaseConverterState *s = State();
    // A width of 0 means no geometry was saved, and the dialog keeps its own placement.
    if (s->geometry[2] > 0) {
        dialog->setGeometry(s->geometry[0], s->geometry[1], s->geometry[2], s->geometry[3]);
        EnsureOnScreen(dialog);
    }
}

void TFormBaseConverter::SetOthers(int field, const QString *texts)
{
    // The edited field is skipped, so the user's text and cursor stay as typed.
    for (int i = 0; i < FieldCount; ++i)
        if (i != field)
            Fields[i]->setText(texts[i]);
}

void TFormBaseConverter::ConvertValue(const QString &text, int kind, int field)
{
    // Setting the other fields calls back here: ignored while converting.
    if (gBaseConverting || field < 0 || field >= FieldCount)
        return;
    gBaseConverting = true;
    m_lastText = text;
    m_lastKind = kind;
    m_lastField = field;
    ClearStatusMessage();
    const bool big = ByteOrder() == 1;
    // Empty text counts as a failed read, which empties the other fields.
    bool failed = text.isEmpty();
    QByteArray bytes;
    bool integer = false;
    int64_t value = 0;
    // Integer fields.
    if (!failed && field <= FieldBinary) {
        const int base = kBaseFieldKinds[field];
        // Leading zeros are digits in the binary field, not an octal prefix.
        const bool prefixes = field != FieldBinary;
        bool overflow = false;
        // After a byte list was shown (m_byteList set), binary text is read only as a byte list. A
        // single-integer read is skipped there.
        if (!(field == FieldBinary && m_byteList)) {
            int error = 0;
            value = ParseInteger(text, base, &error, true, prefixes, nullptr);
            if (error == 0)
                integer = true;
            else
                overflow = error == -3;
        }
        if (!integer) {
            // The text is split on spaces, and each piece must parse in the field's base within
            // -128..255. A negative piece is stored as its two's-complement byte. For example,
            // decimal "1 -1 255" gives the bytes 01 FF FF, and "300" fails.
            const QStringList pieces =
                QString::fromLocal8Bit(text.toLocal8Bit()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            failed = pieces.isEmpty();
            for (const QString &piece : pieces) {
                int error = 0;
                const int64_t b = ParseInteger(piece, base, &error, true, prefixes, nullptr);
                if (error != 0 || b < -128 || b > 255) {
                    failed = true;
                    break;
                }
                bytes.append(char(uint8_t(b)));
            }
            if (failed && overflow)
                ShowStatusWarning(QStringLiteral("Numeric overflow on conversion."));
        }
    } else if (!failed && (field == FieldFloat || field == FieldDouble)) {
        bool ok = false;
        // Surrounding spaces are ignored. The float field narrows the double, and both store their
        // bytes in memory order, reversed for big endian.
        const double d = text.trimmed().toDouble(&ok);
        if (!ok) {
            failed = true;
        } else if (field == FieldFloat) {
            const float f = float(d);
            uint8_t b[4];
            std::memcpy(b, &f, 4);
            if (big)
                std::reverse(b, b + 4);
            bytes = QByteArray(reinterpret_cast<const char *>(b), 4);
        } else {
            uint8_t b[8];
            std::memcpy(b, &d, 8);
            if (big)
                std::reverse(b, b + 8);
            bytes = QByteArray(reinterpret_cast<const char *>(b), 8);
        }
    } else if (!failed && (field == FieldAscii || field == FieldEbcdic)) {
        int endian = 0;
        RCharSet *set = BaseConverterCharSet(&endian);
        QByteArray encoded =
            set ? set->FromUnicode(endian ? 1 : 0, text.constData(), int(text.size())) : QByteArray();
        encoded.truncate(int(text.size()));
        if (field == FieldEbcdic)
            LatinBytesToEbcdic(reinterpret_cast<const uint8_t *>(encoded.constData()),
                               reinterpret_cast<uint8_t *>(encoded.data()), int(encoded.size()));
        bytes = encoded;
        failed = bytes.isEmpty();
    } else if (!failed && field == FieldUnicode) {
        // Every UTF-16 unit becomes two bytes in the chosen byte order.
        bytes.resize(text.size() * 2);
        StringToUtf16Bytes(text, reinterpret_cast<uint8_t *>(bytes.data()), bytes.size(),
                           big ? 1 : 0);
    }
    if (failed) {
        // Text that does not read empties the other fields.
        const QString empty[FieldCount];
        SetOthers(field, empty);
    } else if (integer) {
        ShowInteger(value, field);
    } else {
        ShowBytes(bytes, field);
    }
    gBaseConverting = false;
}

void TFormBaseConverter::ShowBytes(const QByteArray &bytes, int field)
{
    const bool big = ByteOrder() == 1;
    const int n = int(bytes.size());
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.constData());
    QString texts[FieldCount];
    // Every byte list fills all four integer fields. The float field is filled only for exactly 4
    // bytes, and the double field only for exactly 8.
    texts[FieldDecimal] = BytesToNumberText(b, n, 1);
    texts[FieldHex] = BytesToNumberText(b, n, 2);
    texts[FieldOctal] = BytesToNumberText(b, n, 3);
    texts[FieldBinary] = BytesToNumberText(b, n, 4);
    if (n == 4)
        texts[FieldFloat] = BaseConverterFloatText(BaseConverterRead<float>(b, big), 7);
    if (n == 8)
        texts[FieldDouble] = BaseConverterFloatText(BaseConverterRead<double>(b, big), 15);
    // An EBCDIC edit leaves the ASCII field empty, and an ASCII edit leaves the EBCDIC field
    // empty.
    if (field != FieldEbcdic)
        texts[FieldAscii] = BaseConverterDecode(bytes);
    if (field != FieldAscii) {
        QByteArray latin(bytes.size(), '\0');
        EbcdicBytesToLatin(b, reinterpret_cast<uint8_t *>(latin.data()), n);
        QString e;
        for (char a : latin) {
            // The EBCDIC reading is dropped as a whole if any converted byte falls outside
            // 32..127.
            if (uint8_t(a) < 32 || uint8_t(a) > 127) {
                e.clear();
                break;
            }
            e.append(QChar(uchar(a)));
        }
        texts[FieldEbcdic] = e;
    }
    // Only an even byte count gives Unicode text. Each pair forms one unit: with little endian,
    // the bytes 41 00 give 'A'.
    if (n % 2 == 0) {
        QString u;
        for (int i = 0; i + 1 < n; i += 2)
            u.append(QChar(char16_t(big ? (b[i] << 8) | b[i + 1] : (b[i + 1] << 8) | b[i])));
        texts[FieldUnicode] = u;
    }
    SetOthers(field, texts);
    // The next binary edit is then read as a byte list.
    m_byteList = 1;
}

void TFormBaseConverter::ShowInteger(int64_t value, int field)
{
    const bool big = ByteOrder() == 1;
    // The magnitude as unsigned: INT64_MIN has no positive int64.
    const bool negative = value < 0;
    // The negation is done in unsigned arithmetic. For example, INT64_MIN gives the magnitude
    // 9223372036854775808, shown with a '-' sign.
    const uint64_t magnitude = negative ? 0 - uint64_t(value) : uint64_t(value);
    const QString sign = negative ? QStringLiteral("-") : QString();
    QString texts[FieldCount];
    char buffer[TYPED_VALUE_BUFFER_SIZE];
    texts[FieldDecimal] = sign + QString::number(magnitude);
    FormatIntegerText(int64_t(magnitude), buffer, DISPLAY_FORMAT_HEX, false, 0, -1);
    texts[FieldHex] = sign + QString::fromLatin1(buffer);
    texts[FieldOctal] = sign + QString::number(magnitude, 8);
    FormatIntegerText(int64_t(magnitude), buffer, DISPLAY_FORMAT_BINARY, false, 0, -1);
    texts[FieldBinary] = sign + QString::fromLatin1(buffer);
    // A negative value has no single text or floating-point reading.
    if (!negative) {
        // The float or double reading depends on the hex text's length. When the hex field itself
        // was edited, the user's own digits count, so "0000003F" (8 digits) still gives a float.
        const int hexLength = int(field == FieldHex ? Fields[FieldHex]->text().size()
                                                    : texts[FieldHex].size());
        uint8_t b[8];
        // b holds the magnitude least significant byte first. Big endian reverses the float's four
        // bytes or the double's eight before they are read.
        for (int i = 0; i < 8; ++i)
            b[i] = uint8_t(magnitude >> (8 * i));
        if (hexLength == 8) {
            uint8_t f[4] = {b[0], b[1], b[2], b[3]};
            if (big)
                std::reverse(f, f + 4);
            texts[FieldFloat] = BaseConverterFloatText(BaseConverterRead<float>(f, false), 7);
        }
        if (hexLength == 16) {
            uint8_t d[8];
            std::memcpy(d, b, 8);
            if (big)
                std::reverse(d, d + 8);
            texts[FieldDouble] = BaseConverterFloatText(BaseConverterRead<double>(d, false), 15);
        }
        // Only values 0..255 get ASCII and EBCDIC readings, each from that single byte.
        if (magnitude <= 255) {
            texts[FieldAscii] = BaseConverterDecode(QByteArray(1, char(magnitude)));
            const uint8_t a = EbcdicToAscii(uint8_t(magnitude));
            if (IsPrintableAscii(a))
                texts[FieldEbcdic] = QString(QChar(a));
        }
    }
    SetOthers(field, texts);
    // The next binary edit may be read as one integer again.
    m_byteList = 0;
}
