// Custom read, write, name and comment functions of template variables: a
// small run of its own between runs, for one row of a view.
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/text/RFormat.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "document/RFile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RMemberLayout.h"
#include "lang/interp/RPageServices.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariableRows.h"
#include <cstring>

namespace {
// Capitalised kind word for status messages; a kind outside 0 to 3 gives an empty word.
const char *AttributeKindWord(int kind)
{
    switch (kind) {
    case 0:
        return "Read";
    case 1:
        return "Write";
    case 2:
        return "Name";
    case 3:
        return "Comment";
    default:
        return "";
    }
}
} // namespace

// Any kind outside 0 to 3 is named "read".
QString CustomFunctionKindName(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("read");
    case 1:
        return QStringLiteral("write");
    case 2:
        return QStringLiteral("name");
    case 3:
        return QStringLiteral("comment");
    default:
        return QStringLiteral("read");
    }
}

// 1 when the function fits the row's shape: a type that is an array or string goes with the
// whole-array row, any other type with single values. Example: for `int x[4]` the whole-array row
// gives 0 and each element row gives 1. Groups, and rows of size 0 or less in the inspector, give
// 0.
int RCompile::AttributeFunctionApplies(const RVariableRow *row) const
{
    // A group of elements has no value of its own to show.
    if ((row->Size <= 0 && IsInspector) || row->IsGroup())
        return 0;
    const RVariable *v = row->Variable;
    RType *type = GetType(v->TypeIndex);
    bool typeIsArray = (v->Flags & VF_STRING) || (type && (type->Flags & VF_STRING)) ||
                       (type && type->ArraySize >= 0);
    bool wholeArray = v->ArrayCount >= 0 && row->ElementIndex < 0;
    return typeIsArray == wholeArray ? 1 : 0;
}

RVariable *RCompile::MakeRowVariable(int code, const RVariable *variable)
{
    (void)code;
    RVariable *copy = new RVariable;
    copy->CopyFrom(*variable);
    copy->Name = StrDup(variable->Name ? variable->Name : "__");
    // The copy does not own its members (VF_BORROWED) until AdoptMembers hands them over, and its
    // value is read fresh.
    copy->Flags = (variable->Flags & ~(VF_SHARED_NAME | VF_ARENA)) | VF_TEMPORARY | VF_BORROWED;
    copy->Value = nullptr;
    return copy;
}

// Members move only when the source has some and the destination none. The destination then owns
// them, and members and their own members that pointed at the source are reparented.
void RCompile::AdoptMembers(RVariable *source, RVariable *destination)
{
    if (!source->Members || destination->Members)
        return;
    // Members kept as a layout know their struct: made now, they are moved.
    MakeMembers(source->Members);
    destination->Members = source->Members;
    destination->Flags &= ~VF_BORROWED;
    for (int i = 0; i < destination->Members->Count; ++i) {
        RVariable *member = destination->Members->At<RVariable>(i);
        member->Parent = destination;
        if (member->Members)
            for (int k = 0; k < member->Members->Count; ++k) {
                RVariable *inner = member->Members->At<RVariable>(k);
                if (inner->Parent == source)
                    inner->Parent = destination;
            }
    }
}

