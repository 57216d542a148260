/*
 * Turns the variable rows of a template's result into the texts shown for them: names with counts
 * and bit widths, values, enum names, comments and source locations. A local variable is shown
 * from its value in memory; any other row is read from the document bytes at its position, unless
 * a template read function supplies the text. SetRowValue reverses GetRowValue and makes the same
 * choices in the same order. It first hands the text to a write function, then handles single
 * values of up to 16 bytes, and finally GUID, char and wide-char arrays under 1023 elements,
 * overwriting document bytes as one undo step. The colour methods resolve a row's colours through
 * the page services.
 */
#include "lang/interp/RRowTexts.h"
#include "base/RRangeMath.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/text/RTextUtils.h"
#include "base/text/RFormat.h"
#include "base/text/RGuid.h"
#include "base/text/RTypedValue.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RNavReason.h"
#include "document/RTextConvert.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RPageServices.h"
#include "lang/interp/RType.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "value/RValue.h"
#include <QRegularExpression>
#include <QStringList>
#include <cstring>
#include <memory>
#include <vector>

int RRowTexts::HexStyle()
{
    return RFormatOptions::HexMarkerStyle();
}

// Bit 33 forces decimal-hex display. Otherwise the two bits at 20 give 0..3, shifted to 1..4, so 0
// stays free to mean "the variable's own format" in GetRowValue and GetRowEnumItems.
int RRowTexts::OwnFormat(const RVariable *variable)
{
    if (variable->Flags & (1ull << 33))
        return DISPLAY_FORMAT_DECIMAL_HEX;
    return int((variable->Flags >> 20) & 3) + 1;
}

int RRowTexts::EditKindOf(const RVariable *variable)
{
    // The three bits from bit 36 up: the same bits ApplyAttributes replaces with the 7 << 36 mask.
    return int((variable->Flags >> 36) & 7);
}

bool RRowTexts::IsWholeArray(const RVariableRow *row)
{
    // A whole-array row is the row for an array itself (no element index). An element row has
    // ElementIndex >= 0.
    return row->ElementIndex < 0 && row->Variable->ArrayCount >= 0;
}

QString RRowTexts::GetTypeName(RCompile *compile, const RVariable *variable)
{
    const RType *type = compile->GetType(variable->TypeIndex);
    if (!type)
        return QString();
    const uint64_t flags = variable->Flags;
    QString prefix;
    // At most one prefix is used, in this order: enum, then a signedness that differs from the
    // type's own, then union, then struct.
    if (flags & VF_ENUM)
        prefix = QStringLiteral("enum");
    else if ((flags & TF_UNSIGNED) != (type->Flags & TF_UNSIGNED))
        prefix = QStringLiteral("unsigned");
    else if ((flags & TF_SIGNED) != (type->Flags & TF_SIGNED))
        prefix = QStringLiteral("signed");
    else if (flags & VF_UNION)
        prefix = QStringLiteral("union");
    else if (flags & VF_STRUCT)
        prefix = QStringLiteral("struct");
    const char *name = type->Name ? type->Name : "";
    // An internal anonymous type, one whose name begins with "__internal", shows only its prefix,
    // for example "struct".
    if (strncmp(name, "__internal", 10) == 0 && (flags & (VF_ENUM | VF_STRUCT | VF_UNION)))
        return prefix;
    if (prefix.isEmpty())
        return QString::fromUtf8(name);
    return prefix + QLatin1Char(' ') + QString::fromUtf8(name);
}

namespace {

// An Opcode array counts instructions, not the bytes it covers. The table
// is found here for a range that decodes at once; a longer one shows its
// count once opening it has found its instructions.
QString OpcodeCountText(RCompile *compile, RVariable *v)
{
    constexpr Rint64 kCountedHere = 1 << 16;
    const bool built = v->Value && v->Value->Type == RV_ARRAY + RV_OPCODE;
    // Ranges up to 65536 bytes are decoded now to count their instructions. Larger ones show [...]
    // until the array value has been built.
    if (!built && v->Size > kCountedHere)
        return QStringLiteral("[...]");
    const int count = built ? v->Value->Length : compile->BuildOpcodeOffsets(v, v->Start, v->Size);
    return QStringLiteral("[%1]").arg(count);
}

} // namespace

