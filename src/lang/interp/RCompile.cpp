#include "lang/interp/RCompile.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/containers/RRangeList.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

RCompile::RCompile() : QObject(nullptr)
{
    CallStack = new RList;
}

RCompile::~RCompile()
{
    Clear(true);
    delete SavedExpansions[0];
    delete SavedExpansions[1];
    delete Files;
    delete CallStack;
}

void RCompile::Clear(bool freeVariables)
{
    FileName.clear();

    RNode *node = NodePoolFirst;
    while (node) {
        RNode *next = node->PoolNext;
        FreeNode(node);
        node = next;
    }
    NodePoolFirst = nullptr;
    NodePoolLast = nullptr;

    FrameSelected = 0;
    SelectedFrame = -1;
    SavedLocals = nullptr;
    Locals = nullptr;
    CurrentStruct = nullptr;
    InFunction = 0;

    FreeNamedConstants();
    FreeTypes();
    delete ReturnValue;
    ReturnValue = nullptr;
    FreeStringPool();

    HighlightLineFunction = -1;
    HighlightBytesFunction = -1;
    ValuesResized = 0;
    delete OutsideRanges;
    OutsideRanges = nullptr;
}

void RCompile::FreeTypes()
{
    if (!Types)
        return;
    for (int i = 0; i < Types->Count; ++i) {
        RType *type = Types->At<RType>(i);
        delete[] type->Name;
        delete type;
    }
    delete Types;
    Types = nullptr;
}

void RCompile::FreeNamedConstants()
{
    if (!NamedConstants)
        return;
    for (int i = 0; i < NamedConstants->Count; ++i) {
        RNamedConstant *constant = NamedConstants->At<RNamedConstant>(i);
        delete[] constant->Name;
        delete constant->Value;
        delete constant;
    }
    delete NamedConstants;
    NamedConstants = nullptr;
}

void RCompile::FreeStringPool()
{
    if (!StringPool)
        return;
    for (int i = 0; i < StringPool->Count; ++i) {
        RPooledString *entry = StringPool->At<RPooledString>(i);
        if (entry) {
            delete[] entry->Text;
            delete entry;
        }
    }
    delete StringPool;
    StringPool = nullptr;
}

// ---------------------------------------------------------------- errors

