/*
 * Holds the scanner's process-wide state and the helpers the generated scanner and parser call.
 * SetInput records the text being scanned and the ascending offsets where NUL bytes were replaced,
 * and CopyText uses them to put those NULs back into token copies. Advance keeps the line and
 * column counters that error reports read. Errors, warnings and type-name questions go to the
 * compile set with SetCurrentCompile; with none set, reports are dropped and no name is a type.
 */
#include "lang/front/RScanner.h"
#include "lang/front/RParseHost.h"
#include "lang/front/RScannerState.h"
#include <algorithm>
#include <cstring>

int RScannerState::Lines = 0;
int RScannerState::Column = 0;
bool RScannerState::AtEnd = false;
const char *RScannerState::Token = "";
RParseHost *RScannerState::Compile = nullptr;

namespace {
const char *sInputText = nullptr;
size_t sInputLength = 0;
std::vector<size_t> sInputNuls;
} // namespace

void RScannerState::SetInput(const char *text, size_t length, std::vector<size_t> nuls)
{
    sInputText = text;
    // A null text gets length 0, so CopyText's range check never matches it.
    sInputLength = text ? length : 0;
    sInputNuls = std::move(nuls);
}

void RScannerState::Advance(const char *text, int length)
{
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\r') {
            // The '\n' of "\r\n" is skipped so the pair counts once: "a\r\nb" adds one line and
            // leaves Column at 1.
            if (i + 1 < length && text[i + 1] == '\n')
                ++i;
            NewLine();
        } else if (c == '\n') {
            NewLine();
        } else {
            ++Column;
        }
    }
}

char *RScannerState::CopyText(const char *text, int length)
{
    char *copy = new char[static_cast<size_t>(length) + 1];
    memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    // Only copies taken from inside the input are patched. Example: a token at offset 10 of length
    // 5 with a NUL at offset 12 gets copy[2] = 0.
    if (!sInputNuls.empty() && text >= sInputText && text < sInputText + sInputLength) {
        const size_t start = size_t(text - sInputText);
        auto it = std::lower_bound(sInputNuls.begin(), sInputNuls.end(), start);
        for (; it != sInputNuls.end() && *it < start + size_t(length); ++it)
            copy[*it - start] = 0;
    }
    return copy;
}

RParseHost *GetCurrentCompile()
{
    return RScannerState::Compile;
}

void SetCurrentCompile(RParseHost *compile)
{
    RScannerState::Compile = compile;
}

int ScannerLine()
{
    // Lines counts breaks from 0, so the first line reports 1.
    return RScannerState::Lines + 1;
}

int ScannerColumn()
{
    return RScannerState::Column;
}

void ResetScanner()
{
    RScannerState::Lines = 0;
    RScannerState::Column = 0;
}

bool ScannerAtEnd()
{
    return RScannerState::AtEnd;
}

const char *ScannerTokenText()
{
    return RScannerState::Token ? RScannerState::Token : "";
}

void ReportParseError(const char *message)
{
    RParseHost *compile = RScannerState::Compile;
    if (!compile)
        return;
    const char *text = message;
    // An empty token text also counts as the end of the input.
    if (ScannerAtEnd() || !*ScannerTokenText())
        text = "Unexpected end of file.";
    // The generated parser words its own message "syntax error".
    else if (message && strcmp(message, "syntax error") == 0)
        text = "parse error";
    compile->OnParserError(ScannerLine(), ScannerColumn(), text);
}

void ReportScanWarning(int line, int column, const char *message)
{
    if (RScannerState::Compile)
        RScannerState::Compile->OnParserWarning(line, column, 0, message);
}

bool IsTypeName(const char *name)
{
    RParseHost *compile = RScannerState::Compile;
    return compile && compile->IsTypeName(name);
}
