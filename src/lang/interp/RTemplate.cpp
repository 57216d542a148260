// Template variables on document bytes: placement at the template cursor,
// structs and unions, optimised arrays of structs, on-demand structs, reading
// values from the document and resolving members and elements.
#include "base/containers/RHashTable.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/containers/RRangeList.h"
#include "base/text/RFormat.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RMemberLayout.h"
#include "lang/interp/RMemberList.h"
#include "lang/interp/RPageServices.h"
#include "lang/interp/RRunQuestions.h"
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

// ---------------------------------------------------------------- positions

Rint64 RCompile::GetFileEnd() const
{
    // Without an active file there is nothing to scan or place against, so the end is 0; the
    // callers below then find every positive extent past the end.
    if (!File)
        return 0;
    Rint64 end = File->Size();
    // A positive LimitSize cuts the end short when it ends before the document does. For example,
    // size 1000, StartOffset 100 and LimitSize 200 give an end of 300; a limit of 0 or less leaves
    // the end at 1000.
    if (LimitSize > 0 && StartOffset + LimitSize < end)
        end = StartOffset + LimitSize;
    return end;
}

// Serves the small reads of a running template from a window that is refilled from the file on a
// miss. Values are read through this window, and ReadVariableValue's fast path reads the same
// buffer directly, so both depend on the ReadCache fields set here.
Rint64 RCompile::ReadDocument(Rint64 position, Rint64 count, void *dest)
{
    // Window is how many bytes one refill asks for; Largest is the biggest single request the
    // window will serve.
    enum { Window = 65536, Largest = 4096 };
    // Reads outside a template run in progress, requests over 4096 bytes, and empty or negative
    // requests bypass the window and go straight to the file.
    if (RunMode != RUN_TEMPLATE || !Busy || count > Largest || position < 0 || count <= 0)
        return File->ReadBytes(position, count, dest);
    Rint64 size = File->Size();
    // A refill is needed when the window was filled from another file, when the document size
    // changed since then (an edit), or when the request does not lie wholly inside the window.
    if (ReadCacheFile != File || ReadCacheDocumentSize != size || position < ReadCacheStart ||
        position + count > ReadCacheStart + ReadCacheLength) {
        // A request that runs past the document end is never cached; it goes to the file and
        // returns whatever ReadBytes returns.
        if (position + count > size)
            return File->ReadBytes(position, count, dest);
        // The buffer is sized once and reused for every later refill.
        if (ReadCache.size() != Window)
            ReadCache.resize(Window);
        // The window starts at the requested position. A later read just below that position is a
        // miss and refills again. For example, position 10000 with a full read covers 10000 to
        // 75535.
        Rint64 got = File->ReadBytes(position, Window, ReadCache.data());
        // If fewer bytes came back than were asked for, the window is marked unused so no later
        // read trusts it, and the request is read directly.
        if (got < count) {
            ReadCacheFile = nullptr;
            return File->ReadBytes(position, count, dest);
        }
        ReadCacheFile = File;
        ReadCacheStart = position;
        ReadCacheLength = got;
        ReadCacheDocumentSize = size;
    }
    // Hits copy from the window at the request's distance from its start. For example, window
    // start 10000 and position 10010 copy from buffer offset 10.
    std::memcpy(dest, ReadCache.data() + (position - ReadCacheStart), static_cast<size_t>(count));
    return count;
}

// Counts the characters from position up to and including a terminator, reading at most 256 bytes
// at a time through ReadDocument. The result is a count of characters, not bytes; a scan that
// reaches the file end without a terminator counts everything up to the end.
Rint64 RCompile::ScanStringLength(Rint64 position, int mode, int charSize, int bigEndian,
                                  int maximum)
{
    unsigned char buffer[256];
    Rint64 count = 0;
    bool done = false;
    bool afterCr = false;
    // Any character size other than 2 is read as single bytes.
    if (charSize != 2)
        charSize = 1;
    while (File && !done) {
        Rint64 end = GetFileEnd();
        if (position >= end)
            break;
        // Each read is at most 256 bytes, the buffer's size, and never goes past the file end.
        Rint64 chunk = end - position < 257 ? end - position : 256;
        Rint64 got = ReadDocument(position, chunk, buffer);
        if (got <= 0)
            break;
        // A partial character at the end of a read, which can only happen at the file end for
        // 2-byte characters, is not counted.
        for (Rint64 i = 0; i + charSize <= got; i += charSize) {
            // The count rises before the character is tested, so the terminator itself is counted.
            // For example, "hi" followed by a zero byte gives 3; DeclareFileVariable relies on
            // this for the length of a string.
            ++count;
            unsigned code;
            if (charSize == 1)
                code = buffer[i];
            else
                code = bigEndian ? (unsigned(buffer[i]) << 8) | buffer[i + 1]
                                 : (unsigned(buffer[i + 1]) << 8) | buffer[i];
            if (code == 0) {
                done = true;
                break;
            }
            // Mode 1 also ends at a line break: a line feed is counted and ends the scan. After a
            // carriage return, the next character ends the scan without being counted, so "AB\rX"
            // gives 3 and "AB\r\n" gives 4.
            if (mode == 1) {
                if (code == 10) {
                    done = true;
                    break;
                }
                if (afterCr) {
                    --count;
                    done = true;
                    break;
                }
                afterCr = code == 13;
            }
            // A positive maximum caps the count; 0 or less means no cap.
            if (maximum > 0 && count >= maximum) {
                done = true;
                break;
            }
        }
        position += chunk;
    }
    return count;
}

// ---------------------------------------------------------------- values

int RCompile::VariableValueCode(const RVariable *variable) const
{
    RType *type = TypeOwnerOf(variable)->GetType(variable->TypeIndex);
    if (!type)
        return -1;
    uint64_t flags = variable->Flags | type->Flags;
    int base = ApplySignFlags(type->BaseType, flags);
    if (base < 0)
        base = type->BaseType;
    return base;
}

// These static hooks start out null. The uses in this file test the size and length hooks before
// calling them and fall back to one byte per instruction.
RCompile::ROpcodeSizeHook RCompile::OpcodeSizeHook = nullptr;
RCompile::ROpcodeTextHook RCompile::OpcodeTextHook = nullptr;
RCompile::ROpcodeLengthHook RCompile::OpcodeLengthHook = nullptr;

// VariableValueCode without the calls for the built-in types.
static inline int RFastVariableValueCode(const RCompile *c, const RVariable *variable)
{
    // Types at or past BUILTIN_TYPE_COUNT are user types and take the full lookup.
    if (variable->TypeIndex >= BUILTIN_TYPE_COUNT)
        return c->VariableValueCode(variable);
    const RType &type = BuiltinTypes[variable->TypeIndex];
    uint64_t flags = variable->Flags | type.Flags;
    int base = type.BaseType;
    // For base codes 0 to 7, a sign flag picks one code of a pair: unsigned sets bit 0 and signed
    // clears it. For example, base 2 with TF_UNSIGNED becomes 3, and base 3 with TF_SIGNED becomes
    // 2. Other codes keep their base.
    if ((flags & (TF_UNSIGNED | TF_SIGNED)) && base >= 0 && base <= 7)
        base = (flags & TF_UNSIGNED) ? (base | 1) : (base & ~1);
    return base;
}

// Reads the value of a template variable, copying plain numbers straight out of ReadDocument's
// window when they lie inside it, and passing everything else to ReadVariableValueFromDocument.
// The fast path gives the same value as the full path only for the cases its conditions admit.
bool RCompile::ReadVariableValue(RNode *node, const RVariable *variable, RValue *out, bool quiet)
{
    // A plain number inside the read window of a template run.
    if (variable->ArrayCount < 0 && !(variable->Flags & VF_STRING) && !variable->BitWidth &&
        ReadCacheFile && ReadCacheFile == File && variable->Start >= ReadCacheStart &&
        variable->Size > 0 && variable->Size <= 8 &&
        variable->Start + variable->Size <= ReadCacheStart + ReadCacheLength &&
        ReadCacheDocumentSize == File->Size() && RunMode == RUN_TEMPLATE && Busy) {
        // The fast path needs a true scalar whose element size matches the stored size; an Opcode,
        // or a type whose element size differs, takes the full read.
        int code = RFastVariableValueCode(this, variable);
        if (code >= 0 && code < RV_OPCODE && RValue::ElementSize(code) == variable->Size) {
            const unsigned char *at = ReadCache.data() + (variable->Start - ReadCacheStart);
            uint64_t payload = 0;
            // The raw bytes are copied in host order into the low end of a 64-bit payload. Sizes
            // 3, 5, 6, 7 and 8 share the generic copy.
            switch (variable->Size) {
            case 1:
                payload = at[0];
                break;
            case 2: {
                uint16_t v;
                std::memcpy(&v, at, 2);
                payload = v;
                break;
            }
            case 4: {
                uint32_t v;
                std::memcpy(&v, at, 4);
                payload = v;
                break;
            }
            default:
                std::memcpy(&payload, at, static_cast<size_t>(variable->Size));
                break;
            }
            // A big-endian value is reversed across all 8 bytes and shifted back down. For
            // example, bytes 12 34 load as 0x3412 on a little-endian host, become
            // 0x3412000000000000, and shift right by 48 to 0x1234.
            if (variable->Flags & VF_BIG_ENDIAN)
                payload = __builtin_bswap64(payload) >> (64 - 8 * variable->Size);
            out->InitScalar(code, payload);
            return true;
        }
    }
    return ReadVariableValueFromDocument(node, variable, out, quiet);
}

