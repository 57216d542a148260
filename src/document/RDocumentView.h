#pragma once
// What a document needs of the pages that show it. Each page registers one
// view with RFile::AddView; the document calls it for repaints, titles and
// caret moves. Engines never see the page widgets themselves; the window
// and the recovery manager follow edits as RDocumentObserver.
#include "base/Types.h"
#include "document/RChangeKind.h"
#include "document/REndian.h"
#include "document/RNavReason.h"

// How far a view's repaint reaches after a change.
enum class RChangeRepaint {
    Range, // the changed bytes (all from the start for an insert or delete)
    ToEnd, // everything from the start on: lines moved
};

class RDocumentView
{
public:
    virtual ~RDocumentView() = default;

    // Rebuild the tab title from the document's flags.
    virtual void OnSetTitle() {}
    // Refresh the inspector for the caret position.
    virtual void OnUpdateInspector() {}
    // Cached per-byte colour layers are stale (true) or fresh.
    virtual void SetColorsDirty(bool dirty) {}
    // Follow a change; says how far the repaint must reach.
    virtual RChangeRepaint OnDocumentChanged(RChangeKind kind, Rint64 start, Rint64 length)
    {
        return RChangeRepaint::Range;
    }
    // The same change, called while the document's mutex is still held, so
    // state derived from the bytes (the line index) never lags behind them.
    // Must not wait for another thread.
    virtual void OnDocumentChangedLocked(RChangeKind kind, Rint64 start, Rint64 length) {}
    // Repaint a range (-1, -1 = everything).
    virtual void InvalidateRange(Rint64 from, Rint64 to) {}
    // The page wants a full repaint for every change.
    virtual bool IsRepaintAll() const { return false; }
    virtual void ApplyInterface(bool invalidate) {}
    virtual void SetSelection(Rint64 start, Rint64 length) {}
    // Places the caret after an undo or redo; the jump goes in the history.
    virtual void SetCursorPosition(Rint64 position, RNavReason reason) {}
    virtual void SetEndian(REndian endian) {}
    virtual void SuspendInvalidation(bool suspend) {}
    virtual void FlushInvalidation(bool force) {}
};