QString RRowTexts::GetRowName(RCompile *compile, RList *rows, int index, bool withType,
                              TFormEdit *page, bool useNameFunction)
{
    if (index < 0 || index >= rows->Count)
        return QString();
    return GetRowName(compile, rows->At<RVariableRow>(index), withType, page, useNameFunction);
}

QString RRowTexts::GetRowName(RCompile *compile, RVariableRow *row, bool withType, TFormEdit *page,
                              bool useNameFunction)
{
    if (!row || !row->Variable)
        return QString();
    const RVariable *v = row->Variable;
    QString text = QString::fromUtf8(v->Name ? v->Name : "");
    // In the watch list, top-level rows show their plain name with no type or count.
    if (compile->IsWatch && row->Depth() == 0)
        return text;
    // For example, a group of 10 elements starting at element 20 reads name[20..29].
    if (row->IsGroup())
        return text + QStringLiteral("[%1..%2]")
                          .arg(row->ElementIndex)
                          .arg(row->ElementIndex + row->GroupCount - 1);
    // When bit 0x40000000 is set, DisplayName holds an index into the root compile's strings.
    // Otherwise it names an attribute function whose text replaces the name, and a failing call
    // shows "(error)".
    const int32_t displayName = v->Rare().DisplayName;
    if (useNameFunction && displayName) {
        if (displayName & 0x40000000) {
            RCompile *root = compile;
            while (root->Parent)
                root = root->Parent;
            const char *custom = root->GetString(displayName & ~0x40000000);
            text = QString::fromUtf8(custom ? custom : "");
        } else if (compile->CallAttributeFunction(displayName, row, &text, 2, page, 1) < 0) {
            return QStringLiteral("(error)");
        }
    } else if (withType) {
        text = GetTypeName(compile, v) + QLatin1Char(' ') + text;
    }
    // Only one suffix is added, chosen in this order: element index, instruction count, array
    // count (strings excepted), member count of a duplicate head, duplicate index.
    if (row->ElementIndex >= 0)
        text += QStringLiteral("[%1]").arg(row->ElementIndex);
    else if (RVariableRows::IsOpcodeArray(compile, v))
        text += OpcodeCountText(compile, const_cast<RVariable *>(v));
    else if (v->ArrayCount >= 0 && !(v->Flags & VF_STRING))
        text += QStringLiteral("[%1]").arg(v->ArrayCount);
    else if ((v->Flags & VF_DUPLICATE_HEAD) && v->Members)
        text += QStringLiteral("[%1]").arg(v->Members->Count);
    else if (v->DuplicateIndex >= 0)
        text += QStringLiteral("[%1]").arg(v->DuplicateIndex);
    if (v->BitWidth)
        text += QStringLiteral(" : %1").arg(v->BitWidth);
    return text;
}

// Assembles up to 8 bytes into the low end of a 64-bit value; byte 0 is the least significant
// unless bigEndian is set. Signed codes are then sign-extended from the top bit of the size. For
// example, little-endian bytes FF FE as RV_SHORT give 0xFEFF; bit 15 is set, so the result is
// -257.
int64_t RRowTexts::RawToInt(const uint8_t *bytes, int size, int code, bool bigEndian)
{
    uint64_t raw = 0;
    for (int i = 0; i < size && i < 8; ++i) {
        int from = bigEndian ? size - 1 - i : i;
        raw |= uint64_t(bytes[from]) << (8 * i);
    }
    bool isSigned = code == RV_CHAR || code == RV_SHORT || code == RV_INT || code == RV_INT64;
    if (isSigned && size > 0 && size < 8 && (raw >> (8 * size - 1)) & 1)
        raw |= ~uint64_t(0) << (8 * size);
    return int64_t(raw);
}

