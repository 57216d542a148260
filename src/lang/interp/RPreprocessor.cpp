// The preprocessor: directives, defined names and the line map, written to
// one temporary file that the scanner reads.
#include "base/containers/RList.h"
#include "base/files/RFileUtils.h"
#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RNativeCall.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// The preprocessed text may grow to this floor plus a multiple of the bytes
// read from the program and its includes: far above what real programs
// reach, yet small enough that a define expanding into itself stops soon.
constexpr Rint64 kOutputFloor = Rint64(8) << 20;
// The growth limit is checked in Poll: for example, after 1 MB has been read (1 << 20 bytes), the
// text may reach 8 MB + 64 MB = 72 MB before the run stops.
constexpr Rint64 kOutputPerInputByte = 64;
// Characters read or written between two looks at the progress.
constexpr Rint64 kPollInterval = Rint64(1) << 16;
} // namespace

// Working state of one preprocessing run.
class RPreprocessorRun
{
public:
    // MaxIncludeDepth is checked before each include is opened, and MaxExpansionDepth bounds the
    // recursion of Expand; MaxWord and MaxRest cap ReadWord and ReadRestOfLine, whose excess stays
    // in the input.
    enum { MaxIncludeDepth = 32, MaxWord = 8094, MaxRest = 8093, MaxExpansionDepth = 50 };

    RCompile *Compile;
    // The stream being read; it changes on each #include and on each return to a parent file.
    FILE *In = nullptr;
    FILE *Out = nullptr;
    RProgress *Progress = nullptr;
    Rint64 Read = 0;    // characters read from every source
    Rint64 Written = 0; // characters of preprocessed text
    Rint64 NextPoll = kPollInterval;
    // Index into Compile->SourceFiles; 0 is the compiled file, so only lines of index 0 advance
    // MainLine.
    int FileIndex = 0;
    int Line = 1;     // 1-based line of the current file
    int MainLine = 1; // 1-based line of the compiled file
    // Number of include files open above the compiled file, raised on #include and lowered in
    // EndOfFile.
    int Depth = 0;
    bool BlockComment = false;
    bool LineComment = false;
    bool InString = false;
    bool InChar = false;
    bool AtLineStart = true;
    bool Skipping = false;
    // 0 outside any #ifdef, 1 in a taken branch, 2 in a branch not taken, 3 in an #else after a
    // branch not taken, 4 in an #else after a taken branch; 2 and 4 skip text.
    int State = 0;
    // States of the enclosing conditionals, pushed by #ifdef/#ifndef and popped by #endif;
    // Stack[0] is always the top-level state 0.
    std::vector<int> Stack;
    std::map<std::string, std::string> Defines;
    // Filter on the first character of every name added by #define, so most identifiers skip the
    // map lookup; #undef leaves it set, which only costs a lookup.
    bool FirstChar[256] = {};
    // Until the first #define, Run copies identifiers character by character without collecting
    // them.
    bool AnyDefine = false;
    // Count of leading lines of the compiled file whose text is dropped while their breaks are
    // kept.
    int BlankLines = 0;
    int LastByte = -1; // last character written to the preprocessed text

    explicit RPreprocessorRun(RCompile *compile) : Compile(compile) {}

    int LineCount() const { return Compile->GetPreprocessedLineCount(); }
    // One entry per line break written, so entry k describes preprocessed line k + 1 and MapLine
    // can index by line - 1.
    void AddEntry(int line, int file) { Compile->Lines.push_back(RLineMapEntry{line, file}); }
    // Text inside a skipped #ifdef/#else branch is dropped here and in PutText; Emit itself writes
    // unconditionally, so its callers check Skipping first.
    void Put(int c)
    {
        if (!Skipping)
            Emit(c);
    }
    void PutText(const char *text)
    {
        if (Skipping)
            return;
        const size_t length = strlen(text);
        if (length == 0)
            return;
        fwrite(text, 1, length, Out);
        // Kept for EmitBreak, which must know whether the text ends in a lone "\r".
        LastByte = static_cast<unsigned char>(text[length - 1]);
        Grew(Rint64(length));
    }
    void Emit(int c)
    {
        putc(c, Out);
        LastByte = c;
        Grew(1);
    }
    // A lone "\n" straight after a lone "\r" (a file ending in "\r" followed
    // by its #include line's "\n") would scan as one "\r\n" break while the
    // line map holds two lines; it is written as "\r" to stay two breaks.
    void EmitBreak(int c)
    {
        Emit(c == '\n' && LastByte == '\r' ? '\r' : c);
    }
    void Grew(Rint64 count)
    {
        // Polls when read plus written characters pass NextPoll, so a long expansion with no
        // reading still reaches the size check.
        Written += count;
        if (Written + Read >= NextPoll)
            Poll();
    }
    void Poll();

