#pragma once
// Bookmarks are the top-level variables of a compile that each page keeps:
// the bookmarks file reads and writes its store, and the bookmarks follow
// inserts and deletes in the document: while the compile is bound to a
// document, their starts live in a moving set of that document, and the
// variables (the plain positions the store writes and everyone reads) take
// them from the set when they are next read, so a keystroke touches only
// the set.
#include "document/RChangeKind.h"
#include "base/Types.h"
#include "config/RBookmarksFile.h"

#include <functional>
#include <mutex>

class RCompile;
class RFile;
class RValue;
struct RVariable;

class RBookmarkCompile : public RBookmarkSet
{
public:
    RBookmarkCompile();
    ~RBookmarkCompile() override;

    RCompile *compile;

    int ReadStore(FILE *stream, int version) override;
    int WriteStore(FILE *stream, int version) const override;
    int GetVariableCount() const override;
    RColor GetVariableColor(int index) const override;
    void SetVariableColor(int index, const RColor &color) override;

    // Makes the bookmarks file keep its sets as bookmark compiles.
    static void InstallFactory();

    // Binds a loaded set to the document it marks: bookmarks whose start,
    // size or element count the document cannot hold are removed with a
    // message naming them (loading already refused what no document can
    // hold); the others move with the document's bytes from now on.
    // Returns how many were removed.
    static int Bind(RCompile *compile, RFile *document);
    // The document closes (or the compile goes): the bookmarks keep their
    // last positions and stop moving.
    static void Unbind(RCompile *compile);
    // Bookmarks were added, removed, moved or made caret-following other
    // than by an edit of the document: the moving set follows the list.
    static void Track(RCompile *compile);
    // After an edit of the bound document (kind and range as the document
    // tells them): the bookmarks whose byte went are deleted; the others
    // take their positions from the moving set when next read. With keep
    // (an in-place replace) they stay where they were instead; the replace
    // calls SyncPositions before its first edit. Called once per edit by
    // whoever follows the compile without hooks (see SetHooks). 1 when any
    // bookmark moved, plus 2 when any was deleted.
    static int FollowEdit(RCompile *compile, RFile *document, RChangeKind kind, Rint64 position,
                          Rint64 length, bool keep);
    // What shows a bound compile's bookmarks: with hooks set, the compile
    // follows each edit of its document itself (on the editing thread, as
    // FollowEdit does) and tells changed what it did (FollowEdit's result).
    // Empty hooks: FollowEdit is called by hand again.
    struct Hooks
    {
        // Held over the follow, as the readers of the variables hold it.
        std::recursive_mutex *lock = nullptr;
        // Asked at each edit under the document's lock: while it says so
        // (an in-place replace) the bookmarks do not move at all.
        std::function<bool()> keep;
        std::function<void(int changed)> changed;
    };
    static void SetHooks(RCompile *compile, Hooks hooks);

    // The variables (and their rows) take the starts the document's edits
    // gave them since they were last read. The accessors below, the rows
    // and the store call it; one load when no edit is pending.
    static void SyncPositions(const RCompile *compile);

    // Variable flag of a bookmark that moves with the cursor: edits do not
    // move it.
    enum : uint64_t { FlagMovesWithCursor = 0x1000 };

    static int GetVariableCount(const RCompile *compile);
    static RVariable *GetVariable(const RCompile *compile, int index);
    static int IndexOfVariable(const RCompile *compile, const RVariable *variable);
    static void DeleteVariableAt(RCompile *compile, int index);
    static void SetFlagsRecursive(RVariable *variable, uint64_t mask);
    static void ClearFlagsRecursive(RVariable *variable, uint64_t mask);
    // After a template mapped a struct bookmark: its members become records
    // of their own, so they outlive the template's results.
    static void OwnMembers(RCompile *compile, RVariable *variable);
    // A temporary local variable "__" holding a copy of value.
    static RVariable *MakeValueVariable(RCompile *compile, const RValue &value);

private:
    // Registers the bookmarks in a moving set of the document (after Bind
    // dropped those that do not fit).
    static void Follow(RCompile *compile, RFile *document);
    // A bookmark leaves the list: its entry leaves the set.
    static void Forget(RCompile *compile, const RVariable *variable);
};
