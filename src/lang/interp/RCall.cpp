// Calls of user functions: binding parameters by value and by reference,
// running the body, the return value and the call stack.
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/text/RFormat.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RNativeCall.h"
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// Argument lists are reused across calls: each nesting level of calls on a
// thread keeps its slot array and a few values built in place, so a call
// with few arguments allocates nothing. Handlers may still append values of
// their own (defaults); those come from the heap and are deleted.
struct RCallArgumentFrame
{
    // The first twelve argument values of a call are built in Storage; any further ones come from
    // the heap.
    static constexpr int InlineCount = 12;
    RList List;
    // Raw bytes aligned for RValue: no constructor runs here, so values are placement-new'd into
    // it and destroyed explicitly, never deleted.
    alignas(RValue) unsigned char Storage[InlineCount * sizeof(RValue)];

    RValue *InlineSlot(int index) { return reinterpret_cast<RValue *>(Storage) + index; }
    // An address-range test that decides between calling the destructor and calling delete; values
    // appended by handlers lie outside Storage and so fail it.
    bool IsInline(const RValue *value) const
    {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(value);
        return p >= Storage && p < Storage + sizeof Storage;
    }
};

struct RCallArgumentPool
{
    // Indexed by nesting depth. The frames sit behind unique_ptr so their addresses stay fixed
    // when the vector grows, because a call's Guard keeps a reference to its frame.
    std::vector<std::unique_ptr<RCallArgumentFrame>> Frames;
    // Number of frames currently in use; the frame at index Depth is the next to hand out.
    int Depth = 0;
};

// Each thread has its own pool, so nested calls on different threads never share frames.
static thread_local RCallArgumentPool CallArgumentPool;

// Frees the argument values of a call, with temporaries they refer to;
// values in the frame's own slots (when there is a frame) are only
// destroyed.
static void FreeArgumentValues(RList &list, RCallArgumentFrame *frame)
{
    for (int i = 0; i < list.Count; ++i) {
        RValue *value = list.At<RValue>(i);
        // A reference to a temporary variable owns that variable, so it is freed with the
        // argument. The reference is then cleared before the value itself is destroyed.
        if (value->Type == RV_REFERENCE) {
            RVariable *variable = static_cast<RVariable *>(value->Ptr);
            if (variable && variable->IsTemporary())
                FreeVariable(variable);
            value->Type = RV_CHAR;
            value->Ptr = nullptr;
        }
        if (frame && frame->IsInline(value))
            value->~RValue();
        else
            delete value;
    }
    // Resetting Count keeps Items allocated, so the next call at the same depth reuses the list.
    list.Count = 0;
}

static void FreeCallArgumentFrame(RCallArgumentFrame &frame)
{
    FreeArgumentValues(frame.List, &frame);
}

void RCompile::PushStackFrame(RQuickList *locals, RNode *call, RNode *parameters,
                              RVariable *structVariable)
{
    // The stack list is created on the first call and kept afterwards.
    if (!CallStack)
        CallStack = new RList;
    RStackFrame *frame = new RStackFrame{locals, call, parameters, structVariable};
    CallStack->Append(frame);
    Locals = locals;
    DebugCallDepth(1);
}

void RCompile::PopStackFrame()
{
    // Popping an empty or absent stack does nothing.
    if (!CallStack || CallStack->Count == 0)
        return;
    RStackFrame *frame = CallStack->At<RStackFrame>(CallStack->Count - 1);
    CallStack->Delete(CallStack->Count - 1);
    delete frame;
    DebugCallDepth(-1);
    // Locals follows the frame now on top, or becomes null once the outermost call has returned.
    Locals = CallStack->Count ? CallStack->At<RStackFrame>(CallStack->Count - 1)->Locals : nullptr;
}

int RCompile::GetCallStackSize() const
{
    return CallStack ? CallStack->Count : 0;
}

// Example: parameters (a, b = 1, c = 2) give maximum 3 and minimum 1, so 1 to 3 arguments pass and
// anything else reports "1 to 3". Minimum is the position of the last parameter without a default,
// so for (a = 0, b) it is 2.
void RCompile::RequireArgumentCount(RNode *call, int received, RNode *parameters,
                                    const char *verb, const char *kind, const char *name)
{
    // Trailing parameters with defaults may be left out.
    int maximum = 0, minimum = 0;
    for (RNode *p = parameters; p; p = p->Right) {
        // Entries with no parameter node are not counted.
        if (!p->Left)
            continue;
        ++maximum;
        if (!p->Left->Fourth)
            minimum = maximum;
    }
    if (received >= minimum && received <= maximum)
        return;
    char range[48];
    if (minimum == maximum)
        snprintf(range, sizeof range, "%d", maximum);
    else
        snprintf(range, sizeof range, "%d to %d", minimum, maximum);
    Error(call, "Require %s arguments when %s %s '%s' but received %d.", range, verb, kind, name,
          received);
}

