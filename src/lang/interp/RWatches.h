#pragma once
// Services of a compile used from outside a normal run: the saved run state
// around a small run on the GUI thread, the watch compile's variables and
// the lookup of a variable by name.
#include "base/Types.h"
#include <QString>
#include <cstdint>

class RCompile;
class RCompileConnect;
class RValue;
class TFormEdit;
class RFile;
struct RNode;
struct RUserFunction;
struct RVariable;
struct RVariableRow;

// The fields of a compile that a small run borrows.
struct RRunState
{
    int32_t Busy = 0;
    RCompile *Parent = nullptr;
    RFile *File = nullptr;
    int32_t RunMode = 0;
    TFormEdit *Page = nullptr;
    TFormEdit *TemplatePage = nullptr;
    Rint64 Position = 0;
    int32_t UnionMode = 0;
    int32_t DisplayFormat = 1;
    RVariable *CurrentStruct = nullptr;
    RNode *SizeofNode = nullptr;
    int32_t ConstantSize = 0;
    RVariable *OnDemandVariable = nullptr;
    RUserFunction *CurrentFunction = nullptr;
    RVariableRow *CustomCall = nullptr;
    int32_t IsInspector = 0, IsBookmark = 0, PrintResults = 0, IsWatch = 0;
    int32_t ControlState = 0;
    RNode *ControlNode = nullptr;
    int32_t BitfieldType = 0, BitfieldBits = 0;
    int32_t WarningCount = 0, VariableCount = 0;
    RCompileConnect *Connect = nullptr;
    int32_t DisasmMode = 0;
    int32_t CallStackDepth = 0;

    void Save(const RCompile &compile);
    // Copies the fields (not the stack depth) into a compile.
    void CopyTo(RCompile &compile) const;
};

class RWatches
{
public:
    // The one process-wide slot: Save refuses (false) while a small run
    // holds it, so runs never nest; Restore pops call frames back to the
    // saved depth and frees the slot.
    static bool SaveRunState(RCompile *compile);
    static void RestoreRunState(RCompile *compile);
    static void CopyRunState(const RCompile *from, RCompile *to);

    // Watch compiles: one top-level variable and one parse result per watch.
    static int AddWatch(RCompile *compile, const QString &text);
    static int GetWatchCount(const RCompile *compile);
    static int SetWatchText(RCompile *compile, int index, const QString &text);
    // A reference shows the variable itself (its members borrowed, its
    // value copied); any other value shows as text.
    static void SetWatchResult(RCompile *compile, int index, const RValue &value);

    static RVariable *LookupVariableByName(RCompile *compile, const char *name);
};
