// Native calls of #link prototypes. Libraries are loaded only when a call
// has passed the permission check, so a template's library runs none of its
// initialisers before the user allowed native calls.
#include "lang/interp/RNativeCall.h"
#include "base/containers/RList.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RType.h"
#include "lang/interp/RVariable.h"
#include "value/RValue.h"
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <map>
#include <memory>
#include <vector>

// Frame of the thunk below rbp: five saved registers, the float result
// pointer at -48, six integer register words from -104, eight floating
// register words from -168, then the stack words aligned to 16 bytes.
asm(R"(
    .text
    .globl CallNativeFunction
    .type CallNativeFunction, @function
CallNativeFunction:
    .cfi_startproc
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $128, %rsp
    movq %rcx, -48(%rbp)
    movq %rdi, %r12
    movq %rsi, %r13
    movq %rdx, %r14
    movq %r8, %r15
    xorl %eax, %eax
    movl $14, %ecx
1:  movq %rax, -168(%rbp,%rcx,8)
    decq %rcx
    jns 1b
    leaq 0(,%r13,8), %rax
    subq %rax, %rsp
    andq $-16, %rsp
    movq %rsp, %rbx
    xorl %r10d, %r10d
    xorl %r11d, %r11d
    testq %r13, %r13
    jle 5f
2:  movq (%r14), %rax
    movl (%r15), %ecx
    cmpl $8, %ecx
    je 3f
    cmpl $9, %ecx
    je 3f
    cmpq $6, %r10
    jae 4f
    movq %rax, -104(%rbp,%r10,8)
    incq %r10
    jmp 6f
3:  cmpq $8, %r11
    jae 4f
    movq %rax, -168(%rbp,%r11,8)
    incq %r11
    jmp 6f
4:  movq %rax, (%rbx)
    addq $8, %rbx
6:  addq $8, %r14
    addq $8, %r15
    decq %r13
    jnz 2b
5:  movq -104(%rbp), %rdi
    movq -96(%rbp), %rsi
    movq -88(%rbp), %rdx
    movq -80(%rbp), %rcx
    movq -72(%rbp), %r8
    movq -64(%rbp), %r9
    movq -168(%rbp), %xmm0
    movq -160(%rbp), %xmm1
    movq -152(%rbp), %xmm2
    movq -144(%rbp), %xmm3
    movq -136(%rbp), %xmm4
    movq -128(%rbp), %xmm5
    movq -120(%rbp), %xmm6
    movq -112(%rbp), %xmm7
    movl $8, %eax
    callq *%r12
    movq -48(%rbp), %rcx
    testq %rcx, %rcx
    je 7f
    movq %xmm0, (%rcx)
7:  leaq -40(%rbp), %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    .cfi_def_cfa %rsp, 8
    ret
    .cfi_endproc
    .size CallNativeFunction, .-CallNativeFunction
)");

namespace {

// Libraries loaded by each compile, by path. A compile runs on one thread at
// a time, but different compiles run on different threads.
struct RNativeLibraries
{
    // ResolveLinkedFunction and ReleaseLinkedLibraries both touch Loaded from whatever thread
    // their compile runs on, so each takes this lock.
    QMutex Lock;
    // The outer key is the compile and the inner key the library path, so two compiles linking the
    // same file each hold their own QLibrary object.
    std::map<const RCompile *, std::map<QString, std::unique_ptr<QLibrary>>> Loaded;

    static RNativeLibraries &Get()
    {
        // A function-local static is built on first use, and C++11 makes that initialisation
        // thread-safe.
        static RNativeLibraries instance;
        return instance;
    }
};

} // namespace

// Finds the #link record covering line, then, under the lock, gets or creates this compile's
// QLibrary for its path, loads it if needed and resolves name. The error is cleared first, so a
// null result with an empty error means no record, a null name or a missing symbol; only a failed
// load sets a message.
void *ResolveLinkedFunction(RCompile *compile, int line, const char *name, QString *error)
{
    error->clear();
    RLinkRecord *record = compile->FindLinkAtLine(line);
    if (!record || !name)
        return nullptr;
    RNativeLibraries &all = RNativeLibraries::Get();
    QMutexLocker locker(&all.Lock);
    // operator[] creates empty entries for a new compile or path; a null unique_ptr marks a
    // library whose QLibrary is not made yet.
    std::unique_ptr<QLibrary> &library = all.Loaded[compile][record->Path];
    if (!library) {
        library = std::make_unique<QLibrary>(record->Path);
        // Symbols of one library stay out of the next one's way.
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    }
    // isLoaded skips the load for a library an earlier call of this compile already loaded.
    if (!library->isLoaded() && !library->load()) {
        *error =
            QStringLiteral("Could not load link file. Check the file is a valid %1-bit library.")
                .arg(64);
        // The failed entry is dropped, so the next call builds a fresh QLibrary and tries the load
        // again.
        all.Loaded[compile].erase(record->Path);
        return nullptr;
    }
    // resolve gives null for a symbol the library does not export.
    return reinterpret_cast<void *>(library->resolve(name));
}