// The stack frame is pushed before any check, so if a later Error is thrown, CallUserFunction's
// unwinding finds the frame and frees the locals already added.
void RCompile::BindArguments(RNode *call, RList *args, RNode *parameters, const char *name,
                             RVariable *structVariable, bool isStruct, bool isUnion,
                             bool isExpression)
{
    const char *kind = isStruct ? (isUnion ? "union" : "struct") : "function";
    const char *verb = isStruct ? "declaring" : "calling";
    RQuickList *locals = new RQuickList;
    PushStackFrame(locals, call, parameters, structVariable);
    // The check runs after the push. With a MaxCallDepth of 3, for example, the fourth nested
    // frame reports the error.
    if (CallStack->Count >= MaxCallDepth + 1) {
        char word[16];
        snprintf(word, sizeof word, "%s", kind);
        // Capitalises the lowercase literal in kind, so "function" gives "Functions nested too
        // deeply."
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
        Error(call, "%ss nested too deeply. Check for infinite recursion.", word);
    }
    int argumentCount = args ? args->Count : 0;
    // An expression function binds only its first argument, as a local named "value". Any further
    // arguments are ignored and the count is not checked.
    if (isExpression) {
        if (argumentCount > 0) {
            RValue *first = args->At<RValue>(0);
            RVariable *local = new RVariable;
            local->Name = StrDup("value");
            local->Flags = VF_LOCAL;
            local->Value = new RValue;
            // A reference is resolved to a copy: the variable's own value if it has one, otherwise
            // the value read for a non-struct variable.
            if (first->Type == RV_REFERENCE) {
                RVariable *source = static_cast<RVariable *>(first->Ptr);
                if (source->Value)
                    local->Value->Assign(*source->Value);
                else if (!(source->Flags & VF_STRUCT))
                    ReadVariableValue(call, source, local->Value);
            } else {
                local->Value->Assign(*first);
            }
            int type = FindTypeForValueType(local->Value->Type);
            // A value type with no matching type falls back to type index 0.
            local->TypeIndex = static_cast<uint16_t>(type < 0 ? 0 : type);
            locals->Add(local->Name, local, true);
        }
        return;
    }
    RequireArgumentCount(call, argumentCount, parameters, verb, kind, name);
    int number = 0;
    for (RNode *p = parameters; p; p = p->Right) {
        RNode *parameter = p->Left;
        if (!parameter)
            continue;
        ++number;
        RValue missing;
        RValue *argument = nullptr;
        if (number <= argumentCount) {
            argument = args->At<RValue>(number - 1);
        } else {
            if (!parameter->Fourth)
                Error(call, "For '%s', argument %d was missing a default value.", name, number);
            // The default expression is evaluated again on every call that leaves the argument
            // out.
            missing = Evaluate(parameter->Fourth, false);
            argument = &missing;
        }
        // An unnamed parameter still uses up its argument, but no local is created for it.
        if (!parameter->Name || !*parameter->Name)
            continue;
        int typeIndex = -1, code = -1;
        uint64_t flags = 0;
        RType *type = ResolveType(parameter->Left, &typeIndex, &code, &flags, nullptr, false);
        if (code == TYPE_BASE_STRUCT)
            flags |= VF_STRUCT;
        // Arrays include string-flagged types. When the argument is a variable they are aliased
        // rather than copied, even without a by-reference mark.
        bool isArray = parameter->ArgFlags.IsArray || type->ArraySize >= 0 || (flags & VF_STRING);
        RVariable *local = new RVariable;
        local->Name = StrDup(parameter->Name);
        local->TypeIndex = static_cast<uint16_t>(typeIndex);
        local->Flags = flags & ~VF_CONST;
        local->ArrayCount = -1;
        RVariable *source =
            argument->Type == RV_REFERENCE ? static_cast<RVariable *>(argument->Ptr) : nullptr;
        if (parameter->ArgFlags.ByReference || (isArray && source)) {
            AliasArgument(call, local, source, typeIndex, code, flags, isArray, kind, name, number);
        } else {
            // A struct or union can only be aliased; passing one by value is an error.
            if (code == TYPE_BASE_STRUCT) {
                FreeVariable(local);
                Error(call, "For %s '%s', struct or union argument %d must be passed by reference.",
                      kind, name, number);
            }
            // Array value codes are the element code plus RV_ARRAY.
            int target = isArray ? code + RV_ARRAY : code;
            RValue sourceValue;
            const RValue *from = argument;
            // The value comes from the variable itself, or is read for a variable that is neither
            // a struct nor local. Any other case leaves from null, which reports an incompatible
            // type.
            if (source) {
                if (source->Value)
                    from = source->Value;
                else if (!(source->Flags & (VF_STRUCT | VF_LOCAL)) &&
                         ReadVariableValue(call, source, &sourceValue, false))
                    from = &sourceValue;
                else
                    from = nullptr;
            }
            local->Flags |= VF_LOCAL;
            local->Value = new RValue;
            if (!from || RValue::Convert(local->Value, from, target, false) < 0) {
                FreeVariable(local);
                Error(call, "For %s '%s', argument %d was an incompatible type.", kind, name,
                      number);
            }
            // Only array locals record their length; scalars keep ArrayCount at -1.
            if (local->Value->IsArray())
                local->ArrayCount = local->Value->Length;
        }
        // EndCall pairs each local with the argument at the same position, taking locals in the
        // order they are added here.
        locals->Add(local->Name, local, true);
    }
}

