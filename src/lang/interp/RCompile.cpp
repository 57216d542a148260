#include "lang/interp/RCompile.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/containers/RRangeList.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RMemberLayout.h"
#include "lang/interp/RMemberList.h"
#include "lang/interp/ROutputSink.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <typeinfo>

RCompile::RCompile() : QObject(nullptr)
{
    CallStack = new RList;
}

RCompile::~RCompile()
{
    RBookmarkCompile::Unbind(this);
    // Rows point into the variables, so they go first.
    RVariableRows::FreeRowLists(this);
    Clear(true);
    delete SavedExpansions[0];
    delete SavedExpansions[1];
    delete Files;
    delete CallStack;
    delete WatchResults;
}

// Small templates take their records from small heap chunks; past a few
// thousand records the arena maps large chunks.
enum : size_t {
    ArenaSmallBytes = size_t(8192) * sizeof(RVariable),
    ArenaLargeBytes = size_t(8) << 20,
};

// A large chunk, mapped on a huge-page boundary and filled at once: a few
// calls instead of a fault per page (a kernel without the advice faults as
// before). With huge, huge pages are asked for.
static void *RArenaMapLargeChunk(bool huge)
{
    const size_t hugeSize = size_t(2) << 20;
    char *mapped = static_cast<char *>(mmap(nullptr, ArenaLargeBytes + hugeSize,
                                            PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                                            -1, 0));
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char *chunk = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(mapped) + hugeSize - 1) &
                                           ~uintptr_t(hugeSize - 1));
    if (chunk > mapped)
        munmap(mapped, size_t(chunk - mapped));
    munmap(chunk + ArenaLargeBytes, size_t(mapped + hugeSize - chunk));
#ifdef MADV_HUGEPAGE
    if (huge)
        madvise(chunk, ArenaLargeBytes, MADV_HUGEPAGE);
#else
    (void)huge;
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(chunk, ArenaLargeBytes, MADV_POPULATE_WRITE);
#endif
    // Under a hypervisor that backs guest pages lazily the first write to
    // each page still pays, even after the populate: pay it here, so the
    // timing that picks the way sees the whole cost of a chunk.
    for (size_t offset = 0; offset < ArenaLargeBytes; offset += 4096)
        static_cast<volatile char *>(chunk)[offset] = 0;
    return chunk;
}

// Large chunks a compile gave back, kept for the next one (a template is
// often run again) up to a bound. Their pages stay as they are: pages
// marked free are dropped at once on some virtual machines, and writing
// them again then costs as much as a fresh chunk.
// Never destroyed: compiles may give chunks back while the program ends.
struct RArenaSpares
{
    std::mutex Lock;
    std::vector<void *> Chunks;
};
// 128 MiB at most: enough for a run of a million variables.
enum : size_t { ArenaSpareLimit = 16 };

static RArenaSpares &RArenaSpareChunks()
{
    static RArenaSpares *spares = new RArenaSpares;
    return *spares;
}

static void *RArenaTakeSpareChunk()
{
    RArenaSpares &spares = RArenaSpareChunks();
    std::lock_guard<std::mutex> guard(spares.Lock);
    if (spares.Chunks.empty())
        return nullptr;
    void *chunk = spares.Chunks.back();
    spares.Chunks.pop_back();
    return chunk;
}

static void RArenaGiveBackChunk(void *chunk)
{
    {
        RArenaSpares &spares = RArenaSpareChunks();
        std::lock_guard<std::mutex> guard(spares.Lock);
        if (spares.Chunks.size() < ArenaSpareLimit) {
            spares.Chunks.push_back(chunk);
            return;
        }
    }
    munmap(chunk, ArenaLargeBytes);
}

// One slot array of a large top-level list, kept resident for the next run.
struct RTopListSpare
{
    std::mutex Lock;
    void **Items = nullptr;
    int32_t Capacity = 0;
};
enum : int32_t { TopListSpareLeast = 1 << 17, TopListSpareMost = 1 << 23 };

static RTopListSpare &RTopListSpareSlots()
{
    static RTopListSpare *spare = new RTopListSpare;
    return *spare;
}

void RCompile::KeepTopListSlots(RQuickList *list)
{
    if (!list || typeid(*list) != typeid(RQuickList) || list->Capacity < TopListSpareLeast ||
        list->Capacity > TopListSpareMost)
        return;
    void **dropped = nullptr;
    {
        RTopListSpare &spare = RTopListSpareSlots();
        std::lock_guard<std::mutex> guard(spare.Lock);
        if (spare.Capacity >= list->Capacity)
            return;
        dropped = spare.Items;
        spare.Items = list->Items;
        spare.Capacity = list->Capacity;
    }
    delete[] dropped;
    list->Items = nullptr;
    list->Count = 0;
    list->Capacity = 0;
}

