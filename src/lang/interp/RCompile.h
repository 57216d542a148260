#pragma once
// One compiled script or template with everything one run of it needs. Its
// operations are spread over the interpreter's files; this header declares
// the object, its exceptions and the operations built so far.
#include "base/Types.h"
#include "base/containers/RList.h"
#include "base/streams/RColor.h"
#include "lang/front/RNode.h"
#include "lang/front/RParseHost.h"
#include "lang/interp/RDebugState.h"
#include "lang/interp/RType.h"
#include "lang/interp/RVariable.h"
#include "value/RValue.h"
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class RList;
class RQuickList;
class RFile;
class RFind;
class TFormEdit;
class RCompileConnect;
class RRangeList;
class RCompile;
class RProgress;
class RDebugState;
class RBreakpointSets;
struct RVariable;
struct RUserFunction;
struct RVariableRow;
struct RMemberLayout;

// A run-time error that has already been reported; caught only by the entry
// points, which turn it into -2.
class ERuntimeError : public std::exception
{
public:
    QString Message; // the compile's LastError when thrown

    explicit ERuntimeError(const QString &message) : Message(message) {}
    const char *what() const noexcept override { return "ERuntimeError"; }
};

// Ends a script through the Exit built-in; the entry points treat it as a
// normal end.
class EExitException : public std::exception
{
public:
    const char *what() const noexcept override { return "EExitException"; }
};

// The user cancelled a compile (Escape, or Cancel of its progress); nothing
// is reported and the entry point returns R_CANCELLED.
class ECompileCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "ECompileCancelled"; }
};

// A call made from outside a run (a realtime highlight function) ran past
// its time bound; the caller flags the function.
class ECallTimeout : public std::exception
{
public:
    const char *what() const noexcept override { return "ECallTimeout"; }
};

// One error, warning or output text reported by a compile, in the order of
// reporting. Lines are lines of the preprocessed text.
struct RCompileReport
{
    enum Kind { Error = 0, Warning = 1, Output = 2 };
    int ReportKind = Error;
    int Line = 0;
    int Column = -1; // -1 none
    QString Text;
    bool DebugOffered = false; // an error the user may choose to debug
};

// A string of the compile's pool with its number.
struct RPooledString
{
    char *Text;
    int32_t Number;
};

// A file read by the preprocessor: entry 0 the compiled file, then every
// opened #include.
struct RSourceFile
{
    FILE *Stream = nullptr;
    QString Path;     // as the include search found it
    QString CopyPath; // temporary copy of an edited page, else empty
    int32_t SavedLine = 0;
    int32_t MainLine = 0; // 0-based line of the compiled file with the #include
    int32_t ParentIndex = -1;
};

// A #link block: the library is only recorded here; loading it waits for
// the first native call.
struct RLinkRecord
{
    QString Path;
    int32_t Shared = 0;
    int32_t FirstLine = 0;
    int32_t LastLine = 0; // 0 while open
};

// One line of the preprocessed text: the 0-based source line and the file.
struct RLineMapEntry
{
    int32_t Line;
    int32_t File;
};

// Open editor pages stand in for the files they show: when a page shows
// the file at path with unsaved changes it writes its text to a temporary
// copy, marks its undo position and returns the copy's path; otherwise
// empty. Installed by the main window; without it files are read from disk.
using RPageCopyWriter = QString (*)(RCompile *compile, const QString &path);
void InstallPageCopyWriter(RPageCopyWriter writer);

// Run modes.
enum : int { RUN_TEMPLATE = 0, RUN_SCRIPT = 1, RUN_RESTRICTED = 2 };

// The type of a declaration statement as resolved the first time it ran.
struct RDeclarationType
{
    int TypeIndex;
    int BaseType;
    uint64_t Flags;
    RAttributeSet Attributes;
};

// Warning kinds, by bit.
enum : int {
    WARN_EMPTY_STRUCT = 1,
    WARN_STRING_EXPANDED = 2,
    WARN_ZERO_SIZE_ARRAY = 4,
    WARN_OPTIMIZE = 8,
    WARN_MANY_VARIABLES = 16,
};

class RCompile : public QObject, public RParseHost
{
public:
    enum { MaxShownWarnings = 100, MessageBufferSize = 4096 };
    // Stack for a thread that runs programs: the deepest tree the parser
    // builds (10000 stack entries) recursing through the evaluator, with
    // room for sanitizer builds.
    static constexpr unsigned InterpreterStackSize = 256u * 1024u * 1024u;