    int Get()
    {
        // Read counts every call, including calls that return EOF and re-reads of a character
        // pushed back by Unget.
        if (++Read + Written >= NextPoll)
            Poll();
        return getc(In);
    }
    void Unget(int c)
    {
        // Only one character is pushed back at a time; an EOF is never pushed, so the next Get
        // sees EOF again.
        if (c != EOF)
            ungetc(c, In);
    }

    // A line break was read (c is '\r' or '\n'): copies it and moves the
    // counters. With map false the joined lines of a definition add no entry.
    void LineBreak(int c, bool write, bool map)
    {
        // "\r\n" is consumed as one break and copied as two bytes; a "\r" followed by anything
        // else is one break and the other character stays in the input.
        bool crlf = false;
        if (c == '\r') {
            int next = Get();
            if (next == '\n')
                crlf = true;
            else
                Unget(next);
        }
        // A skipped line adds neither an entry nor a break; the map stays right because later
        // entries carry the advanced Line.
        if (write && !Skipping) {
            if (map)
                AddEntry(Line, FileIndex);
            if (crlf) {
                Emit('\r');
                Emit('\n');
            } else {
                EmitBreak(c);
            }
        }
        // Line comments end at the break and so do string and character literals, so an unclosed
        // quote never spans lines.
        ++Line;
        if (FileIndex == 0)
            ++MainLine;
        AtLineStart = true;
        LineComment = false;
        InString = false;
        InChar = false;
    }

    [[noreturn]] void Fail(const char *message)
    {
        // PreprocessError is called with -1 as its second argument and the current preprocessed
        // line count as the line.
        Compile->PreprocessError(LineCount(), -1, "%s", message);
    }

