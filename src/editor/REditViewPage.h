#pragma once
// The page that owns an editor view, as the view sees it: the view holds it
// and asks it for bytes, edits and hints through direct calls, and tells it
// of caret moves, selections and repaints through its signals. The document
// page implements it; tests stand in for it.
#include "base/Types.h"

#include <QChar>
#include <QString>
#include <cstdint>

class REditOrvo;
class RFile;
class RListUInt64;
class RScrollAreaOrvo;

// Typing: what the page allows its views' keys, read before each key.
struct REditTypingRules
{
    bool editable = false;   // the document takes edits now
    bool canInsert = false;  // and may grow
    bool insertMode = false; // a digit 0 or a character inserts rather than overwrites
    bool autoIndent = false; // a new line takes the indent its line calls for
    bool useTabs = false;    // that indent in tabs
    int indentLanguage = 0;  // the indent rules (REditOrvo::ComputeIndent's kind)
};

// One typed key as the view turns it into an edit of the document: bytes
// written at pos in place of length bytes, one undo step.
struct REditTypedEdit
{
    enum class Kind {
        Insert,           // length 0; the bytes go in before pos
        Overwrite,        // the bytes replace as many (growing the document past its end)
        ReplaceCharacter, // the character cell of length bytes at pos
        ReplaceSelection, // the selection of length bytes at pos
    };
    Kind kind = Kind::Insert;
    Rint64 pos = 0;
    Rint64 length = 0;
    const uchar *bytes = nullptr;
    int count = 0;
    Rint64 caret = 0; // the typing view's caret before the key
};

// A typed key into a column selection: the character's bytes in a text
// band, the digit value combined with each row's byte in a hex band.
struct REditTypedColumns
{
    Rint64 pos = 0; // the caret's edit address
    int digit = 0;
    int value = 0;
    int format = 0;
    const uchar *bytes = nullptr;
    int count = 0;
};

// A delete key as the view turns it into an edit of the document: the
// bytes it takes, worked out from the deleting view's caret, selection or
// column band.
struct REditDeleteEdit
{
    enum class Kind {
        Character, // the character, unit, line feed or indent stop at the caret
        Selection, // the selection
        Word,      // from the caret to a word boundary
        Columns,   // the column band, row by row (pos and length unused)
    };
    Kind kind = Kind::Character;
    Rint64 pos = 0;
    Rint64 length = 0;
    int undo = 1;     // the document's undo mode (RFile::UndoSingle: one step)
    Rint64 caret = 0; // the deleting view's caret before the key
};

enum class REditEditResult { Done, Refused };

class REditViewPage
{
public:
    virtual ~REditViewPage() = default;
    // The document the page shows (null while none).
    virtual RFile *GetDocument() = 0;
    // Whether the main window's synchronise command is on.
    virtual bool IsSynchronizeOn() = 0;
    // Whether the page shows the calculator bar below its views.
    virtual bool HasCalculator() { return false; }

    // Connects the notifications the page takes from the view and the bars
    // of a container (each once, however often it is asked); returns how
    // many connections were new.
    virtual int ConnectView(RScrollAreaOrvo *) { return 0; }

    // What the view asks (each named after the view's request it answers).
    // A page that does not answer leaves every out-parameter as the view
    // set it.

    // OnGetHexData: fills width bytes from pos and, when fore and back are
    // not null, the colours of each byte (-1 none).
    virtual void EditorGetHexData(Ruint64, int, uchar *, int32_t *, int32_t *) {}
    // Sets mask[i] to 1 for each byte of count from pos that could not be
    // read (its place in the bytes holds no real value); false when none,
    // the mask then left as it was.
    virtual bool EditorGetUnreadable(Ruint64, int, uchar *) { return false; }
    // Typing: the rules for the next key, then the edit the view made of
    // it. The page writes it and shows its status; the document's
    // notification then reaches the page and its views like any edit, and
    // the typing view places its own caret.
    virtual REditTypingRules EditorTypingRules() { return {}; }
    virtual REditEditResult EditorTypeBytes(const REditTypedEdit &)
    {
        return REditEditResult::Refused;
    }
    // A key typed into the column selection of view; caret receives the
    // address on the band's first row the typing view's caret goes on from.
    virtual REditEditResult EditorTypeColumns(REditOrvo &, const REditTypedColumns &, Rint64 &)
    {
        return REditEditResult::Refused;
    }
    // Delete, Backspace and Delete Word: the page decides whether the
    // document may lose bytes now, deletes what the view worked out (a
    // column band in that view's rows) and shows its status; caret receives
    // where the deleting view's caret goes.
    virtual REditEditResult EditorDeleteBytes(REditOrvo &, const REditDeleteEdit &, Rint64 &)
    {
        return REditEditResult::Refused;
    }
    // OnHighlightVar: the template variable (and struct) under pos;
    // boundaries receives the member bounds of the struct when not null.
    virtual void EditorGetHighlightVariable(Rint64, int, Rint64 &, Rint64 &, int, Rint64 &,
                                            Rint64 &, RListUInt64 *)
    {}
    // OnTemplateHint and OnDebugHint: the hover texts at pos.
    virtual void EditorTemplateHint(Rint64, int, QString &) {}
    virtual void EditorDebugHint(Rint64, int, Rint64, Rint64, QString &) {}
    // OnInputMethodEditRemove and OnInputMethodEditInsert: the input method
    // replaces bytes, removal first; cancel refuses either.
    virtual void EditorInputMethodEditRemove(Rint64, Rint64, int, bool &) {}
    virtual void EditorInputMethodEditInsert(Rint64, uchar *, int, int, bool &) {}
    // OnCalculateMatchingBraces: the brace pair around pos (start and size
    // of each side).
    virtual void On_CalculateMatchingBraces(qlonglong, qint64 *, qint64 *, qint64 *, qint64 *) {}
};