// Returns 0, R_FAIL when there is no function or it failed before, or a run or write error code.
// Reads, names and comments put their result in text; a write takes the new text from it.
int RCompile::CallAttributeFunction(int index, RVariableRow *row, QString *text, int kind,
                                    TFormEdit *page, int format, int charSet)
{
    if (IsWatch)
        return Parent ? Parent->CallAttributeFunction(index, row, text, kind, page, format, charSet)
                      : 0;
    if (Busy && !Paused) {
        text->clear();
        return 0;
    }
    RVariable *v = row->Variable;
    CurrentFunction = nullptr;
    // Entry 0 and out-of-range indexes give no entry.
    RAttributeFunction *entry =
        AttributeFunctions && index >= 1 && index < AttributeFunctions->Count
            ? AttributeFunctions->At<RAttributeFunction>(index)
            : nullptr;
    RUserFunction *function = nullptr;
    RUserFunction expressionRecord;
    if (entry) {
        // An "__expression" entry, or a name with no such function, falls back to the entry's
        // inline expression, run through a record that lives only for this call.
        if (strcmp(entry->Name, "__expression") != 0 && Functions)
            function = static_cast<RUserFunction *>(Functions->Find(entry->Name));
        if (!function && entry->Expression) {
            expressionRecord.Expression = entry->Expression;
            function = &expressionRecord;
        }
    }
    QString plain = QString::fromUtf8(v->Name ? v->Name : "");
    if (!function) {
        ShowStatusWarning(QString::fromLatin1(AttributeKindWord(kind)) +
                              QStringLiteral(" function did not exist for variable '") + plain +
                              QStringLiteral("'."),
                          -1);
        return R_FAIL;
    }
    QString displayName =
        function->Node
            ? QStringLiteral("'") + QString::fromUtf8(function->Node->Name) + QStringLiteral("'")
            : QStringLiteral("expression");
    // A function or entry marked failed is not run again for reads, names or comments; writes are
    // always tried. ClearAttributeFunctionMarks lifts the marks.
    if (kind != 1 && (function->Failed || (entry && entry->Failed)))
        return R_FAIL;
    function->Kind = kind;

    // The run state this small run changes.
    const CallState saved = SaveCallState();
    Busy = 1;
    Parent = nullptr;
    Page = page;
    // A page the services do not know leaves the compile's document.
    if (page)
        if (RFile *document = RPageServices::Get()->PageDocument(page))
            File = document;
    CollectOpenPages();
    // A write function edits like a script and may take a while; the views'
    // other questions must not disturb a running operation's display.
    RProgress *progress = RProgress::GetForThread();
    // Only writes keep the progress display; the other kinds run with it switched off.
    RProgressOff quiet(kind == 1 ? nullptr : progress);
    if (kind == 1) {
        // Undo states are remembered before a write's edits, and ReportModifications follows the
        // run.
        RememberUndoStates();
        if (progress)
            progress->BeginLocal(-1);
    }
    RunMode = kind == 1 ? RUN_SCRIPT : RUN_RESTRICTED;
    CurrentStruct = nullptr;
    SizeofNode = nullptr;
    ControlState = 0;
    BitfieldType = -1;
    BitfieldBits = 0;
    CurrentFunction = function;
    CustomCall = row;
    InvalidateReadCache();

    int code = VariableValueCode(v);
    bool wholeArray = v->ArrayCount >= 0 && row->ElementIndex < 0;
    RVariable *temporary = MakeRowVariable(code, v);
    // The temporary sits at the row's position and size, so an element row reads just its element.
    temporary->Start = row->Position;
    temporary->Size = row->Size;
    // An element row, or a variable that is no array, is read as one value; strings keep their
    // array count.
    if (!wholeArray && !(v->Flags & VF_STRING))
        temporary->ArrayCount = -1;
    RList arguments;
    int result = 0;
    // A call node made on the stack so errors point at the variable's declaration line.
    RNode call{};
    call.Kind = NODE_FUNCTION_CALL;
    call.Line = v->Node ? v->Node->Line : 0;
    call.Name = function->Node ? function->Node->Name : const_cast<char *>("expression");
    try {
        if (!(temporary->Flags & VF_STRUCT)) {
            temporary->Value = new RValue;
            ReadVariableValue(&call, temporary, temporary->Value);
        }
        RVariable *savedStruct = CurrentStruct;
        if (function->Node) {
            // A named function gets the variable by reference; a write function gets the new text
            // as a second, C-string argument.
            RValue *reference = new RValue;
            reference->Type = RV_REFERENCE;
            reference->Ptr = temporary;
            arguments.Append(reference);
            if (kind == 1) {
                RValue *textValue = new RValue;
                QByteArray utf8 = text->toUtf8();
                textValue->InitCString(utf8.constData());
                arguments.Append(textValue);
            }
        } else {
            // The expression reads it as 'this', which hands back the variable
            // itself: it must not look like a copy to be dropped after use.
            temporary->Flags &= ~VF_TEMPORARY;
            CurrentStruct = temporary;
        }
        RValue value = CallUserFunction(&call, &arguments, function);
        CurrentStruct = savedStruct;
        // Members the call built are moved to the original variable rather than freed with the
        // temporary.
        if (temporary->Members && !v->Members && !(temporary->Flags & VF_BORROWED))
            AdoptMembers(temporary, v);
        if (kind == 1) {
            // A write function may return a negative int as an error code; with the function
            // node's Third set, a non-int return is reported as the wrong type.
            if (function->Node && value.Type == RV_INT && value.Int < 0) {
                ShowStatusWarning(QStringLiteral("Write function ") + displayName +
                                      QStringLiteral(" returned an error code (") +
                                      QString::number(value.Int) + QStringLiteral(")."),
                                  -1);
                result = R_WRITE_FUNCTION_FAILED;
            } else if (function->Node && function->Node->Third && value.Type != RV_INT) {
                ShowStatusWarning(QStringLiteral("Write function ") + displayName +
                                      QStringLiteral(" should be void or return an int."),
                                  -1);
                result = R_WRONG_RETURN_TYPE;
            }
        } else if (value.Type == RV_ARRAY + 3) {
            int n = 0;
            while (value.WStr && n < value.Length && value.WStr[n])
                ++n;
            *text = QString::fromUtf16(reinterpret_cast<const char16_t *>(value.WStr), n);
        } else if (value.Type == RV_ARRAY) {
            int n = 0;
            while (value.Str && n < value.Length && value.Str[n])
                ++n;
            // The text is in the page's set, as the bytes it was read from.
            if (charSet < 0)
                charSet = page ? RPageServices::Get()->PageCharSet(page) : CHARSET_ANSI;
            *text = RRowTexts::DecodeText(value.Str, n,
                                          charSet == CHARSET_UNICODE ? CHARSET_ANSI : charSet);
        } else if (!function->Node) {
            // A number from an inline expression follows the row's display
            // format, as the row's own value would.
            char buffer[RValue::FormatBufferSize];
            value.Format(buffer, format, true, RFormatOptions::HexMarkerStyle());
            *text = QString::fromUtf8(buffer);
        } else {
            Error(&call, "Read function %s should return a string.",
                  displayName.toUtf8().constData());
        }
    } catch (const ERuntimeError &) {
        result = R_RUN_ERROR;
        function->Failed = 1;
    } catch (const EExitException &) {
        // An exit ends the function like an error: views ask again on every paint.
        result = R_RUN_ERROR;
        function->Failed = 1;
    } catch (...) {
        ShowStatusWarning(QStringLiteral("An error occurred executing ") +
                              QString::fromLatin1(AttributeKindWord(kind)) +
                              QStringLiteral(" function ") + displayName +
                              QStringLiteral(" for variable '") + plain + QStringLiteral("'."),
                          -1);
        result = R_RUN_FAILED;
        function->Failed = 1;
    }
    // The expression record dies with this call, so a run error is marked on the entry to keep the
    // next paint from running it again.
    if (entry && function == &expressionRecord && result == R_RUN_ERROR)
        entry->Failed = 1;
    for (int i = 0; i < arguments.Count; ++i) {
        RValue *argument = arguments.At<RValue>(i);
        // The reference points at the temporary, which FreeVariable frees below, so it is emptied
        // before the argument is deleted.
        if (argument->Type == RV_REFERENCE) {
            argument->Type = RV_CHAR;
            argument->Ptr = nullptr;
        }
        delete argument;
    }
    // Borrowed members belong to the original variable and must not go with the temporary.
    if (temporary->Flags & VF_BORROWED)
        temporary->Members = nullptr;
    FreeVariable(temporary);
    RestoreCallState(saved);
    // Reads made during the small run are not kept in the cache for the views.
    InvalidateReadCache();
    if (kind == 1) {
        if (progress)
            progress->End();
        ReportModifications();
    }
    return result;
}

// Entries start at 1, as the lookup in CallAttributeFunction does; afterwards every function and
// entry may run again.
void RCompile::ClearAttributeFunctionMarks()
{
    if (!AttributeFunctions)
        return;
    for (int i = 1; i < AttributeFunctions->Count; ++i)
        AttributeFunctions->At<RAttributeFunction>(i)->Failed = 0;
    if (Functions)
        for (int i = 0; i < Functions->Count; ++i)
            Functions->At<RUserFunction>(i)->Failed = 0;
}

// Puts back the fields that CallAttributeFunction changed, in the state SaveCallState recorded.
void RCompile::RestoreCallState(const CallState &state)
{
    Busy = state.Busy;
    RunMode = state.RunMode;
    ControlState = state.ControlState;
    BitfieldType = state.BitfieldType;
    BitfieldBits = state.BitfieldBits;
    InFunction = state.InFunction;
    Parent = state.Parent;
    Page = state.Page;
    File = state.File;
    CurrentStruct = state.CurrentStruct;
    SizeofNode = state.SizeofNode;
    CurrentFunction = state.CurrentFunction;
    CustomCall = state.CustomCall;
    Position = state.Position;
    Locals = state.Locals;
}