QString RRowTexts::EnumValueText(RCompile *compile, const RVariable *variable, int64_t value,
                                 int format, int flagsMode)
{
    const RType *type = compile->GetType(variable->TypeIndex);
    if (!type)
        return QString();
    // A flagsMode of -1 takes the choice from the variable's edit kind, 0 forces a single name,
    // and any other value asks for a flag list.
    bool flags = flagsMode == -1 ? EditKindOf(variable) == EditFlags : flagsMode != 0;
    if (flags) {
        // Every constant that shares a bit with the value is listed. A constant of 0 is therefore
        // never listed, and a value with no matching bits gives an empty string.
        QStringList names;
        for (const RNamedConstant *c = type->EnumConstants; c; c = c->Next)
            if (c->Value && (c->Value->ToInt64() & value) != 0)
                names.append(QString::fromUtf8(c->Name));
        return names.join(QStringLiteral(" | "));
    }
    // The first constant equal to the value is used. The number is appended in the given format
    // unless format is -1.
    for (const RNamedConstant *c = type->EnumConstants; c; c = c->Next) {
        if (!c->Value || c->Value->ToInt64() != value)
            continue;
        QString name = QString::fromUtf8(c->Name);
        if (format == -1)
            return name;
        return QStringLiteral("%1 (%2)").arg(name, FormatInteger(value, format, true, HexStyle()));
    }
    return QString();
}

// Reverses EnumValueText. A flag text such as "A | B" is ORed from the named constants; unknown
// names add nothing. A text that starts with a digit is kept as it is. A text such as "NAME (5)"
// is cut at the first blank or parenthesis and looked up; an unknown name is returned unchanged.
QString RRowTexts::EnumTextToNumber(RCompile *compile, const QString &text,
                                    const RVariable *variable)
{
    QString s = text.trimmed();
    const RType *type = compile->GetType(variable->TypeIndex);
    if (!type)
        return s;
    if (EditKindOf(variable) == EditFlags) {
        int64_t value = 0;
        for (QString part : s.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            part = part.trimmed();
            for (const RNamedConstant *c = type->EnumConstants; c; c = c->Next)
                if (c->Value && part == QString::fromUtf8(c->Name))
                    value |= c->Value->ToInt64();
        }
        return QString::number(value);
    }
    if (!s.isEmpty() && s[0].isDigit())
        return s;
    QString name = s.section(QRegularExpression(QStringLiteral("[\\s(]")), 0, 0);
    for (const RNamedConstant *c = type->EnumConstants; c; c = c->Next)
        if (c->Value && name == QString::fromUtf8(c->Name))
            return QString::number(c->Value->ToInt64());
    return name;
}

namespace {

// The set an 8-bit string of the row is read in: watch texts are UTF-8,
// the rest follow the page (a UTF-16 page reads 8-bit strings as ANSI).
int RowCharSet(const RVariable *v, int charSet)
{
    if (v->Flags & VF_TEXT_ONLY)
        return CHARSET_UTF8;
    return charSet == CHARSET_UNICODE ? CHARSET_ANSI : charSet;
}

QByteArray EncodeRowText(const QString &text, int charSet)
{
    // Without a registered character set the text is taken as Latin-1, as in DecodeText, so a
    // value written and then read back matches.
    if (charSet == CHARSET_UTF8)
        return text.toUtf8();
    if (!GetCharSet(charSet))
        return text.toLatin1();
    int length = 0;
    std::unique_ptr<uint8_t[]> bytes(StringToCharsetBytes(text, charSet, 0, &length, false));
    return QByteArray(reinterpret_cast<const char *>(bytes.get()), length);
}

} // namespace

// Without any character set of the settings (an engine run without them)
// bytes stand for the first 256 code points.
QString RRowTexts::DecodeText(const char *bytes, int length, int charSet)
{
    if (charSet == CHARSET_UTF8)
        return QString::fromUtf8(bytes, length);
    if (!GetCharSet(charSet))
        return QString::fromLatin1(bytes, length);
    return CharsetBytesToString(bytes, charSet, length, 0);
}

static bool RowTextsIsGuid(RCompile *compile, const RVariable *v)
{
    const RType *type = compile->GetType(v->TypeIndex);
    return type && type->Name && strcmp(type->Name, "GUID") == 0;
}