// The full read of a variable's value: scalars and bit fields through a small buffer, arrays and
// strings straight into the value's storage, and Opcode arrays as their instruction table. With
// quiet set, a range that is off the file or not yet placed returns false instead of reporting an
// error.
bool RCompile::ReadVariableValueFromDocument(RNode *node, const RVariable *variable, RValue *out,
                                             bool quiet)
{
    if (!File)
        Error(node, "Trying to read variable but no file is active. Use FileSelect.");
    Rint64 start = variable->Start;
    Rint64 size = variable->Size;
    // The whole extent must lie inside the document; quiet callers get false so they can treat the
    // value as missing.
    if (start + size > File->Size()) {
        if (quiet)
            return false;
        Error(node, "Template read off end of file.");
    }
    // A negative start means the variable is not placed yet, as while its pos function runs, since
    // DeclareFileVariable sets Start to -1 during that call.
    if (start < 0) {
        if (quiet)
            return false;
        Error(node, "Could not read variable value. The variable may not be fully created.");
    }
    int code = VariableValueCode(variable);
    if (code < 0 || code >= RV_SCALAR_COUNT)
        Error(node, "Internal error (variable size).");
    int element = RValue::ElementSize(code);
    bool swap = (variable->Flags & VF_BIG_ENDIAN) != 0;
    bool isArray = variable->ArrayCount >= 0 || (variable->Flags & VF_STRING);
    if (!isArray) {
        // A single Opcode has no number stored for it and reads as an Opcode value of 0.
        if (code == RV_OPCODE) {
            out->InitScalar(RV_OPCODE, 0);
            return true;
        }
        unsigned char bytes[16];
        // The 16-byte buffer bounds any scalar read. Bit fields may occupy more bytes than their
        // element, so only non-bit-field sizes must equal the element size.
        if (size > 16 || (size != element && !variable->BitWidth))
            Error(node, "Internal error (variable size).");
        if (ReadDocument(start, size, bytes) != size)
            Error(node, "Template read off end of file.");
        out->InitScalar(code, 0);
        // A bit field is extracted from its storage bytes using the width and shift that
        // DeclareFileVariable computed.
        if (variable->BitWidth)
            out->LoadBits(bytes, static_cast<int>(size), swap, variable->BitWidth,
                          variable->BitShift);
        else
            out->Load(bytes, swap);
        return true;
    }
    // An Opcode array reads as the table of instruction ends that BuildOpcodeOffsets caches in the
    // variable's Value. If no table could be built, an empty Opcode array is returned.
    if (code == RV_OPCODE) {
        // An Opcode array reads as its instruction table.
        RVariable *table = const_cast<RVariable *>(variable);
        BuildOpcodeOffsets(table, start, size);
        if (table->Value && table->Value->Type == RV_ARRAY + RV_OPCODE)
            out->Assign(*table->Value);
        else
            out->AllocArray(RV_ARRAY + RV_OPCODE, 0, true);
        return true;
    }
    // A string's ArrayCount was set from its scanned length. The element bytes must fit in the
    // variable's size, or the layout is inconsistent.
    Rint64 count = variable->ArrayCount < 0 ? 0 : variable->ArrayCount;
    if (element <= 0 || count * element > size)
        Error(node, "Internal error (array type).");
    out->AllocArray(code + RV_ARRAY, static_cast<int>(count), code == RV_OPCODE);
    if (count == 0)
        return true;
    Rint64 total = count * element;
    // Array bytes are read directly into the value's storage, then byte-swapped per element when
    // big-endian.
    if (!out->Ptr || ReadDocument(start, total, out->Ptr) != total)
        Error(node, "Template read off end of file.");
    // Each element is reversed in place. For example, a 4-byte element AA BB CC DD becomes DD CC
    // BB AA; single-byte elements need no swap.
    if (swap && element > 1) {
        unsigned char *p = static_cast<unsigned char *>(out->Ptr);
        for (Rint64 i = 0; i < count; ++i, p += element)
            for (int a = 0, b = element - 1; a < b; ++a, --b)
                std::swap(p[a], p[b]);
    }
    return true;
}

// Converts a value to the variable's type and writes it over the variable's bytes in the document
// as one overwrite. Structs are refused, and the range must lie inside the file.
void RCompile::WriteFileVariable(RNode *node, const RVariable *variable, const RValue &value)
{
    if (!File)
        Error(node, "Trying to read variable but no file is active. Use FileSelect.");
    if (variable->Flags & VF_STRUCT)
        Error(node, "Invalid types for assignment.");
    int code = VariableValueCode(variable);
    bool swap = (variable->Flags & VF_BIG_ENDIAN) != 0;
    Rint64 start = variable->Start;
    Rint64 size = variable->Size;
    if (start < 0 || start + size > File->Size())
        Error(node, "Template read off end of file.");
    bool isArray = variable->ArrayCount >= 0 || (variable->Flags & VF_STRING);
    // The buffer starts zeroed, so bytes the converted value does not cover are written as zeros.
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    if (!isArray) {
        RValue converted;
        // A scalar is converted to the variable's own code before storing; a conversion that fails
        // is an error.
        if (RValue::Convert(&converted, &value, code, false) < 0)
            Error(node, "Incompatible types for assignment.");
        if (variable->BitWidth) {
            // A bit field shares its bytes with neighbours, so the current bytes are read first
            // and only the field's bits are replaced.
            File->ReadBytes(start, size, bytes.data());
            converted.StoreBits(bytes.data(), static_cast<int>(size), swap, variable->BitWidth,
                                variable->BitShift);
        } else {
            converted.Store(bytes.data(), swap);
        }
    } else {
        RValue converted;
        if (RValue::Convert(&converted, &value, code + RV_ARRAY, false) < 0)
            Error(node, "Incompatible types for assignment.");
        int element = RValue::ElementSize(code);
        // A shorter array value leaves the tail zeroed. For example, 3 characters into an 8-byte
        // array write 3 bytes and then 5 zero bytes. A longer one is refused.
        Rint64 have = Rint64(converted.Length) * element;
        // A value that grew (a longer text) would be cut silently.
        if (have > size)
            Error(node, "Could not write array because the dimensions have changed.");
        if (have > 0 && converted.Ptr)
            std::memcpy(bytes.data(), converted.Ptr, static_cast<size_t>(have));
        // The swap runs over the whole buffer, element by element, including the zero tail.
        if (swap && element > 1)
            for (Rint64 i = 0; i + element <= size; i += element)
                for (int a = 0, b = element - 1; a < b; ++a, --b)
                    std::swap(bytes[i + a], bytes[i + b]);
    }
    // The read window is dropped before writing, so later reads of these bytes see the new data.
    InvalidateReadCache();
    // A zero-size variable writes nothing.
    if (size > 0 && File->OverwriteBytes(start, size, bytes.data(), 0, RFile::UndoCompound) < 0)
        Error(node, "Could not write variable value.");
}

// ---------------------------------------------------------------- placement

static inline RQuickList *&TargetListFor(RCompile *c, bool callLocal)
{
    // The list is returned by reference so the caller can create it in place. The order is a
    // function call's locals, then the current struct's members, then the top-level variables.
    if (callLocal)
        return c->Locals;
    if (c->CurrentStruct)
        return c->CurrentStruct->Members;
    return c->Variables;
}

// A variable is local to the call only when it is marked local, a locals list exists and a
// function is running.
bool RCompile::IsCallLocal(uint64_t flags) const
{
    // The elements of an array of structs go into their head, which is the
    // current struct while they are declared.
    return (flags & VF_LOCAL) && Locals && InFunction &&
           !(CurrentStruct && (CurrentStruct->Flags & VF_DUPLICATE_HEAD) &&
             (CurrentStruct->Flags & VF_FRAME));
}

// Adds a placed variable to its list, numbering it when the name is already there. A duplicate
// whose earlier instance heads a collapsible group goes into that group, and the name's table
// entry, if any, is moved to the newest instance.
void RCompile::RegisterPlaced(RNode *declarator, RVariable *variable, bool callLocal)
{
    RQuickList *&list = TargetListFor(this, callLocal);
    // The list is created on first use: an arena list sized by MemberListHint (4 when none) for
    // members of an ordinary struct, and a plain list otherwise.
    if (!list) {
        if (CurrentStruct && !callLocal && !IsBookmark && !(variable->Flags & VF_FRAME))
            list = RArenaMemberList::Make(this, MemberListHint > 0 ? MemberListHint : 4);
        else
            list = new RQuickList;
    }
    // TakeTopListSlots is called on a full top-level list that has a table, before anything is
    // appended to it.
    if (!CurrentStruct && !callLocal && !IsBookmark && list->Count == list->Capacity &&
        list->GetTable())
        TakeTopListSlots(list);
    // A list with a table: one lookup finds the earlier instance and is
    // where the new one takes its name over.
    RHashEntry *entry = list->GetTable() ? list->GetTable()->FindEntry(variable->Name) : nullptr;
    // Without a table, the earlier instance is found by searching the list.
    RVariable *earlier =
        entry ? static_cast<RVariable *>(entry->Value) : FindInList(list, variable->Name);
    // The group must not be the new variable's own member list. The new instance is numbered one
    // past the instance FindInList finds in the group, and an unnumbered one there becomes 0.
    if (earlier && (earlier->Flags & VF_DUPLICATE_HEAD) && earlier->Members &&
        earlier->Members != variable->Members) {
        // An instance of a collapsible duplicate group goes into its head.
        RQuickList *group = earlier->Members;
        RVariable *last = FindInList(group, variable->Name);
        if (last) {
            if (last->DuplicateIndex < 0)
                last->DuplicateIndex = 0;
            variable->DuplicateIndex = last->DuplicateIndex + 1;
        }
        AddToList(earlier->Members, variable, true);
        return;
    }
    // Same-named plain arrays are refused; structs, arrays of structs and strings may repeat. The
    // new variable is freed first because it is in no list yet.
    if (earlier) {
        if (variable->ArrayCount >= 0 && !(variable->Flags & VF_STRUCT) &&
            !(variable->Flags & VF_STRING)) {
            FreeVariable(variable);
            Error(declarator, "Duplicate array not allowed (place the array inside of a struct).");
        }
        // The first instance becomes 0 and each later one is one past the previous. For example, a
        // third "x" follows one numbered 1 and gets 2.
        if (earlier->DuplicateIndex < 0)
            earlier->DuplicateIndex = 0;
        variable->DuplicateIndex = earlier->DuplicateIndex + 1;
    }
    // Lookups answer the latest instance; the list keeps the order.
    if (entry) {
        entry->Key = variable->Name;
        entry->Value = variable;
        if (list->Count < list->Capacity)
            list->Items[list->Count++] = variable;
        else
            list->Append(variable);
        return;
    }
    AddToList(list, variable, true);
}

static void RTemplateDisableWarningKind(RCompileConnect *connect, int kind)
{
    // With a bridge the settings are the main window's; without one the
    // run's questions take the request.
    if (connect) {
        // If no configuration object exists, the request is dropped.
        if (gConfig)
            gConfig->SetWarningEnabled(static_cast<uint32_t>(kind), false);
    } else {
        RRunQuestions::Get()->DisableWarning(kind);
    }
}

// Counts the template variables placed in a run and, once, at one million, warns or asks whether
// to go on. Variables made while an on-demand struct is built are not counted.
void RCompile::CountVariable()
{
    // A negative count means the question was already handled for this run.
    if (VariableCount < 0 || OnDemandVariable)
        return;
    // The count is tested before it rises, so the call that finds it at 1000000 is the one that
    // warns.
    if (VariableCount++ < 1000000)
        return;
    // Setting -1 makes this the only warning in the run, whatever the answer.
    VariableCount = -1;
    if (!IsWarningShown(WARN_MANY_VARIABLES))
        return;
    if (IsNoWarningsMode()) {
        // Nobody to ask: a warning line, and the run goes on.
        ReportWarning(0, "This template is defining a large number of variables. Consider "
                         "modifying the template to use On-Demand Structures or Optimized "
                         "Arrays.");
        return;
    }
    bool dontAsk = false;
    int answer = 0;
    // The lambda captures checked and answer by reference; both are read after Request returns.
    // Continue answers 0 and Cancel answers 1.
    if (Connect) {
        int checked = 0;
        RCompileConnect *connect = Connect;
        connect->Request([&] {
            emit connect->onMessageBoxWithCheck(
                2,
                QStringLiteral("Warning: This template is defining a large number of variables. "
                               "Consider modifying the template to use On-Demand Structures or "
                               "Optimized Arrays. Would you like to continue execution of this "
                               "template?"),
                QStringLiteral("Do not show this message again"), &checked,
                QStringLiteral("C&ontinue"), 0, QStringLiteral("&Cancel"), 1, QString(), -1,
                QString(), -1, QString(), &answer);
        });
        dontAsk = checked != 0;
    } else {
        answer = RRunQuestions::Get()->AskManyVariables(&dontAsk);
    }
    // Cancel only cancels the run's progress object. "Do not show again" is stored only when the
    // user chose to continue.
    if (answer == 1) {
        if (RunProgress)
            RunProgress->Cancel();
    } else if (dontAsk) {
        RTemplateDisableWarningKind(Connect, WARN_MANY_VARIABLES);
    }
}

