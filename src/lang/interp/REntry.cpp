// The compile and run entry points and their result codes.
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "lang/front/RParseActions.h"
#include "lang/front/RScanner.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RNativeCall.h"
#include "lang/interp/RPageServices.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "lang/interp/RWatches.h"
#include <QFile>
#include <cstring>

// Clears the front end's process-wide state however a parse ends.
struct RFrontEndSession
{
    explicit RFrontEndSession(RCompile *compile)
    {
        SetCurrentCompile(compile);
        ResetScanner();
    }
    ~RFrontEndSession() { SetCurrentCompile(nullptr); }
};

int RCompile::Compile(const QString &fileName, int runMode, const QString &textPath,
                      TFormEdit *page, RCompile *parent, int endian, int permissions,
                      int compileType, const QStringList &arguments, Rint64 startOffset,
                      Rint64 limitSize, bool resetPositions, int blankLines)
{
    Clear(compileType != 4);
    Reports.clear();
    // The program numbers the pages open now; a fresh run starts each
    // page's parked position over.
    CollectOpenPages();
    if (resetPositions) {
        RPageServices *services = RPageServices::Get();
        for (int i = 0; i < Files->Count; ++i)
            services->ResetSavedPosition(Files->At<TFormEdit>(i));
    }
    FileName = fileName;
    Parent = parent;
    Page = page;
    File = nullptr;
    RunMode = runMode;
    TemplatePage = runMode == RUN_TEMPLATE ? page : nullptr;
    Endian = endian;
    DisplayFormat = 1;
    Colors.Set(-1, -1);
    CurrentStruct = nullptr;
    Position = startOffset;
    UnionMode = 0;
    SizeofNode = nullptr;
    ConstantSize = 1;
    CurrentFunction = nullptr;
    CustomCall = nullptr;
    OnDemandVariable = nullptr;
    IsInspector = compileType == 2;
    IsBookmark = compileType == 3;
    PrintResults = compileType == 1;
    IsWatch = compileType == 4;
    ProjectRequest = 0;
    ControlState = 0;
    ControlNode = nullptr;
    TerminateRequested = 0;
    CloseOwnPage = 0;
    Busy = 1;
    HasRun = RunOption = ResultsApplied = FoundNodeHighlight = 0;
    BitfieldType = -1;
    BitfieldBits = 0;
    BitfieldRightToLeftBig = 0;
    BitfieldRightToLeftLittle = 1;
    BitfieldPadding = 1;
    BitfieldAutoCheckBox = 1;
    Arguments = arguments;
    WarningCount = 0;
    VariableCount = 0;
    OutputLineOpen = false;
    Permissions = static_cast<uint32_t>(permissions);
    ColorScale = 0.5f;
    HighlightSharing = 0;
    ValuesResized = 0;
    StartOffset = startOffset < 0 ? 0 : startOffset;
    LimitSize = limitSize < 0 ? 0 : limitSize;
    DisasmMode = 0;
    UnoptimizedArraysCollapsible = gConfig ? gConfig->UnoptimizedArraysCollapsible : 1;

    int result = R_FAIL;
    bool preprocessed = false;
    FILE *input = nullptr;
    try {
        if (compileType == 4) {
            result = CompileWatches();
        } else {
            input = Preprocess(textPath, runMode, blankLines);
            preprocessed = true;
            if (input) {
                RFrontEndSession session(this);
                ScannerStartFile(input);
                result = ParseProgram() == 0 ? 0 : R_FAIL;
                if (result == 0)
                    ReportMissingAttributeFunctions();
            }
        }
    } catch (const ERuntimeError &) {
        // Errors of the preprocessor mean nothing was compiled.
        result = preprocessed ? R_RUN_ERROR : R_FAIL;
    } catch (const ECompileCancelled &) {
        result = R_CANCELLED;
    } catch (const EExitException &) {
        result = 0;
    } catch (...) {
        ShowError(QStringLiteral("An error occurred executing a Script or Template."));
        result = R_RUN_FAILED;
    }
    if (input)
        fclose(input);
    CloseIncludeFiles();

    HighlightLineFunction = FindUserFunctionIndex("HighlightLineRealtime");
    HighlightBytesFunction = FindUserFunctionIndex("HighlightBytesRealtime");
    CurrentStruct = nullptr;
    Busy = 0;
    if (AttributeFunctions)
        for (int i = 1; i < AttributeFunctions->Count; ++i)
            AttributeFunctions->At<RAttributeFunction>(i)->Failed = 0;
    return result;
}

