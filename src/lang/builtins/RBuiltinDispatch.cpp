// Finds a built-in's handler by name and runs it. The handler groups add
// themselves to one index here, so a new group is one line below.
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"

// Builds the name-to-handler index once, on first use, as a function-local static whose
// initialisation C++ runs only once even across threads. Each adder calls emplace, so if two
// groups register the same name, the group called first keeps it.
static const RBuiltinHandlerMap &BuiltinHandlerIndex()
{
    static const RBuiltinHandlerMap index = [] {
        RBuiltinHandlerMap map;
        AddPositionBuiltins(map);
        AddDataBuiltins(map);
        AddFileBuiltins(map);
        AddToolBuiltins(map);
        AddFindBuiltins(map);
        AddExchangeBuiltins(map);
        AddDateBuiltins(map);
        AddTextBuiltins(map);
        AddMathBuiltins(map);
        AddStringBuiltins(map);
        AddStringConvBuiltins(map);
        AddHighlightBuiltins(map);
        AddEnvBuiltins(map);
        AddStateBuiltins(map);
        AddQueryBuiltins(map);
        AddDialogBuiltins(map);
        AddDocumentBuiltins(map);
        AddEditorBuiltins(map);
        AddOutputBuiltins(map);
        AddControlBuiltins(map);
        AddStyleBuiltins(map);
        return map;
    }();
    return index;
}

// A call node remembers its row and handler after the first call: a
// built-in is the same for every compile.
struct RBuiltinCallEntry
{
    const RBuiltinFunction *Row;
    RBuiltinHandler Handler;
};

// Pairs every row of BuiltinFunctions with its handler once. A row whose name no group registered
// still gets an entry, with a null Handler. Because emplace keeps the first row of a duplicate
// name, the first table row wins. The string_view keys point at the row names, which live as long
// as the static table.
static const RBuiltinCallEntry *FindBuiltinCallEntry(const char *name)
{
    static const std::unordered_map<std::string_view, RBuiltinCallEntry> entries = [] {
        std::unordered_map<std::string_view, RBuiltinCallEntry> map;
        const auto &handlers = BuiltinHandlerIndex();
        for (const RBuiltinFunction &row : BuiltinFunctions) {
            auto it = handlers.find(row.Name);
            map.emplace(row.Name,
                        RBuiltinCallEntry{&row, it == handlers.end() ? nullptr : it->second});
        }
        return map;
    }();
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : &it->second;
}

bool CallBuiltinFunction(RCompile *compile, RNode *call, RList *args, RValue *result)
{
    // The call node's Sixth field caches the entry after the first lookup, so each later call
    // through the same node skips both hash lookups.
    const RBuiltinCallEntry *entry = reinterpret_cast<const RBuiltinCallEntry *>(call->Sixth);
    if (!entry) {
        entry = FindBuiltinCallEntry(call->Name);
        if (!entry)
            return false;
        call->Sixth = reinterpret_cast<RNode *>(const_cast<RBuiltinCallEntry *>(entry));
    }
    // A row with a nonzero Flag zeroes the compile's ConstantSize, so the struct being declared is
    // no longer taken to have a constant size.
    if (entry->Row->Flag)
        compile->ConstantSize = 0;
    if (!entry->Handler)
        compile->Error(call, "Function '%s' is not available in this build.", call->Name);
    *result = entry->Handler(compile, call, args);
    return true;
}