// Places one template variable at the cursor: computes its extent (including bit-field packing,
// strings, Opcodes and a pos or localpos attribute), records rare attributes, evaluates colour,
// hidden and disasm functions, advances the cursor or grows the enclosing union, and then
// registers and counts it. Structs come here with size 0; DeclareOneStruct runs their bodies
// afterwards.
RVariable *RCompile::DeclareFileVariable(RNode *declarator, const char *name, int typeIndex,
                                         int baseType, uint64_t flags, int arrayCount, int bitWidth,
                                         RAttributeSet *attributes, int *moved)
{
    // During a template run, variables can only be placed by the template's own page.
    if (RunMode == RUN_TEMPLATE && Page != TemplatePage)
        Error(declarator, "Template variables cannot be defined in other files. Use local "
                          "variables and read functions instead.");
    // In a union each member starts at the union's start and no bit packing carries over from the
    // previous member. The elements under a collapsible array head are the exception and follow
    // one another.
    if (UnionMode && CurrentStruct) {
        if (!(CurrentStruct->Flags & VF_DUPLICATE_HEAD))
            Position = CurrentStruct->Start;
        BitfieldType = -1;
        BitfieldBits = 0;
    }
    bool bigEndian = Endian != 0;
    Rint64 size = 0;
    int firstBit = 0;
    bool isStruct = baseType == TYPE_BASE_STRUCT;
    int storageBits = 0;
    // A negative width means an ordinary variable, which ends any bit-field run. A struct leaves
    // the run alone here, and DeclareOneStruct clears it itself.
    if (bitWidth < 0) {
        if (!isStruct) {
            BitfieldType = -1;
            BitfieldBits = 0;
        }
    } else {
        if (isStruct)
            Error(declarator, "Bitfields not allowed with structures or unions.");
        // The configured fill direction depends on the current byte order.
        bool rightToLeft = (bigEndian ? BitfieldRightToLeftBig : BitfieldRightToLeftLittle) != 0;
        int unit = RValue::ElementSize(baseType);
        int unitBits = unit * 8;
        if (BitfieldPadding) {
            // In padded mode a field joins the open run when its type matches apart from sign and
            // its bits still fit. The cursor steps back one unit so it shares those bytes. For
            // example, two 3-bit 32-bit fields both start at the same byte and get first bits 0
            // and 3.
            if (BitfieldType >= 0 &&
                RValue::UnsignedType(BitfieldType) == RValue::UnsignedType(baseType) &&
                BitfieldBits + bitWidth <= unitBits) {
                firstBit = BitfieldBits;
                BitfieldBits += bitWidth;
                if (Position >= unit)
                    Position -= unit;
            } else if (bitWidth == unitBits) {
                BitfieldType = -1;
                BitfieldBits = 0;
                bitWidth = -1;
            } else if (bitWidth > unitBits) {
                Error(declarator, "Bitfield size is too large.");
            } else {
                BitfieldType = baseType;
                BitfieldBits = bitWidth;
                firstBit = 0;
            }
            if (bitWidth >= 0)
                size = unit;
        } else {
            if (BitfieldBits > 0 && Position > 0)
                Position -= 1;
            // A field at the very start of a struct clears ConstantSize, which marks the struct's
            // size as not constant.
            if (StructStart)
                ConstantSize = 0;
            if (bitWidth > unitBits)
                Error(declarator, "Bitfield size is too large.");
            // For example, 5 bits already used plus a 6-bit field gives 11 bits: 2 bytes of
            // storage, first bit 5, and 3 bits left over for the next field.
            int used = BitfieldBits + bitWidth;
            size = (used + 7) / 8;
            firstBit = BitfieldBits;
            BitfieldBits = used % 8;
            BitfieldType = baseType;
            // In unpadded mode the byte order follows the fill direction: right-to-left is
            // little-endian.
            bigEndian = !rightToLeft;
        }
        if (bitWidth >= 0) {
            storageBits = static_cast<int>(size * 8);
            // An unnamed bit field only moves the cursor past its storage and creates no variable.
            if (!name || !*name) {
                Position += size;
                return nullptr;
            }
        }
    }

    // A local struct declared by a function goes with the call, and so do
    // the records inside it: those come from the heap, to be given back.
    const bool callLocal = isStruct && IsCallLocal(flags);
    if (callLocal || (CurrentStruct && (CurrentStruct->Flags & VF_FRAME)))
        flags |= VF_FRAME;
    // Members mapped for a bookmark belong to the bookmark's own compile and
    // outlive this one: they take nothing from its arena or its tree.
    RVariable *variable = (IsBookmark || (flags & VF_FRAME)) ? new RVariable : NewArenaVariable();
    // The declarator's own name string is shared rather than copied. Temporary copies made later
    // clear VF_SHARED_NAME and take their own copy.
    if (!IsBookmark && declarator && name && declarator->Name == name) {
        variable->Name = const_cast<char *>(name);
        flags |= VF_SHARED_NAME;
    } else {
        variable->Name = StrDup(name && *name ? name : "__");
    }
    variable->Start = Position;
    variable->Size = size;
    variable->TypeIndex = static_cast<uint16_t>(typeIndex);
    // VF_ARENA, set by the allocator, survives the new flags.
    variable->Flags = flags | (variable->Flags & VF_ARENA);
    variable->ArrayCount = arrayCount;
    variable->Parent = CurrentStruct;
    variable->Node = declarator;
    if (bitWidth > 0) {
        variable->BitWidth = static_cast<uint8_t>(bitWidth);
        bool rightToLeft = (bigEndian ? BitfieldRightToLeftBig : BitfieldRightToLeftLittle) != 0;
        if (!BitfieldPadding)
            rightToLeft = !bigEndian;
        // The shift counts from bit 0 of the storage. For example, in 8 storage bits with first
        // bit 5 and width 3, right-to-left gives shift 5 and left-to-right gives 8 - 5 - 3 = 0.
        variable->BitShift =
            static_cast<uint8_t>(rightToLeft ? firstBit : storageBits - firstBit - bitWidth);
        if (bitWidth == 1 && BitfieldAutoCheckBox && !(flags & VF_ENUM) && !(flags & (7ull << 36)))
            variable->Flags |= 2ull << 36;
    }
    if (bigEndian)
        variable->Flags |= VF_BIG_ENDIAN;
    else
        variable->Flags &= ~VF_BIG_ENDIAN;
    // 0xfeffffff in the attribute colours is treated as "no colour given".
    const bool plainAttributes =
        !attributes ||
        (!attributes->ReadFunction && !attributes->WriteFunction && !attributes->SizeFunction &&
         !attributes->HiddenFunction && !attributes->Comment && !attributes->DisplayName &&
         !attributes->Disasm && attributes->FgColor == 0xfeffffffu &&
         attributes->BgColor == 0xfeffffffu);
    // The extra record is kept only when it differs from the defaults, but the colours are always
    // passed to NoteColor when any colour or attribute is present.
    if (!plainAttributes || Colors.fore != -1 || Colors.back != -1) {
        // Built aside: most variables keep every default and need no record.
        RVariableExtra rare;
        rare.Colors = Colors;
        if (attributes) {
            rare.ReadFunction = attributes->ReadFunction;
            rare.WriteFunction = attributes->WriteFunction;
            rare.SizeFunction = attributes->SizeFunction;
            rare.HiddenFunction = attributes->HiddenFunction;
            rare.Comment = attributes->Comment;
            rare.DisplayName = attributes->DisplayName;
            rare.Disasm = attributes->Disasm;
            if (attributes->FgColor != 0xfeffffffu)
                rare.Colors.fore = static_cast<int32_t>(attributes->FgColor);
            if (attributes->BgColor != 0xfeffffffu)
                rare.Colors.back = static_cast<int32_t>(attributes->BgColor);
        }
        if (!rare.IsDefault())
            variable->Extra = new RVariableExtra(rare);
        NoteColor(rare.Colors);
    }
    // Until the variable is registered, any error thrown on the way frees it. The guard is
    // disarmed just before RegisterPlaced.
    struct PendingGuard
    {
        RVariable *V;
        ~PendingGuard()
        {
            if (V)
                FreeVariable(V);
        }
    } pending{variable};

    // While the pos function runs, Start is -1, so reading this variable inside it is refused.
    // Mode 9 is pos and mode 10 is localpos.
    if ((flags & (VF_POS | VF_LOCALPOS)) && attributes && attributes->PosFunction) {
        variable->Start = -1;
        Rint64 at = EvaluateAttributeNumber(declarator, attributes->PosFunction, variable,
                                            (flags & VF_LOCALPOS) ? 10 : 9);
        // localpos counts from the enclosing struct's start and pos from StartOffset. For example,
        // localpos 8 inside a struct at 100 places the variable at 108.
        if (flags & VF_LOCALPOS)
            at += CurrentStruct ? CurrentStruct->Start : 0;
        else
            at += StartOffset;
        variable->Start = at;
        Position = at;
        // The pos flags are cleared so later passes do not move the variable again. moved tells
        // the caller to put the cursor back afterwards.
        variable->Flags &= ~(VF_POS | VF_LOCALPOS);
        if (moved)
            *moved = 1;
    }

    if (!isStruct) {
        int element = RValue::ElementSize(baseType);
        // A string's length depends on the data, so the enclosing size is no longer constant. Only
        // 1-byte characters, or 2-byte ones for wide strings, are allowed.
        if (flags & VF_STRING) {
            ConstantSize = 0;
            if (element != 1 && !(element == 2 && (flags & VF_WIDE)))
                Error(declarator, "Invalid array size in declaration.");
            // The length counts the terminating zero. For example, "abc" plus its zero in a wide
            // string gives ArrayCount 4 and Size 8.
            variable->ArrayCount = ScanStringLength(Position, 0, element, bigEndian, 0);
            variable->Size = variable->ArrayCount * element;
        } else if (baseType == RV_OPCODE && arrayCount < 0) {
            if (variable->Flags & 0x1)
                EvaluateDisasmFunction(declarator, variable);
            int mode = variable->Rare().Disasm ? int(variable->Rare().Disasm) : DisasmMode;
            if ((mode & 0xf) == 0)
                Error(declarator,
                      "Opcode requires disasm mode. Use <disasm=...> or DisasmSetMode.");
            variable->Size = OpcodeSizeHook ? OpcodeSizeHook(this, variable->Start, mode) : 1;
        } else if (bitWidth < 0) {
            // Bit fields keep the storage size computed above; other variables get element size
            // times count, or one element when not an array.
            variable->Size = Rint64(element) * (arrayCount < 0 ? 1 : arrayCount);
        }
        Rint64 end = GetFileEnd();
        // With no file the end is 0, so any variable whose extent is positive fails. The inspector
        // clips the variable to nothing instead, and a sizeof evaluation reports nothing.
        if (variable->Start + variable->Size > end &&
            (File || variable->Start + variable->Size > 0)) {
            if (IsInspector) {
                variable->Size = 0;
                if (variable->ArrayCount >= 0)
                    variable->ArrayCount = 0;
            } else if (!SizeofNode) {
                Error(declarator, "Template passed end of file at variable '%s'.",
                      name && *name ? name : "__");
            }
        }
        CheckCancel(declarator, variable->Size);
        if (attributes) {
            // Colour functions run after placement, so they see the final start and size. Bits 0x4
            // and 0x2 mean the foreground and background slots still hold function indexes.
            if (variable->Flags & 0x4) {
                Rint64 color = EvaluateAttributeNumber(
                    declarator, static_cast<int>(variable->Rare().Colors.fore), variable, 5);
                variable->EditRare().Colors.fore = static_cast<int32_t>(color);
                NoteColor(variable->Rare().Colors);
                variable->Flags &= ~uint64_t(0x4);
            }
            if (variable->Flags & 0x2) {
                Rint64 color = EvaluateAttributeNumber(
                    declarator, static_cast<int>(variable->Rare().Colors.back), variable, 6);
                variable->EditRare().Colors.back = static_cast<int32_t>(color);
                NoteColor(variable->Rare().Colors);
                variable->Flags &= ~uint64_t(0x2);
            }
            EvaluateHiddenFunction(declarator, variable);
        }
    } else {
        CheckCancel(declarator, 0);
    }
    // For a non-struct Opcode the disasm function already ran above and cleared bit 0x1, so this
    // call covers the remaining variables.
    if (variable->Flags & 0x1)
        EvaluateDisasmFunction(declarator, variable);
    // An Opcode without its own disasm record takes the current DisasmMode.
    if (baseType == RV_OPCODE && !variable->Rare().Disasm) {
        if ((DisasmMode & 0xf) == 0)
            Error(declarator,
                  "Opcode requires disasm mode. Use <disasm=...> or DisasmSetMode.");
        variable->EditRare().Disasm = static_cast<uint32_t>(DisasmMode);
    }
    // Without an explicit format, the current display format is stored: formats 1 to 4 as 0 to 3
    // in the field at bit 20, and format 6 as bit 33. For example, format 3 stores 2 << 20; format
    // 5 and others outside 1 to 6 change nothing.
    if (!(variable->Flags & VF_FORMAT_GIVEN) && DisplayFormat >= 1 && DisplayFormat <= 6 &&
        DisplayFormat != 5) {
        variable->Flags &= ~(0x300000ull | 0x200000000ull);
        if (DisplayFormat == 6)
            variable->Flags |= 0x200000000ull;
        else
            variable->Flags |= uint64_t(DisplayFormat - 1) << 20;
    }

    // Outside a union the cursor moves past the variable. Inside one the union grows to its widest
    // member; for example, members of 4 and 8 bytes give a union of 8.
    if (!UnionMode) {
        Position = variable->Start + variable->Size;
    } else if (CurrentStruct && variable->Size > CurrentStruct->Size) {
        CurrentStruct->Size = variable->Size;
    }
    StructStart = 0;
    pending.V = nullptr;
    // A call-local struct has no parent, since it belongs to the call and not to the struct being
    // built.
    variable->Parent = callLocal ? nullptr : CurrentStruct;
    RegisterPlaced(declarator, variable, callLocal);
    // Records of a call are gone when it ends: they add to no total.
    if (flags & VF_FRAME)
        return variable;
    // The common case counts inline; CountVariable is called only at the limit, after it, or
    // during on-demand creation.
    if (VariableCount >= 0 && VariableCount < 1000000 && !OnDemandVariable)
        ++VariableCount;
    else
        CountVariable();
    return variable;
}