    QString FileName;
    RNode *NodePoolFirst = nullptr;
    RNode *NodePoolLast = nullptr;
    RList *Types = nullptr; // RType*; position i has type index 256 + i
    // User types and named constants a script made itself, ahead of the
    // copies of a template's (-1 until the script first runs a template).
    int OwnTypeCount = -1;
    int OwnConstantCount = -1;
    RQuickList *Variables = nullptr;
    RList *RowLists[2] = {nullptr, nullptr};
    RList *SavedExpansions[2] = {nullptr, nullptr};
    int32_t ViewShowsLocals[2] = {0, 0};
    // Set when a row of a view is expanded, cleared when both lists go: while
    // clear, no row is expanded and saving the expansion need not walk them.
    int32_t RowsExpanded = 0;
    int32_t ValuesResized = 0;
    RList *NamedConstants = nullptr; // RNamedConstant*
    RList *AuxList = nullptr;
    RFile *File = nullptr;
    TFormEdit *Page = nullptr;
    TFormEdit *TemplatePage = nullptr;
    RValue *ReturnValue = nullptr;
    int32_t ExitCode = 0;
    RList *Files = nullptr;
    RList *SourceFiles = nullptr;
    RList *LinkLibraries = nullptr;
    RList *LineMap = nullptr;
    RQuickList *Functions = nullptr;
    RList *CallStack = nullptr;
    RQuickList *Locals = nullptr;
    int32_t InFunction = 0;
    RList *AttributeFunctions = nullptr;
    RQuickList *StringPool = nullptr; // RPooledString*, entry 0 a placeholder
    QStringList Arguments;
    int32_t FrameSelected = 0;
    int32_t SelectedFrame = -1;
    RQuickList *SavedLocals = nullptr;
    QString LastError;
    RCompileConnect *Connect = nullptr;
    Rint64 StartOffset = 0;
    Rint64 LimitSize = 0;
    RRangeList *OutsideRanges = nullptr;
    int32_t RunMode = RUN_SCRIPT;
    RCompile *Parent = nullptr;
    int32_t Busy = 0;
    int32_t Paused = 0;
    int32_t HasRun = 0;
    int32_t RunOption = 0;
    int32_t ResultsApplied = 0;
    int32_t FoundNodeHighlight = 0;
    RColor Colors{-1, -1}; // given to new template variables; -1 none
    // Set once a variable of this compile is given a colour, cleared when
    // its variables go: a run that coloured nothing needs no walk of its
    // variables for the editor's colour ranges.
    int32_t AnyColorSet = 0;
    void NoteColor(const RColor &colors)
    {
        if (colors.fore != -1 || colors.back != -1)
            AnyColorSet = 1;
    }
    int32_t Endian = 0;
    int32_t DisplayFormat = 1;
    RVariable *CurrentStruct = nullptr;
    Rint64 Position = 0;
    int32_t BitfieldType = 0;
    int32_t BitfieldBits = 0;
    int32_t UnionMode = 0;
    RNode *SizeofNode = nullptr;
    int32_t ConstantSize = 0;
    RUserFunction *CurrentFunction = nullptr;
    RVariableRow *CustomCall = nullptr;
    RVariable *OnDemandVariable = nullptr;
    int32_t IsInspector = 0;
    int32_t IsBookmark = 0;
    int32_t PrintResults = 0;
    int32_t IsWatch = 0;
    int32_t StructStart = 0;
    int32_t BitfieldRightToLeftBig = 0;
    int32_t BitfieldRightToLeftLittle = 1;
    int32_t BitfieldPadding = 1;
    int32_t BitfieldAutoCheckBox = 1;
    int32_t ControlState = 0;
    RNode *ControlNode = nullptr;
    int32_t TerminateRequested = 0;
    int32_t CloseOwnPage = 0;
    uint32_t Permissions = 0;
    float ColorScale = 1.0f;
    int32_t HighlightLineFunction = -1;
    int32_t HighlightBytesFunction = -1;
    int32_t HighlightSharing = 0;
    // Set by the shared template list: pages bound to these results do not
    // delete them.
    int32_t HighlightShared = 0;
    // Counts finished runs: a page tells a re-run of the same results.
    int32_t RunSerial = 0;
    // Bound of one realtime highlight call, and its deadline while one runs
    // (0 none); the statement poll stops a call past it.
    int32_t RealtimeLimitMs = 2000;
    Rint64 CallDeadlineMs = 0;
    int32_t ResultsKept = 0;
    RList *WatchResults = nullptr;
    int32_t DisasmMode = 0;
    QString BreakFileName;
    int32_t BreakLine = -1;
    QString PendingOutput;
    int32_t ProjectRequest = 0;
    QString ProjectFileName;
    int32_t UnoptimizedArraysCollapsible = 1;
    int32_t RandomSeeded = 0;
    int32_t WarningCount = 0;
    int32_t VariableCount = 0;
    // The program's output so far ends inside a line: an error or warning
    // line ends it first, so that it stands on a line of its own.
    bool OutputLineOpen = false;

    // ---- Partial results while a worker runs the program. The worker
    // owns the variable tree for the whole run and lets a reader of it in
    // only at its statement polls, where the tree is whole, as a debugger
    // stop would. Plain mutex and condition, so the thread sanitizer sees
    // the hand-over.
    std::mutex ResultsMutex;
    std::condition_variable ResultsWake;
    bool ResultsWorkerInside = false; // under ResultsMutex
    bool ResultsReaderInside = false; // under ResultsMutex
    std::atomic<int32_t> ResultsWanted{0};
    int32_t ResultsLockHeld = 0; // worker only: it runs with the tree owned
    // Worker: Run() owning the tree.
    int RunHoldingResults();
    // Worker, at a statement poll: lets a waiting reader in.
    void YieldResults();
    // Worker, around a debugger stop: the tree is whole and untouched
    // until the resume, so readers come in without asking.
    void LendResults();
    void TakeResultsBack();
    // GUI: runs read while the worker holds still; false (read not run)
    // when the worker did not come to a poll within waitMs, e.g. while it
    // waits for the GUI itself.
    bool ReadResultsLocked(int waitMs, const std::function<void()> &read);

    std::vector<RLineMapEntry> Lines; // the line map of the last preprocess
    int32_t DebugState = 0;
    // Pause state of a debug run (the main window's); not owned.
    RDebugState *Debugger = nullptr;