    static bool IsIdentStart(int c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool IsIdentChar(int c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

    void Run();
    void ReadIdentifier(int first);
    void Expand(const std::string &value, int depth);
    void Directive();
    std::string ReadWord(int limit);
    std::string ReadRestOfLine();
    void SkipBlanks();
    bool ReadFileName(const char *expectMessage, const char *newlineMessage, std::string *name);
    void RecomputeSkipping(int popped);
    bool EndOfFile();
};

// Stops the run when the user cancels, and when the text has grown far past
// anything its sources explain (a define that doubles itself 40 times).
void RPreprocessorRun::Poll()
{
    // NextPoll is moved first, so the next check comes kPollInterval characters later whatever
    // this call does.
    NextPoll = Read + Written + kPollInterval;
    if (Progress) {
        Progress->Update(-1);
        if (Progress->IsCancelled())
            throw ECompileCancelled();
    }
    // The limit grows with the input read, so a large program with many includes gets room in
    // proportion.
    const Rint64 limit = kOutputFloor + kOutputPerInputByte * Read;
    if (Written > limit)
        Compile->PreprocessError(LineCount(), -1,
                                 "Preprocessed text too large (over %lld MB). Check for #define "
                                 "constants that expand too much.",
                                 static_cast<long long>(limit >> 20));
}

void RPreprocessorRun::SkipBlanks()
{
    int c;
    while ((c = Get()) == ' ' || c == '\t') {
    }
    Unget(c);
}

std::string RPreprocessorRun::ReadWord(int limit)
{
    std::string word;
    int c;
    // A digit is accepted from the first character on; the caller checks that a name is not empty,
    // not that it starts with a letter.
    while ((c = Get()) != EOF && IsIdentChar(c)) {
        // Example with MaxWord 8094: an 8100-character name yields its first 8094 characters and
        // the other six are read on as program text.
        if (static_cast<int>(word.size()) >= limit) {
            Unget(c); // the rest is read on as program text
            return word;
        }
        word += static_cast<char>(c);
    }
    Unget(c);
    return word;
}

// The rest of a directive line without leading blanks and comments; the
// line break stays in the input.
std::string RPreprocessorRun::ReadRestOfLine()
{
    // Comments are removed while reading, so "#undef X // note" yields an empty rest and passes
    // the check for an empty line end.
    SkipBlanks();
    std::string rest;
    bool inComment = false;
    for (;;) {
        int c = Get();
        if (c == EOF)
            break;
        if (c == '\r' || c == '\n') {
            Unget(c);
            break;
        }
        if (inComment) {
            if (c == '*') {
                int next = Get();
                if (next == '/')
                    inComment = false;
                else
                    Unget(next);
            }
            continue;
        }
        if (c == '/') {
            int next = Get();
            if (next == '/') {
                while ((c = Get()) != EOF && c != '\r' && c != '\n') {
                }
                Unget(c);
                break;
            }
            if (next == '*') {
                inComment = true;
                continue;
            }
            Unget(next);
        }
        // Characters beyond MaxRest stay in the input and are read as program text after the
        // directive.
        if (static_cast<int>(rest.size()) >= MaxRest) {
            Unget(c);
            break;
        }
        rest += static_cast<char>(c);
    }
    if (inComment) {
        // The comment goes on after this line.
        PutText("/*");
        BlockComment = true;
    }
    return rest;
}

void RPreprocessorRun::RecomputeSkipping(int popped)
{
    // The result skips when the current state (passed in) or any enclosing state is 2 or 4.
    // Example: "#ifdef A" (A undefined, state 2) around "#ifdef B" (defined, state 1): Stack is
    // {0, 2}, so Stack[1] keeps skipping on.
    bool skip = popped == 2 || popped == 4;
    // Starts at 1 because Stack[0] is the top-level state, which never skips.
    for (size_t i = 1; i < Stack.size(); ++i)
        if (Stack[i] == 2 || Stack[i] == 4)
            skip = true;
    Skipping = skip;
}

bool RPreprocessorRun::ReadFileName(const char *expectMessage, const char *newlineMessage,
                                    std::string *name)
{
    SkipBlanks();
    int c = Get();
    // Either "…" or <…> is accepted; the name ends at the first '"' or '>', whichever opened it.
    if (c != '"' && c != '<')
        Fail(expectMessage);
    for (;;) {
        c = Get();
        if (c == EOF || c == '\r' || c == '\n')
            Fail(newlineMessage);
        if (c == '"' || c == '>')
            break;
        // A name longer than MaxRest is reported with the newline message.
        if (name->size() >= MaxRest)
            Fail(newlineMessage);
        *name += static_cast<char>(c);
    }
    return true;
}

void RPreprocessorRun::Directive()
{
    SkipBlanks();
    std::string word = ReadWord(MaxWord);
    // Conditionals are handled even inside skipped text so that nesting stays balanced and the
    // matching #else/#endif is found.
    bool conditional = word == "ifdef" || word == "ifndef" || word == "else" || word == "endif";
    if (Skipping && !conditional) {
        int c;
        // The rest of a skipped directive is dropped up to the line break, which stays in the
        // input so Run still counts the line.
        while ((c = Get()) != EOF && c != '\r' && c != '\n') {
        }
        Unget(c);
        return;
    }
    // Blanks and comments before '#' leave AtLineStart set, so indented directives are accepted.
    if (!AtLineStart)
        Fail("Preprocessor directive (#) must be first non-whitespace character on a line.");

    // Used by the directives that take no more text on their line; anything left after comments
    // are removed is an error.
    auto requireEmptyRest = [&]() {
        if (!ReadRestOfLine().empty())
            Fail("Expecting a newline after pre-processor directive.");
    };

    if (word == "error") {
        std::string rest = ReadRestOfLine();
        // Escaped where the error line is built.
        Compile->PreprocessError(LineCount(), -1, "Error: %s", rest.c_str());
    } else if (word == "warning") {
        std::string rest = ReadRestOfLine();
        Compile->ReportWarning(LineCount(), rest.c_str());
    } else if (word == "include") {
        std::string name;
        ReadFileName("Expecting \" or < after include statement.",
                     "Newline in constant. Expecting \" or > after include file name.", &name);
        // The depth is checked before the file is opened, so a file that includes itself fails
        // after 32 levels instead of opening files without end.
        if (Depth >= MaxIncludeDepth)
            Fail("Include files nested too deeply. Check for recursive includes.");
        RSourceFile *current = Compile->SourceFiles->At<RSourceFile>(FileIndex);
        // Saved so EndOfFile can resume the parent at the line of its #include.
        current->SavedLine = Line;
        int index = -1;
        FILE *stream = Compile->OpenIncludeFile(QString::fromLocal8Bit(name.c_str()), &index);
        if (!stream)
            Fail("Could not locate include file.");
        RSourceFile *record = Compile->SourceFiles->At<RSourceFile>(index);
        record->ParentIndex = FileIndex;
        // The #include line's 0-based number in the compiled file.
        record->MainLine = MainLine - 1;
        record->SavedLine = 0;
        // The parent's stream is kept in its record so EndOfFile can resume reading it and a
        // failure can close it.
        current->Stream = In;
        Compile->Lines.back() = RLineMapEntry{0, index};
        In = stream;
        FileIndex = index;
        Line = 1;
        ++Depth;
    } else if (word == "link") {
        std::string name;
        ReadFileName("Expecting \" or < after link statement.",
                     "Newline in constant. Expecting \" or > after link file name.", &name);
        Compile->AddLink(QString::fromLocal8Bit(name.c_str()));
    } else if (word == "endlink") {
        Compile->EndLink();
    } else if (word == "define") {
        SkipBlanks();
        std::string name = ReadWord(MaxWord);
        if (name.empty())
            Fail("Error in define. Identifier expected.");
        // A name followed by '(' is refused; anything other than a blank or a break after the name
        // is also refused.
        int c = Get();
        if (c == '(')
            Fail("Macros not currently supported in defines.");
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            Fail("Expecting whitespace or newline after define identifier.");
        Unget(c);
        // The value: the rest of the line, joined over backslash-newline.
        std::string value;
        for (;;) {
            std::string part = ReadRestOfLine();
            int next = Get();
            // A part ending in a backslash followed by a break continues the value. Example:
            // "#define X a \" then "b" gives "a " + "\n" + "b", since the next part's leading
            // blanks are skipped.
            if (!part.empty() && part.back() == '\\' && (next == '\r' || next == '\n')) {
                part.pop_back();
                value += part;
                // The break is kept in the value in its own form, so an expansion reproduces the
                // original line structure.
                if (next == '\r') {
                    int lf = Get();
                    if (lf == '\n')
                        value += "\r\n";
                    else {
                        Unget(lf);
                        value += '\r';
                    }
                } else {
                    value += '\n';
                }
                // Joined lines write no break and add no entry; Line still advances so later
                // entries name the right source line.
                ++Line;
                if (FileIndex == 0)
                    ++MainLine;
                continue;
            }
            Unget(next);
            value += part;
            break;
        }
        // Redefining a name with the same value is accepted; any other value is an error, and the
        // first value stays.
        auto found = Defines.find(name);
        if (found != Defines.end()) {
            if (found->second != value)
                Compile->PreprocessError(LineCount(), -1,
                                         "Define of '%s' does not match the previous definition.",
                                         name.c_str());
        } else {
            Defines[name] = value;
            FirstChar[static_cast<unsigned char>(name[0])] = true;
            AnyDefine = true;
        }
    } else if (word == "undef") {
        SkipBlanks();
        std::string name = ReadWord(MaxWord);
        if (name.empty())
            Fail("Error in undef. Identifier expected.");
        // Removing a name that was never defined is not an error.
        Defines.erase(name);
        requireEmptyRest();
    } else if (word == "ifdef" || word == "ifndef") {
        SkipBlanks();
        std::string name = ReadWord(MaxWord);
        if (name.empty())
            Fail("Error in ifdef or ifndef. Identifier expected.");
        // Only Defines is consulted here, so the predefined names set in Preprocess act in
        // #ifdef/#ifndef.
        bool defined = Defines.count(name) != 0;
        Stack.push_back(State);
        // "#ifdef" with the name defined, or "#ifndef" with it undefined, gives state 1; the other
        // two cases give state 2.
        State = (word == "ifdef") == defined ? 1 : 2;
        RecomputeSkipping(State);
        requireEmptyRest();
    } else if (word == "else") {
        // A second #else in the same conditional finds state 3 or 4 and fails.
        if (State != 1 && State != 2)
            Fail("Unexpected #else statement.");
        // A taken branch (1) becomes a skipped #else (4); a skipped branch (2) becomes an active
        // #else (3), which is passed as 0 so that only enclosing states decide.
        State = State == 1 ? 4 : 3;
        RecomputeSkipping(State == 4 ? 4 : 0);
        requireEmptyRest();
    } else if (word == "endif") {
        if (Stack.empty())
            Fail("Unexpected #endif statement.");
        // The enclosing state returns and the skipping is recomputed from it and the remaining
        // stack.
        State = Stack.back();
        Stack.pop_back();
        RecomputeSkipping(State);
        requireEmptyRest();
    } else {
        Compile->PreprocessError(LineCount(), -1, "Unknown pre-processor directive '%s'.",
                                 word.c_str());
    }
}

// Copies a define's value to the output, expanding names inside it recursively. Example: "#define
// A B" and "#define B 1" expand A at depth 1 and B at depth 2; "#define A B" with "#define B A"
// fails once the depth passes 50.
void RPreprocessorRun::Expand(const std::string &value, int depth)
{
    if (depth > MaxExpansionDepth)
        Fail("Error expanding #define constant. Could be a recursive definition.");
    char quote = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // Text inside quotes is copied as it is, so names inside a string are never expanded; a
        // backslash copies the next character, so an escaped quote does not close the string.
        if (quote) {
            Put(c);
            if (c == '\\' && i + 1 < value.size())
                Put(value[++i]);
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            Put(c);
        } else if (c == '\r' || c == '\n') {
            // Each break in a joined value adds an entry with Line - 1, the 0-based number of the
            // line using the constant, so every output line of the expansion maps back to that
            // line.
            if (Skipping)
                continue;
            AddEntry(Line - 1, FileIndex);
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
                Emit(c);
                Emit(value[++i]);
            } else {
                EmitBreak(c);
            }
        } else if (IsIdentStart(static_cast<unsigned char>(c))) {
            size_t start = i;
            while (i + 1 < value.size() && IsIdentChar(static_cast<unsigned char>(value[i + 1])))
                ++i;
            std::string name = value.substr(start, i - start + 1);
            // The FirstChar test avoids the map lookup for names that cannot be defined.
            auto found =
                FirstChar[static_cast<unsigned char>(name[0])] ? Defines.find(name) : Defines.end();
            if (found != Defines.end())
                Expand(found->second, depth + 1);
            else
                PutText(name.c_str());
        } else {
            Put(c);
        }
    }
    // Anything expanded counts as text on the line, so a later '#' on that line is refused.
    AtLineStart = false;
}