// Runs an attribute function or expression against the variable and returns its int64 result; mode
// picks the word used in error messages. The function sees a separate copy of the variable, so
// what it changes on that copy does not reach the original, and the copy is freed whether the call
// succeeds or throws.
Rint64 RCompile::EvaluateAttributeNumber(RNode *node, int function, RVariable *variable, int mode)
{
    static const char *const modeWords[] = {"Size",   "Fgcolor", "Bgcolor", "Disasm",
                                            "Hidden", "pos",     "localpos"};
    // Modes 4 to 10 name Size, Fgcolor, Bgcolor, Disasm, Hidden, pos and localpos; any other mode
    // is reported as Size.
    const char *word = mode >= 4 && mode <= 10 ? modeWords[mode - 4] : "Size";
    // Index 0 and indexes past the table are invalid.
    if (!AttributeFunctions || function < 1 || function >= AttributeFunctions->Count)
        Error(node, "Invalid attribute function.");
    RAttributeFunction *entry = AttributeFunctions->At<RAttributeFunction>(function);
    RValue value;
    if (entry->Constant) {
        value = *entry->Constant;
    } else {
        // An entry is an expression when it is named "__expression" or no user function of that
        // name exists, and then it must have an expression.
        bool expression =
            strcmp(entry->Name, "__expression") == 0 || !Functions || !Functions->Find(entry->Name);
        if (expression && !entry->Expression)
            Error(node, "Size function '%s' was not found.", entry->Name);
        // The function sees a borrowed copy of the variable.
        RVariable *alias = new RVariable;
        alias->CopyFrom(*variable);
        alias->Name = StrDup(variable->Name ? variable->Name : "__");
        alias->Flags =
            (variable->Flags & ~(VF_SHARED_NAME | VF_ARENA)) | VF_TEMPORARY | VF_BORROWED;
        alias->Value = nullptr;
        if (mode == 4) {
            // The size function sees one element, not the array.
            alias->Flags &= ~uint64_t(VF_SIZE_FUNCTION);
            // In mode 4 the copy also drops its size-function flag, so a size function does not
            // see itself in it.
            alias->ArrayCount = -1;
        }
        RList arguments;
        RUserFunction record;
        RUserFunction *callee = &record;
        RVariable *savedStruct = CurrentStruct;
        // An expression runs with the copy as the current struct. A named function gets it as a
        // reference argument.
        if (expression) {
            record.Expression = entry->Expression;
            // As `this` the alias must outlive every use: users free
            // temporaries they are handed.
            alias->Flags &= ~uint64_t(VF_TEMPORARY);
            CurrentStruct = alias;
        } else {
            callee = static_cast<RUserFunction *>(Functions->Find(entry->Name));
            RValue *reference = new RValue;
            reference->Type = RV_REFERENCE;
            reference->Ptr = alias;
            arguments.Append(reference);
        }
        try {
            value = CallUserFunction(node, &arguments, callee);
        } catch (...) {
            // On failure, the current struct is restored and the argument values and the copy are
            // released before the exception goes on.
            CurrentStruct = savedStruct;
            for (int i = 0; i < arguments.Count; ++i) {
                RValue *v = arguments.At<RValue>(i);
                v->Type = RV_CHAR;
                delete v;
            }
            FreeVariable(alias);
            throw;
        }
        CurrentStruct = savedStruct;
        for (int i = 0; i < arguments.Count; ++i) {
            RValue *v = arguments.At<RValue>(i);
            v->Type = RV_CHAR;
            delete v;
        }
        FreeVariable(alias);
    }
    RValue converted;
    // Any result that cannot convert to int64 is an error naming the attribute kind and the
    // function.
    if (RValue::Convert(&converted, &value, RV_INT64, false) < 0) {
        if (strcmp(entry->Name, "__expression") == 0)
            Error(node, "%s function expression should return an int64.", word);
        Error(node, "%s function '%s' should return an int64.", word, entry->Name);
    }
    return converted.Int64;
}

// ---------------------------------------------------------------- structs

void RCompile::WarnOptimizedArray(RNode *node)
{
    // The output line escapes every message for its HTML: the brackets
    // stand here as the user reads them.
    Warning(node, WARN_OPTIMIZE,
            "Optimizing array of structures may cause incorrect results. Use "
            "<optimize=true|false> to override.");
    // Key 32 is the setting the question is enabled or disabled under.
    enum { OptimizeQuestionBit = 32 };
    if (IsInspector || !IsWarningShown(OptimizeQuestionBit))
        return;
    bool dontAsk = false;
    int answer = 0;
    // Only the file name, without its directories, goes into the message.
    QString name = QFileInfo(FileName).fileName();
    if (IsNoWarningsMode()) {
        // Nobody to ask (a batch run, "-nowarnings"): the question becomes a
        // warning line and the run goes on as Continue would.
        const QByteArray text =
            QStringLiteral("Template '%1' has detected that optimizing an array of structures "
                           "may cause incorrect results. Use <optimize=false> after the variable "
                           "to turn off optimizations or use <optimize=true> to disable this "
                           "message.")
                .arg(name)
                .toUtf8();
        ReportWarning(node ? node->LineNumber() : 0, text.constData());
        return;
    }
    // The answers are Continue 0, Show Code 1 and More Information 4; More Information also opens
    // the help topic.
    if (Connect) {
        int checked = 0;
        RCompileConnect *connect = Connect;
        connect->Request([&] {
            emit connect->onMessageBoxWithCheck(
                2,
                QStringLiteral("Warning: Template '%1' has detected that optimizing an array of "
                               "structures may cause incorrect results. Use "
                               "<optimize=false> after the variable to turn off "
                               "optimizations or use <optimize=true> to disable this "
                               "message.")
                    .arg(name),
                QStringLiteral("Do not show this message again"), &checked,
                QStringLiteral("&Continue"), 0, QStringLiteral("&Show Code"), 1,
                QStringLiteral("&More Information..."), 4, QString(), -1, QString(), &answer);
        });
        dontAsk = checked != 0;
        if (answer == 4)
            emit connect->onHelpTopic(QStringLiteral("ArraysDuplicates"),
                                      QStringLiteral("optimizing"));
    } else {
        answer = RRunQuestions::Get()->AskOptimizedArray(name, &dontAsk);
    }
    // Both Show Code and More Information stop the template.
    if (answer == 1 || answer == 4) {
        if (RunProgress)
            RunProgress->Cancel();
        Error(node, "Optimizing array of structures may cause incorrect results.");
    }
    if (dontAsk)
        RTemplateDisableWarningKind(Connect, OptimizeQuestionBit);
}

static void FreeArgumentTemporaries(std::vector<RValue> &values);