void RCompile::TakeTopListSlots(RQuickList *list)
{
    void **items = nullptr;
    int32_t capacity = 0;
    {
        RTopListSpare &spare = RTopListSpareSlots();
        std::lock_guard<std::mutex> guard(spare.Lock);
        if (spare.Capacity <= list->Capacity)
            return;
        items = spare.Items;
        capacity = spare.Capacity;
        spare.Items = nullptr;
        spare.Capacity = 0;
    }
    if (list->Count > 0)
        std::memcpy(items, list->Items, sizeof(void *) * size_t(list->Count));
    delete[] list->Items;
    list->Items = items;
    list->Capacity = capacity;
}

// 1 when huge pages filled a chunk faster the last time the two ways were
// compared, -1 when small pages did, 0 before any comparison.
static std::atomic<int> gArenaHugeFaster{0};

static Rint64 RArenaClockNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return Rint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void *RCompile::ArenaAllocateInNewChunk(size_t bytes)
{
    bool large = ArenaChunks.size() >= 2;
    size_t capacity = large ? ArenaLargeBytes : ArenaSmallBytes;
    if (bytes > capacity)
        throw std::bad_alloc();
    ArenaChunks.reserve(ArenaChunks.size() + 1);
    void *chunk = large ? RArenaTakeSpareChunk() : nullptr;
    if (chunk) {
        // A chunk an earlier compile gave back.
    } else if (large) {
        // Huge pages spare the kernel a fault per page, but where memory is
        // fragmented it compacts it first, which costs more. Chunks take
        // the way that filled faster when the two were last compared (in
        // this run, else in an earlier one); without a comparison the first
        // two chunks try both ways, and every 32nd tries the other again.
        const size_t index = ArenaChunks.size() - 2;
        const int known = gArenaHugeFaster.load(std::memory_order_relaxed);
        bool huge;
        if (ArenaHugeNs && ArenaSmallNs)
            huge = ArenaHugeNs <= ArenaSmallNs;
        else if (known)
            huge = known > 0;
        else
            huge = index == 0;
        if (index >= 2 && index % 32 == 0)
            huge = !huge;
        const Rint64 began = RArenaClockNs();
        chunk = RArenaMapLargeChunk(huge);
        (huge ? ArenaHugeNs : ArenaSmallNs) = std::max<Rint64>(RArenaClockNs() - began, 1);
        if (ArenaHugeNs && ArenaSmallNs)
            gArenaHugeFaster.store(ArenaHugeNs <= ArenaSmallNs ? 1 : -1,
                                   std::memory_order_relaxed);
    } else {
        chunk = ::operator new(capacity);
    }
    ArenaChunks.push_back(chunk);
    ArenaBase = static_cast<char *>(chunk);
    ArenaCapacity = capacity;
    ArenaUsed = bytes;
    ++ArenaAllocations;
    return chunk;
}

void RCompile::FreeArena()
{
    for (size_t i = 0; i < ArenaChunks.size(); ++i) {
        if (i < 2)
            ::operator delete(ArenaChunks[i]);
        else
            RArenaGiveBackChunk(ArenaChunks[i]);
    }
    ArenaChunks.clear();
    ArenaBase = nullptr;
    ArenaUsed = 0;
    ArenaCapacity = 0;
    ForgetLayoutFamilies();
    MemberLayouts.clear();
}

// ---------------------------------------------------------------- member lists

RArenaMemberList *RArenaMemberList::Make(RCompile *compile, int room)
{
    if (room < 1)
        room = 1;
    void *memory = compile->ArenaAllocate(sizeof(RArenaMemberList) + sizeof(void *) * size_t(room));
    RArenaMemberList *list = new (memory) RArenaMemberList;
    list->Items = list->InlineSlots();
    list->Capacity = room;
    return list;
}

RArenaMemberList::~RArenaMemberList()
{
    if (SlotsInline())
        Items = nullptr;
}

void RArenaMemberList::Clear()
{
    if (SlotsInline()) {
        Items = nullptr;
        Count = 0;
        Capacity = 0;
        return;
    }
    RQuickList::Clear();
}