void RPreprocessorRun::ReadIdentifier(int first)
{
    // Collects the whole identifier from first, then either expands it with depth 1 or writes it
    // unchanged.
    std::string name(1, static_cast<char>(first));
    int c;
    while ((c = Get()) != EOF && IsIdentChar(c))
        name += static_cast<char>(c);
    Unget(c);
    AtLineStart = false;
    if (FirstChar[static_cast<unsigned char>(first)]) {
        auto found = Defines.find(name);
        if (found != Defines.end()) {
            Expand(found->second, 1);
            return;
        }
    }
    PutText(name.c_str());
}

// At the end of a stream: back to the parent file, or true at the end of
// the compiled file.
bool RPreprocessorRun::EndOfFile()
{
    // The compiled file's stream is closed by Preprocess, not here.
    if (FileIndex == 0)
        return true;
    RSourceFile *record = Compile->SourceFiles->At<RSourceFile>(FileIndex);
    // The included stream is closed at once, so at most the chain of open includes holds files.
    fclose(In);
    record->Stream = nullptr;
    --Depth;
    FileIndex = record->ParentIndex;
    RSourceFile *parent = Compile->SourceFiles->At<RSourceFile>(FileIndex);
    In = parent->Stream;
    Line = parent->SavedLine;
    InString = InChar = LineComment = false;
    // The rest of the #include line follows.
    AtLineStart = false;
    return false;
}