    // ---- Debugger. The hook runs before statements of a debug run and
    // pauses the worker at breakpoints and steps; loops and calls reset the
    // last stop so a line can stop again.
    void DebugHook(RNode *node, int force);
    // Before every statement (node not null). Debug mode is on by default,
    // so a run with no breakpoint on the node and no step or pause pending
    // must stay inline: one combined test, no call.
    void DebugPoll(RNode *node)
    {
        if (Debugger && ((node->Line & NODE_BREAKPOINT) |
                         uint32_t(Debugger->Mode.load(std::memory_order_relaxed))) != 0)
            DebugHook(node, 0);
    }
    void DebugNewIteration()
    {
        if (Debugger)
            Debugger->NewIteration();
    }
    void DebugCallDepth(int change)
    {
        if (!Debugger)
            return;
        if (change > 0)
            Debugger->EnterCall();
        else
            Debugger->LeaveCall();
    }
    int ApplyBreakpoints(RBreakpointSets *sets);
    void ClearBreakpointBits();

    // ---- Stored bookmarks: the user types and top-level variables in the
    // bookmarks file's form of a version (1 to 6).
    int ReadStore(FILE *stream, int version);
    int WriteStore(FILE *stream, int version) const;
    // The reporter of the thread running the program, taken once per run
    // so the per-statement poll stays cheap.
    RProgress *RunProgress = nullptr;
    // After a long operation of the window ended the reporter: starts it
    // again (a script open-ended, a template through its document, 0
    // without one, at Position); a running one is left alone.
    void RestartProgress();

    // ---- The run's documents, for the built-ins that change or find them
    // (defined with those built-ins).
    // Makes the page current (null: none); the page left keeps Position.
    // Returns the new current document.
    RFile *SelectPage(TFormEdit *page);
    // -2 no page, an index within Files that page, any other the page the
    // window shows in front.
    void SelectPageByIndex(int index);
    // Position of the page in Files, -1 when it is not there.
    int GetPageIndex(TFormEdit *page) const;
    // Position in Files of the first page of that file name, -1 for none.
    int FindOpenPage(const QString &name);
    // The current page's bookmark at index; null without one.
    RVariable *GetBookmarkVariable(int index);
    // The run's find engine, made on first use.
    RFind *GetFindEngine();
    const std::atomic<int32_t> *RunCancelFlag = nullptr; // its cancel flag

    // Errors, warnings and output reported by this compile, in order.
    QList<RCompileReport> Reports;

    RCompile();
    ~RCompile() override;
    RCompile(const RCompile &) = delete;
    RCompile &operator=(const RCompile &) = delete;

    // Resets the compile for reuse; with freeVariables false the top-level
    // variables (the watch rows) survive.
    void Clear(bool freeVariables);

    // Node pool.
    RNode *NewNode() override;
    void FreeNode(RNode *node);

    // Reports a run-time error at the node and throws ERuntimeError.
    [[noreturn]] void Error(RNode *node, const char *format, ...)
        __attribute__((format(printf, 3, 4)));
    // Reports an error of the parse stage and returns null.
    RNode *CompileError(RNode *node, const char *format, ...) __attribute__((format(printf, 3, 4)));
    RNode *ReportNodeError(RNode *node, const char *text) override;
    // Reports a warning of a kind (bits of WARN_*; 0 always enabled), at most
    // MaxShownWarnings per run.
    void Warning(RNode *node, int kind, const char *format, ...)
        __attribute__((format(printf, 4, 5)));

    // Output entries: errors and warnings at lines of the preprocessed text.
    void ReportError(int line, int column, const char *message, int *debug);
    void ReportWarning(int line, const char *text);
    int OnParserError(int line, int column, const char *text) override;
    void OnParserWarning(int line, int ignored, int kind, const char *text) override;
    void FlushPendingOutput();

    // Program output: printf-style text handed to WriteOutput.
    void Output(int mayShow, int flags, const char *format, ...)
        __attribute__((format(printf, 4, 5)));
    void WriteOutput(int mayShow, int flags, const QString &text);

    // The program's result: a copy of the value, printed as a "Result = "
    // line when asked (the top-level return, the calculator, Exit).
    void StoreReturnValue(const RValue &value, bool print);
    // Text of ReturnValue (empty without one): integers also in hexadecimal
    // in brackets. Writes at most size bytes, terminated.
    void FormatReturnValue(char *buffer, int size, bool withPrefix) const;
    // ReturnValue as an int: 0, or -1 (out 0) when there is none or it does
    // not convert.
    int GetReturnInt(int *out) const;
    // ReturnValue as decimal text; a char string is copied, at most 256
    // characters.
    void GetReturnText(char *buffer, int size) const;

    // String pool: numbers start at 1; 0 is never a string.
    int AddString(const char *text);
    int FindString(const char *text) const;
    const char *GetString(int id) const;