void RCompile::Error(RNode *node, const char *format, ...)
{
    char buffer[MessageBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    buffer[sizeof buffer - 1] = 0;

    int line = node ? node->LineNumber() : 0;
    const char *text = buffer;
    if (SizeofNode) {
        // The struct body ran on behalf of a sizeof: blame the sizeof.
        text = "An error occurred computing sizeof this struct or union.";
        line = SizeofNode->LineNumber();
    }
    // Once the user has cancelled, an error no longer offers to debug.
    RProgress *progress = RProgress::GetForThread();
    int debug = 0;
    bool cancelled = progress && progress->IsCancelled();
    ReportError(line, -1, text, cancelled ? nullptr : &debug);
    throw ERuntimeError(LastError);
}

RNode *RCompile::CompileError(RNode *node, const char *format, ...)
{
    FlushPendingOutput();
    char buffer[MessageBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    buffer[sizeof buffer - 1] = 0;
    ReportError(node ? node->LineNumber() : 0, -1, buffer, nullptr);
    return nullptr;
}

bool RCompile::IsWarningShown(int kind) const
{
    // The settings' master switch, then the kind's bit; kind 0 always
    // counts as enabled. Without a settings record every warning shows.
    if (!gConfig)
        return true;
    if (!gConfig->ShowWarnings)
        return false;
    return kind == 0 || (gConfig->WarningMask & static_cast<uint32_t>(kind)) != 0;
}

void RCompile::Warning(RNode *node, int kind, const char *format, ...)
{
    if (!IsWarningShown(kind))
        return;
    char buffer[MessageBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    buffer[sizeof buffer - 1] = 0;

    int line = node ? node->LineNumber() : 0;
    if (WarningCount < MaxShownWarnings)
        ReportWarning(line, buffer);
    else if (WarningCount == MaxShownWarnings)
        ReportWarning(line, "Too many warnings to display.");
    ++WarningCount;
}

void RCompile::ReportError(int line, int column, const char *message, int *debug)
{
    if (IsWatch) {
        // A watch shows its error as the row's text, nowhere else.
        LastError = QString::fromUtf8(message);
        return;
    }
    RCompileReport report;
    report.ReportKind = RCompileReport::Error;
    report.Line = line;
    report.Column = column;
    report.Text = QString::fromUtf8(message);
    report.DebugOffered = debug != nullptr;
    Reports.append(report);
}

void RCompile::ReportWarning(int line, const char *text)
{
    RCompileReport report;
    report.ReportKind = RCompileReport::Warning;
    report.Line = line;
    report.Text = QString::fromUtf8(text);
    Reports.append(report);
}

int RCompile::OnParserError(int line, int column, const char *text)
{
    FlushPendingOutput();
    if (text && strcmp(text, "parse error") == 0)
        text = "Syntax error.";
    ReportError(line, column, text ? text : "", nullptr);
    return 0;
}

void RCompile::OnParserWarning(int line, int ignored, int kind, const char *text)
{
    if (!IsWarningShown(kind))
        return;
    if (WarningCount < MaxShownWarnings)
        ReportWarning(line, text);
    else if (WarningCount == MaxShownWarnings)
        ReportWarning(line, "Too many warnings to display.");
    ++WarningCount;
}

void RCompile::FlushPendingOutput()
{
    if (PendingOutput.isEmpty())
        return;
    RCompileReport report;
    report.ReportKind = RCompileReport::Output;
    report.Text = PendingOutput;
    Reports.append(report);
    PendingOutput.clear();
}

// ---------------------------------------------------------------- output and result

void RCompile::Output(int mayShow, int flags, const char *format, ...)
{
    size_t size = std::max<size_t>(896, strlen(format)) + 128;
    QByteArray buffer(static_cast<int>(size), 0);
    va_list args;
    va_start(args, format);
    vsnprintf(buffer.data(), size, format, args);
    va_end(args);
    buffer.data()[size - 1] = 0;
    WriteOutput(mayShow, flags, QString::fromUtf8(buffer.constData()));
}

void RCompile::WriteOutput(int mayShow, int flags, const QString &text)
{
    RCompileReport report;
    report.ReportKind = RCompileReport::Output;
    report.Text = text;
    if (flags & 2)
        report.Text += (flags & 1) ? QStringLiteral("<br>\n") : QStringLiteral("\n");
    Reports.append(report);
}

void RCompile::StoreReturnValue(const RValue &value, bool print)
{
    if (!ReturnValue)
        ReturnValue = new RValue;
    ReturnValue->Assign(value);
    if (print) {
        char text[RValue::FormatBufferSize + 300];
        FormatReturnValue(text, sizeof text, true);
        Output(0, 0, "%s", text);
    }
}

void RCompile::FormatReturnValue(char *buffer, int size, bool withPrefix) const
{
    if (size <= 0)
        return;
    buffer[0] = 0;
    if (!ReturnValue)
        return;
    const char *prefix = withPrefix ? "Result = " : "";
    char value[RValue::FormatBufferSize];
    value[0] = 0;
    if (ReturnValue->IsCString()) {
        int length = std::max(0, std::min(ReturnValue->CStrLen(), 256));
        memcpy(value, ReturnValue->Str ? ReturnValue->Str : "", static_cast<size_t>(length));
        value[length] = 0;
    } else {
        ReturnValue->Format(value, 1, false, 0);
    }
    if (RValue::IsIntegerType(ReturnValue->Type)) {
        char hex[RValue::FormatBufferSize];
        ReturnValue->Format(hex, 2, true, RValueServices::Get()->HexMarkerStyle());
        snprintf(buffer, static_cast<size_t>(size), "%s%s [%s]", prefix, value, hex);
    } else {
        snprintf(buffer, static_cast<size_t>(size), "%s%s", prefix, value);
    }
}

int RCompile::GetReturnInt(int *out) const
{
    *out = 0;
    if (!ReturnValue)
        return -1;
    RValue converted;
    if (RValue::Convert(&converted, ReturnValue, RV_INT, false) < 0)
        return -1;
    *out = converted.Int;
    return 0;
}

void RCompile::GetReturnText(char *buffer, int size) const
{
    if (size <= 0)
        return;
    buffer[0] = 0;
    if (!ReturnValue)
        return;
    if (ReturnValue->IsCString()) {
        int length = std::max(0, std::min({ReturnValue->CStrLen(), 256, size - 1}));
        memcpy(buffer, ReturnValue->Str ? ReturnValue->Str : "", static_cast<size_t>(length));
        buffer[length] = 0;
        return;
    }
    char value[RValue::FormatBufferSize];
    ReturnValue->Format(value, 1, false, 0);
    snprintf(buffer, static_cast<size_t>(size), "%s", value);
}

// ---------------------------------------------------------------- string pool

int RCompile::AddString(const char *text)
{
    if (!StringPool) {
        StringPool = new RQuickList;
        StringPool->Append(nullptr); // number 0 is never a string
    }
    size_t length = strlen(text);
    RPooledString *entry = new RPooledString;
    entry->Text = new char[length + 1];
    memcpy(entry->Text, text, length + 1);
    entry->Number = StringPool->Count;
    StringPool->Add(entry->Text, entry, false);
    return entry->Number;
}

int RCompile::FindString(const char *text) const
{
    if (!StringPool || !text)
        return -1;
    const RPooledString *entry = static_cast<const RPooledString *>(StringPool->Find(text));
    return entry ? entry->Number : -1;
}

const char *RCompile::GetString(int id) const
{
    // Watch and debug expressions read the strings of the program they watch.
    const RCompile *compile = this;
    while (compile->WatchResults && compile->Parent)
        compile = compile->Parent;
    if (!compile->StringPool || id <= 0 || id >= compile->StringPool->Count)
        return nullptr;
    return compile->StringPool->At<RPooledString>(id)->Text;
}