void RPreprocessorRun::Run()
{
    // Leading lines blanked as one comment, keeping the document's numbers.
    while (BlankLines > 0) {
        // Characters on the blanked lines are read and dropped; only the breaks are written, each
        // with a map entry, so BlankLines 3 leaves three empty lines in place of the first three.
        int c = Get();
        if (c == EOF)
            break;
        if (c == '\r' || c == '\n') {
            LineBreak(c, true, true);
            --BlankLines;
        }
    }
    for (;;) {
        int c = Get();
        if (c == EOF) {
            // EndOfFile switches back to the parent at the end of an include; the loop ends only
            // at the end of the compiled file.
            if (EndOfFile())
                break;
            continue;
        }
        if (c == '\r' || c == '\n') {
            LineBreak(c, true, true);
            continue;
        }
        // The states are checked in this order, so inside a comment quotes and '#' are plain text,
        // and inside a string "//" is plain text.
        if (BlockComment) {
            Put(c);
            if (c == '*') {
                int next = Get();
                if (next == '/') {
                    Put(next);
                    BlockComment = false;
                } else {
                    Unget(next);
                }
            }
            continue;
        }
        if (LineComment) {
            Put(c);
            continue;
        }
        if (InString || InChar) {
            Put(c);
            if (c == '\\') {
                int next = Get();
                // A backslash before a break is copied with the break; LineBreak then also ends
                // the string state.
                if (next == '\r' || next == '\n')
                    LineBreak(next, true, true);
                else if (next != EOF)
                    Put(next);
            } else if ((InString && c == '"') || (InChar && c == '\'')) {
                InString = InChar = false;
            }
            continue;
        }
        // Blanks are copied without clearing AtLineStart, so a directive may follow them.
        if (c == ' ' || c == '\t') {
            Put(c);
            continue;
        }
        if (c == '"' || c == '\'') {
            Put(c);
            (c == '"' ? InString : InChar) = true;
            AtLineStart = false;
            continue;
        }
        if (c == '/') {
            int next = Get();
            // A single '/' is division; the character after it is pushed back and read again on
            // the next pass.
            if (next == '/' || next == '*') {
                Put(c);
                Put(next);
                (next == '/' ? LineComment : BlockComment) = true;
                continue;
            }
            Unget(next);
            Put(c);
            AtLineStart = false;
            continue;
        }
        if (c == '#') {
            const int file = FileIndex;
            Directive();
            // An #include leaves the reader at the first line of the new file.
            AtLineStart = FileIndex != file;
            continue;
        }
        // Names are collected only once a #define exists; otherwise each character goes through
        // the fallback Put.
        if (AnyDefine && IsIdentStart(c)) {
            ReadIdentifier(c);
            continue;
        }
        Put(c);
        AtLineStart = false;
    }
    // An entry for the last main line is added first so that the error is reported against the end
    // of the compiled file.
    if (!Stack.empty()) {
        AddEntry(MainLine - 1, 0);
        Fail("Expecting #endif statement. Unexpected end of file.");
    }
    if (Compile->IsLinkOpen()) {
        AddEntry(MainLine - 1, 0);
        Fail("Expecting #endlink statement. Unexpected end of file.");
    }
}