    // Types.
    RType *GetType(int index) const;
    int FindType(const char *name, bool includeBuiltins);
    bool IsTypeName(const char *name) override { return FindType(name, true) >= 0; }
    int FindTypeForValueType(int valueTypeCode) const;
    RType *ResolveType(RNode *typeNode, int *index, int *baseType, uint64_t *flags,
                       RAttributeSet *attributes, bool noThrow);
    RType *GetTypeFlags(int index, uint64_t flags, int *baseType, uint64_t *outFlags) const;
    // Copies a user type of another compile (a parent) into this one and
    // returns the copy's index.
    int CopyParentType(const RCompile *owner, int index);
    // Copies every user type of another compile in order. With replace, this
    // compile's user types and named constants go first, so that the copies
    // take the other's type indexes.
    void CopyTypesFrom(const RCompile *other, int replace);
    // Gives a script the types of the template it just ran, replacing the
    // copies of an earlier template. The script's own types (noted at its
    // first call) stay where its variables expect them.
    void TakeTemplateTypes(const RCompile *source);
    int UserTypeCount() const;
    // Name of the user type at a place of the list (0 for the first).
    const char *GetUserTypeName(int index) const;
    // Anonymous types are named "__internal..."; comparisons take any two
    // such names as equal.
    static bool IsInternalName(const char *name);
    // 1 when both compiles have the same user types in the same order: names
    // (or both anonymous), flags apart from the attribute functions, base
    // types, array sizes and enum constants; bodies are not compared.
    int TypesEqual(const RCompile *other) const;
    // 1 when two type indexes are the same or their records match.
    int TypesEquivalent(int a, int b) const;
    // 1 when two type records match: all flags, base type, array size, the
    // same body node and equal enum constants.
    static int TypeRecordsEqual(const RType *a, const RType *b);
    // 1 when two enum constant chains have the same names and equal values
    // in the same order.
    static int ConstantListsEqual(const RNamedConstant *a, const RNamedConstant *b);
    // The compile whose type table numbers a variable's type. A script reads
    // the variables of the template it ran (Parent), whose type numbers may
    // name the script's own types here. Watch, inspector and bookmark
    // compiles take their parent's types at its numbers.
    RCompile *TypeOwnerOf(const RVariable *variable) const
    {
        if (!Parent || RunMode == RUN_TEMPLATE || IsWatch || IsInspector || IsBookmark ||
            variable->TypeIndex < USER_TYPE_BASE)
            return const_cast<RCompile *>(this);
        return FindTypeOwner(variable);
    }
    RCompile *FindTypeOwner(const RVariable *variable) const;
    // Index here of a type of another compile: a copy of it, made when
    // there is none yet.
    int ImportTypeIndex(const RCompile *owner, int index);
    // Where TakeTemplateTypes put the copies: the template, the index of the
    // copy of its first type and how many there are.
    const RCompile *TemplateTypesFrom = nullptr;
    int TemplateTypesAt = USER_TYPE_BASE;
    int TemplateTypesCount = 0;
    // Copies ImportTypeIndex made of types of other templates: owner, the
    // owner's index, the copy's index here.
    struct RImportedType
    {
        const RCompile *Owner;
        int Index;
        int Copy;
    };
    std::vector<RImportedType> ImportedTypes;
    // While a script runs a function of its template: the template, in whose
    // types the function's type names resolve. Null: this compile's own.
    RCompile *TypeScope = nullptr;
    int FindScopedType(RNode *typeNode);

    // Cast of an evaluated value to the type of a NODE_CAST.
    RValue CastValue(RNode *castNode, const RValue &value);
    // sizeof of a NODE_SIZEOF with a type operand, and of an evaluated plain
    // value; both give an int64.
    RValue SizeofType(RNode *sizeofNode);
    RValue SizeofValue(RNode *sizeofNode, const RValue &value);
    Rint64 ComputeStructSize(RNode *sizeofNode, RType *type, int index, uint64_t flags,
                             RAttributeSet *attributes);
    // sizeof of a local struct variable: the bytes its members hold.
    Rint64 LocalStructSize(const RVariable *variable);
    // sizeof of an operand that names an array of structs declared element
    // by element (latest: the element the name stands for): the size of
    // the whole array; -1 when the operand is no such name.
    Rint64 StructArraySize(const RNode *operand, const RVariable *latest);

    // ---- Preprocessor and line map.
    // Writes the preprocessed text to an unnamed temporary file and returns
    // it open at its start; null when the source or the temporary file could
    // not be opened. Errors throw ERuntimeError, a cancel ECompileCancelled.
    FILE *Preprocess(const QString &path, int runMode, int blankLines);
    int MapLine(int line, QString *fileName) const;
    int GetPreprocessedLineCount() const { return static_cast<int>(Lines.size()); }
    QString FindIncludeFile(const QString &name) const;
    FILE *OpenIncludeFile(const QString &name, int *fileIndex);
    void CloseIncludeFiles();
    [[noreturn]] void PreprocessError(int line, int column, const char *format, ...)
        __attribute__((format(printf, 4, 5)));

    // ---- #link blocks.
    void AddLink(const QString &name);
    void EndLink();
    bool IsLinkOpen() const;
    RLinkRecord *FindLinkAtLine(int line) const;
    RLinkRecord *FindLinkByName(const QString &path) const;
    void FreeLinks();

    // ---- Parse-time registrations: what the parser's declarations run
    // (RDeclarations.cpp) and what those use.
    RNode *DeclareTypedef(RNode *node) override;
    RNode *DeclareStructName(RNode *node) override;
    RNode *DeclareStruct(RNode *node) override;
    RNode *DeclareEnum(RNode *node, RNode *baseType) override;
    RNode *DeclareFunction(RNode *node) override;
    RNode *DeclareAttribute(RNode *node, const char *name) override;
    int DefineType(RNode *node, const char *name, int baseType, uint64_t flags, int arraySize,
                   RNode *body);
    RNamedConstant *AddEnumConstant(RNode *node, const char *name, const RValue &value,
                                    int typeIndex);
    RNamedConstant *FindConstant(const char *name) const;
    bool GetConstantInt(const char *name, int64_t *value);
    RNode *FindUserFunction(const char *name) const;
    int FindUserFunctionIndex(const char *name) const;
    void AddUserFunction(RNode *node);
    bool IsBuiltinFunction(const char *name) const;
    int FindAttributeFunction(const char *name) const;
    int AddAttributeFunction(const char *name, const RValue *constant, RNode *expression);
    // After a parse: reports every attribute naming a function that the
    // program does not define. The parse and the run go on.
    void ReportMissingAttributeFunctions();