// Runs a struct type's body with the variable as the current struct. It binds arguments, sets
// union and colour state, then measures the size from the cursor and restores the caller's state.
// Every exit, normal or thrown, undoes CallDepth, Locals, CurrentStruct, UnionMode, colours and
// the variable's ArrayCount.
void RCompile::RunStructBody(RNode *declarator, RVariable *variable, RType *type)
{
    // The type's body node holds the statements on its left and the parameter list on its right.
    RNode *structNode = type->Body;
    RNode *body = structNode ? structNode->Left : nullptr;
    RNode *parameters = structNode ? structNode->Right : nullptr;
    RColor savedColors = Colors;
    RVariable *savedStruct = CurrentStruct;
    RQuickList *savedLocals = Locals;
    int savedUnion = UnionMode;
    int32_t savedInFunction = InFunction;
    Rint64 savedCount = variable->ArrayCount;
    int32_t savedHint = MemberListHint;
    // The depth limit catches runaway recursion of nested struct declarations.
    if (++CallDepth > MaxCallDepth) {
        --CallDepth;
        Error(declarator, "Structs nested too deeply. Check for infinite recursion.");
    }
    // The arguments belong to the scope that declares the struct, so they
    // are evaluated before it becomes current, unless the declaration did.
    struct ArgumentState
    {
        std::vector<RValue> Evaluated;
        RStructAliases Aliases;
    };
    std::optional<ArgumentState> state;
    const std::vector<RValue> *arguments = nullptr;
    if (parameters) {
        state.emplace();
        arguments = &state->Evaluated;
        // Arguments stored for this very variable, by DeclareOneStruct or CreateStructMembers, are
        // used as they are. The state is still created, because its aliases are needed for
        // binding.
        if (StoredArguments && StoredArgumentsFor == variable) {
            arguments = StoredArguments;
        } else {
            try {
                EvaluateStructArguments(declarator, parameters, state->Evaluated);
            } catch (...) {
                --CallDepth;
                throw;
            }
        }
    }
    // A colour slot whose function is still pending holds a function index rather than a colour,
    // so the body inherits "no colour" instead.
    Colors = variable->Rare().Colors;
    if (variable->Flags & 0x4)
        Colors.fore = -1;
    if (variable->Flags & 0x2)
        Colors.back = -1;
    CurrentStruct = variable;
    UnionMode = (variable->Flags & VF_UNION) ? 1 : 0;
    // During the body the variable counts as one element; its real count is put back afterwards.
    variable->ArrayCount = 1;
    StructStart = 1;
    InFunction = 0;
    BitfieldType = -1;
    BitfieldBits = 0;
    // The type's member count from its last run sizes the member list created for this instance.
    MemberListHint = type->MemberCount;
    // The body is a scope of its own: a function that declares the struct
    // does not lend it its locals.
    Locals = nullptr;
    auto endArguments = [&] {
        if (state) {
            CloseStructFrame(state->Aliases);
            FreeArgumentTemporaries(state->Evaluated);
        }
    };
    bool bitsPlaced = false;
    try {
        if (state)
            BindStructArguments(declarator, parameters, variable, *arguments, state->Aliases);
        Execute(body, false);
        // Unpadded bit fields that stayed within one byte move no cursor.
        bitsPlaced = BitfieldType >= 0 && !BitfieldPadding;
    } catch (...) {
        endArguments();
        Locals = savedLocals;
        --CallDepth;
        MemberListHint = savedHint;
        InFunction = savedInFunction;
        CurrentStruct = savedStruct;
        UnionMode = savedUnion;
        Colors = savedColors;
        variable->ArrayCount = savedCount;
        throw;
    }
    endArguments();
    Locals = savedLocals;
    --CallDepth;
    MemberListHint = savedHint;
    {
        // The hint stored for the next instance is capped at 16 members.
        enum { ListedWithoutTable = 16 };
        int made = variable->Members ? variable->Members->Count : 0;
        type->MemberCount = made < ListedWithoutTable ? made : ListedWithoutTable;
    }
    InFunction = savedInFunction;
    // Control state 3 left over from the body is a continue outside a loop. States 1 and 2 just
    // end with the body.
    if (ControlState == 3) {
        ControlState = 0;
        Error(ControlNode, "Misplaced continue.");
    }
    if (ControlState == 1 || ControlState == 2)
        ControlState = 0;
    // A struct's size is how far the cursor moved. A union's size was already grown member by
    // member in DeclareFileVariable.
    if (!(variable->Flags & VF_UNION)) {
        variable->Size = Position - variable->Start;
        if (variable->Size < 0) {
            variable->Size = 0;
            Error(body ? body : declarator,
                  "Invalid structure. Ending position was in front of starting position.");
        }
    }
    // An empty struct is warned about, unless it is local, marked with VF_WARN_FALSE, or running
    // under the inspector.
    if (variable->Size == 0) {
        if (bitsPlaced) {
            variable->Size = 1;
        } else if (!IsInspector && !(variable->Flags & (VF_LOCAL | VF_WARN_FALSE))) {
            Warning(declarator, WARN_EMPTY_STRUCT,
                    (variable->Flags & VF_UNION) ? "Empty union." : "Empty structure.");
        }
    }
    CurrentStruct = savedStruct;
    UnionMode = savedUnion;
    Colors = savedColors;
    variable->ArrayCount = savedCount;
    variable->Flags |= VF_MEMBERS_CREATED;
    BitfieldType = -1;
    BitfieldBits = 0;
}

// Decodes the range into a table of instruction end offsets, relative to start, and caches it in
// the variable's Value. A cached table is returned as is, and the count of entries is returned.
int RCompile::BuildOpcodeOffsets(RVariable *variable, Rint64 start, Rint64 size, bool showProgress)
{
    if (variable->Value && variable->Value->Type == RV_ARRAY + RV_OPCODE &&
        variable->Value->Length > 0)
        return variable->Value->Length;
    // Reads go in 4096-byte chunks. Each chunk but the last stops decoding 24 bytes early, so no
    // instruction is decoded from a cut-off buffer; the next read starts right after the last
    // decoded instruction.
    enum : Rint64 { Chunk = 4096, Longest = 24 };
    // The variable's own disasm mode is used when its low four bits are set; otherwise the current
    // DisasmMode is used.
    const int mode = (variable->Rare().Disasm & 0xf) ? int(variable->Rare().Disasm) : DisasmMode;
    std::vector<int32_t> ends;
    // The reservation guesses two bytes per instruction, capped at about a million entries.
    ends.reserve(size_t(std::min<Rint64>(size / 2, Rint64(1) << 20)));
    RProgress *progress = nullptr;
    if (showProgress && IsGuiThread())
        progress = RProgress::Begin(size);
    std::vector<uint8_t> buffer(Chunk);
    Rint64 p = start;
    Rint64 remaining = size;
    // The table is capped just under the int32 limit, since it is stored as an array of that
    // length.
    while (remaining > 0 && File && ends.size() < 2147483646u) {
        const Rint64 chunk = std::min<Rint64>(Chunk, start + size - p);
        const bool last = chunk < Chunk || p + chunk >= start + size;
        // A failed read consumes nothing, so the scan ends there.
        if (File->ReadBytes(p, chunk, buffer.data()) != chunk)
            break;
        const Rint64 limit = last ? chunk : chunk - Longest;
        Rint64 offset = 0;
        while (offset < limit && remaining > 0 && ends.size() < 2147483646u) {
            Rint64 step = 1;
            if (OpcodeLengthHook) {
                // The hook gets the bytes left in the chunk. A result of 0 or less counts as a
                // 1-byte instruction.
                int n = OpcodeLengthHook(this, variable, mode, buffer.data() + offset,
                                         size_t(chunk - offset));
                if (n > 0)
                    step = n;
            }
            p += step;
            remaining -= step;
            // An instruction running past the range is not one of its own.
            if (remaining >= 0)
                ends.push_back(static_cast<int32_t>(p - start));
            offset += step;
        }
        if (progress) {
            progress->Update(offset);
            if (progress->PollCancel())
                break;
        }
    }
    if (progress)
        progress->End();
    // An empty result leaves Value untouched and returns 0, which indexing treats as out of
    // bounds.
    if (ends.empty())
        return 0;
    if (!variable->Value)
        variable->Value = new RValue;
    variable->Value->AllocArray(RV_ARRAY + RV_OPCODE, static_cast<int>(ends.size()), true);
    if (!variable->Value->Ptr)
        return 0;
    std::memcpy(variable->Value->Ptr, ends.data(), ends.size() * sizeof(int32_t));
    return static_cast<int>(ends.size());
}

// Frees the temporary variables that the references of an argument list
// point at (elements and members reached through an optimised array).
static void FreeArgumentTemporaries(std::vector<RValue> &values)
{
    // Only references are touched, and each is cleared after use, so a second call on the same
    // list frees nothing twice.
    for (RValue &value : values) {
        if (value.Type != RV_REFERENCE)
            continue;
        RVariable *variable = static_cast<RVariable *>(value.Ptr);
        if (variable && variable->IsTemporary())
            FreeVariable(variable);
        value.Type = RV_CHAR;
        value.Ptr = nullptr;
    }
}

// Releases the arguments stored for every on-demand struct and forgets them all.
void RCompile::DropPendingStructArguments()
{
    for (auto &entry : PendingStructArguments)
        FreeArgumentTemporaries(entry.second);
    PendingStructArguments.clear();
}

// Evaluates a struct declaration's argument expressions in the current scope, pairing each with
// the next non-empty parameter slot. If evaluation throws partway, the values gathered so far are
// released.
void RCompile::EvaluateStructArguments(RNode *declarator, RNode *parameters,
                                       std::vector<RValue> &values)
{
    // A parameter taken by reference gets the variable itself.
    RNode *p = parameters;
    try {
        for (RNode *argument = declarator ? declarator->Fifth : nullptr; argument;
             argument = argument->Right) {
            while (p && !p->Left)
                p = p->Right;
            // A parameter taken by reference, or one whose type is a struct, is evaluated as a
            // reference to the variable itself.
            bool byReference = p && p->Left->ArgFlags.ByReference;
            // A struct for a parameter taken by value is handed over as
            // itself, for the binding to refuse with its message.
            if (p && !byReference) {
                int base = -1;
                if (ResolveType(p->Left->Left, nullptr, &base, nullptr, nullptr, false) &&
                    base == TYPE_BASE_STRUCT)
                    byReference = true;
            }
            if (p)
                p = p->Right;
            // An argument slot with no expression adds no value, so the list can be shorter than
            // the parameters, and binding then fills the gap with defaults.
            if (argument->Left)
                values.push_back(Evaluate(argument->Left, byReference));
        }
    } catch (...) {
        FreeArgumentTemporaries(values);
        throw;
    }
}

// Keeps the evaluated arguments of an on-demand struct until CreateStructMembers builds its
// members. Any entry already under that address is released first.
void RCompile::StoreStructArguments(RNode *declarator, const RVariable *variable, RType *type)
{
    auto earlier = PendingStructArguments.find(variable);
    if (earlier != PendingStructArguments.end()) {
        FreeArgumentTemporaries(earlier->second);
        PendingStructArguments.erase(earlier);
    }
    // Only a type with parameters, declared with arguments, stores anything.
    if (!type->Body || !type->Body->Right || !declarator || !declarator->Fifth)
        return;
    // Evaluated now, in the declaring scope, as a body run here would.
    std::vector<RValue> values;
    EvaluateStructArguments(declarator, type->Body->Right, values);
    PendingStructArguments[variable] = std::move(values);
}

