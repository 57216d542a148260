#pragma once
// What outside the pages follows a document's edits: the main window's undo
// and redo actions, the recovery manager's copies. An observer registers
// with RFile::AddObserver; the document calls it on the thread that edits,
// once per edit or once per burst of compound edits.
class RFile;

class RDocumentObserver
{
public:
    virtual ~RDocumentObserver() = default;

    // An edit, the end of an undo step or a change of its kind: what undo
    // and redo would do may differ now.
    virtual void OnUndoStateChanged(RFile *) {}
    // Edits a crash-recovery copy should hold; only told while the
    // document's auto-recovery is on.
    virtual void OnRecoverableEdit(RFile *) {}
};