    // ---- Entry points. Results: 0 success, -1 nothing done, -2 run-time
    // error, -3 unexpected failure.
    int Compile(const QString &fileName, int runMode, const QString &textPath, TFormEdit *page,
                RCompile *parent, int endian, int permissions, int compileType,
                const QStringList &arguments, Rint64 startOffset, Rint64 limitSize,
                bool resetPositions, int blankLines);
    int Run();
    // Parses every top-level variable's name as a watch expression; a watch
    // that does not parse becomes a text row with the message.
    int CompileWatches();
    // Evaluates every watch of this watch compile in the context of the
    // paused program (null: none); -1 when busy or when the last watch failed.
    int EvaluateDebugExpression(RCompile *paused);
    void MakeTextRow(RVariable *variable, const QString &text);
    void RunNextProgram(bool printResults, RNode **iterator);

    // ---- Statements.
    int Execute(RNode *statement, bool inForInit);
    void ExecuteFor(RNode *node);
    void ExecuteSwitch(RNode *node);
    // Every statement and expression polls. Most polls only count down;
    // every sixteenth looks at the cancel flag, and every eleventh of those
    // at the clock. Placed bytes are only added up here; every 64th
    // placement reports them.
    void CheckCancel(RNode *node, Rint64 amount)
    {
        if (amount == 0) {
            if (--PollCountdown > 0)
                return;
            PollCountdown = PollInterval;
        } else if (amount > 0 && PendingProgressCount < 63 && RunCancelFlag && !CurrentFunction &&
                   !OnDemandVariable && RunCancelFlag->load(std::memory_order_relaxed) == 0) {
            PendingProgress += amount;
            ++PendingProgressCount;
            return;
        }
        CheckCancelPoll(node, amount);
    }
    enum { PollInterval = 16 };
    int32_t PollCountdown = 1;
    void CheckCancelPoll(RNode *node, Rint64 amount);
    void CheckCancelSlow(RNode *node, Rint64 amount);
    static int PollCount;       // polls since the last clock read, shared by all compiles
    Rint64 PendingProgress = 0; // placed bytes not yet reported
    int32_t PendingProgressCount = 0;
    void CheckMisplaced();
    void SetReturnValue(const RValue &value, bool print);

    // ---- Expressions.
    RValue Evaluate(RNode *node, bool asReference);
    RValue EvaluateNode(RNode *node, bool asReference);
    RValue EvaluateConstant(RNode *node);
    RValue EvaluateName(RNode *node);
    RValue EvaluateCallNode(RNode *node);
    RValue EvaluateStep(RNode *node);
    // The scalar a constant or a plain top-level name evaluates to, where
    // it lies (with the polling and marks Evaluate makes), or null.
    const RValue *PeekScalar(RNode *node);
    bool EvaluateCondition(RNode *node);
    bool EvaluateComparison(RNode *node);
    // Runs of operators nested to the left, evaluated without a call per
    // operand: comparisons, and the operators that take the left operand
    // first (arithmetic, bits, &&, comma).
    bool EvaluateComparisonChain(RNode *node);
    bool CompareValues(RNode *node, const RValue &left, const RValue &right);
    RValue EvaluateLeftChain(RNode *node);
    RValue ApplyLeftFirst(RNode *node, RValue left);
    static RValue TruthValue(bool truth);
    // The truth of a condition's value; node is where an error is reported.
    bool IsTrue(RNode *node, const RValue &value);
    RValue EvaluateAssignment(RNode *node);
    RValue EvaluateCall(RNode *node);

    // ---- Calls.
    RValue CallFunction(RNode *call, RList *args);
    // Evaluates the arguments (variables by reference) and calls.
    RValue CallWithArguments(RNode *call, RNode *argumentList);
    RValue CallUserFunction(RNode *call, RList *args, RUserFunction *function);
    void BindArguments(RNode *call, RList *args, RNode *parameters, const char *name,
                       RVariable *structVariable, bool isStruct, bool isUnion, bool isExpression);
    void EndCall(RList *args);
    // The count rule of calls and struct declarations with arguments: the
    // "Require ..." error when received is outside what parameters take.
    void RequireArgumentCount(RNode *call, int received, RNode *parameters, const char *verb,
                              const char *kind, const char *name);
    // Makes local an alias of a variable passed by reference (or of an
    // array passed by name) and checks that the two agree; kind, name and
    // number go into the messages.
    void AliasArgument(RNode *call, RVariable *local, RVariable *source, int typeIndex, int code,
                       uint64_t flags, bool isArray, const char *kind, const char *name,
                       int number);
    void PushStackFrame(RQuickList *locals, RNode *call, RNode *parameters,
                        RVariable *structVariable);
    void PopStackFrame();
    int GetCallStackSize() const;
    // Entries count from the outermost call (0). The text is the called
    // function's name with its arguments and their values; the line is the
    // zero-based place of the call, -1 when the entry has none.
    QString GetCallStackEntryText(int index);
    int GetCallStackEntryLine(int index, QString *fileName) const;
    // Switches the current scope to the frame chosen for display (and back).
    void SetCallStackScope(bool on);
    // The frame the debugger shows; -1 the program's own current frame,
    // MainProgramFrame the main program's scope (no locals).
    enum { MainProgramFrame = -2 };
    void SetCurrentStackFrame(int index);

    // ---- Checks of built-in calls.
    void CheckArgs(RNode *call, RList *args, const int *codes, int count, int code0 = -1,
                   int code1 = -1, int code2 = -1, int code3 = -1, int code4 = -1,
                   bool allByReference = false)
    {
        // A call without arguments that takes none (or any) has nothing to check.
        if ((!args || args->GetCount() == 0) && (count == 0 || count == -1))
            return;
        CheckArgsOf(call, args, codes, count, code0, code1, code2, code3, code4, allByReference);
    }
    void CheckArgsOf(RNode *call, RList *args, const int *codes, int count, int code0, int code1,
                     int code2, int code3, int code4, bool allByReference);
    void RequireTemplate(RNode *call);
    void RequireScript(RNode *call);
    void RequireFile(RNode *call);
    // Template permissions (bits of Permissions), asked once through the
    // bridge when neither the allowed nor the denied bit is set.
    void CheckReadPermission(RNode *call, bool always);
    // document: the document written when there is no page (tests, files).
    void CheckWriteToFile(RNode *call, TFormEdit *page, RFile *document, bool toDisk,
                          bool noCurrentPage, bool notPageData);
    void CheckLinkPermission(RNode *call);
    void AskPermission(RNode *call, const QString &sentence, uint32_t allowed, uint32_t denied,
                       uint32_t denyAll);
    // A custom write function of a template is running (run mode 1 with
    // the template's rights, not a script's).
    bool InCustomWrite() const;