// Turns the argument values into the body's parameters. By-value parameters become local members
// of the struct holding converted copies. By-reference ones become aliases in a frame pushed for
// the body, and each alias is recorded so CloseStructFrame can release it. If anything throws, the
// aliases and frame are released here.
void RCompile::BindStructArguments(RNode *declarator, RNode *parameters, RVariable *variable,
                                   const std::vector<RValue> &values, RStructAliases &aliases)
{
    // Struct parameters become locals of the body: members the views hide.
    // One taken by reference is an alias in a frame of the body's own, gone
    // with the body, since the variable it stands for may be a temporary.
    const char *name = variable->Name ? variable->Name : "";
    const char *kind = (variable->Flags & VF_UNION) ? "union" : "struct";
    RQuickList *frame = nullptr;
    size_t index = 0;
    try {
        // The count of values is checked against the parameters before anything is bound.
        RequireArgumentCount(declarator, int(values.size()), parameters, "declaring", kind, name);
        for (RNode *p = parameters; p; p = p->Right) {
            RNode *parameter = p->Left;
            if (!parameter)
                continue;
            // A parameter left out takes its default.
            RValue fallback;
            // Missing trailing arguments take the parameter's default expression, evaluated now.
            if (index >= values.size())
                fallback = Evaluate(parameter->Fourth, false);
            const RValue &value = index < values.size() ? values[index] : fallback;
            ++index;
            int typeIndex = -1, base = -1;
            uint64_t flags = 0;
            RType *type = ResolveType(parameter->Left, &typeIndex, &base, &flags, nullptr, false);
            // A struct parameter must be taken by reference.
            if (!parameter->ArgFlags.ByReference && base == TYPE_BASE_STRUCT)
                Error(declarator,
                      "For %s '%s', struct or union argument %d must be passed by reference.",
                      kind, name, static_cast<int>(index));
            RVariable *local = new RVariable;
            local->Name = StrDup(parameter->Name ? parameter->Name : "__");
            local->TypeIndex = static_cast<uint16_t>(typeIndex);
            if (parameter->ArgFlags.ByReference) {
                if (base == TYPE_BASE_STRUCT)
                    flags |= VF_STRUCT;
                bool isArray =
                    parameter->ArgFlags.IsArray || type->ArraySize >= 0 || (flags & VF_STRING);
                local->Flags = flags & ~VF_CONST;
                local->ArrayCount = -1;
                RVariable *source =
                    value.Type == RV_REFERENCE ? static_cast<RVariable *>(value.Ptr) : nullptr;
                AliasArgument(declarator, local, source, typeIndex, base, flags, isArray, kind,
                              name, static_cast<int>(index));
                aliases.emplace_back(local, source);
                // The frame starts out empty; the first alias creates it through AddToList, and it
                // is pushed only if one was made.
                AddToList(frame, local, true);
                continue;
            }
            local->Flags = flags | VF_LOCAL;
            local->Value = new RValue;
            local->Value->InitScalar(base >= 0 && base < RV_SCALAR_COUNT ? base : RV_INT, 0);
            // Array values are assigned as they are. Scalars are converted to the parameter's
            // type, and a conversion that fails frees the local and is an error.
            if (RValue::IsArrayType(value.Type))
                local->Value->Assign(value);
            else if (local->Value->AssignConverted(value) < 0) {
                FreeVariable(local);
                Error(declarator, "For %s '%s', argument %d was an incompatible type.", kind, name,
                      static_cast<int>(index));
            }
            local->Parent = variable;
            AddToList(variable->Members, local, true);
        }
    } catch (...) {
        FreeStructAliases(aliases, frame);
        throw;
    }
    if (frame)
        PushStackFrame(frame, declarator, parameters, variable);
}

// Releases the reference aliases of a struct body. Members built through an alias of an on-demand
// struct move to the struct itself. Members and Value are detached before the alias is freed, so
// what it shares with the source survives.
void RCompile::FreeStructAliases(RStructAliases &aliases, RQuickList *frame)
{
    for (auto &[local, source] : aliases) {
        // Members an on-demand struct made through its alias go to it.
        if (source && !source->Members && local->Members)
            AdoptMembers(local, source);
        local->Members = nullptr;
        local->Value = nullptr;
        FreeVariable(local);
    }
    aliases.clear();
    // The frame list itself is deleted too.
    delete frame;
}

// Takes the frame from Locals, releases the aliases in it and pops the frame; with no aliases, no
// frame was pushed, so nothing is popped.
void RCompile::CloseStructFrame(RStructAliases &aliases)
{
    if (aliases.empty())
        return;
    RQuickList *frame = Locals;
    FreeStructAliases(aliases, frame);
    PopStackFrame();
}

// Declares a struct variable or an array of structs. Arguments are evaluated once in the declaring
// scope and shared by every element. Local arrays, and arrays marked optimize=false, are placed as
// separate instances, optionally under a collapsible head; the rest become one optimised variable.
// Afterwards the union mode and size of the enclosing struct are brought up to date.
RVariable *RCompile::DeclareStruct(RNode *declarator, const char *name, int typeIndex, RType *type,
                                   int arrayCount, uint64_t flags, RAttributeSet *attributes)
{
    if (!type->Body)
        Error(declarator, "Forward structure or union was never defined.");
    // The arguments come first, in the declaring scope and before the
    // variable exists; every element of an array binds the same list. An
    // on-demand struct takes its own when it is placed.
    // Only a struct with parameters reads DeclaredArguments.
    struct ArgumentsScope
    {
        RCompile *C;
        std::vector<RValue> *Saved;
        std::optional<std::vector<RValue>> Values;
        // The scope puts back the caller's DeclaredArguments and releases the values, but only
        // when it evaluated some.
        ~ArgumentsScope()
        {
            if (!Values)
                return;
            C->DeclaredArguments = Saved;
            FreeArgumentTemporaries(*Values);
        }
    } arguments{this, DeclaredArguments, std::nullopt};
    // An on-demand struct evaluates and stores its own arguments when it is placed.
    if (type->Body->Right && !(flags & VF_SIZE_FUNCTION)) {
        arguments.Values.emplace();
        EvaluateStructArguments(declarator, type->Body->Right, *arguments.Values);
        DeclaredArguments = &*arguments.Values;
    }
    Rint64 before = Position;
    RVariable *enclosing = CurrentStruct;
    int enclosingUnion = UnionMode;
    uint64_t typeFlags = flags | (type->Flags & VF_UNION) | VF_STRUCT;

    // Arrays of local structs, and arrays marked optimize=false, are placed element by element.
    bool duplicates = arrayCount > 0 && ((flags & VF_LOCAL) || (flags & VF_OPTIMIZE_FALSE));
    RVariable *last = nullptr;
    if (duplicates) {
        RVariable *head = nullptr;
        if (UnoptimizedArraysCollapsible) {
            int moved = 0;
            RAttributeSet headAttributes;
            if (attributes) {
                headAttributes.FgColor = attributes->FgColor;
                headAttributes.BgColor = attributes->BgColor;
                if (attributes->DisplayName & 0x40000000)
                    headAttributes.DisplayName = attributes->DisplayName;
            }
            // The head drops the pending colour, size-function, hidden and pos flags, so the
            // elements keep those while the head stays plain.
            uint64_t headFlags = (flags & ~(0x6ull | VF_SIZE_FUNCTION | 0x30000ull | (1ull << 42) |
                                            VF_POS | VF_LOCALPOS)) |
                                 VF_STRUCT | VF_DUPLICATE_HEAD;
            int savedUnion = UnionMode;
            head = DeclareFileVariable(declarator, name, typeIndex, TYPE_BASE_STRUCT, headFlags, -1,
                                       -1, &headAttributes, &moved);
            UnionMode = savedUnion;
            // The head has no size of its own, so the elements start where it was placed.
            Position = head->Start;
            head->Members = new RQuickList;
            head->Flags |= VF_MEMBERS_CREATED;
        }
        // Each element is declared inside the head, with union mode off, so elements follow one
        // another and go into the head's group.
        for (int i = 0; i < arrayCount; ++i) {
            RVariable *savedStruct = CurrentStruct;
            if (head)
                CurrentStruct = head;
            int savedUnionMode = UnionMode;
            if (head)
                UnionMode = 0;
            try {
                last = DeclareOneStruct(declarator, name, typeIndex, type, -1, typeFlags,
                                        attributes, before);
            } catch (...) {
                CurrentStruct = savedStruct;
                UnionMode = savedUnionMode;
                throw;
            }
            CurrentStruct = savedStruct;
            UnionMode = savedUnionMode;
            // The elements take the head's parent, so they answer as siblings of the head rather
            // than as its members.
            if (head)
                last->Parent = head->Parent;
            if (i > 0)
                last->Flags |= VF_ARRAY_NEXT;
        }
        if (head) {
            // The head covers every element. For example, three 16-byte elements from 100 give a
            // head of size 48.
            head->Size = Position - head->Start;
            last = head;
        }
    } else {
        last = DeclareOneStruct(declarator, name, typeIndex, type, arrayCount, typeFlags,
                                attributes, before);
    }
    // Union mode is taken again from the enclosing struct, because the element loop may have
    // changed it.
    UnionMode = enclosing ? ((enclosing->Flags & VF_UNION) ? 1 : 0) : 0;
    (void)enclosingUnion;
    // A struct inside a union can extend the union.
    if (enclosing && (enclosing->Flags & VF_UNION) && Position - enclosing->Start > enclosing->Size)
        enclosing->Size = Position - enclosing->Start;
    return last;
}