// The local takes over the source's place, size, members and value pointer, so reads and writes
// through it reach the caller's data rather than a copy.
void RCompile::AliasArgument(RNode *call, RVariable *local, RVariable *source, int typeIndex,
                             int code, uint64_t flags, bool isArray, const char *kind,
                             const char *name, int number)
{
    // A value that is not a variable, such as the result of an expression, cannot be aliased.
    if (!source) {
        FreeVariable(local);
        Error(call, "For %s '%s', argument %d required an l-value.", kind, name, number);
    }
    local->Start = source->Start;
    local->Size = source->Size;
    local->ArrayCount = source->ArrayCount;
    local->Members = source->Members;
    local->Parent = source->Parent;
    local->Value = source->Value;
    local->BitWidth = source->BitWidth;
    local->BitShift = source->BitShift;
    // Members the variable already made are shared; making them again
    // through the alias would free them under the variable. An element of
    // a local array is a copy: the alias keeps the element's place (its
    // array as parent, its index as start), so that what the callee writes
    // goes into the array and what it reads comes from there
    // (ReadBoundElement).
    local->Flags |=
        VF_BORROWED | (source->Flags & (VF_LOCAL | VF_BIG_ENDIAN | 0x20 | VF_MEMBERS_CREATED |
                                        VF_STRUCT | VF_STRING | VF_UNION | VF_ARRAY_ELEMENT));
    // The mask copies VF_LOCAL from the source, but flags from the resolved type may already have
    // set it, so it is cleared explicitly when the source is not local.
    if (!(source->Flags & VF_LOCAL))
        local->Flags &= ~VF_LOCAL;
    local->Node = source->Node;
    // Both sides must agree on being an array (string-flagged counts as an array) and on being a
    // struct. Passing an int variable to an int[] parameter fails here.
    bool compatible = ((isArray || (flags & VF_STRING)) ==
                       (source->ArrayCount >= 0 || (source->Flags & VF_STRING))) &&
                      ((code == TYPE_BASE_STRUCT) == ((source->Flags & VF_STRUCT) != 0));
    // A variable of the template a script ran has the template's
    // type numbers.
    RCompile *sourceOwner = TypeOwnerOf(source);
    int sourceType = ImportTypeIndex(sourceOwner, source->TypeIndex);
    if (compatible && code == TYPE_BASE_STRUCT && !TypesEquivalent(typeIndex, sourceType))
        compatible = false;
    // Non-struct types must match in element size and in float kind. Two codes of the same size
    // fail if only one of them is a floating kind.
    if (compatible && code != TYPE_BASE_STRUCT) {
        int sourceCode = source->Value ? (source->Value->IsArray() ? source->Value->Type - RV_ARRAY
                                                                   : source->Value->Type)
                                       : VariableValueCode(source);
        compatible = RValue::ElementSize(sourceCode) == RValue::ElementSize(code) &&
                     RValue::IsFloatKind(sourceCode) == RValue::IsFloatKind(code);
    }
    if (!compatible) {
        // The value and members are still the source's, so they are detached before FreeVariable
        // frees the local.
        local->Value = nullptr;
        local->Members = nullptr;
        FreeVariable(local);
        Error(call, "For %s '%s', argument %d was an incompatible type.", kind, name, number);
    }
    // The local keeps the source's type number, translated into the source owner's numbering when
    // the local belongs to a different owner.
    local->TypeIndex = source->TypeIndex;
    if (TypeOwnerOf(local) != sourceOwner)
        local->TypeIndex = static_cast<uint16_t>(sourceType);
}