QString RRowTexts::GetRowValue(RCompile *compile, RList *rows, int index, int format,
                               RFile *document, int charSet)
{
    if (index < 0 || index >= rows->Count)
        return QString();
    const RVariableRow *row = rows->At<RVariableRow>(index);
    RVariable *v = row->Variable;
    if (row->IsGroup())
        return QString();
    // With no document given, the compile's own file is used.
    if (!document)
        document = compile->File;
    const int code = compile->VariableValueCode(v);
    const bool bigEndian = (v->Flags & VF_BIG_ENDIAN) != 0;
    if (format == 0)
        format = OwnFormat(v);

    // A local variable that is not a structure is shown from its value in memory, not from the
    // document.
    if ((v->Flags & VF_LOCAL) && !RVariableRows::IsStructure(v)) {
        if (!v->Value)
            return QString();
        // ArrayCount is refreshed from the value's length before it is compared with the
        // 1023-element limits below.
        if (v->Value->IsArray())
            v->ArrayCount = v->Value->Length;
        if (v->Value->IsArray() && row->ElementIndex < 0) {
            // A whole char array of up to 1023 elements is shown as text, stopping at the first
            // zero byte or after 1024 bytes. Other whole arrays show nothing.
            if (code == RV_CHAR && v->ArrayCount <= 1023 && v->Value->Str)
                return DecodeText(v->Value->Str, int(strnlen(v->Value->Str, 1024)),
                                  RowCharSet(v, charSet));
            if ((v->Flags & VF_WIDE) && v->ArrayCount <= 1023 && v->Value->WStr) {
                int n = 0;
                while (n < v->Value->Length && v->Value->WStr[n])
                    ++n;
                return QString::fromUtf16(reinterpret_cast<const char16_t *>(v->Value->WStr), n);
            }
            return QString();
        }
        // An element is fetched by its index; a scalar value is copied as it is.
        RValue scalar;
        if (v->Value->IsArray()) {
            if (scalar.GetElement(*v->Value, int(row->ElementIndex)) != 0)
                return QString();
        } else {
            scalar = *v->Value;
        }
        // An enum value that matches no constant falls through to the plain number.
        if (v->Flags & VF_ENUM) {
            QString text = EnumValueText(compile, v, scalar.ToInt64(), format, -1);
            if (!text.isEmpty())
                return text;
        }
        QString text;
        // Only scalar type codes are formatted; any other kind leaves the text empty.
        if (scalar.Type >= 0 && scalar.Type < RV_SCALAR_COUNT)
            text =
                FormatTypedValueString(scalar.Type, scalar.Bytes, 8, false, format, true, HexStyle());
        if (scalar.Type == RV_CHAR && IsPrintableAscii(scalar.UChar))
            text += QStringLiteral(" '%1'").arg(QChar(scalar.UChar));
        return text;
    }

    // When AttributeFunctionApplies allows it for this row, a read function replaces every other
    // way of showing the value. A negative status shows "(error)".
    if (v->Rare().ReadFunction && compile->AttributeFunctionApplies(row)) {
        QString text;
        int status =
            compile->CallAttributeFunction(v->Rare().ReadFunction, const_cast<RVariableRow *>(row),
                                           &text, 0, nullptr, format, RowCharSet(v, charSet));
        return status < 0 ? QStringLiteral("(error)") : text;
    }

    if (RVariableRows::IsStructure(v) || row->Size <= 0 || !document)
        return QString();
    // A row reaching past the end of the document shows nothing.
    if (!RangeWithin(row->Position, row->Size, document->Size()))
        return QString();

    if (!IsWholeArray(row)) {
        if (code == RV_OPCODE) {
            // The instruction text in place of the number; the hook reads the
            // row's bytes at its own position (an element of an array is one
            // instruction).
            if (!RCompile::OpcodeTextHook || document != compile->File)
                return QString();
            // The hook gets a copy of the variable placed at this row's position and size. Its
            // value, members and name are cleared so the copy owns none of them, and Extra is lent
            // and taken back before the copy goes out of scope.
            RVariable copy;
            copy.CopyFrom(*v);
            copy.Start = row->Position;
            copy.Size = row->Size;
            copy.Value = nullptr;
            copy.Members = nullptr;
            copy.Name = nullptr;
            delete copy.Extra;
            copy.Extra = v->Extra; // borrowed for the processor mode
            QString text = RCompile::OpcodeTextHook(compile, &copy);
            copy.Extra = nullptr;
            // Bytes that form no instruction (one cut off by the end of the
            // range among them) show as data.
            if (text.isEmpty() && row->Size <= 24) {
                uint8_t bytes[24];
                const int size = int(row->Size);
                if (document->ReadBytes(row->Position, size, bytes) == size) {
                    QStringList values;
                    for (int i = 0; i < size; ++i)
                        values << QStringLiteral("0x%1").arg(bytes[i], 2, 16, QLatin1Char('0'));
                    text = QStringLiteral(".byte ") + values.join(QStringLiteral(", "));
                }
            }
            return text;
        }
        // A single value over 16 bytes shows nothing unless it is a bitfield, in which case its
        // first 16 bytes are read.
        if (row->Size > 16 && !v->BitWidth)
            return QString();
        uint8_t bytes[16] = {0};
        int size = int(row->Size > 16 ? 16 : row->Size);
        if (document->ReadBytes(row->Position, size, bytes) != size)
            return QString();
        int64_t number = RawToInt(bytes, size, code, bigEndian);
        if (v->BitWidth) {
            // The field is shifted down, then masked. For example, BitWidth 3 and BitShift 4 on
            // storage 0xB5 give (0xB5 >> 4) & 7 = 3.
            uint64_t mask = v->BitWidth >= 64 ? ~0ull : ((1ull << v->BitWidth) - 1);
            number = int64_t((uint64_t(number) >> v->BitShift) & mask);
        }
        if (v->Flags & VF_ENUM) {
            QString text = EnumValueText(compile, v, number, format, -1);
            if (!text.isEmpty())
                return text;
        }
        QString text;
        if (v->BitWidth)
            text = FormatInteger(number, format, true, HexStyle());
        else
            text = FormatTypedValueString(code, bytes, size, bigEndian, format, true, HexStyle());
        // A two-byte wide character also shows the character itself when it is printable; a char
        // shows it when it is printable ASCII.
        if ((v->Flags & VF_WIDE) && size == 2) {
            QChar character{char16_t(uint16_t(number))};
            if (character.isPrint())
                text += QStringLiteral(" '%1'").arg(character);
        } else if (code == RV_CHAR && IsPrintableAscii(bytes[0])) {
            text += QStringLiteral(" '%1'").arg(QChar(bytes[0]));
        }
        return text;
    }

    // A GUID array of at least 16 bytes reads its first 16 and formats them as a GUID.
    if (RowTextsIsGuid(compile, v) && v->ArrayCount >= 16) {
        uint8_t bytes[16];
        if (document->ReadBytes(row->Position, 16, bytes) != 16)
            return QString();
        return GuidToString(bytes);
    }
    if (code == RV_CHAR && v->ArrayCount <= 1022) {
        // The buffer is one byte longer than the array, so strnlen always finds a terminating zero
        // even when the file bytes have none.
        std::vector<char> bytes(size_t(v->ArrayCount) + 1, 0);
        document->ReadBytes(row->Position, v->ArrayCount, bytes.data());
        return DecodeText(bytes.data(), int(strnlen(bytes.data(), bytes.size())),
                          RowCharSet(v, charSet));
    }
    if ((v->Flags & VF_WIDE) && v->ArrayCount <= 1022) {
        // No more than the characters shown, whatever size a stored row claims.
        const Rint64 size = std::min<Rint64>(row->Size, 2 * 1022);
        std::vector<uint8_t> bytes(size_t(size) + 2, 0);
        document->ReadBytes(row->Position, size, bytes.data());
        QString text;
        // Units are assembled in the row's byte order and stop at the first zero unit; an odd
        // trailing byte is ignored.
        for (Rint64 i = 0; i + 1 < size; i += 2) {
            char16_t unit = bigEndian ? char16_t(bytes[i] << 8 | bytes[i + 1])
                                      : char16_t(bytes[i + 1] << 8 | bytes[i]);
            if (!unit)
                break;
            text.append(QChar(unit));
        }
        return text;
    }
    return QString();
}

