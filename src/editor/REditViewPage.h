#pragma once
// The page that owns an editor view, as the view sees it: the view holds it
// and asks it for bytes, edits and hints through direct calls, and tells it
// of caret moves, selections and repaints through its signals. The document
// page implements it; tests stand in for it.
#include "base/Types.h"

#include <QChar>
#include <QString>
#include <cstdint>

class RFile;
class RListUInt64;
class RScrollAreaOrvo;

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
    // OnEdit: a typed character at pos (digit subPos of the byte, in format
    // type); count receives how many bytes it wrote; cancel refuses it.
    virtual void EditorEdit(Ruint64, int, QChar, int, int &, bool &) {}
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