void RCompile::EndCall(RList *args)
{
    RQuickList *locals = Locals;
    if (locals) {
        for (int i = 0; i < locals->Count; ++i) {
            RVariable *local = locals->At<RVariable>(i);
            // Members the callee created through an alias are handed back to a source that had
            // none. Each member is re-parented to the source, and the shared value is detached so
            // freeing the local leaves it with the caller.
            if (local->Flags & VF_BORROWED) {
                if (args && i < args->Count) {
                    RValue *argument = args->At<RValue>(i);
                    RVariable *source = argument->Type == RV_REFERENCE
                                            ? static_cast<RVariable *>(argument->Ptr)
                                            : nullptr;
                    if (source && !source->Members && local->Members) {
                        source->Members = local->Members;
                        for (int m = 0; m < source->Members->Count; ++m)
                            source->Members->At<RVariable>(m)->Parent = source;
                    }
                }
                local->Value = nullptr;
            }
            FreeVariable(local);
        }
        delete locals;
    }
    // Popping after the locals are freed resets Locals to the caller's frame.
    PopStackFrame();
}

RValue RCompile::CallUserFunction(RNode *call, RList *args, RUserFunction *function)
{
    RValue result;
    // Void functions return this int 0.
    result.InitScalar(RV_INT, 0);
    int32_t savedInFunction = InFunction;
    RNode *definition = function->Node;
    if (definition && definition->Kind == NODE_LINKED_FUNCTION)
        return CallLinkedFunction(this, call, args, function);
    // A definition whose body is not a child node cannot run.
    if (definition && !IsChildNode(definition->Fifth))
        Error(call, "No body was found for function '%s'.", definition->Name);
    // A function with no definition node is an expression function: it binds in expression mode
    // and evaluates function->Expression.
    const char *name = definition ? definition->Name : "expression";
    RQuickList *savedLocals = Locals;
    int savedDepth = GetCallStackSize();
    RVariable *savedStruct = CurrentStruct;
    // Pops every frame above the depth saved on entry, including frames left by nested calls that
    // threw. Borrowed values are detached first so the caller's data survives.
    auto unwind = [&] {
        while (GetCallStackSize() > savedDepth) {
            RQuickList *locals = Locals;
            if (locals) {
                for (int i = 0; i < locals->Count; ++i) {
                    RVariable *local = locals->At<RVariable>(i);
                    if (local->Flags & VF_BORROWED)
                        local->Value = nullptr;
                    FreeVariable(local);
                }
                delete locals;
            }
            PopStackFrame();
        }
        Locals = savedLocals;
        InFunction = savedInFunction;
        CurrentStruct = savedStruct;
    };
    try {
        BindArguments(call, args, definition ? definition->Fourth : nullptr, name, nullptr, false,
                      false, definition == nullptr);
        InFunction = 1;
        // A function called from a struct body keeps that struct current:
        // after its locals it sees the struct's members and `this`.
        if (definition) {
            Execute(definition->Fifth, false);
        } else {
            result = Evaluate(function->Expression, false);
        }
        CurrentStruct = savedStruct;
        InFunction = savedInFunction;
        // ControlState 2 or 3 means a break or continue escaped the function body.
        if (ControlState == 2 && ControlNode)
            Error(ControlNode, "Misplaced break.");
        if (ControlState == 3 && ControlNode)
            Error(ControlNode, "Misplaced continue.");
        EndCall(args);
    } catch (...) {
        unwind();
        ControlState = 0;
        throw;
    }
    Locals = savedLocals;
    RNode *returnType = definition ? definition->Third : nullptr;
    // Runs on every exit from here, including Errors thrown while checking the return. It clears
    // the control state and deletes the stored return value so the next call starts clean.
    struct ReturnCleanup
    {
        RCompile *C;
        ~ReturnCleanup()
        {
            C->ControlState = 0;
            delete C->ReturnValue;
            C->ReturnValue = nullptr;
        }
    } cleanup{this};
    if (definition && returnType) {
        // ControlState 1 with a stored value is the only accepted way out of a function with a
        // return type.
        if (ControlState != 1 || !ReturnValue)
            Error(definition->Fifth, "Return missing for function '%s'.", name);
        int typeIndex = -1, code = -1;
        uint64_t flags = 0;
        RType *type = ResolveType(returnType, &typeIndex, &code, &flags, nullptr, false);
        // Sixth marks an array declared on the function itself. Combined with an array or string
        // return type it would make two dimensions, which is rejected.
        bool array = definition->Sixth != nullptr;
        if (type->ArraySize >= 0 || (flags & VF_STRING)) {
            if (array)
                Error(call, "Multi-dimensional arrays cannot be returned from functions.");
            code += RV_ARRAY;
        } else if (array) {
            code += RV_ARRAY;
        }
        RValue converted;
        // Structs cannot be returned, and the returned value must convert to the declared code.
        if (code == TYPE_BASE_STRUCT || RValue::Convert(&converted, ReturnValue, code, false) < 0)
            Error(call, "Function '%s' returned an invalid value.", name);
        result = std::move(converted);
    } else if (definition) {
        if (ReturnValue)
            Error(call, "Void function '%s' cannot return a value.", name);
    }
    return result;
}