// ---------------------------------------------------------------- RCompile side

static std::atomic<RPageCopyWriter> gPageCopyWriter{nullptr};

void InstallPageCopyWriter(RPageCopyWriter writer)
{
    // Stored atomically, so OpenIncludeFile sees either the old or the new writer; a null writer
    // turns page copies off.
    gPageCopyWriter.store(writer);
}

// Sources are regular files only: a device or a FIFO would feed the
// preprocessor without end, and a FIFO would block the open itself.
// Returns null with *notRegular set when the path is something else.
static FILE *OpenForReading(const QString &path, bool *notRegular = nullptr)
{
    if (notRegular)
        *notRegular = false;
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO; the type is checked only
    // after the open succeeds.
    int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (notRegular)
            *notRegular = true;
        close(fd);
        return nullptr;
    }
    // Blocking mode is restored for the regular file before it is wrapped in a stdio stream.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *stream = fdopen(fd, "rb");
    // If fdopen fails the descriptor is closed here, since no stream owns it.
    if (!stream)
        close(fd);
    return stream;
}

// Ends a preprocessing run's progress however the run ends.
class RPreprocessProgress
{
public:
    // Begin(-1) starts a progress; the destructor ends it on a return or an exception alike.
    RPreprocessProgress() : m_progress(RProgress::Begin(-1)) {}
    ~RPreprocessProgress()
    {
        if (m_progress)
            m_progress->End();
    }
    RProgress *Get() const { return m_progress; }
    RPreprocessProgress(const RPreprocessProgress &) = delete;
    RPreprocessProgress &operator=(const RPreprocessProgress &) = delete;

private:
    RProgress *m_progress;
};

static void ShowTempFolderError(RConfig *config)
{
    ShowError(QStringLiteral("Error in compiling. Could not write to a temporary file in the "
                             "directory '%1'. Please choose a different Temp Directory in the "
                             "'Directories' page of the '%2' dialog.")
                  .arg(config->GetTempDirectory(true), GetOptionsMenuText()));
}

FILE *RCompile::Preprocess(const QString &path, int runMode, int blankLines)
{
    bool notRegular = false;
    FILE *in = OpenForReading(path, &notRegular);
    if (!in) {
        ShowError(notRegular ? QStringLiteral("The file '") + path +
                                   QStringLiteral("' is not a regular file.")
                             : QStringLiteral("Error opening file '") + path + QStringLiteral("'."));
        return nullptr;
    }
    RConfig fallback;
    RConfig *config = gConfig ? gConfig : &fallback;
    // Made exclusively with mode 0600 in the private temporary folder, and
    // unlinked at once: the open stream is all the scanner needs, and a
    // killed process leaves nothing behind.
    QString tempName = config->MakeTempFileName(0);
    // The "e" mode sets close-on-exec and "b" keeps bytes as they are; an empty temp name yields
    // no stream and the same error.
    FILE *out = tempName.isEmpty()
                    ? nullptr
                    : fopen(QFile::encodeName(tempName).constData(), "w+be");
    if (!tempName.isEmpty())
        QFile::remove(tempName);
    if (!out) {
        fclose(in);
        ShowTempFolderError(config);
        return nullptr;
    }

    // Streams and page copies of a previous run are released before its records are deleted.
    CloseIncludeFiles();
    if (SourceFiles) {
        for (int i = 0; i < SourceFiles->Count; ++i)
            delete SourceFiles->At<RSourceFile>(i);
        SourceFiles->Clear();
    } else {
        SourceFiles = new RList;
    }
    // The compiled file is always record 0, which FileIndex 0 and MapLine rely on.
    RSourceFile *main = new RSourceFile;
    main->Stream = in;
    main->Path = FileName;
    SourceFiles->Append(main);
    Lines.clear();
    Lines.push_back(RLineMapEntry{0, 0});

    RPreprocessProgress progress;
    RPreprocessorRun run(this);
    run.In = in;
    run.Out = out;
    run.Progress = progress.Get();
    run.BlankLines = blankLines;
    // These names are entered straight into the map with empty values, without setting FirstChar
    // or AnyDefine.
    for (const char *name : {"_ORVOEDITOR", "_ORVO_MAC", "_ORVO_64BIT"})
        run.Defines[name] = "";
    if (runMode != RUN_TEMPLATE)
        run.Defines["_ORVO_SCRIPT"] = "";
    // PreprocessError, Fail and a cancel leave Run by an exception; the streams are closed here
    // before it is passed on.
    try {
        run.Run();
    } catch (...) {
        fclose(out);
        fclose(in);
        main->Stream = nullptr;
        // An include still open when the error came.
        if (run.In && run.In != in) {
            fclose(run.In);
            if (run.FileIndex > 0)
                SourceFiles->At<RSourceFile>(run.FileIndex)->Stream = nullptr;
        }
        CloseIncludeFiles();
        throw;
    }
    fclose(in);
    main->Stream = nullptr;
    // Write errors show up here; on success the stream is rewound so the scanner reads the
    // preprocessed text from its start, and the caller owns the returned stream.
    if (fflush(out) != 0 || ferror(out) || fseek(out, 0, SEEK_SET) != 0) {
        fclose(out);
        ShowTempFolderError(config);
        return nullptr;
    }
    return out;
}