void RArenaMemberList::PrepareToGrow(RQuickList *list)
{
    if (!list || typeid(*list) != typeid(RArenaMemberList))
        return;
    RArenaMemberList *arena = static_cast<RArenaMemberList *>(list);
    if (!arena->SlotsInline())
        return;
    int capacity = arena->Capacity * 2;
    void **heap = new void *[size_t(capacity)];
    if (arena->Count > 0)
        std::memcpy(heap, arena->Items, sizeof(void *) * size_t(arena->Count));
    arena->Items = heap;
    arena->Capacity = capacity;
}

RNode *RCompile::NewNode()
{
    RNode *node = new RNode();
    if (NodePoolLast)
        NodePoolLast->PoolNext = node;
    else
        NodePoolFirst = node;
    NodePoolLast = node;
    return node;
}

void RCompile::FreeNode(RNode *node)
{
    if (node->Kind == NODE_CONSTANT)
        delete node->Value;
    else if (RNode::KindOwnsName(node->Kind))
        delete[] node->Name;
    delete node;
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
    DeclarationTypes.clear();

    FrameSelected = 0;
    SelectedFrame = -1;
    SavedLocals = nullptr;
    Locals = nullptr;
    CurrentStruct = nullptr;
    InFunction = 0;

    FreeNamedConstants();
    // Families are found by type record, and those go now.
    ForgetLayoutFamilies();
    FreeTypes();
    OwnTypeCount = OwnConstantCount = -1;
    delete ReturnValue;
    ReturnValue = nullptr;
    FreeStringPool();

    if (freeVariables) {
        DropPendingStructArguments();
        if (Variables) {
            for (int i = 0; i < Variables->Count; ++i)
                FreeVariable(Variables->At<RVariable>(i));
            KeepTopListSlots(Variables);
            delete Variables;
            Variables = nullptr;
        }
        AnyColorSet = 0;
        FreeArena();
    }
    FreeFunctions();
    CloseIncludeFiles();
    if (SourceFiles) {
        for (int i = 0; i < SourceFiles->Count; ++i)
            delete SourceFiles->At<RSourceFile>(i);
        delete SourceFiles;
        SourceFiles = nullptr;
    }
    FreeLinks();
    Lines.clear();
    ControlState = 0;
    ControlNode = nullptr;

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
    TypeNames.clear();
    TemplateTypesFrom = nullptr;
    TemplateTypesCount = 0;
    ImportedTypes.clear();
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
    if (debug && node) {
        // The user chose to debug the error: stop at its line before the
        // run ends (the stop tells the status bar).
        DebugHook(node, 1);
    }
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

RNode *RCompile::ReportNodeError(RNode *node, const char *text)
{
    return CompileError(node, "%s", text);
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
    RProgress *progress = RProgress::GetForThread();
    int cancelled = progress && progress->IsCancelled() ? 1 : 0;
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
    WriteErrorLine(line, column, message, cancelled ? nullptr : debug);
}

void RCompile::WriteErrorLine(int line, int column, const char *message, int *debug)
{
    RProgress *progress = RProgress::GetForThread();
    int cancelled = progress && progress->IsCancelled() ? 1 : 0;
    QString prefix = QStringLiteral("<span style=\"background-color:%1;\"><font color=\"%2\">")
                         .arg(GetThemeColor(THEME_OUTPUT_ERROR_BG).name(),
                              GetThemeColor(THEME_OUTPUT_ERROR_FG).name());
    QString suffix = QStringLiteral("</font></span> \n");

    int shownLine = line;
    int fileIndex = 0;
    if (line > 0 && line <= static_cast<int>(Lines.size())) {
        shownLine = Lines[static_cast<size_t>(line - 1)].Line + 1;
        fileIndex = Lines[static_cast<size_t>(line - 1)].File;
    }
    const RSourceFile *include = nullptr;
    if (fileIndex > 0 && SourceFiles && fileIndex < SourceFiles->Count)
        include = SourceFiles->At<RSourceFile>(fileIndex);

    ROutputSink *sink = ROutputSink::Get();
    sink->FlushOutput();
    // The message may quote the program text: escaped for the HTML line.
    QString text = EscapeHtml(QString::fromUtf8(message));
    QString body;
    if (!include) {
        body = column != -1
                   ? QStringLiteral("*ERROR Line %1(%2): %3").arg(shownLine).arg(column).arg(text)
                   : QStringLiteral("*ERROR Line %1: %2").arg(shownLine).arg(text);
    } else {
        // The path comes from the program text: escape it for the HTML line.
        QString name = include->Path.toHtmlEscaped();
        body = column != -1
                   ? QStringLiteral("*ERROR (%1) Line %2(%3): %4")
                         .arg(name)
                         .arg(shownLine)
                         .arg(column)
                         .arg(text)
                   : QStringLiteral("*ERROR (%1) Line %2: %3").arg(name).arg(shownLine).arg(text);
    }
    EndOpenOutputLine();
    EmitOutput(1, 7, prefix + body + suffix);

    if (IsInspector || CurrentFunction || OnDemandVariable)
        return;
    // With a bridge the window is told and answers (waited for unless the
    // run is cancelled); without one the installed sink hears of it.
    RCompileConnect *connect = Connect;
    auto showErrorLine = [&](int isInclude, const QString &name, int askToLoad, int shown,
                             int *debugFlag, int fromWorkspace) {
        if (!connect) {
            sink->ShowErrorLine(isInclude, RunMode, name, cancelled, askToLoad, shown, -1, 0,
                                debugFlag, fromWorkspace);
            return;
        }
        auto emitLine = [&] {
            emit connect->onShowErrorLine(isInclude, RunMode, name, cancelled, askToLoad, shown, -1,
                                          0, debugFlag, fromWorkspace);
        };
        if (cancelled)
            emitLine();
        else
            connect->Request(emitLine);
    };
    if (!include) {
        showErrorLine(0, FileName, 1, shownLine, debug, RunOption);
    } else {
        showErrorLine(0, FileName, 0, include->MainLine + 1, nullptr, 0);
        showErrorLine(1, include->Path, 1, shownLine, debug, RunOption);
    }
}

void RCompile::ReportWarning(int line, const char *text)
{
    RCompileReport report;
    report.ReportKind = RCompileReport::Warning;
    report.Line = line;
    report.Text = QString::fromUtf8(text);
    Reports.append(report);

    ROutputSink::Get()->FlushOutput();
    QString prefix =
        QStringLiteral("</font><span style=\"background-color:%1;\"><font color=\"%2\">")
            .arg(GetThemeColor(THEME_OUTPUT_WARNING_BG).name(),
                 GetThemeColor(THEME_OUTPUT_WARNING_FG).name());
    QString suffix = QStringLiteral("</font></span><font color=\"%1\"> \n")
                         .arg(GetThemeColor(THEME_OUTPUT_FG).name());
    int shownLine = line;
    int fileIndex = 0;
    if (line > 0 && line <= static_cast<int>(Lines.size())) {
        shownLine = Lines[static_cast<size_t>(line - 1)].Line + 1;
        fileIndex = Lines[static_cast<size_t>(line - 1)].File;
    }
    QString body;
    if (fileIndex > 0 && SourceFiles && fileIndex < SourceFiles->Count)
        body = QStringLiteral("*WARNING (%1) Line %2: %3")
                   .arg(SourceFiles->At<RSourceFile>(fileIndex)->Path.toHtmlEscaped())
                   .arg(shownLine)
                   .arg(EscapeHtml(report.Text));
    else
        body = QStringLiteral("*WARNING Line %1: %2")
                   .arg(shownLine)
                   .arg(EscapeHtml(report.Text));
    EndOpenOutputLine();
    EmitOutput(1, 3, prefix + body + suffix);
}

int RCompile::OnParserError(int line, int column, const char *text)
{
    FlushPendingOutput();
    if (text && strcmp(text, "parse error") == 0)
        text = "Syntax error.";
    ReportError(line, column, text ? text : "", nullptr);
    return 0;
}

void RCompile::PreprocessError(int line, int column, const char *format, ...)
{
    char buffer[MessageBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    buffer[sizeof buffer - 1] = 0;
    FlushPendingOutput();
    const char *text = strcmp(buffer, "parse error") == 0 ? "Syntax error." : buffer;
    ReportError(line, column, text, nullptr);
    throw ERuntimeError(LastError);
}

void RCompile::OnParserWarning(int line, int ignored, int kind, const char *text)
{
    (void)ignored;
    if (!IsWarningShown(kind))
        return;
    if (WarningCount < MaxShownWarnings)
        ReportWarning(line, text);
    else if (WarningCount == MaxShownWarnings)
        ReportWarning(line, "Too many warnings to display.");
    ++WarningCount;
}

void RCompile::RestartProgress()
{
    RProgress *progress = RunProgress;
    if (!progress || progress->IsRunning())
        return;
    if (RunMode != RUN_TEMPLATE) {
        progress->Start(-1, false, false);
        return;
    }
    progress->Start(File ? File->Size() : 0, false, false);
    if (Position > 0)
        progress->Update(Position);
}

void RCompile::FlushPendingOutput()
{
    if (PendingOutput.isEmpty())
        return;
    WriteOutput(0, 9, PendingOutput);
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
    EmitOutput(mayShow, flags, text);
}

void RCompile::EmitOutput(int mayShow, int flags, const QString &text)
{
    if (IsInspector || IsBookmark || OnDemandVariable || CurrentFunction) {
        // Special compile modes show a trace of their output in the status bar.
        QString trace = StripHtml(text.section(QLatin1Char('\n'), 0, 0));
        if (IsInspector && !IsBookmark) {
            ShowStatusWarning(QStringLiteral("Inspector template: ") + trace, -1);
            return;
        }
        if (OnDemandVariable) {
            QString name = QString::fromUtf8(OnDemandVariable->Name ? OnDemandVariable->Name : "");
            if (IsBookmark) {
                ShowStatusWarning(QStringLiteral("Defining bookmark '") + name +
                                      QStringLiteral("': ") + trace,
                                  -1);
                return;
            }
            if (flags & 4)
                ShowStatusWarning(QStringLiteral("Defining variable '") + name +
                                      QStringLiteral("': ") + trace,
                                  -1);
        } else if (CurrentFunction && !CustomCall && (flags & 4) && !Paused) {
            if (CurrentFunction->Node && CurrentFunction->Node->Name)
                ShowStatusWarning(QStringLiteral("Function '") +
                                      QString::fromUtf8(CurrentFunction->Node->Name) +
                                      QStringLiteral("': ") + trace,
                                  -1);
            if (CurrentFunction->Expression)
                ShowStatusWarning(QStringLiteral("Expression: ") + trace, -1);
        } else if (CurrentFunction && CustomCall) {
            // A row's read, write, name or comment function: the status bar
            // names the row, since the views ask for its text themselves.
            if (flags & 4) {
                QString row = RRowTexts::GetRowName(this, CustomCall, false);
                if (CurrentFunction->Node && CurrentFunction->Node->Name)
                    ShowStatusWarning(QStringLiteral("Function '") +
                                          QString::fromUtf8(CurrentFunction->Node->Name) +
                                          QStringLiteral("' for '") + row + QStringLiteral("': ") +
                                          trace,
                                      -1);
                if (CurrentFunction->Expression)
                    ShowStatusWarning(QStringLiteral("Expression for '") + row +
                                          QStringLiteral("': ") + trace,
                                      -1);
            }
            if (Paused)
                return;
        }
    }
    QString whole = text;
    if (flags & 2)
        whole += (flags & 1) ? QStringLiteral("<br>\n") : QStringLiteral("\n");
    if (!whole.isEmpty()) {
        // A line feed breaks a line of plain text only; HTML breaks at <br>.
        OutputLineOpen = (flags & 1) ? !whole.trimmed().endsWith(QLatin1String("<br>"),
                                                                 Qt::CaseInsensitive)
                                     : !whole.endsWith(QLatin1Char('\n'));
    }
    ROutputSink::Get()->LogOutput(whole, mayShow ? 0 : -1, (flags & 1) != 0, RunMode,
                                  (flags & 8) != 0);
}

void RCompile::EndOpenOutputLine()
{
    // Only where the line that follows reaches the panel as well.
    if (!OutputLineOpen || (IsInspector && !IsBookmark) || (OnDemandVariable && IsBookmark))
        return;
    OutputLineOpen = false;
    ROutputSink::Get()->LogLineBreak(RunMode);
}

void RCompile::StoreReturnValue(const RValue &value, bool print)
{
    if (!ReturnValue)
        ReturnValue = new RValue;
    ReturnValue->Assign(value);
    if (print) {
        char text[RValue::FormatBufferSize + 300];
        FormatReturnValue(text, sizeof text, true);
        // A line of its own: what follows, in the panel or in the shell
        // after a batch run, starts on the next line.
        Output(0, 0, "%s\n", text);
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
    // Room for a string result's first 256 characters and the terminator.
    constexpr int kStringCut = 256;
    char value[std::max(int(RValue::FormatBufferSize), kStringCut + 1)];
    value[0] = 0;
    if (ReturnValue->IsCString()) {
        int length = std::max(0, std::min(ReturnValue->CStrLen(), kStringCut));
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
        return R_FAIL;
    RValue converted;
    if (RValue::Convert(&converted, ReturnValue, RV_INT, false) < 0)
        return R_FAIL;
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