namespace {

// Built-ins a watch may call: they read the document or compute a value and
// change nothing.
bool IsReadingBuiltin(const char *name)
{
    static const char *const kNames[] = {
        "FileSize", "FTell",  "FEof",    "Strlen", "Strcmp", "Stricmp", "Strncmp", "Strstr",
        "SubStr",   "Abs",    "Min",     "Max",    "Ceil",   "Floor",   "Pow",     "Sqrt",
        "ToUpper",  "ToLower", "Checksum", "IsBigEndian", "IsLittleEndian"};
    if (!name)
        return false;
    // ReadByte, ReadUInt, ReadString and the rest of the family.
    if (std::strncmp(name, "Read", 4) == 0 && name[4] >= 'A' && name[4] <= 'Z')
        return true;
    for (const char *known : kNames)
        if (std::strcmp(name, known) == 0)
            return true;
    return false;
}

// What a watch's nodes would change, as the message that refuses it; empty
// for an expression that only reads. Watches run while the program holds
// still and must leave it, its documents and the user's files as they are.
QString WatchSideEffect(RNode *first)
{
    for (RNode *node = first; node; node = node->PoolNext) {
        switch (node->Kind) {
        case NODE_ASSIGN:
        case NODE_PRE_INC:
        case NODE_PRE_DEC:
        case NODE_POST_INC:
        case NODE_POST_DEC:
            return QStringLiteral("A watch may not change a value.");
        case NODE_DECLARATION:
        case NODE_FUNCTION:
        case NODE_TYPEDEF:
            return QStringLiteral("A watch may not declare anything.");
        case NODE_FOR:
        case NODE_WHILE:
        case NODE_DO_WHILE:
            return QStringLiteral("A watch may not loop.");
        case NODE_FUNCTION_CALL:
            if (!IsReadingBuiltin(node->Name))
                return QStringLiteral("A watch may not call '%1'.")
                    .arg(QString::fromUtf8(node->Name ? node->Name : ""));
            break;
        default:
            break;
        }
    }
    return QString();
}

} // namespace

int RCompile::CompileWatches()
{
    if (!WatchResults)
        WatchResults = new RList;
    WatchResults->Clear();
    int result = 0;
    int count = Variables ? Variables->Count : 0;
    for (int i = 0; i < count; ++i) {
        RVariable *watch = Variables->At<RVariable>(i);
        LastError.clear();
        QByteArray text(watch->Name ? watch->Name : "");
        int parsed;
        RNode *before = NodePoolLast;
        {
            RFrontEndSession session(this);
            void *buffer = ScannerStartText(text.constData(), text.size());
            parsed = ParseProgram();
            ScannerEndText(buffer);
        }
        if (parsed == 0) {
            RNode *first = before ? before->PoolNext : NodePoolFirst;
            const QString refused = WatchSideEffect(first);
            if (!refused.isEmpty()) {
                LastError = refused;
                parsed = R_FAIL;
                // Evaluation walks the programs of the parsed watches in
                // order: a refused one is left without a program.
                for (RNode *node = first; node; node = node->PoolNext)
                    if (node->Kind == NODE_PROGRAM)
                        node->Kind = NODE_STATEMENTS;
            }
        }
        result = parsed == 0 ? 0 : R_FAIL;
        WatchResults->Append(reinterpret_cast<void *>(static_cast<intptr_t>(result)));
        if (result != 0)
            MakeTextRow(watch, QStringLiteral("(") + LastError + QStringLiteral(")"));
    }
    return result;
}

void RCompile::MakeTextRow(RVariable *variable, const QString &text)
{
    FreeVariableList(variable->Members);
    variable->Members = nullptr;
    variable->Start = 0;
    variable->Size = 0;
    delete variable->Extra;
    variable->Extra = nullptr;
    if (!variable->Value)
        variable->Value = new RValue;
    QByteArray bytes = text.toUtf8();
    variable->Value->SetBytes(bytes.constData(), bytes.size(), true);
    variable->TypeIndex = 0;
    variable->Flags = VF_LOCAL | VF_TEXT_ONLY;
    variable->ArrayCount = variable->Value->Length;
}