int RCompile::MapLine(int line, QString *fileName) const
{
    if (line <= 0 || line > static_cast<int>(Lines.size()))
        return line;
    const RLineMapEntry &entry = Lines[static_cast<size_t>(line - 1)];
    if (fileName) {
        if (entry.File == 0)
            *fileName = FileName;
        else if (SourceFiles && entry.File < SourceFiles->Count)
            *fileName = SourceFiles->At<RSourceFile>(entry.File)->Path;
    }
    return entry.Line;
}

// Search order: the name as given, then beside the compiled file, then the four configured
// folders, then each folder of IncludeDirectories; the first existing file wins.
QString RCompile::FindIncludeFile(const QString &name) const
{
    if (name.isEmpty())
        return QString();
    auto tryPath = [](const QString &candidate) -> QString {
        QString full = ExpandRelativePath(candidate);
        return FileExists(full) ? full : QString();
    };
    QString found = tryPath(name);
    if (!found.isEmpty())
        return found;
    // Skipped when no file name is set or its folder does not exist.
    QString folder = QFileInfo(FileName).path();
    if (!FileName.isEmpty() && QDir(folder).exists()) {
        found = tryPath(folder + QLatin1Char('/') + name);
        if (!found.isEmpty())
            return found;
    }
    if (gConfig) {
        const QString folders[] = {gConfig->GetTemplateDirectory(true),
                                   gConfig->GetScriptDirectory(true),
                                   gConfig->GetTemplateRepositoryDirectory(true),
                                   gConfig->GetScriptRepositoryDirectory(true)};
        for (const QString &f : folders) {
            if (f.isEmpty())
                continue;
            found = tryPath(f + (f.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                            name);
            if (!found.isEmpty())
                return found;
        }
        // Folders separated by blanks or tabs; double quotes around a
        // folder with blanks.
        const QString setting = gConfig->IncludeDirectories;
        // Example: a setting of "\"/a b\" /c" yields "/a b/" then "/c/"; a quote with no closing
        // quote takes the rest of the setting.
        int i = 0;
        while (i < setting.size()) {
            while (i < setting.size() &&
                   (setting[i] == QLatin1Char(' ') || setting[i] == QLatin1Char('\t')))
                ++i;
            if (i >= setting.size())
                break;
            QString dir;
            if (setting[i] == QLatin1Char('"')) {
                int end = setting.indexOf(QLatin1Char('"'), i + 1);
                if (end < 0)
                    end = setting.size();
                dir = setting.mid(i + 1, end - i - 1);
                i = end + 1;
            } else {
                int start = i;
                while (i < setting.size() && setting[i] != QLatin1Char(' ') &&
                       setting[i] != QLatin1Char('\t'))
                    ++i;
                dir = setting.mid(start, i - start);
            }
            if (!dir.endsWith(QLatin1Char('/')))
                dir += QLatin1Char('/');
            found = tryPath(dir + name);
            if (!found.isEmpty())
                return found;
        }
    }
    return QString();
}

FILE *RCompile::OpenIncludeFile(const QString &name, int *fileIndex)
{
    // A trailing ';' is removed first, then one closing and one opening quote or bracket.
    QString clean = name;
    if (clean.endsWith(QLatin1Char(';')))
        clean.chop(1);
    if (clean.isEmpty())
        return nullptr;
    if (clean.endsWith(QLatin1Char('"')) || clean.endsWith(QLatin1Char('>')))
        clean.chop(1);
    if (clean.startsWith(QLatin1Char('"')) || clean.startsWith(QLatin1Char('<')))
        clean.remove(0, 1);
    QString path = FindIncludeFile(clean);
    if (path.isEmpty())
        return nullptr;
    // A page with unsaved changes of the file is read through a copy.
    QString copy;
    // The writer may return a path to a copy of an edited page; if the copy cannot be opened it is
    // removed and the file on disk is read instead.
    if (RPageCopyWriter writer = gPageCopyWriter.load())
        copy = writer(this, path);
    FILE *stream = copy.isEmpty() ? nullptr : OpenForReading(copy);
    if (!stream) {
        if (!copy.isEmpty())
            QFile::remove(copy);
        copy.clear();
        bool notRegular = false;
        stream = OpenForReading(path, &notRegular);
        // A path that exists but is not a regular file is an error, while a file that simply
        // cannot be opened yields null for the caller to report.
        if (notRegular) {
            const QByteArray name = path.toUtf8();
            PreprocessError(GetPreprocessedLineCount(), -1,
                            "Include file '%s' is not a regular file.", name.constData());
        }
    }
    if (!stream)
        return nullptr;
    // The new record's index is returned through fileIndex; Directive sets its parent and lines.
    RSourceFile *record = new RSourceFile;
    record->Stream = stream;
    record->Path = path;
    record->CopyPath = copy;
    SourceFiles->Append(record);
    *fileIndex = SourceFiles->Count - 1;
    return stream;
}

void RCompile::CloseIncludeFiles()
{
    if (!SourceFiles)
        return;
    // Starts at 1: the compiled file's stream belongs to Preprocess.
    for (int i = 1; i < SourceFiles->Count; ++i) {
        RSourceFile *record = SourceFiles->At<RSourceFile>(i);
        if (record->Stream) {
            fclose(record->Stream);
            record->Stream = nullptr;
        }
        if (!record->CopyPath.isEmpty()) {
            QFile::remove(record->CopyPath);
            record->CopyPath.clear();
        }
    }
}

// ---------------------------------------------------------------- #link records

void RCompile::AddLink(const QString &name)
{
    if (IsLinkOpen())
        PreprocessError(
            GetPreprocessedLineCount(), -1,
            "Nested #link statements not allowed. Use #endlink to close the link file.");
    QString file = name;
    // A name with no suffix gets ".so"; "mylib" is searched as "mylib.so" along the include search
    // path.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".so");
    QString path = FindIncludeFile(file);
    if (path.isEmpty())
        PreprocessError(GetPreprocessedLineCount(), -1, "Could not locate file to link.");
    // Nothing is loaded here: the library runs no code until a linked
    // function is first called.
    RLinkRecord *record = new RLinkRecord;
    record->Path = path;
    // Shared is 1 when an earlier record already names the same path.
    record->Shared = FindLinkByName(path) ? 1 : 0;
    // A LastLine of 0 marks the record as open until #endlink sets it.
    record->FirstLine = GetPreprocessedLineCount();
    if (!LinkLibraries)
        LinkLibraries = new RList;
    LinkLibraries->Append(record);
}

void RCompile::EndLink()
{
    if (!IsLinkOpen())
        PreprocessError(GetPreprocessedLineCount(), -1,
                        "#endlink encountered without matching #link statement.");
    // IsLinkOpen has already ensured that the last record exists and is open.
    LinkLibraries->At<RLinkRecord>(LinkLibraries->Count - 1)->LastLine = GetPreprocessedLineCount();
}

bool RCompile::IsLinkOpen() const
{
    // Only the last record can be open, since AddLink refuses a #link while one is open.
    return LinkLibraries && LinkLibraries->Count > 0 &&
           LinkLibraries->At<RLinkRecord>(LinkLibraries->Count - 1)->LastLine == 0;
}

RLinkRecord *RCompile::FindLinkAtLine(int line) const
{
    if (!LinkLibraries)
        return nullptr;
    for (int i = 0; i < LinkLibraries->Count; ++i) {
        RLinkRecord *record = LinkLibraries->At<RLinkRecord>(i);
        // The first record whose range covers the line wins; an open record covers every line from
        // its FirstLine on.
        if (record->FirstLine <= line && (record->LastLine == 0 || record->LastLine >= line))
            return record;
    }
    return nullptr;
}

RLinkRecord *RCompile::FindLinkByName(const QString &path) const
{
    if (!LinkLibraries)
        return nullptr;
    // Compares full paths as FindIncludeFile returned them.
    for (int i = 0; i < LinkLibraries->Count; ++i)
        if (LinkLibraries->At<RLinkRecord>(i)->Path == path)
            return LinkLibraries->At<RLinkRecord>(i);
    return nullptr;
}

void RCompile::FreeLinks()
{
    // Libraries loaded by calls outside a run (small runs) go with the
    // records.
    ReleaseLinkedLibraries(this);
    // ReleaseLinkedLibraries runs even when there are no records; afterwards the list is deleted
    // and set to null so AddLink creates a new one.
    if (!LinkLibraries)
        return;
    for (int i = 0; i < LinkLibraries->Count; ++i)
        delete LinkLibraries->At<RLinkRecord>(i);
    delete LinkLibraries;
    LinkLibraries = nullptr;
}
