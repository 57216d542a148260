// Texts and places of the call-stack entries of a paused program, and the
// scope switch that lets a watch read the locals of a chosen frame.
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"

namespace {

// The value text the results grid would show for a single variable.
QString CallStackLocalText(RCompile *compile, RVariable *variable)
{
    RList rows;
    rows.Append(RVariableRows::NewRow(variable));
    QString text;
    try {
        text = RRowTexts::GetRowValue(compile, &rows, 0, 0);
    } catch (...) {
        text = QStringLiteral("(error)");
    }
    RVariableRows::ClearRows(&rows);
    return text;
}

RStackFrame *CallStackFrameAt(const RCompile *compile, int index)
{
    RList *stack = compile->CallStack;
    if (!stack || index < 0 || index >= stack->Count)
        return nullptr;
    return stack->At<RStackFrame>(index);
}

} // namespace

QString RCompile::GetCallStackEntryText(int index)
{
    RStackFrame *frame = CallStackFrameAt(this, index);
    if (!frame || !frame->Call || frame->Call->Kind != NODE_FUNCTION_CALL || !frame->Call->Name)
        return QStringLiteral("(Function name not available)");
    QString text = QString::fromUtf8(frame->Call->Name) + QLatin1Char('(');
    bool first = true;
    for (RNode *p = frame->Parameters; p; p = p->Right) {
        const RNode *parameter = p->Left;
        if (!parameter || !parameter->Name || !*parameter->Name)
            continue;
        if (!first)
            text += QStringLiteral(", ");
        first = false;
        text += QString::fromUtf8(parameter->Name);
        RVariable *local =
            frame->Locals ? static_cast<RVariable *>(frame->Locals->Find(parameter->Name)) : nullptr;
        if (local) {
            const QString value = CallStackLocalText(this, local);
            if (!value.isEmpty())
                text += QStringLiteral(" = ") + value;
        }
    }
    return text + QLatin1Char(')');
}

int RCompile::GetCallStackEntryLine(int index, QString *fileName) const
{
    if (fileName)
        fileName->clear();
    RStackFrame *frame = CallStackFrameAt(this, index);
    if (!frame || !frame->Call)
        return -1;
    // Line numbers keep 29 bits; sign-extend them.
    const int line = int32_t(frame->Call->Line << 3) >> 3;
    if (line <= 0 || line > GetPreprocessedLineCount())
        return -1;
    return MapLine(line, fileName);
}

void RCompile::SetCallStackScope(bool on)
{
    RVariableRows::SetFrameView(this, on);
}

void RCompile::SetCurrentStackFrame(int index)
{
    RVariableRows::SetCurrentStackFrame(this, index);
}