Rint64 RRowTexts::GetRowArrayCountForWarning(RList *rows, int index)
{
    // -1 means no count to warn about: no variable, a variable flagged VF_WARN_FALSE, or an
    // element row. A group gives its element count.
    if (!rows || index < 0 || index >= rows->Count)
        return -1;
    const RVariableRow *row = rows->At<RVariableRow>(index);
    if (!row->Variable || (row->Variable->Flags & VF_WARN_FALSE))
        return -1;
    if (row->IsGroup())
        return row->GroupCount;
    return row->ElementIndex < 0 ? row->Variable->ArrayCount : -1;
}

int RRowTexts::GetRowFormatBits(RList *rows, int index)
{
    if (!rows)
        return EditNone;
    if (index < 0 || index >= rows->Count)
        return 0;
    return EditKindOf(rows->At<RVariableRow>(index)->Variable);
}

int RRowTexts::IsRowEnum(RList *rows, int index)
{
    return (rows->At<RVariableRow>(index)->Variable->Flags & VF_ENUM) ? 1 : 0;
}

int RRowTexts::GetRowValueType(RCompile *compile, RList *rows, int index)
{
    const RVariableRow *row = rows->At<RVariableRow>(index);
    if (RVariableRows::IsStructure(row->Variable) || row->IsGroup())
        return -1;
    int code = compile->VariableValueCode(row->Variable);
    // A whole array returns its element code plus 100; for example, element code 5 reads 105.
    // Structures and groups return -1.
    return IsWholeArray(row) ? code + 100 : code;
}

