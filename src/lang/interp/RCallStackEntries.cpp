// Texts and places of the call-stack entries of a paused program, and the
// scope switch that lets a watch read the locals of a chosen frame.
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/text/RCharSetIds.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"

namespace {

// A parameter's value as the call stack shows it: a number after "=", a
// short string in quotes after "=", nothing for anything else.
QString CallStackValueText(const RValue *value)
{
    // No value shows nothing.
    if (!value)
        return QString();
    if (value->Type == RV_STRING || value->Type == RV_UCHAR_ARRAY || value->Type == RV_WSTRING) {
        const QString text = value->Type == RV_WSTRING ? value->ToQString(CHARSET_UNICODE, false, 1)
                                                       : value->ToQString(CHARSET_ANSI, false, 1);
        // Strings shorter than 40 characters are quoted, for example "abc" gives ='abc'; longer
        // ones show nothing.
        return text.size() < 40 ? QStringLiteral("='") + text + QLatin1Char('\'') : QString();
    }
    if (value->IsArray())
        return QString();
    char buffer[RValue::FormatBufferSize];
    value->Format(buffer, 1, false, 0);
    // A value that formats to empty text shows nothing.
    return buffer[0] ? QStringLiteral("=") + QString::fromUtf8(buffer) : QString();
}

RStackFrame *CallStackFrameAt(const RCompile *compile, int index)
{
    RList *stack = compile->CallStack;
    // Out-of-range indexes give null. Index 0 is the outermost call, because PushStackFrame
    // appends each new frame.
    if (!stack || index < 0 || index >= stack->Count)
        return nullptr;
    return stack->At<RStackFrame>(index);
}

} // namespace

QString RCompile::GetCallStackEntryText(int index)
{
    RStackFrame *frame = CallStackFrameAt(this, index);
    const RNode *call = frame ? frame->Call : nullptr;
    QString text;
    // A struct frame shows its type name. A declarator frame shows the type and the declared name,
    // and a call shows the function name.
    if (call && call->Kind == NODE_STRUCT && frame->StructVariable) {
        text = RRowTexts::GetTypeName(this, frame->StructVariable);
    } else if (call && call->Kind == NODE_DECLARATOR) {
        if (frame->StructVariable)
            text = RRowTexts::GetTypeName(this, frame->StructVariable) + QLatin1Char(' ');
        text += QString::fromUtf8(call->Name ? call->Name : "");
    } else if (call && call->Kind == NODE_FUNCTION_CALL && call->Name) {
        text = QString::fromUtf8(call->Name);
    }
    // This also covers a missing frame, so frame is non-null from here on.
    if (text.trimmed().isEmpty())
        return QStringLiteral("(Function name not available)");
    // Frames with no parameter list show only the name, without parentheses.
    if (!frame->Parameters)
        return text;
    text += QStringLiteral("( ");
    bool first = true;
    for (RNode *p = frame->Parameters; p; p = p->Right) {
        const RNode *parameter = p->Left;
        if (!parameter || !parameter->Name || !*parameter->Name)
            continue;
        if (!first)
            text += QStringLiteral(", ");
        first = false;
        RVariable *local = FindInList(frame->Locals, parameter->Name);
        if (local)
            text += RRowTexts::GetTypeName(this, local) + QLatin1Char(' ');
        text += QString::fromUtf8(parameter->Name);
        RValue element;
        if (local)
            text += CallStackValueText(ReadBoundElement(local, &element) ? &element : local->Value);
    }
    return text + QStringLiteral(" )");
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
    // Lines outside the preprocessed text give -1, like a frame with no call.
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
