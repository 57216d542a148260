// The HTML module: each option line goes to the library as name and value;
// a refused one is reported as a warning and skipped.
#include <tidy.h>
#include <tidybuffio.h>

#include <cstring>
#include <string>

extern "C" {
using BeautifyMessage = void (*)(int, const char *);
using BeautifyAlloc = char *(*)(unsigned long);
char *beautify_html(const char *text, const char *options, BeautifyMessage warning,
                    BeautifyAlloc alloc);
}

namespace {

// Strips spaces, tabs and carriage returns from both ends, so option lines ending in CRLF give the
// bare name and value; an all-blank line becomes empty.
std::string TidyTrim(const std::string &s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

} // namespace

char *beautify_html(const char *text, const char *options, BeautifyMessage warning,
                    BeautifyAlloc alloc)
{
    if (!text || !alloc)
        return nullptr;
    TidyDoc doc = tidyCreate();
    TidyBuffer errors;
    tidyBufInit(&errors);
    tidySetErrorBuffer(doc, &errors); // the library's report stays here
    tidySetCharEncoding(doc, "utf8");
    tidyOptSetBool(doc, TidyQuiet, yes);
    tidyOptSetBool(doc, TidyShowWarnings, no);
    tidyOptSetBool(doc, TidyForceOutput, yes);
    std::string all = options ? options : "";
    size_t at = 0;
    int lineNumber = 0;
    // The loop runs while at <= size so a last line with no newline is still read. The line
    // counter also counts blank and comment lines, so each warning gives the line's real number in
    // the options text.
    while (at <= all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos)
            end = all.size();
        const std::string line = TidyTrim(all.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        if (line.empty() || line[0] == '#' || line[0] == '\\')
            continue;
        const size_t eq = line.find('=');
        const std::string name = eq == std::string::npos ? line : line.substr(0, eq);
        // A bare name with no '=' is set to "yes", so a line reading indent acts as indent=yes.
        const std::string value = eq == std::string::npos ? "yes" : line.substr(eq + 1);
        if (!tidyOptParseValue(doc, name.c_str(), value.c_str()) && warning)
            warning(lineNumber, ("unsupported option " + line).c_str());
    }
    char *result = nullptr;
    TidyBuffer out;
    tidyBufInit(&out);
    // Output is produced only if parsing, repair and saving each return a non-negative status;
    // TidyForceOutput above lets documents with errors still be saved.
    if (tidyParseString(doc, text) >= 0 && tidyCleanAndRepair(doc) >= 0 &&
        tidySaveBuffer(doc, &out) >= 0) {
        result = alloc(out.size + 1);
        if (result) {
            if (out.size)
                std::memcpy(result, out.bp, out.size);
            result[out.size] = 0;
        }
    } else if (warning) {
        warning(0, "the document could not be read");
    }
    // Both buffers and the document are released after success and after failure alike.
    tidyBufFree(&out);
    tidyBufFree(&errors);
    tidyRelease(doc);
    return result;
}