// Lookup order: built-ins whose name is in the table or whose entry is cached on the call, then
// this program's functions, then the parent's functions, and last a handler for names outside the
// table.
RValue RCompile::CallFunction(RNode *call, RList *args)
{
    RBuiltinCallHandler handler = BuiltinCallHandler();
    RValue result;
    result.InitScalar(RV_INT, 0);
    // A call the built-ins answered before keeps their entry in Sixth.
    if (handler && (call->Sixth || IsBuiltinFunction(call->Name))) {
        // A handler returning false lets a user function of the same name answer instead.
        if (handler(this, call, args, &result))
            return result;
    }
    RUserFunction *function =
        Functions ? static_cast<RUserFunction *>(Functions->Find(call->Name)) : nullptr;
    RCompile *scope = nullptr;
    // A function found in the parent is run with the parent as type scope, so its type names
    // resolve there.
    if (!function && Parent && Parent->Functions) {
        function = static_cast<RUserFunction *>(Parent->Functions->Find(call->Name));
        scope = Parent;
    }
    if (function) {
        ConstantSize = 0;
        // The type names of a function of the template name its types.
        struct RTypeScopeGuard
        {
            RCompile *C;
            RCompile *Saved;
            // The guard restores TypeScope even when the call throws.
            ~RTypeScopeGuard() { C->TypeScope = Saved; }
        } guard{this, TypeScope};
        TypeScope = scope;
        return CallUserFunction(call, args, function);
    }
    // Handlers installed without a table row (tests, tools) come last.
    if (handler && !IsBuiltinFunction(call->Name) && handler(this, call, args, &result))
        return result;
    Error(call, "Function '%s' not found.", call->Name);
}

RValue RCompile::CallWithArguments(RNode *call, RNode *argumentList)
{
    // A call without arguments uses a local list; whatever a built-in appends to it is deleted
    // when the call returns or throws.
    if (!argumentList) {
        // Built-ins may append their optional arguments: those go with the
        // call.
        RList none;
        struct Appended
        {
            RList &List;
            ~Appended() { FreeArgumentValues(List, nullptr); }
        } appended{none};
        return CallFunction(call, &none);
    }
    RCallArgumentPool &pool = CallArgumentPool;
    // A new frame is allocated only when nesting goes deeper than ever before on this thread;
    // later calls reuse it.
    if (pool.Depth == static_cast<int>(pool.Frames.size()))
        pool.Frames.push_back(std::make_unique<RCallArgumentFrame>());
    // Depth is raised before the arguments are evaluated, so calls nested inside an argument take
    // the next frame.
    RCallArgumentFrame &frame = *pool.Frames[pool.Depth++];
    struct Guard
    {
        RCallArgumentPool &Pool;
        RCallArgumentFrame &Frame;
        // Frees the argument values and releases the frame on both return and exception.
        ~Guard()
        {
            FreeCallArgumentFrame(Frame);
            --Pool.Depth;
        }
    } guard{pool, frame};
    int inlineUsed = 0;
    for (RNode *element = argumentList; element; element = element->Right) {
        if (!element->Left)
            continue;
        // Up to twelve values are constructed in place in the frame; the thirteenth and later come
        // from the heap.
        RValue *value = inlineUsed < RCallArgumentFrame::InlineCount
                            ? new (frame.InlineSlot(inlineUsed))
                                  RValue(Evaluate(element->Left, true))
                            : new RValue(Evaluate(element->Left, true));
        if (frame.IsInline(value))
            ++inlineUsed;
        RList &list = frame.List;
        // Filling spare capacity directly skips Append when the reused list already has room.
        if (list.Count < list.Capacity)
            list.Items[list.Count++] = value;
        else
            list.Append(value);
    }
    return CallFunction(call, &frame.List);
}
