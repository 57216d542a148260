/*
 * Indexes the built-in function and constant rows by name and installs those lookups, with the
 * call dispatcher and opcode hooks, in the interpreter. Each table gets its own hash index, built
 * lazily on first lookup. The installed constant lookup turns a row into an interpreter value and
 * type index.
 */
#include "lang/builtins/RBuiltinTable.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/ROpcodeHooks.h"
#include "lang/interp/RFunctions.h"
#include "value/RValue.h"
#include "base/containers/RHashTable.h"

namespace {
// The interpreter's global tables of built-in functions and constants. Built
// once and only read afterwards, from any thread; the first row of a name
// wins.
template<typename Row, int N> const RHashTable &BuildIndex(const Row (&rows)[N], int buckets)
{
    // Each template instantiation has its own static, so the function table and the constant table
    // are each indexed once. Add runs only when Find misses, so the first row of a duplicate name
    // stays.
    static const RHashTable *index = [&] {
        auto *table = new RHashTable(buckets);
        for (const Row &row : rows)
            if (!table->Find(row.Name))
                table->Add(row.Name, const_cast<Row *>(&row), true);
        return table;
    }();
    return *index;
}
} // namespace

const RBuiltinFunction *FindBuiltinFunction(const char *name)
{
    if (!name)
        return nullptr;
    return static_cast<const RBuiltinFunction *>(BuildIndex(BuiltinFunctions, 128).Find(name));
}

const RBuiltinConstant *FindBuiltinConstant(const char *name)
{
    if (!name)
        return nullptr;
    return static_cast<const RBuiltinConstant *>(BuildIndex(BuiltinConstants, 32).Find(name));
}

static bool IsBuiltinNameForInterpreter(const char *name)
{
    return FindBuiltinFunction(name) != nullptr;
}

static bool BuiltinConstantForInterpreter(const char *name, RValue *value, int *typeIndex)
{
    const RBuiltinConstant *row = FindBuiltinConstant(name);
    if (!row)
        return false;
    // Type 9 rows carry their value in RealValue. Every other type stores the integer Value.
    if (row->Type == 9)
        value->InitDouble(row->RealValue);
    else
        value->InitScalar(RV_INT, static_cast<uint32_t>(row->Value));
    *typeIndex = row->Type;
    return true;
}

// Only registers callbacks. Nothing is looked up until the interpreter asks.
void InstallLanguageBuiltins()
{
    InstallBuiltinLookup(IsBuiltinNameForInterpreter);
    InstallBuiltinConstantLookup(BuiltinConstantForInterpreter);
    InstallBuiltinCallHandler(CallBuiltinFunction);
    InstallOpcodeHooks();
}