// Unloads each loaded library of the compile, then erases its whole inner map, which deletes the
// QLibrary objects; a compile with no entry is left alone.
void ReleaseLinkedLibraries(const RCompile *compile)
{
    RNativeLibraries &all = RNativeLibraries::Get();
    QMutexLocker locker(&all.Lock);
    auto it = all.Loaded.find(compile);
    if (it != all.Loaded.end()) {
        for (auto &entry : it->second)
            if (entry.second->isLoaded())
                entry.second->unload();
        all.Loaded.erase(it);
    }
}

// Nodes keeping addresses into an unloaded library would point at unmapped code, so every linked
// prototype's NativeAddress is cleared, and CallLinkedFunction resolves and loads again on its
// next call.
void UnloadLinkedLibraries(RCompile *compile)
{
    ReleaseLinkedLibraries(compile);
    for (RNode *node = compile->NodePoolFirst; node; node = node->PoolNext)
        if (node->Kind == NODE_LINKED_FUNCTION)
            node->NativeAddress = nullptr;
}

// The library is loaded only now, after the permission check, so that
// none of its code runs before: every other prototype of its blocks is
// resolved at once, and one it does not export is reported at its own line,
// as it would have been when the program was read.
static void CheckLinkedPrototypes(RCompile *compile, const RNode *loaded)
{
    // The record of the prototype just resolved gives the path that the other prototypes are
    // matched against.
    const RLinkRecord *record = compile->FindLinkAtLine(loaded->LineNumber());
    if (!record)
        return;
    RNode *missing = nullptr;
    for (RNode *node = compile->NodePoolFirst; node; node = node->PoolNext) {
        // Only named, still unresolved linked prototypes are tried.
        if (node->Kind != NODE_LINKED_FUNCTION || node->NativeAddress || !node->Name)
            continue;
        const RLinkRecord *own = compile->FindLinkAtLine(node->LineNumber());
        // Prototypes whose block names a different path are left for their own first call, so
        // their library is not loaded early.
        if (!own || own->Path != record->Path)
            continue;
        QString error;
        node->NativeAddress = ResolveLinkedFunction(compile, node->LineNumber(), node->Name, &error);
        if (!node->NativeAddress && (!missing || node->LineNumber() < missing->LineNumber()))
            missing = node;
    }
    if (missing)
        compile->Error(missing, "Could not resolve symbol '%s' in the linked file.", missing->Name);
}

// The value code a variable holds, with 100 added for arrays and strings.
static int NativeVariableCode(RCompile *compile, const RVariable *variable)
{
    // A variable with a value in memory answers with that value's type code; otherwise the code
    // comes from its declaration.
    if (variable->Value)
        return variable->Value->Type;
    if (variable->Flags & VF_STRUCT)
        return TYPE_BASE_STRUCT;
    int code = compile->VariableValueCode(variable);
    // A negative ArrayCount marks a non-array; an int array or a string gets RV_ARRAY added to its
    // element code.
    if (variable->ArrayCount >= 0 || (variable->Flags & VF_STRING))
        code += RV_ARRAY;
    return code;
}