// Places one struct or one optimised array of it. It either sizes it through its size function,
// leaving the members for later, or runs its body and multiplies the element size. It also keeps
// the type's cached element size and the enclosing ConstantSize current. Type ElementSize -1 means
// not yet measured, -3 means being measured, -2 means varies, and any other value is a byte size.
RVariable *RCompile::DeclareOneStruct(RNode *declarator, const char *name, int typeIndex,
                                      RType *type, int arrayCount, uint64_t flags,
                                      RAttributeSet *attributes, Rint64 before)
{
    int savedConstant = ConstantSize;
    Rint64 cacheAtStart = type->ElementSize;
    if (cacheAtStart == -1)
        type->ElementSize = -3;
    // The body clears ConstantSize when anything in it depends on the data.
    ConstantSize = 1;
    BitfieldType = -1;
    BitfieldBits = 0;
    int moved = 0;
    RVariable *variable = DeclareFileVariable(declarator, name, typeIndex, TYPE_BASE_STRUCT, flags,
                                              arrayCount, -1, attributes, &moved);
    variable->Flags |= VF_STRUCT;
    RArenaMark mark{};
    bool bodyRan = false;
    try {
        // A struct with a size function is sized without running its body; CreateStructMembers
        // builds its members when they are first reached.
        if (flags & VF_SIZE_FUNCTION) {
            Rint64 size =
                EvaluateAttributeNumber(declarator, variable->Rare().SizeFunction, variable);
            if (size == 0 && !IsInspector && !(flags & VF_WARN_FALSE))
                Warning(declarator, WARN_EMPTY_STRUCT,
                        (flags & VF_UNION) ? "Empty union." : "Empty structure.");
            // A negative size is refused, and the size is set to 0 first so nothing placed after
            // it is measured from a negative extent.
            if (size < 0) {
                // Placing anything after it would read the wrong bytes.
                variable->Size = 0;
                Error(declarator, "Invalid size of struct or union.");
            }
            variable->Size = size;
            if (arrayCount > 0)
                variable->Size = size * arrayCount;
            if (arrayCount == 0)
                Error(declarator, "Array length was zero.");
            Position = variable->Start + variable->Size;
            StoreStructArguments(declarator, variable, type);
            EvaluateColorFunctions(declarator, variable);
        } else {
            Position = variable->Start;
            mark = MarkArena();
            // Arguments evaluated by DeclareStruct are handed to RunStructBody as stored for this
            // variable. The scope puts back the earlier stored pair afterwards, even when the body
            // throws.
            if (DeclaredArguments && type->Body->Right) {
                struct StoredScope
                {
                    RCompile *C;
                    const RVariable *For;
                    std::vector<RValue> *Values;
                    ~StoredScope()
                    {
                        C->StoredArgumentsFor = For;
                        C->StoredArguments = Values;
                    }
                } storedScope{this, StoredArgumentsFor, StoredArguments};
                StoredArgumentsFor = variable;
                StoredArguments = DeclaredArguments;
                RunStructBody(declarator, variable, type);
            } else {
                RunStructBody(declarator, variable, type);
            }
            bodyRan = true;
            EvaluateColorFunctions(declarator, variable);
            if (arrayCount == 0)
                Error(declarator, "Array length was zero.");
            if (arrayCount > 0) {
                // The array may be uneven when the type was once measured as varying, or when this
                // run found data-dependent content.
                bool varies = type->ElementSize == -2 || (type->ElementSize != -2 && !ConstantSize);
                if (varies && !(flags & VF_OPTIMIZE_TRUE))
                    WarnOptimizedArray(declarator);
                Rint64 element = variable->Size;
                Rint64 end = GetFileEnd();
                // The count is cut to the elements that fit, before the error. For example,
                // 16-byte elements from 100 with the end at 500 and a count of 40 keep 25
                // elements, 400 bytes, and leave the cursor at 500.
                if (!SizeofNode && element > 0 &&
                    (variable->Start + element * arrayCount > end ||
                     element > (Rint64(1) << 62) / arrayCount)) {
                    Rint64 fits = (end - variable->Start) / element;
                    if (fits < 0)
                        fits = 0;
                    variable->ArrayCount = fits;
                    variable->Size = fits * element;
                    Position = variable->Start + variable->Size;
                    Error(declarator, "Template passed end of file.");
                }
                variable->Size = element * arrayCount;
            }
            if (variable->Flags & VF_UNION)
                Position = variable->Start + variable->Size;
            else
                Position = variable->Start + variable->Size;
        }
    } catch (...) {
        // If the body throws during the first measurement, the type goes back to "not yet
        // measured".
        if (type->ElementSize == -3)
            type->ElementSize = cacheAtStart;
        ConstantSize = 0;
        throw;
    }
    Rint64 measured = type->ElementSize;
    // On the first measurement a constant size is stored per element (48 bytes over 3 elements
    // gives 16). A varying or function-sized type is stored as -2.
    if (cacheAtStart == -1) {
        if (ConstantSize && !(flags & VF_SIZE_FUNCTION))
            measured = arrayCount > 0 ? variable->Size / arrayCount : variable->Size;
        else
            measured = -2;
        // A local struct covers no document bytes: its size tells nothing
        // of the type's.
        type->ElementSize = (flags & VF_LOCAL) ? cacheAtStart : measured;
    }
    bool constant = ConstantSize != 0;
    ConstantSize = savedConstant;
    // A varying struct also makes the enclosing struct's size vary.
    if (measured < 0 || !constant)
        ConstantSize = 0;
    // A struct placed by a pos attribute leaves the cursor where the declaration began.
    if (moved)
        Position = before;
    AddOutsideRanges(variable);
    if (bodyRan)
        CompactStructMembers(variable, type, mark);
    return variable;
}

// Evaluates a pending hidden function once: a nonzero result marks the variable hidden, and zero
// marks it shown.
void RCompile::EvaluateHiddenFunction(RNode *node, RVariable *variable)
{
    enum : uint64_t { HiddenByFunction = 1ull << 42, Shown = 0x80, Hidden = 0x100 };
    if (!(variable->Flags & HiddenByFunction) || !variable->Rare().HiddenFunction)
        return;
    Rint64 hidden = EvaluateAttributeNumber(node, variable->Rare().HiddenFunction, variable, 8);
    variable->Flags &= ~(Shown | Hidden | HiddenByFunction);
    variable->Flags |= hidden ? Hidden : Shown;
}

// The Disasm slot holds the function index until this call replaces it with the mode the function
// returns.
void RCompile::EvaluateDisasmFunction(RNode *node, RVariable *variable)
{
    Rint64 mode =
        EvaluateAttributeNumber(node, static_cast<int>(variable->Rare().Disasm), variable, 7);
    variable->EditRare().Disasm = static_cast<uint32_t>(mode);
    variable->Flags &= ~uint64_t(0x1);
}

// Gives a colour to every member, at any depth, whose matching side is still unset (-1). A member
// with its own colour keeps it, and its own members are left alone. Borrowed members are coloured
// but not descended into.
void RCompile::PropagateColor(RVariable *variable, int32_t color, bool background)
{
    RQuickList *members = MembersOf(variable);
    if (!members)
        return;
    for (int i = 0; i < members->Count; ++i) {
        RVariable *member = members->At<RVariable>(i);
        int32_t side = background ? member->Rare().Colors.back : member->Rare().Colors.fore;
        if (side != -1)
            continue;
        RVariableExtra &rare = member->EditRare();
        (background ? rare.Colors.back : rare.Colors.fore) = color;
        if (!(member->Flags & VF_BORROWED))
            PropagateColor(member, color, background);
    }
}

// Evaluates pending foreground (bit 0x4, mode 5) and background (bit 0x2, mode 6) colour
// functions, passes each colour other than -1 down to the members, then runs the hidden function.
void RCompile::EvaluateColorFunctions(RNode *node, RVariable *variable)
{
    for (int side = 0; side < 2; ++side) {
        uint64_t bit = side ? 0x2 : 0x4;
        if (!(variable->Flags & bit))
            continue;
        int function =
            static_cast<int>(side ? variable->Rare().Colors.back : variable->Rare().Colors.fore);
        Rint64 result = EvaluateAttributeNumber(node, function, variable, side ? 6 : 5);
        int32_t color = static_cast<int32_t>(result);
        RVariableExtra &rare = variable->EditRare();
        (side ? rare.Colors.back : rare.Colors.fore) = color;
        NoteColor(rare.Colors);
        variable->Flags &= ~bit;
        if (color != -1)
            PropagateColor(variable, color, side != 0);
    }
    bool hadFunction = (variable->Flags & (1ull << 42)) != 0;
    EvaluateHiddenFunction(node, variable);
    // Only a variable just hidden by its own function goes further.
    if (!hadFunction || !(variable->Flags & 0x100))
        return;
    // A hidden instance hides the collapsible group that holds it.
    RQuickList *list = variable->Parent ? variable->Parent->Members : Variables;
    if (!list)
        return;
    for (int i = 0; i < list->Count; ++i) {
        RVariable *head = list->At<RVariable>(i);
        if (!(head->Flags & VF_DUPLICATE_HEAD) || !head->Members)
            continue;
        for (int j = 0; j < head->Members->Count; ++j)
            if (head->Members->At<RVariable>(j) == variable) {
                head->Flags |= 0x100;
                return;
            }
    }
}

// Records the members that lie outside the struct's own span, such as ones placed by pos, as
// separate colour ranges tagged with the member. Local members and empty members are skipped.
void RCompile::AddOutsideRanges(RVariable *structVariable)
{
    if (!structVariable || (structVariable->Flags & VF_TEMPORARY) || !structVariable->Members)
        return;
    Rint64 start = structVariable->Start;
    Rint64 end = start + structVariable->Size;
    RQuickList *members = structVariable->Members;
    for (int i = 0; i < members->Count; ++i) {
        RVariable *member = members->At<RVariable>(i);
        if ((member->Flags & VF_LOCAL) || member->Size <= 0)
            continue;
        if (member->Start >= start && member->Start + member->Size <= end)
            continue;
        if (!OutsideRanges)
            OutsideRanges = new RRangeList(RRangeList::BorrowedPointer);
        // Kept in start order; the member tags the range for the views.
        int index = 0;
        // A range is inserted after the one FindIndex returns when that one starts no later than
        // the member, which keeps ranges in start order.
        int found = OutsideRanges->FindIndex(member->Start);
        if (found >= 0 && OutsideRanges->GetItem(found)->start <= member->Start)
            index = found + 1;
        OutsideRanges->AddAt(member->Start, member->Size, member->Rare().Colors, index, nullptr,
                             member);
    }
}

// Removes the outside ranges of every member under the struct, at any depth, by walking each tag's
// parent chain. The walk runs backwards so deletions do not shift entries not yet visited.
void RCompile::DropOutsideRanges(const RVariable *structVariable)
{
    if (!OutsideRanges || !structVariable->Members)
        return;
    for (int i = OutsideRanges->GetCount() - 1; i >= 0; --i) {
        const RVariable *tag = static_cast<const RVariable *>(OutsideRanges->GetItem(i)->text);
        for (const RVariable *p = tag; p; p = p->Parent)
            if (p->Parent == structVariable) {
                OutsideRanges->DeleteAt(i);
                break;
            }
    }
}