    // ---- Custom attribute functions of rows.
    int AttributeFunctionApplies(const RVariableRow *row) const;
    // 0 success, -1 no function (or one marked failed), -2 run-time error,
    // -3 other failure, -4 wrong return type, -5 negative write result.
    // An 8-bit string result reads in charSet; -1: in the page's (ANSI
    // without a page).
    int CallAttributeFunction(int index, RVariableRow *row, QString *text, int kind,
                              TFormEdit *page, int format, int charSet = -1);
    RVariable *MakeRowVariable(int code, const RVariable *variable);
    // Calls the template's HighlightLineRealtime (state given) or
    // HighlightBytesRealtime with (position, text, foreground, background,
    // count[, state]); the arrays are used in place and state is written
    // back. 0 done, 255 busy or no function, 254 run-time error or exit,
    // 253 other failure or past the time bound; a function that failed is
    // flagged and not called again.
    int CallRealtimeHighlight(Rint64 position, RValue *text, RValue *foreground,
                              RValue *background, int count, int *state, TFormEdit *page);
    void AdoptMembers(RVariable *source, RVariable *destination);
    // The run state a small call made inside a run (an attribute or a
    // realtime highlight function) changes: saved before it, given back
    // after it on every path.
    struct CallState
    {
        int32_t Busy, RunMode, ControlState, BitfieldType, BitfieldBits, InFunction;
        RCompile *Parent;
        TFormEdit *Page;
        RFile *File;
        RVariable *CurrentStruct;
        RNode *SizeofNode;
        RUserFunction *CurrentFunction;
        RVariableRow *CustomCall;
        Rint64 Position;
        RQuickList *Locals;
    };
    CallState SaveCallState() const
    {
        return {Busy,       RunMode,    ControlState,  BitfieldType, BitfieldBits,
                InFunction, Parent,     Page,          File,         CurrentStruct,
                SizeofNode, CurrentFunction, CustomCall, Position,   Locals};
    }
    void RestoreCallState(const CallState &state);
    void ClearAttributeFunctionMarks();
    RVariable *FindVariable(RNode *node, bool forRead, RCompile *origin, bool quiet);
    // FindVariable for the evaluator, answering a plain top-level name from
    // the node's cache without the call.
    RVariable *LookupVariable(RNode *node, bool forRead)
    {
        if (node->Sixth && !Locals && !CurrentStruct && !IsWatch && node->Kind == NODE_VARIABLE) {
            RVariable *cached = reinterpret_cast<RVariable *>(node->Sixth);
            if (forRead || !(cached->Flags & VF_CONST))
                return cached;
        }
        if (node->Fourth && CurrentStruct && !Locals && !IsWatch)
            if (RVariable *member = CachedStructMember(node, forRead))
                return member;
        return FindVariable(node, forRead, nullptr, false);
    }
    // A plain name inside a struct body keeps the slot of the member it
    // named last (in Fourth, with the count of named constants then); the
    // slot answers again while it still holds the last member of that name.
    RVariable *CachedStructMember(RNode *node, bool forRead);
    void NoteStructMemberSlot(RNode *node, const RVariable *found);
    RVariable *AccessLocalArray(RNode *node, RQuickList *list, RCompile *origin, bool quiet,
                                int *cachedIndex);
    int EvaluateIndex(RNode *index, RCompile *origin, int *cachedIndex);
    void WriteVariable(RNode *node, RVariable *variable, bool deleteTemporary)
    {
        // A plain local holds its value where it was changed.
        if ((variable->Flags & (VF_LOCAL | VF_CONST | VF_ARRAY_ELEMENT | VF_TEMPORARY)) == VF_LOCAL)
            return;
        WriteVariableOut(node, variable, deleteTemporary);
    }
    void WriteVariableOut(RNode *node, RVariable *variable, bool deleteTemporary);
    // Gives a file variable its current value so an assignment can change it;
    // WriteVariable writes it back and drops it.
    void LoadForChange(RNode *node, RVariable *variable);

    // ---- Colours of the variables for the editor and the views. Range
    // lists are cleared first by the Collect operations; ranges of equal
    // colours that touch merge.
    // Every coloured variable, members included, with the background scaled
    // by ColorScale in a dark theme.
    void CollectAllColorRanges(RRangeList *ranges) const;
    // Adds the ranges of the listed variables and of their members, shifted
    // by offset.
    void CollectMemberColorRanges(const RQuickList *members, RRangeList *ranges,
                                  Rint64 offset) const;
    // The colours a row of the variable is painted with: theme style
    // references resolved, -1 none, the background scaled in a dark theme.
    int32_t GetRowForeColor(const RVariable *variable) const;
    int32_t GetRowBackColor(const RVariable *variable) const;
    // Files becomes the pages open program-wide.
    void CollectOpenPages();
    // Every page of Files remembers its document's undo state.
    void RememberUndoStates();
    // After a small run that may have edited open documents: each page with
    // an undo log reports the run's edits; a document without one gets one
    // and, when not empty, is marked modified.
    void ReportModifications();