int RRowTexts::IsRowEditable(RCompile *compile, RList *rows, int index)
{
    if (index < 0 || index >= rows->Count)
        return 0;
    const RVariableRow *row = rows->At<RVariableRow>(index);
    const RVariable *v = row->Variable;
    // A size of zero or a group row is never editable, whatever the flags say.
    if (v->Size == 0 || row->IsGroup())
        return 0;
    // Flag 0x10000 is the bit ApplyAttributes sets for a write function. It makes the row editable
    // before the structure and local tests.
    if (v->Flags & 0x10000)
        return 1;
    if (RVariableRows::IsStructure(v) || (v->Flags & VF_LOCAL))
        return 0;
    int code = compile->VariableValueCode(v);
    // Single values and elements are editable unless they are instructions. Whole arrays are
    // editable only as GUIDs of more than 15 elements, or as char or wide strings under 1023
    // elements; SetRowValue handles the same cases.
    if (!IsWholeArray(row))
        return code != RV_OPCODE ? 1 : 0;
    if (RowTextsIsGuid(compile, v) && v->ArrayCount > 15)
        return 1;
    if (code == RV_CHAR && v->ArrayCount < 1023)
        return 1;
    if ((v->Flags & VF_WIDE) && v->ArrayCount < 1023)
        return 1;
    return 0;
}

bool RRowTexts::WritesThroughFunction(RCompile *compile, RList *rows, int index)
{
    if (!compile || !rows || index < 0 || index >= rows->Count)
        return false;
    RVariableRow *row = rows->At<RVariableRow>(index);
    return !row->IsGroup() && row->Variable->Rare().WriteFunction &&
           compile->AttributeFunctionApplies(row);
}