// Builds, or builds again, the members of a struct variable outside the normal cursor flow. It
// runs the type's body at the variable's start with the run mode, cursor and ConstantSize saved
// and restored. It is used for on-demand structs on first access and for recomputing them as
// arrays.
void RCompile::CreateStructMembers(RVariable *variable, int recomputeAsArray)
{
    // A struct of the template a script ran is made by the template.
    RCompile *owner = TypeOwnerOf(variable);
    if (owner != this)
        return owner->CreateStructMembers(variable, recomputeAsArray);
    RType *type = GetType(variable->TypeIndex);
    // Old outside ranges and members are discarded before the body runs again.
    DropOutsideRanges(variable);
    FreeVariableList(variable->Members);
    variable->Members = nullptr;
    if (!type || type->BaseType != TYPE_BASE_STRUCT)
        return;
    if (!type->Body)
        Error(variable->Node, "Forward structure or union was never defined.");
    variable->Flags |= VF_STRUCT | VF_MEMBERS_CREATED |
                       (type->Flags & (VF_UNION | VF_OPTIMIZE_TRUE | VF_OPTIMIZE_FALSE));
    int32_t savedRunMode = RunMode;
    Rint64 savedPosition = Position;
    int savedConstant = ConstantSize;
    RVariable *savedOnDemand = OnDemandVariable;
    RunMode = RUN_TEMPLATE;
    Position = variable->Start;
    Endian = (variable->Flags & VF_BIG_ENDIAN) ? 1 : 0;
    ConstantSize = 1;
    // OnDemandVariable being set keeps the variables created now out of the variable count.
    OnDemandVariable = variable;
    Rint64 keep = variable->Size;
    std::vector<RValue> arguments;
    bool haveArguments = false;
    auto pending = PendingStructArguments.find(variable);
    // An address might belong to an earlier variable that was freed. Stored arguments are
    // therefore used only when this variable has a size function; otherwise they are released.
    if (pending != PendingStructArguments.end()) {
        // Only an on-demand struct leaves its arguments; any other entry
        // is of a freed variable that had this address.
        if (variable->Flags & VF_SIZE_FUNCTION) {
            arguments = std::move(pending->second);
            haveArguments = true;
        } else {
            FreeArgumentTemporaries(pending->second);
        }
        PendingStructArguments.erase(pending);
    }
    const RVariable *savedFor = StoredArgumentsFor;
    std::vector<RValue> *savedArguments = StoredArguments;
    RVariable *savedStruct = CurrentStruct;
    RQuickList *savedLocals = Locals;
    try {
        // With no stored arguments, they are evaluated again in the declaring struct's scope with
        // no call locals, then the scope is restored.
        if (!haveArguments && type->Body->Right && variable->Node) {
            // Made again: the arguments are taken anew where the struct
            // was declared.
            CurrentStruct = variable->Parent;
            Locals = nullptr;
            EvaluateStructArguments(variable->Node, type->Body->Right, arguments);
            CurrentStruct = savedStruct;
            Locals = savedLocals;
            haveArguments = true;
        }
        if (haveArguments) {
            StoredArgumentsFor = variable;
            StoredArguments = &arguments;
        }
        RunStructBody(variable->Node, variable, type);
        StoredArgumentsFor = savedFor;
        StoredArguments = savedArguments;
        FreeArgumentTemporaries(arguments);
    } catch (...) {
        CurrentStruct = savedStruct;
        Locals = savedLocals;
        StoredArgumentsFor = savedFor;
        StoredArguments = savedArguments;
        FreeArgumentTemporaries(arguments);
        RunMode = savedRunMode;
        Position = savedPosition;
        ConstantSize = savedConstant;
        OnDemandVariable = savedOnDemand;
        throw;
    }
    // An on-demand struct keeps the size its function gave, unless it is being recomputed as an
    // array.
    if ((variable->Flags & VF_SIZE_FUNCTION) && !recomputeAsArray)
        variable->Size = keep;
    try {
        if (recomputeAsArray && variable->ArrayCount >= 0)
            RecomputeStructArray(variable);
        // If the body left the size at 0, the extent is taken from the last member. For example,
        // start 100 and a last member of 4 bytes at 120 give size 24.
        if (recomputeAsArray && variable->Size == 0 && variable->Members &&
            variable->Members->Count > 0) {
            // Nothing moved the cursor: the members still tell the extent.
            RVariable *last = variable->Members->At<RVariable>(variable->Members->Count - 1);
            if (last->Start + last->Size > variable->Start)
                variable->Size = last->Start + last->Size - variable->Start;
        }
    } catch (...) {
        RunMode = savedRunMode;
        Position = savedPosition;
        ConstantSize = savedConstant;
        OnDemandVariable = savedOnDemand;
        throw;
    }
    AddOutsideRanges(variable);
    // Members made after the results were shown are coloured on the page
    // at once, and the results view is told to highlight them.
    if (ResultsApplied && Page && variable->Members && variable->Members->Count > 0) {
        CollectMemberColorRanges(variable->Members,
                                 RPageServices::Get()->TemplateColorRanges(Page, true), 0);
        FoundNodeHighlight = 1;
    }
    RunMode = savedRunMode;
    Position = savedPosition;
    ConstantSize = savedConstant;
    OnDemandVariable = savedOnDemand;
}

// Turns a struct whose body just measured one element into the whole array. It warns when the
// element size varies and cuts the count to what fits before the file end, as DeclareOneStruct
// does. It also leaves the cursor after the array.
void RCompile::RecomputeStructArray(RVariable *variable)
{
    RType *type = GetType(variable->TypeIndex);
    bool varies = !ConstantSize || (type && type->ElementSize == -2);
    if (varies && !(variable->Flags & VF_OPTIMIZE_TRUE))
        WarnOptimizedArray(variable->Node);
    Rint64 element = variable->Size;
    Rint64 count = variable->ArrayCount;
    Rint64 end = GetFileEnd();
    // The 2^62 test catches element times count overflowing before the end check.
    if (element > 0 && count > 0 &&
        (element > (Rint64(1) << 62) / count || variable->Start + element * count > end)) {
        Rint64 fits = (end - variable->Start) / element;
        if (fits < 0)
            fits = 0;
        variable->ArrayCount = fits;
        variable->Size = fits * element;
        Position = variable->Start + variable->Size;
        Error(variable->Node, "Template passed end of file.");
    }
    variable->Size = element * count;
    Position = variable->Start + variable->Size;
}

// ---------------------------------------------------------------- resolving

static RVariable *TemplateTemporary(const RVariable *v)
{
    RVariable *t = new RVariable;
    t->CopyFrom(*v);
    t->Name = StrDup(v->Name ? v->Name : "__");
    t->Flags = (v->Flags & ~(VF_SHARED_NAME | VF_ARENA)) | VF_TEMPORARY;
    t->Value = nullptr;
    if (v->Members)
        t->Flags |= VF_BORROWED;
    return t;
}

// Resolves a variable reference node to a variable, following an index, duplicate instances,
// members and optimised-array elements. Elements, Opcode instructions and shifted members come
// back as temporaries the caller must free. With quiet set, failures return null instead of
// reporting an error.
RVariable *RCompile::ResolveTemplate(RNode *node, RVariable *v, RQuickList *list, RCompile *origin,
                                     bool quiet, Rint64 offset)
{
    int index = -1;
    // A parentof node does not take its left child as an index.
    if (node->Left && node->Kind != NODE_PARENTOF)
        index = EvaluateIndex(node->Left, origin, nullptr);
    // A name that reaches a collapsible head answers with an instance from the head's group.
    if ((v->Flags & VF_DUPLICATE_HEAD) && v->Members && node->Kind == NODE_VARIABLE) {
        RVariable *instance = FindInList(v->Members, v->Name);
        if (instance) {
            list = v->Members;
            v = instance;
        }
    }
    if (index >= 0 && v->DuplicateIndex >= 0 && list && node->Kind == NODE_VARIABLE) {
        RQuickList *group = list;
        // The instance numbered index can only sit at position index or later, because every
        // earlier instance comes before it. Once found, the index is used up.
        for (int i = index; i < group->Count; ++i) {
            RVariable *candidate = group->At<RVariable>(i);
            if (candidate->DuplicateIndex == index && strcmp(candidate->Name, v->Name) == 0) {
                v = candidate;
                index = -1;
                break;
            }
        }
    }
    if (node->Right) {
        if (!(v->Flags & VF_STRUCT)) {
            if (quiet)
                return nullptr;
            if (node->Kind == NODE_PARENTOF)
                Error(node, "Could not use '.' operator on parentof.");
            if (node->Kind == NODE_THIS)
                Error(node, "Could not use '.' operator on variable 'this'.");
            Error(node, "Could not use '.' operator on variable '%s'.", v->Name);
        }
        // Index 0 on a non-array means the variable itself.
        if (index == 0 && v->ArrayCount < 0)
            index = -1;
        if (index >= 0 && index >= v->ArrayCount) {
            if (quiet)
                return nullptr;
            Error(node, "Array index out of bounds.");
        }
        // An on-demand struct builds its members the first time one of them is reached.
        if ((v->Flags & VF_SIZE_FUNCTION) && !(v->Flags & VF_MEMBERS_CREATED))
            CreateStructMembers(v, 0);
        Rint64 shift = offset;
        // Elements of an optimised array share one member list, so a member of element i is
        // shifted by i element sizes. For example, 4 elements in 64 bytes and index 2 give a shift
        // of 32.
        if (index > 0)
            shift += Rint64(index) * (v->Size / v->ArrayCount);
        RNode *member = node->Right;
        RVariable *found = nullptr;
        if (RQuickList *members = MembersOf(v, this)) {
            RVariable *m = FindInList(members, member->Name);
            if (m) {
                // A borrowed view of an element of an optimised array (or
                // an alias of one) lies elsewhere than the variable whose
                // members it shares.
                Rint64 memberShift = shift;
                // When the view's members belong to another variable with the same list, the
                // member is moved by the distance between the two.
                if ((v->Flags & VF_BORROWED) && m->Parent && m->Parent != v &&
                    m->Parent->Members == v->Members)
                    memberShift += v->Start - m->Parent->Start;
                if (m->Flags & VF_LOCAL)
                    found = AccessLocalArray(member, members, origin, quiet, nullptr);
                else
                    found = ResolveTemplate(member, m, members, origin, quiet, memberShift);
            }
        }
        if (!found) {
            if (quiet)
                return nullptr;
            // Name the type that lacks the member: a chain of members
            // otherwise leaves the user guessing which struct was meant.
            // A struct declared without a type name has none to give.
            const RType *type = GetType(v->TypeIndex);
            // Internal type names, which start with "__internal", are not shown to the user.
            if (type && type->Name && *type->Name && strncmp(type->Name, "__internal", 10) != 0)
                Error(member, "Variable '%s' is not a member of '%s'.", member->Name, type->Name);
            Error(member, "Variable '%s' is not a member of the structure.", member->Name);
        }
        return found;
    }
    if (index == 0 && v->ArrayCount < 0)
        index = -1;
    // With no index, the variable itself is returned, or a shifted temporary when an offset
    // applies.
    if (index < 0) {
        if (offset == 0)
            return v;
        RVariable *t = TemplateTemporary(v);
        t->Start += offset;
        return t;
    }
    if (v->ArrayCount < 0) {
        if (quiet)
            return nullptr;
        Error(node, "Could not perform array access on variable '%s'.", v->Name);
    }
    // An Opcode array is indexed by instruction. For example, with ends {3, 5, 9}, index 1 spans
    // bytes 3 to 5 of the range: start 3, size 2.
    if (VariableValueCode(v) == RV_OPCODE) {
        int count = BuildOpcodeOffsets(v, v->Start, v->Size);
        if (index >= count) {
            if (quiet)
                return nullptr;
            Error(node, "Array index out of bounds. Call DisasmNumOps for size.");
        }
        const int32_t *ends = static_cast<const int32_t *>(v->Value->Ptr);
        Rint64 from = index ? ends[index - 1] : 0;
        RVariable *t = TemplateTemporary(v);
        t->Flags &= ~(VF_STRING | VF_BORROWED);
        t->ArrayCount = -1;
        t->Start = v->Start + offset + from;
        t->Size = ends[index] - from;
        return t;
    }
    if (index >= v->ArrayCount) {
        if (quiet)
            return nullptr;
        Error(node, "Array index out of bounds.");
    }
    RVariable *t = TemplateTemporary(v);
    // Each element is an equal share of the array's size. For example, 3 elements in 12 bytes and
    // index 2 give a 4-byte temporary at start plus 8.
    Rint64 element = v->ArrayCount > 0 ? v->Size / v->ArrayCount : 0;
    t->Flags &= ~(VF_STRING | VF_BORROWED);
    t->Flags |= VF_TEMPORARY;
    if (v->Members)
        t->Flags |= VF_BORROWED;
    t->ArrayCount = -1;
    t->Start = v->Start + offset + Rint64(index) * element;
    t->Size = element;
    return t;
}