void RCompile::RunNextProgram(bool printResults, RNode **iterator)
{
    RNode *node = (iterator && *iterator) ? (*iterator)->PoolNext : NodePoolFirst;
    while (node && node->Kind != NODE_PROGRAM)
        node = node->PoolNext;
    if (!node)
        return;
    if (iterator)
        *iterator = node;
    if (node->Left) {
        Execute(node->Left, false);
    } else if (printResults) {
        RValue value = Evaluate(node->Right, IsWatch != 0);
        SetReturnValue(value, !IsWatch);
    } else {
        Evaluate(node->Right, false);
    }
    if (ControlNode && ControlState == 3)
        Error(ControlNode, "Misplaced continue.");
    if (ControlNode && ControlState == 2)
        Error(ControlNode, "Misplaced break.");
}

int RCompile::Run()
{
    ExitCode = 0;
    Busy = 1;
    InvalidateReadCache();
    RandomSeeded = 0;
    ControlState = 0;
    ControlNode = nullptr;
    RProgress *progress = RProgress::Begin(0);
    RunProgress = progress;
    RunCancelFlag = progress ? &progress->CancelReason : nullptr;
    int result = 0;
    try {
        RunNextProgram(PrintResults != 0, nullptr);
    } catch (const ERuntimeError &) {
        result = R_RUN_ERROR;
    } catch (const EExitException &) {
        result = 0;
    } catch (...) {
        ShowError(QStringLiteral("An error occurred executing a Script or Template."));
        result = R_RUN_FAILED;
    }
    if (progress)
        progress->End();
    RunProgress = nullptr;
    RunCancelFlag = nullptr;
    CurrentStruct = nullptr;
    Busy = 0;
    HasRun = 1;
    ++RunSerial;
    ExitCode = result;
    // Linked libraries are loaded again by the next run's first call.
    UnloadLinkedLibraries(this);
    return result;
}

// The run-state fields a watch evaluation changes, restored afterwards.
struct RWatchRunState
{
    int32_t Busy, RunMode, IsInspector, IsBookmark, PrintResults, IsWatch, ControlState;
    int32_t BitfieldType, BitfieldBits, WarningCount, VariableCount;
    RCompile *Parent;
    TFormEdit *TemplatePage;
    RVariable *CurrentStruct, *OnDemandVariable;
    RNode *SizeofNode, *ControlNode;

    void Save(const RCompile &c)
    {
        Busy = c.Busy;
        RunMode = c.RunMode;
        IsInspector = c.IsInspector;
        IsBookmark = c.IsBookmark;
        PrintResults = c.PrintResults;
        IsWatch = c.IsWatch;
        ControlState = c.ControlState;
        BitfieldType = c.BitfieldType;
        BitfieldBits = c.BitfieldBits;
        WarningCount = c.WarningCount;
        VariableCount = c.VariableCount;
        Parent = c.Parent;
        TemplatePage = c.TemplatePage;
        CurrentStruct = c.CurrentStruct;
        OnDemandVariable = c.OnDemandVariable;
        SizeofNode = c.SizeofNode;
        ControlNode = c.ControlNode;
    }
    void Restore(RCompile &c) const
    {
        c.Busy = Busy;
        c.RunMode = RunMode;
        c.IsInspector = IsInspector;
        c.IsBookmark = IsBookmark;
        c.PrintResults = PrintResults;
        c.IsWatch = IsWatch;
        c.ControlState = ControlState;
        c.BitfieldType = BitfieldType;
        c.BitfieldBits = BitfieldBits;
        c.WarningCount = WarningCount;
        c.VariableCount = VariableCount;
        c.Parent = Parent;
        c.TemplatePage = TemplatePage;
        c.CurrentStruct = CurrentStruct;
        c.OnDemandVariable = OnDemandVariable;
        c.SizeofNode = SizeofNode;
        c.ControlNode = ControlNode;
    }
};