    // ---- Declarations.
    RVariable *CreateVariable(RNode *declarator, const char *name, int typeIndex, int baseType,
                              uint64_t flags, int arrayCount, bool withValue,
                              RAttributeSet *attributes, bool allowRedeclare);
    int ExecuteDeclaration(RNode *declaration, bool inForInit);
    int InitializeVariable(RNode *declarator, RVariable *variable, RNode *initialiser,
                           int baseType);
    void DeleteVariable(RVariable *variable);
    // Applies a NODE_ATTRIBUTE_LIST chain to variable flags and, when given,
    // to the attribute set of a declaration.
    void ApplyAttributes(RNode *attributeList, uint64_t *flags, RAttributeSet *attributes);

    // ---- Template variables on document bytes.
    // Calls and struct bodies nest at most this deep.
    enum { MaxCallDepth = 249 };
    int32_t CallDepth = 0;
    // Declarations of a template run keep their resolved type (the node's
    // Sixth points here): a template's types are fixed once it is parsed.
    // Cleared with the nodes.
    std::deque<RDeclarationType> DeclarationTypes;
    // Room a member list of the struct whose body runs starts with.
    int32_t MemberListHint = 0;
    RFile *ReadCacheFile = nullptr;
    Rint64 ReadCacheStart = 0;
    Rint64 ReadCacheLength = 0;
    Rint64 ReadCacheDocumentSize = 0;
    std::vector<unsigned char> ReadCache;
    // Records of placed variables (and the member lists of placed structs)
    // come from chunks of the compile, so a template of millions of
    // variables pays no allocator overhead per record; the chunks go when
    // the variables are freed.
    RVariable *NewArenaVariable()
    {
        RVariable *variable = new (ArenaAllocate(sizeof(RVariable))) RVariable;
        variable->Flags = VF_ARENA;
        return variable;
    }
    void *ArenaAllocate(size_t bytes)
    {
        bytes = (bytes + 7) & ~size_t(7);
        // No chunk yet: capacity and use are both 0.
        if (ArenaCapacity - ArenaUsed < bytes)
            return ArenaAllocateInNewChunk(bytes);
        void *slot = ArenaBase + ArenaUsed;
        ArenaUsed += bytes;
        ++ArenaAllocations;
        return slot;
    }
    void *ArenaAllocateInNewChunk(size_t bytes);
    void FreeArena();
    // The slot array of a large top-level list is kept for the next run, as
    // the arena's chunks are: growing it again from nothing would touch new
    // pages at every doubling.
    static void KeepTopListSlots(RQuickList *list);
    static void TakeTopListSlots(RQuickList *list);
    std::vector<void *> ArenaChunks;
    uint64_t ArenaAllocations = 0; // allocations so far, for marks
    // Where the arena stood: a struct body's records since then can be
    // given back when its struct keeps a shared layout instead.
    struct RArenaMark
    {
        size_t Chunk;
        size_t Used;
        uint64_t Allocations;
    };
    RArenaMark MarkArena() const { return {ArenaChunks.size(), ArenaUsed, ArenaAllocations}; }
    // After a struct body: a struct whose members are plain placed fields
    // keeps a layout shared with the other structs of its type that ran
    // the same way, and only its own numbers (RMemberLayout.h).
    void CompactStructMembers(RVariable *variable, const RType *type, const RArenaMark &mark);
    bool CompactStructs = true;   // off: every struct keeps its member records
    int64_t CompactedStructs = 0; // structs that kept a layout
    // Layouts live as long as the variables (freed with the arena); the
    // families, by struct type, are the layouts new structs are matched to.
    std::vector<std::unique_ptr<RMemberLayout>> MemberLayouts;
    std::unordered_map<const RType *, std::vector<RMemberLayout *>> LayoutFamilies;
    const RType *LastLayoutType = nullptr; // the family found last
    std::vector<RMemberLayout *> *LastLayoutFamily = nullptr;
    void ForgetLayoutFamilies()
    {
        LayoutFamilies.clear();
        LastLayoutType = nullptr;
        LastLayoutFamily = nullptr;
    }
    // User types by name (the names the type records own).
    std::unordered_map<std::string_view, int> TypeNames;
    // Argument values of on-demand structs, taken when they were declared and
    // bound when their members are made; an entry goes with that use.
    std::unordered_map<const RVariable *, std::vector<RValue>> PendingStructArguments;
    // The struct whose stored arguments the body being started binds.
    const RVariable *StoredArgumentsFor = nullptr;
    std::vector<RValue> *StoredArguments = nullptr;
    // The arguments of the struct declaration being placed, taken before
    // its variables exist.
    std::vector<RValue> *DeclaredArguments = nullptr;
    // Frees the pending arguments with the temporaries they refer to.
    void DropPendingStructArguments();
    size_t ArenaUsed = 0; // bytes of the last chunk
    size_t ArenaCapacity = 0;
    char *ArenaBase = nullptr; // the last chunk
    // Nanoseconds the last large chunk took to fill with and without huge
    // pages (0: not tried in this run).
    Rint64 ArenaHugeNs = 0;
    Rint64 ArenaSmallNs = 0;
    // Size of the instruction at an absolute position for a disassembly
    // mode; installed by the disassembler, else every instruction is 1 byte.
    using ROpcodeSizeHook = Rint64 (*)(RCompile *compile, Rint64 position, int mode);
    static ROpcodeSizeHook OpcodeSizeHook;
    // The instruction text of a placed Opcode variable; installed with the
    // size hook, else empty.
    using ROpcodeTextHook = QString (*)(RCompile *compile, const RVariable *variable);
    static ROpcodeTextHook OpcodeTextHook;
    // Size of the instruction at the start of a buffer for a variable's
    // processor (or the compile's mode); 0 when the bytes do not decode.
    using ROpcodeLengthHook = int (*)(RCompile *compile, const RVariable *variable, int mode,
                                      const uint8_t *bytes, size_t count);
    static ROpcodeLengthHook OpcodeLengthHook;

