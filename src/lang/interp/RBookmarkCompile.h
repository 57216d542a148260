#pragma once
// Bookmarks are the top-level variables of a compile that each page keeps:
// the bookmarks file reads and writes its store, and the bookmarks follow
// inserts and deletes in the document.
#include "base/Types.h"
#include "config/RBookmarksFile.h"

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
    // hold). Returns how many were removed.
    static int Bind(RCompile *compile, RFile *document);

    // Variable flag of a bookmark that moves with the cursor: edits do not
    // move it.
    enum : uint64_t { FlagMovesWithCursor = 0x1000 };

    static int GetVariableCount(const RCompile *compile);
    static RVariable *GetVariable(const RCompile *compile, int index);
    static int IndexOfVariable(const RCompile *compile, const RVariable *variable);
    static void DeleteVariableAt(RCompile *compile, int index);
    static void SetFlagsRecursive(RVariable *variable, uint64_t mask);
    static void ClearFlagsRecursive(RVariable *variable, uint64_t mask);
    // 1 when any bookmark moved, plus 2 when any was deleted.
    static int OnBytesDeleted(RCompile *compile, Rint64 position, Rint64 length);
    // 1 when any bookmark moved.
    static int OnBytesInserted(RCompile *compile, Rint64 position, Rint64 length);
    static int OnBytesOverwritten(RCompile *) { return 0; }
    // After a template mapped a struct bookmark: its members become records
    // of their own, so they outlive the template's results.
    static void OwnMembers(RCompile *compile, RVariable *variable);
    // A temporary local variable "__" holding a copy of value.
    static RVariable *MakeValueVariable(RCompile *compile, const RValue &value);
};