// Returns 0 on success, R_ROW_OUT_OF_RANGE, R_FAIL or the parser's status. When a write function
// is used, its result is returned instead.
int RRowTexts::SetRowValue(RCompile *compile, RList *rows, int index, const QString &text,
                           RFile *document, TFormEdit *page, int charSet)
{
    if (index < 0 || index >= rows->Count)
        return R_ROW_OUT_OF_RANGE;
    RVariableRow *row = rows->At<RVariableRow>(index);
    const RVariable *v = row->Variable;
    if (!document)
        document = compile->File;
    if (!document || row->IsGroup() || !RangeWithin(row->Position, row->Size, document->Size()))
        return R_FAIL;
    // The template's own write function turns the text into bytes.
    if (const int write = v->Rare().WriteFunction) {
        // "(error)" is what GetRowValue shows for a failed read function, so writing that text
        // back is refused.
        if (text == QStringLiteral("(error)"))
            return R_FAIL;
        if (compile->AttributeFunctionApplies(row)) {
            QString edited = text;
            // Every path makes the document's undo log ready before it writes.
            document->EnsureUndoLog();
            return compile->CallAttributeFunction(write, row, &edited, 1, page, 1);
        }
    }
    if (RVariableRows::IsStructure(v) || (v->Flags & VF_LOCAL) || row->Size <= 0)
        return R_FAIL;
    const int code = compile->VariableValueCode(v);
    const bool bigEndian = (v->Flags & VF_BIG_ENDIAN) != 0;
    document->EnsureUndoLog();
    if (!IsWholeArray(row)) {
        QString s = text;
        if (v->Flags & VF_ENUM)
            s = EnumTextToNumber(compile, s, v);
        // A value over 16 bytes, or an instruction, cannot be typed in.
        if (row->Size > 16 || code == RV_OPCODE)
            return R_FAIL;
        uint8_t bytes[16] = {0};
        int size = int(row->Size);
        // A bitfield is merged into its storage: the current bytes are read, the bits under the
        // mask are replaced and the whole storage is written back. For example, width 3 at shift 4
        // on 0xB5 with input 2 gives mask 0x70, then (0xB5 & ~0x70) | 0x20 = 0xA5. Input wider
        // than the field is cut by the mask.
        if (v->BitWidth) {
            if (document->ReadBytes(row->Position, size, bytes) != size)
                return R_FAIL;
            int error = 0;
            int64_t number =
                ParseInteger(s.trimmed(), DISPLAY_FORMAT_DECIMAL, &error, true, true, nullptr);
            if (error)
                return error;
            // RV_UINT64 as the code skips sign extension, so the bytes outside the field stay as
            // they were read.
            uint64_t storage = uint64_t(RawToInt(bytes, size, RV_UINT64, bigEndian));
            uint64_t mask = (v->BitWidth >= 64 ? ~0ull : ((1ull << v->BitWidth) - 1))
                            << v->BitShift;
            storage = (storage & ~mask) | ((uint64_t(number) << v->BitShift) & mask);
            for (int i = 0; i < size; ++i)
                bytes[bigEndian ? size - 1 - i : i] = uint8_t(storage >> (8 * i));
        } else {
            // The character shown after a char's number is not part of it.
            if (code == RV_CHAR || code == RV_UCHAR) {
                int blank = s.indexOf(QLatin1Char(' '));
                if (blank > 0)
                    s = s.left(blank);
            }
            int written = 0;
            int status = ParseTypedValue(s.trimmed(), code, bytes, &written, bigEndian,
                                         DISPLAY_FORMAT_DECIMAL);
            if (status != 0)
                return status;
        }
        // Exactly the row's size is written, and a short write counts as failure.
        if (document->OverwriteBytes(row->Position, size, bytes, -1, RFile::UndoSingle) != size)
            return R_FAIL;
        return 0;
    }
    if (RowTextsIsGuid(compile, v) && v->ArrayCount > 15) {
        uint8_t bytes[16];
        int status = StringToGuid(text.trimmed(), bytes);
        if (status != 0)
            return status;
        if (document->OverwriteBytes(row->Position, 16, bytes, -1, RFile::UndoSingle) != 16)
            return R_FAIL;
        return 0;
    }
    // The text is encoded in the row's character set and cut to 1022 bytes and to the row size.
    // The rest of the row is filled with zeros.
    if (code == RV_CHAR && v->ArrayCount < 1023) {
        QByteArray encoded = EncodeRowText(text, RowCharSet(v, charSet));
        std::vector<char> buffer(size_t(row->Size), 0);
        memcpy(buffer.data(), encoded.constData(),
               size_t(qMin<Rint64>(qMin<Rint64>(encoded.size(), 1022), row->Size)));
        if (document->OverwriteBytes(row->Position, row->Size, buffer.data(), -1,
                                     RFile::UndoSingle) != row->Size)
            return R_FAIL;
        return 0;
    }
    // Each QString code unit becomes one 16-bit unit in the row's byte order. Text longer than the
    // row is cut off; shorter text leaves zeros after it.
    if ((v->Flags & VF_WIDE) && v->ArrayCount < 1023) {
        std::vector<uint8_t> buffer(size_t(qMax<Rint64>(row->Size, 2048)), 0);
        Rint64 units = qMin<Rint64>(text.size(), row->Size / 2);
        for (Rint64 i = 0; i < units; ++i) {
            uint16_t unit = text[int(i)].unicode();
            buffer[size_t(2 * i)] = uint8_t(bigEndian ? unit >> 8 : unit);
            buffer[size_t(2 * i + 1)] = uint8_t(bigEndian ? unit : unit >> 8);
        }
        if (document->OverwriteBytes(row->Position, row->Size, buffer.data(), -1,
                                     RFile::UndoSingle) != row->Size)
            return R_FAIL;
        return 0;
    }
    return R_FAIL;
}

