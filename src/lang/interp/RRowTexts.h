#pragma once
// Texts of the rows of the variables views and the editing of values in
// place: names, types, values in a display format, enum and flags texts,
// and writing an edited text back to the document as one undo step.
#include "base/Types.h"
#include "base/text/RCharSetIds.h"
#include <QString>
#include <QStringList>
#include <cstdint>

class RCompile;
class TFormEdit;
class RFile;
class RList;
struct RType;
struct RVariable;
struct RVariableRow;

class RRowTexts
{
public:
    enum EditKind { EditText = 0, EditNone = 1, EditCheck = 2, EditFlags = 3, EditColor = 4 };

    // Hexadecimal marker: 0 suffix "h", 1 prefix "0x", 2 none (the
    // configuration's notation, read at each call).
    static int HexStyle();

    static QString GetTypeName(RCompile *compile, const RVariable *variable);
    // useNameFunction: a custom name (text or name function) in place of
    // type and name; a failing name function gives "(error)" as the name.
    static QString GetRowName(RCompile *compile, RList *rows, int index, bool withType,
                              TFormEdit *page = nullptr, bool useNameFunction = false);
    static QString GetRowName(RCompile *compile, RVariableRow *row, bool withType,
                              TFormEdit *page = nullptr, bool useNameFunction = false);
    // format: 0 the variable's own, 1 decimal, 2 hex, 3 octal, 4 binary, 6
    // decimal with hex. document: where the row's bytes are (the compile's
    // when null). charSet: the page's character set, for 8-bit strings.
    static QString GetRowValue(RCompile *compile, RList *rows, int index, int format,
                               RFile *document = nullptr, int charSet = CHARSET_ANSI);
    // 0 written; -90 bad index; -1 not writable; a parser status otherwise.
    // A variable with a write function gets the text through it, run for
    // the page.
    static int SetRowValue(RCompile *compile, RList *rows, int index, const QString &text,
                           RFile *document = nullptr, TFormEdit *page = nullptr,
                           int charSet = CHARSET_ANSI);
    // Whether SetRowValue hands the row's text to the template's write
    // function, which reports its own failures.
    static bool WritesThroughFunction(RCompile *compile, RList *rows, int index);
    // The number of elements the views ask about before expanding the row:
    // the count of a whole array or of a group, -1 for element rows and for
    // variables marked warn=false.
    static Rint64 GetRowArrayCountForWarning(RList *rows, int index);
    static int IsRowEditable(RCompile *compile, RList *rows, int index);
    static int GetRowFormatBits(RList *rows, int index);
    static int GetRowValueType(RCompile *compile, RList *rows, int index);
    static int IsRowEnum(RList *rows, int index);

    // Enum constants as "name (number)" texts, with "1"/"0" states of the
    // set names in flags mode; -1 when the variable is not an enum.
    static int GetRowEnumItems(RCompile *compile, RList *rows, int index, int format,
                               QStringList *texts, QStringList *states);
    // The comment attribute's text, or its function's result (an 8-bit
    // string read in charSet); empty without one.
    static QString GetRowComment(RCompile *compile, RList *rows, int index,
                                 int charSet = CHARSET_ANSI);
    // 8-bit text in a character set (UTF-8 included).
    static QString DecodeText(const char *bytes, int length, int charSet);
    static int HasRowDeclaration(RCompile *compile, RList *rows, int index, bool ofType);
    // Asks the user interface to show the declaration (onGotoLine); 1 when
    // there is one.
    static int GetRowSourceLocation(RCompile *compile, RList *rows, int index, bool ofType);
    // flagsMode -1: flags exactly when the edit kind is flags.
    static QString EnumValueText(RCompile *compile, const RVariable *variable, int64_t value,
                                 int format, int flagsMode);
    static QString EnumTextToNumber(RCompile *compile, const QString &text,
                                    const RVariable *variable);
    static int OwnFormat(const RVariable *variable);
    static int EditKindOf(const RVariable *variable);

private:
    static bool IsWholeArray(const RVariableRow *row);
    static int64_t RawToInt(const uint8_t *bytes, int size, int code, bool bigEndian);
};