// Checks permission, checks the argument count, turns each named parameter into one machine word
// plus a kind code, resolves the symbol (loading the library) only after all that, calls through
// CallNativeFunction and builds the result from the prototype's return type.
RValue CallLinkedFunction(RCompile *compile, RNode *call, RList *args, RUserFunction *function)
{
    RNode *definition = function->Node;
    const char *name = definition->Name;
    compile->CheckLinkPermission(call);

    // minimum ends at the position of the last parameter without a default (Fourth): a, b = 1, c
    // gives 3 to 3, while a, b = 1, c = 2 gives 1 to 3.
    int maximum = 0, minimum = 0;
    for (RNode *p = definition->Fourth; p; p = p->Right) {
        // Entries without Left carry no parameter and are skipped in both loops, so both count the
        // same positions.
        if (!p->Left)
            continue;
        ++maximum;
        if (!p->Left->Fourth)
            minimum = maximum;
    }
    int received = args ? args->Count : 0;
    if (received < minimum || received > maximum) {
        char range[48];
        if (minimum == maximum)
            snprintf(range, sizeof range, "%d", maximum);
        else
            snprintf(range, sizeof range, "%d to %d", minimum, maximum);
        compile->Error(call, "Require %s arguments for '%s' but received %d.", range, name,
                       received);
    }

    // Values kept alive until the native call has returned: defaults,
    // converted copies and values read from the document. Reserved up front
    // so the words that point into them stay valid.
    std::vector<RValue> kept;
    kept.reserve(static_cast<size_t>(maximum) * 2);
    std::vector<uint64_t> words, kinds;
    int number = 0;
    for (RNode *p = definition->Fourth; p; p = p->Right) {
        RNode *parameter = p->Left;
        if (!parameter)
            continue;
        ++number;
        RValue *argument = nullptr;
        // Arguments past those received take the parameter's default expression, evaluated now and
        // held in kept.
        if (number <= received) {
            argument = args->At<RValue>(number - 1);
        } else {
            if (!parameter->Fourth)
                compile->Error(call, "For '%s', argument %d was missing a default value.", name,
                               number);
            kept.push_back(compile->Evaluate(parameter->Fourth, false));
            argument = &kept.back();
        }
        // An unnamed parameter still advances number but adds no word, so words and kinds hold
        // named parameters only.
        if (!parameter->Name || !*parameter->Name)
            continue;
        int typeIndex = -1, code = -1;
        uint64_t flags = 0;
        RType *type =
            compile->ResolveType(parameter->Left, &typeIndex, &code, &flags, nullptr, false);
        if (code == TYPE_BASE_STRUCT)
            compile->Error(call,
                           "For function '%s', struct or union argument %d cannot be passed to a "
                           "linked function as the formats are not compatible.",
                           name, number);
        bool isArray = parameter->ArgFlags.IsArray || type->ArraySize >= 0 || (flags & VF_STRING);
        if (isArray)
            code += RV_ARRAY;
        bool byReference = parameter->ArgFlags.ByReference != 0;
        // Only a reference argument names a document variable; a plain value cannot serve a
        // by-reference parameter.
        RVariable *variable =
            argument->Type == RV_REFERENCE ? static_cast<RVariable *>(argument->Ptr) : nullptr;
        bool compatible = true;
        RValue *value = argument;
        if (byReference && !variable)
            compile->Error(call, "For function '%s', argument %d required an l-value.", name,
                           number);
        if (variable) {
            int have = NativeVariableCode(compile, variable);
            if (have == TYPE_BASE_STRUCT)
                compatible = false;
            // For a by-reference or array parameter the variable must match in arrayness, element
            // size, float versus integer kind and the masked flag bits; a scalar passed by value
            // only needs the conversion below.
            if ((byReference || isArray) && compatible) {
                bool variableArray = RValue::IsArrayType(have);
                int haveElement = variableArray ? have - RV_ARRAY : have;
                int wantElement = isArray ? code - RV_ARRAY : code;
                compatible = variableArray == isArray &&
                             RValue::ElementSize(haveElement) == RValue::ElementSize(wantElement) &&
                             RValue::IsFloatKind(haveElement) == RValue::IsFloatKind(wantElement) &&
                             ((variable->Flags ^ flags) & 0x4c800000ull & ~VF_STRING) == 0;
            }
            if (compatible) {
                // A variable without a Value is read from the document into kept; a failed read
                // makes it incompatible.
                if (variable->Value) {
                    value = variable->Value;
                } else {
                    kept.emplace_back();
                    if (!compile->ReadVariableValue(call, variable, &kept.back(), true))
                        compatible = false;
                    value = &kept.back();
                }
            }
        }
        // A value whose code differs from the wanted one is converted into a new kept copy, such
        // as an int for a double parameter; Convert below 0 means no conversion exists.
        if (compatible && value->Type != code) {
            RValue converted;
            if (RValue::Convert(&converted, value, code, false) < 0) {
                compatible = false;
            } else {
                kept.push_back(std::move(converted));
                value = &kept.back();
            }
        }
        int width = 0;
        uint64_t word = 0;
        if (compatible) {
            // A scalar passed by reference goes as a pointer word and its kind becomes
            // RV_REFERENCE, so the thunk puts it in an integer register; only kinds 8 and 9 go to
            // xmm registers.
            bool scalarByReference = byReference && !value->IsArray();
            word = value->ToNativeArg(scalarByReference, width);
            if (scalarByReference)
                code = RV_REFERENCE;
            // A width of 4 already arrives sign-extended.
            if (width == 0)
                compatible = false;
        }
        if (!compatible)
            compile->Error(call, "For function '%s', argument %d was an incompatible type.", name,
                           number);
        words.push_back(word);
        // The code sits in the low 32 bits, where the thunk reads it with a 32-bit load.
        kinds.push_back(static_cast<uint64_t>(static_cast<uint32_t>(code)));
    }

    // Resolution waits until every argument has been checked; after a success the address stays on
    // the node and later calls skip the lookup.
    if (!definition->NativeAddress) {
        QString error;
        definition->NativeAddress =
            ResolveLinkedFunction(compile, definition->LineNumber(), name, &error);
        if (!definition->NativeAddress) {
            // A load failure reports its own message before the symbol message; an empty error
            // means the library loaded but lacks the symbol, or no block covers the line.
            if (!error.isEmpty())
                compile->Error(call, "%s", error.toUtf8().constData());
            compile->Error(call, "Could not resolve the symbol '%s' in the linked file.", name);
        }
        // With the library now loaded, the other prototypes of its path are resolved too, so a
        // missing one is reported at once.
        CheckLinkedPrototypes(compile, definition);
    }

    // The thunk stores all 64 bits of xmm0 here; rax comes back as its return value.
    double floatResult = 0;
    int64_t integerResult =
        CallNativeFunction(definition->NativeAddress, static_cast<int64_t>(words.size()),
                           words.data(), &floatResult, kinds.data());

    RValue result;
    // A prototype without a return type yields int 0.
    result.InitScalar(RV_INT, 0);
    RNode *returnType = definition->Third;
    if (!returnType)
        return result;
    int typeIndex = -1, code = -1;
    uint64_t flags = 0;
    RType *type = compile->ResolveType(returnType, &typeIndex, &code, &flags, nullptr, false);
    // Sixth marks an array return; together with an array or string type it is refused as
    // multi-dimensional.
    bool array = definition->Sixth != nullptr;
    if (type->ArraySize >= 0 || (flags & VF_STRING)) {
        if (array)
            compile->Error(call, "Multi-dimensional arrays cannot be returned from functions.");
        code += RV_ARRAY;
    } else if (array) {
        code += RV_ARRAY;
    }
    switch (code) {
    case RV_CHAR:
    case RV_UCHAR:
    case RV_SHORT:
    case RV_USHORT:
    case RV_INT:
    case RV_UINT:
        // Results of 32 bits or less keep only the low half of rax, since the System V ABI leaves
        // the upper bits unspecified for them.
        result.InitScalar(code, static_cast<uint32_t>(integerResult));
        break;
    case RV_INT64:
    case RV_UINT64:
        result.InitScalar(code, static_cast<uint64_t>(integerResult));
        break;
    case RV_FLOAT: {
        uint64_t bits;
        memcpy(&bits, &floatResult, sizeof bits);
        // A float returns in the low 32 bits of xmm0, so only those bits of the stored double are
        // kept.
        result.InitScalar(RV_FLOAT, bits & 0xFFFFFFFFu);
        break;
    }
    case RV_DOUBLE:
        result.InitDouble(floatResult);
        break;
    case 100:
    case 101:
        // Codes 100 and 101 read the returned address as a NUL-terminated byte string; 102 and 103
        // read UTF-16 text, with a null address giving an empty string.
        result.SetCString(reinterpret_cast<const char *>(integerResult));
        // Type is set after the setter so that the result carries the prototype's exact array
        // code.
        result.Type = code;
        break;
    case 102:
    case 103: {
        const char16_t *text = reinterpret_cast<const char16_t *>(integerResult);
        result.SetWString(text ? QString::fromUtf16(text) : QString());
        result.Type = code;
        break;
    }
    default:
        compile->Error(call, "Unsupported return type for function '%s'", name);
    }
    return result;
}