int RCompile::EvaluateDebugExpression(RCompile *paused)
{
    if (Busy)
        return R_FAIL;
    RWatchRunState saved;
    saved.Save(*this);
    Busy = 1;
    Parent = paused;
    RunMode = RUN_SCRIPT;
    TemplatePage = Page;
    CurrentStruct = nullptr;
    SizeofNode = nullptr;
    OnDemandVariable = nullptr;
    IsInspector = IsBookmark = PrintResults = 0;
    IsWatch = 1;
    ControlState = 0;
    ControlNode = nullptr;
    BitfieldType = -1;
    BitfieldBits = 0;
    WarningCount = VariableCount = 0;
    // Watches only read (CompileWatches refuses the rest): no page is
    // touched, so none is reported as changed afterwards.
    RProgressOff quiet(RProgress::GetForThread());
    // Names resolve in the frame chosen for display; a scope someone else
    // switched stays as it was.
    const bool switchScope = paused && !paused->FrameSelected;
    if (switchScope)
        paused->SetCallStackScope(true);

    bool lastFailed = false;
    RNode *iterator = nullptr;
    int count = Variables ? Variables->Count : 0;
    for (int i = 0; i < count; ++i) {
        RVariable *watch = Variables->At<RVariable>(i);
        // Members lent by the last pause may be gone by now.
        if (watch->Flags & VF_BORROWED) {
            watch->Members = nullptr;
            watch->Flags &= ~VF_BORROWED;
        }
        bool parsed = WatchResults && i < WatchResults->Count &&
                      reinterpret_cast<intptr_t>(WatchResults->Get(i)) == 0;
        if (!parsed) {
            lastFailed = true; // the row keeps the parse message
            continue;
        }
        LastError.clear();
        delete ReturnValue;
        ReturnValue = nullptr;
        bool failed = false;
        QString text;
        if (paused) {
            try {
                RunNextProgram(true, &iterator);
            } catch (const ERuntimeError &) {
                failed = true;
            } catch (const EExitException &) {
            } catch (...) {
                // The paused program's scope must be put back below.
                failed = true;
            }
            if (ReturnValue && ReturnValue->Type == RV_REFERENCE && !ReturnValue->Ptr)
                failed = true;
        } else {
            // Step over this watch's program root all the same.
            RNode *node = iterator ? iterator->PoolNext : NodePoolFirst;
            while (node && node->Kind != NODE_PROGRAM)
                node = node->PoolNext;
            iterator = node;
            text = QStringLiteral("(debug not active)");
        }
        if (paused && !failed && ReturnValue) {
            RValue value;
            if (ReturnValue->Type == RV_REFERENCE) {
                RVariable *variable = static_cast<RVariable *>(ReturnValue->Ptr);
                // A variable of the paused program shows as itself: its
                // type, a struct's members (lent for as long as the program
                // holds still) and a file variable's bytes in the document.
                if (!variable->IsTemporary()) {
                    RWatches::SetWatchResult(this, i, *ReturnValue);
                    ReturnValue->Type = RV_CHAR;
                    ReturnValue->Ptr = nullptr;
                    lastFailed = false;
                    continue;
                }
                // A scalar taken out of a file array (an element, or a
                // member of an element) stands for bytes of the document:
                // it shows as the variable it is, like any other, with
                // its place, type and format.
                if (!(variable->Flags & VF_LOCAL) && !variable->Members && !variable->Value) {
                    RWatches::SetWatchResult(this, i, *ReturnValue);
                    FreeVariable(variable);
                    ReturnValue->Type = RV_CHAR;
                    ReturnValue->Ptr = nullptr;
                    lastFailed = false;
                    continue;
                }
                // An element taken out of a file array holds no value of
                // its own: its bytes are read from the paused document.
                if (variable->Value)
                    value = *variable->Value;
                else if (paused && !(variable->Flags & VF_LOCAL))
                    paused->ReadVariableValue(nullptr, variable, &value, true);
                if (variable->IsTemporary())
                    FreeVariable(variable);
                ReturnValue->Type = RV_CHAR;
                ReturnValue->Ptr = nullptr;
            } else {
                value = *ReturnValue;
            }
            if (!watch->Value)
                watch->Value = new RValue;
            *watch->Value = value;
            watch->Flags = VF_LOCAL;
            watch->ArrayCount = value.IsArray() ? value.Length : -1;
            lastFailed = false;
            continue;
        }
        if (paused && failed)
            text = LastError.isEmpty() ? QStringLiteral("(error)")
                                       : QStringLiteral("(") + LastError + QStringLiteral(")");
        MakeTextRow(watch, text);
        lastFailed = failed || !paused;
    }

    if (switchScope)
        paused->SetCallStackScope(false);
    saved.Restore(*this);
    return lastFailed ? R_FAIL : 0;
}
