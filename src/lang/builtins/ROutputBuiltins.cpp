// The Output panel from programs: clear, copy and save, each carried out by
// the GUI thread while the run waits.
#include "base/containers/RList.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RUiAccess.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "value/RValue.h"

namespace routputbuiltins {

RValue BuiltinOutputPaneClear(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    // The lambda captures by reference, which relies on UiRequest finishing it before returning
    // while the run waits for the GUI thread.
    UiRequest(c->Connect, [&](RCompileConnect *connect) { emit connect->onOutputPanelClear(); });
    return RValue::MakeInt(0);
}

RValue BuiltinOutputPaneCopy(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    UiRequest(c->Connect, [&](RCompileConnect *connect) { emit connect->onOutputPanelCopy(); });
    return RValue::MakeInt(0);
}

RValue BuiltinOutputPaneSave(RCompile *c, RNode *call, RList *args)
{
    // Permission to write a file is checked before the argument is checked.
    c->CheckWriteToFile(call, nullptr, nullptr, true, true, true);
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    RValue *name = args->At<RValue>(0);
    // A null string becomes an empty file name.
    QString filename = QString::fromUtf8(name->Str ? name->Str : "");
    // The result stays -1 unless the GUI side writes a value through the pointer passed with
    // onOutputPanelSave.
    int result = -1;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onOutputPanelSave(filename, &result);
    });
    return RValue::MakeInt(result);
}

} // namespace routputbuiltins

void AddOutputBuiltins(RBuiltinHandlerMap &map)
{
    using namespace routputbuiltins;
    map.emplace("OutputPaneClear", BuiltinOutputPaneClear);
    map.emplace("OutputPaneCopy", BuiltinOutputPaneCopy);
    map.emplace("OutputPaneSave", BuiltinOutputPaneSave);
}
