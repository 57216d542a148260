// The JSON module: pretty-prints with the indent text; numbers keep the
// digits they were written with.
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>

#include <cstring>

extern "C" {
using BeautifyMessage = void (*)(int, const char *);
using BeautifyAlloc = char *(*)(unsigned long);
char *rapidjson_beautify_json(const char *text, const char *indent, unsigned int flags,
                              BeautifyMessage warning, BeautifyAlloc alloc);
}

namespace {

// Passes the reader's events to the writer; numbers go out as the digits
// they came in with.
struct JsonForward
{
    // The forwarder holds only a reference, so the writer must outlive the parse.
    rapidjson::PrettyWriter<rapidjson::StringBuffer> &w;
    using Ch = char;
    bool Null() { return w.Null(); }
    bool Bool(bool b) { return w.Bool(b); }
    bool Int(int i) { return w.Int(i); }
    bool Uint(unsigned u) { return w.Uint(u); }
    bool Int64(int64_t i) { return w.Int64(i); }
    bool Uint64(uint64_t u) { return w.Uint64(u); }
    bool Double(double d) { return w.Double(d); }
    // Called because the parse uses kParseNumbersAsStringsFlag; writing the raw text keeps a
    // number such as 1.50 as 1.50 instead of 1.5.
    bool RawNumber(const Ch *str, rapidjson::SizeType length, bool)
    {
        return w.RawValue(str, length, rapidjson::kNumberType);
    }
    bool String(const Ch *str, rapidjson::SizeType length, bool copy)
    {
        return w.String(str, length, copy);
    }
    bool StartObject() { return w.StartObject(); }
    bool Key(const Ch *str, rapidjson::SizeType length, bool copy)
    {
        return w.Key(str, length, copy);
    }
    bool EndObject(rapidjson::SizeType count) { return w.EndObject(count); }
    bool StartArray() { return w.StartArray(); }
    bool EndArray(rapidjson::SizeType count) { return w.EndArray(count); }
};

} // namespace

char *rapidjson_beautify_json(const char *text, const char *indent, unsigned int,
                              BeautifyMessage warning, BeautifyAlloc alloc)
{
    if (!text || !alloc)
        return nullptr;
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    // A null or empty indent falls back to four spaces. SetIndent takes only space, tab, newline
    // or carriage return, so the first character picks the kind and the length of the whole string
    // gives the count: "\t\t" gives two tabs per level. Any other first character leaves the
    // writer's default indent.
    const char *unit = indent && *indent ? indent : "    ";
    const char c = unit[0];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        writer.SetIndent(c, unsigned(std::strlen(unit)));
    rapidjson::Reader reader;
    rapidjson::StringStream stream(text);
    JsonForward forward{writer};
    // kParseStopWhenDoneFlag stops after the first complete value, so trailing text is checked
    // below and reported with the module's own message instead of the reader's error.
    const rapidjson::ParseResult ok =
        reader.Parse<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseStopWhenDoneFlag>(
            stream, forward);
    if (!ok) {
        if (warning)
            warning(int(ok.Offset()), rapidjson::GetParseError_En(ok.Code()));
        return nullptr;
    }
    // Only white space may follow the value.
    const char *rest = text + stream.Tell();
    while (*rest == ' ' || *rest == '\t' || *rest == '\n' || *rest == '\r')
        ++rest;
    // The warning gets the offset of the first non-space character after the value; e.g. for "{}
    // x" it is 3.
    if (*rest) {
        if (warning)
            warning(int(rest - text), "The document root must not be followed by other values.");
        return nullptr;
    }
    // A text that ended its last line keeps that line end.
    const size_t length = std::strlen(text);
    const bool lineEnd = length > 0 && text[length - 1] == '\n';
    const size_t n = buffer.GetSize();
    // Two bytes beyond the output leave room for the optional newline and the terminating zero.
    char *result = alloc(n + 2);
    if (result) {
        std::memcpy(result, buffer.GetString(), n);
        if (lineEnd)
            result[n] = '\n';
        result[n + (lineEnd ? 1 : 0)] = 0;
    }
    return result;
}