    Rint64 GetFileEnd() const;
    // Reads document bytes for variables. A template run cannot change its
    // document, so its reads go through a window of the document kept for
    // the run; other runs read the document each time.
    Rint64 ReadDocument(Rint64 position, Rint64 count, void *dest);
    void InvalidateReadCache() { ReadCacheFile = nullptr; }
    Rint64 ScanStringLength(Rint64 position, int mode, int charSize, int bigEndian, int maximum);
    // Value code of a variable's type after its sign modifiers.
    int VariableValueCode(const RVariable *variable) const;
    // Reads a file variable's value from the document into out; quiet gives
    // false instead of the position errors.
    bool ReadVariableValue(RNode *node, const RVariable *variable, RValue *out, bool quiet = false);
    bool ReadVariableValueFromDocument(RNode *node, const RVariable *variable, RValue *out,
                                       bool quiet);
    void WriteFileVariable(RNode *node, const RVariable *variable, const RValue &value);
    RVariable *DeclareFileVariable(RNode *declarator, const char *name, int typeIndex, int baseType,
                                   uint64_t flags, int arrayCount, int bitWidth,
                                   RAttributeSet *attributes, int *moved);
    RVariable *DeclareStruct(RNode *declarator, const char *name, int typeIndex, RType *type,
                             int arrayCount, uint64_t flags, RAttributeSet *attributes);
    void WarnOptimizedArray(RNode *node);
    void AddOutsideRanges(RVariable *structVariable);
    // Removes the outside ranges of a struct's members before they go.
    void DropOutsideRanges(const RVariable *structVariable);
    // Sizes an expanded struct array as an optimised array of its first
    // element; truncates at the visible end.
    void RecomputeStructArray(RVariable *variable);
    // Fills an Opcode array's instruction table (end offsets of the whole
    // instructions in [start, start + size)) unless it holds one; the count.
    // With showProgress on the GUI thread the scan reports and can be
    // cancelled, leaving the instructions found so far.
    int BuildOpcodeOffsets(RVariable *variable, Rint64 start, Rint64 size,
                           bool showProgress = false);
    // Keeps the argument values of an on-demand struct for its expansion.
    void StoreStructArguments(RNode *declarator, const RVariable *variable, RType *type);
    void CreateStructMembers(RVariable *variable, int recomputeAsArray);
    // Resolves a reference to template variable v found in list: elements,
    // duplicates and members; offset shifts positions (elements of an
    // optimised array). Temporaries are flagged VF_TEMPORARY.
    RVariable *ResolveTemplate(RNode *node, RVariable *v, RQuickList *list, RCompile *origin,
                               bool quiet, Rint64 offset);
    // The value of an attribute function as a number. mode: 4 size, 5
    // foreground, 6 background, 7 disasm, 8 hidden, 9 pos, 10 localpos (the
    // word of the error text; size functions see the variable unsized).
    Rint64 EvaluateAttributeNumber(RNode *node, int function, RVariable *variable, int mode = 4);
    // Colour and hidden functions of a placed struct; colours pass on to
    // members without their own.
    void EvaluateColorFunctions(RNode *node, RVariable *variable);
    // Gives the colour to members whose side is -1, and to their members.
    static void PropagateColor(RVariable *variable, int32_t color, bool background);
    // Hidden by function (bit 42): sets 0x100 for a non-zero result, else 0x80.
    void EvaluateHiddenFunction(RNode *node, RVariable *variable);
    // Disassembly by function (0x1): the result becomes the variable's mode.
    void EvaluateDisasmFunction(RNode *node, RVariable *variable);

private:
    // callLocal: the variable goes into the locals of the running call.
    void RegisterPlaced(RNode *declarator, RVariable *variable, bool callLocal = false);
    // Whether a variable declared now with these flags is a local of the
    // running function call, released when the call ends.
    bool IsCallLocal(uint64_t flags) const;
    void CountVariable();
    void RunStructBody(RNode *declarator, RVariable *variable, RType *type);
    // Argument values of a struct declaration in the current scope; a
    // parameter taken by reference gets a reference (type 256).
    void EvaluateStructArguments(RNode *declarator, RNode *parameters, std::vector<RValue> &values);
    // Aliases of by-reference struct parameters, each with its variable.
    using RStructAliases = std::vector<std::pair<RVariable *, RVariable *>>;
    void BindStructArguments(RNode *declarator, RNode *parameters, RVariable *variable,
                             const std::vector<RValue> &values, RStructAliases &aliases);
    void FreeStructAliases(RStructAliases &aliases, RQuickList *frame);
    // Ends the frame of the aliases, when there are any.
    void CloseStructFrame(RStructAliases &aliases);
    RVariable *DeclareOneStruct(RNode *declarator, const char *name, int typeIndex, RType *type,
                                int arrayCount, uint64_t flags, RAttributeSet *attributes,
                                Rint64 before);

public:
private:
    void WriteErrorLine(int line, int column, const char *message, int *debug);
    void EmitOutput(int mayShow, int flags, const QString &text);
    // Ends the program's open output line before an error or warning line.
    void EndOpenOutputLine();
    void ReportTypeError(RNode *node, bool noThrow, const char *message);
    void FreeTypes();
    void FreeNamedConstants();
    void FreeStringPool();
    void FreeFunctions();
    bool IsWarningShown(int kind) const;
};