// Appends one "NAME (value)" text per constant of the enum type. For a flag enum it also appends
// "1" or "0", telling whether the current value, read through GetRowValue, lists that name.
// Returns the count, or -1 when the row is no enum.
int RRowTexts::GetRowEnumItems(RCompile *compile, RList *rows, int index, int format,
                               QStringList *texts, QStringList *states)
{
    const RVariable *v = rows->At<RVariableRow>(index)->Variable;
    if (!(v->Flags & VF_ENUM))
        return -1;
    const RType *type = compile->GetType(v->TypeIndex);
    if (format == 0)
        format = OwnFormat(v);
    const bool flags = EditKindOf(v) == EditFlags;
    QStringList set;
    if (flags)
        set = GetRowValue(compile, rows, index, 1)
                  .split(QRegularExpression(QStringLiteral("\\s*\\|\\s*")), Qt::SkipEmptyParts);
    int count = 0;
    for (const RNamedConstant *c = type ? type->EnumConstants : nullptr; c; c = c->Next) {
        QString name = QString::fromUtf8(c->Name);
        int64_t value = c->Value ? c->Value->ToInt64() : 0;
        texts->append(
            QStringLiteral("%1 (%2)").arg(name, FormatInteger(value, format, true, HexStyle())));
        if (flags && states)
            states->append(set.contains(name) ? QStringLiteral("1") : QStringLiteral("0"));
        ++count;
    }
    return count;
}

QString RRowTexts::GetRowComment(RCompile *compile, RList *rows, int index, int charSet)
{
    RVariableRow *row = rows->At<RVariableRow>(index);
    const RVariable *v = row->Variable;
    int32_t comment = v->Rare().Comment;
    if (!comment)
        return QString();
    // Uses the same encoding as the display name: without bit 0x40000000 the comment is an
    // attribute function called for this row; with it, an index into the root compile's strings.
    if (!(comment & 0x40000000)) {
        if (!compile->AttributeFunctionApplies(row))
            return QString();
        QString text;
        int status = compile->CallAttributeFunction(comment, row, &text, 3, nullptr, 1,
                                                    RowCharSet(v, charSet));
        return status < 0 ? QStringLiteral("(error)") : text;
    }
    RCompile *root = compile;
    while (root->Parent)
        root = root->Parent;
    const char *text = root->GetString(comment & ~0x40000000);
    return QString::fromUtf8(text ? text : "");
}

static RNode *RowTextsDeclaration(RCompile *compile, const RVariable *v, bool ofType)
{
    // With ofType the type's declaration is used instead, and built-in types (index below
    // USER_TYPE_BASE) have none.
    if (!ofType)
        return v->Node;
    if (v->TypeIndex < USER_TYPE_BASE)
        return nullptr;
    const RType *type = compile->GetType(v->TypeIndex);
    return type ? type->Node : nullptr;
}

int RRowTexts::HasRowDeclaration(RCompile *compile, RList *rows, int index, bool ofType)
{
    return RowTextsDeclaration(compile, rows->At<RVariableRow>(index)->Variable, ofType) ? 1 : 0;
}

int RRowTexts::GetRowSourceLocation(RCompile *compile, RList *rows, int index, bool ofType)
{
    RNode *node = RowTextsDeclaration(compile, rows->At<RVariableRow>(index)->Variable, ofType);
    if (!node)
        return 0;
    QString fileName;
    // The node's line is mapped to a file and line, and the connected editor is asked to go there
    // as a definition. The result is 1 even when nothing is connected.
    int line = compile->MapLine(node->LineNumber(), &fileName);
    if (compile->Connect)
        emit compile->Connect->onGotoLine(line, fileName, compile->RunMode == RUN_TEMPLATE ? 2 : 1,
                                          0, int(RNavReason::Definition));
    return 1;
}

// ---------------------------------------------------------------- colours

int32_t RCompile::GetRowForeColor(const RVariable *variable) const
{
    return RPageServices::Get()->ResolveStyleColor(variable->Rare().Colors.fore, false);
}

int32_t RCompile::GetRowBackColor(const RVariable *variable) const
{
    const int32_t back = variable->Rare().Colors.back;
    // -1 means no background colour and is passed through unchanged.
    if (back == -1)
        return -1;
    RPageServices *services = RPageServices::Get();
    // Theme colour references are resolved by the page services. Any other template colour is
    // scaled by ColorScale only when the theme is dark.
    if (IsThemeColorRef(back))
        return services->ResolveStyleColor(back, true);
    // Template colours are chosen for light backgrounds.
    if (ColorScale != 1.0f && services->ThemeIsDark())
        return ScaleColor(back, ColorScale);
    return back;
}
