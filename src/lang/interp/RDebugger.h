#pragma once
// The debugger's side of a run: the hook before statements that pauses the
// worker, and the binding of the editor's breakpoints to statement nodes.
class RCompile;
class RDebugState;
class RBreakpointSets;
class RBreakpointList;
struct RNode;

class RDebugger
{
public:
    // Before a statement (force: an error the user chose to debug). Pauses
    // the worker in state until the GUI resumes it; returns whether it
    // stopped.
    static bool Hook(RCompile *compile, RDebugState *state, RNode *node, int force);
    // Whether the executor must call Hook for this node.
    static bool Wants(const RDebugState *state, const RNode *node);
    // Binds the breakpoints of every source file of the compile; 1 when a
    // statement node got the breakpoint bit.
    static int ApplyBreakpoints(RCompile *compile, RBreakpointSets *sets);
    static void ClearBreakpointBits(RCompile *compile);

private:
    static bool BindList(RCompile *compile, RBreakpointList *list, int fileIndex);
    static bool IsSkippedKind(const RNode *node);
};
