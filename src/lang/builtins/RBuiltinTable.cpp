#include "lang/builtins/RBuiltinTable.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/ROpcodeHooks.h"
#include "lang/interp/RFunctions.h"
#include "value/RValue.h"
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {
template<typename Row, int N>
const std::unordered_map<std::string_view, const Row *> &BuildIndex(const Row (&rows)[N])
{
    static const std::unordered_map<std::string_view, const Row *> index = [&] {
        std::unordered_map<std::string_view, const Row *> map;
        map.reserve(N * 2);
        for (const Row &row : rows)
            map.emplace(row.Name, &row);
        return map;
    }();
    return index;
}
} // namespace

const RBuiltinFunction *FindBuiltinFunction(const char *name)
{
    if (!name)
        return nullptr;
    const auto &index = BuildIndex(BuiltinFunctions);
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

const RBuiltinConstant *FindBuiltinConstant(const char *name)
{
    if (!name)
        return nullptr;
    const auto &index = BuildIndex(BuiltinConstants);
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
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
    if (row->Type == 9)
        value->InitDouble(row->RealValue);
    else
        value->InitScalar(RV_INT, static_cast<uint32_t>(row->Value));
    *typeIndex = row->Type;
    return true;
}

void InstallLanguageBuiltins()
{
    InstallBuiltinLookup(IsBuiltinNameForInterpreter);
    InstallBuiltinConstantLookup(BuiltinConstantForInterpreter);
    InstallBuiltinCallHandler(CallBuiltinFunction);
    InstallOpcodeHooks();
}
