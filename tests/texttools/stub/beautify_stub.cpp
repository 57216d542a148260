// A stand-in beautifier module for the tests: it echoes its input (or upper-
// cases it, returns nothing, or warns first, as the test asks) and records
// what it was called with. Built once per module name.
#include <cctype>
#include <cstring>
#include <string>

extern "C" {
using StubMessage = void (*)(int, const char *);
using StubMessage16 = void (*)(int, const char16_t *);
using StubAlloc = char *(*)(unsigned long);

// Selects how every later call to the entry points below answers, and sets the call count back to
// zero. It is declared inside the extern "C" block with default visibility, so a test can find it
// by its plain name in the loaded library.
__attribute__((visibility("default"))) void stub_set_behaviour(int behaviour);
__attribute__((visibility("default"))) int stub_calls();
__attribute__((visibility("default"))) const char *stub_last_options();
__attribute__((visibility("default"))) const char *stub_last_indent();
__attribute__((visibility("default"))) unsigned stub_last_flags();
__attribute__((visibility("default"))) const char16_t *stub_last_input16();
__attribute__((visibility("default"))) const char *stub_last_input8();
// Each beautifier entry point takes the input text, then its options or indent text (plus flags
// for XML and JSON), a message callback and an allocator. The returned buffer comes from that
// allocator, so the caller owns it.
__attribute__((visibility("default"))) char *AStyleMain(const char *, const char *, StubMessage,
                                                        StubAlloc);
__attribute__((visibility("default"))) char16_t *AStyleMainUtf16(const char16_t *,
                                                                 const char16_t *,
                                                                 StubMessage16, StubAlloc);
__attribute__((visibility("default"))) char *beautify_html(const char *, const char *,
                                                           StubMessage, StubAlloc);
__attribute__((visibility("default"))) char *pugixml_beautify_xml(const char *, const char *,
                                                                  unsigned, StubMessage,
                                                                  StubAlloc);
__attribute__((visibility("default"))) char *rapidjson_beautify_json(const char *, const char *,
                                                                     unsigned, StubMessage,
                                                                     StubAlloc);
}

namespace {
// This setting is shared by every entry point and persists across calls until stub_set_behaviour
// changes it.
int gBehaviour = 0; // 0 echo, 1 upper case, 2 no result, 3 warn and echo
// Counts calls on every entry point, including calls that return no result. Only
// stub_set_behaviour resets it.
int gCalls = 0;
// Each string holds the last value passed in and is kept until a later call overwrites it.
// AStyleMainUtf16 records neither of them.
std::string gOptions, gIndent;
unsigned gFlags = 0;
std::u16string gInput16;
std::string gInput8;

// Shared by the 8-bit entry points. It records the call and the input, returns nullptr under
// behaviour 2, and otherwise returns a NUL-terminated copy in a buffer from the caller's
// allocator. For example, "int x;\n" under behaviour 1 comes back as "INT X;\n" in an 8-byte
// buffer.
char *Out8(const char *text, StubMessage warn, StubAlloc alloc)
{
    // The count and the input are recorded before the behaviour is checked, so a call that returns
    // no result still shows in stub_calls and stub_last_input8.
    ++gCalls;
    gInput8 = text;
    if (gBehaviour == 2)
        return nullptr;
    // The warning fires only when a callback is given, and the output is still produced after it.
    if (gBehaviour == 3 && warn)
        warn(7, "look\nhere");
    std::string s = text;
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
    if (gBehaviour == 1)
        for (char &c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    // One extra byte is allocated so that the terminating NUL is copied too.
    char *r = alloc(s.size() + 1);
    std::memcpy(r, s.c_str(), s.size() + 1);
    return r;
}
} // namespace

void stub_set_behaviour(int behaviour)
{
    gBehaviour = behaviour;
    // Resetting the count here means each test counts calls from the moment it picks a behaviour.
    gCalls = 0;
}
int stub_calls() { return gCalls; }
// These getters return pointers into the stored strings, which stay valid only until the next call
// that overwrites them.
const char *stub_last_options() { return gOptions.c_str(); }
const char *stub_last_indent() { return gIndent.c_str(); }
unsigned stub_last_flags() { return gFlags; }
const char16_t *stub_last_input16() { return gInput16.c_str(); }
const char *stub_last_input8() { return gInput8.c_str(); }

char *AStyleMain(const char *text, const char *options, StubMessage error, StubAlloc alloc)
{
    // The options are stored before delegating to Out8, so they are recorded even when no result
    // is returned.
    gOptions = options;
    return Out8(text, error, alloc);
}

char16_t *AStyleMainUtf16(const char16_t *text, const char16_t *, StubMessage16 error,
                          StubAlloc alloc)
{
    // This mirrors Out8 for UTF-16 but keeps its own input record. Upper-casing changes only ASCII
    // a to z, by subtracting 32: u'a' (0x61) becomes u'A' (0x41).
    ++gCalls;
    gInput16 = text;
    if (gBehaviour == 2)
        return nullptr;
    if (gBehaviour == 3 && error)
        error(7, u"look\nhere");
    std::u16string s = gInput16;
    if (gBehaviour == 1)
        for (char16_t &c : s)
            if (c >= u'a' && c <= u'z')
                c = char16_t(c - 32);
    auto *r = reinterpret_cast<char16_t *>(alloc(s.size() + 1));
    std::memcpy(r, s.c_str(), (s.size() + 1) * 2);
    return r;
}

char *beautify_html(const char *text, const char *options, StubMessage warn, StubAlloc alloc)
{
    gOptions = options;
    return Out8(text, warn, alloc);
}

char *pugixml_beautify_xml(const char *text, const char *indent, unsigned flags, StubMessage warn,
                           StubAlloc alloc)
{
    // The XML and JSON calls record the indent and flags rather than options, so gOptions keeps
    // whatever an earlier call stored.
    gIndent = indent;
    gFlags = flags;
    return Out8(text, warn, alloc);
}

char *rapidjson_beautify_json(const char *text, const char *indent, unsigned flags,
                              StubMessage warn, StubAlloc alloc)
{
    gIndent = indent;
    gFlags = flags;
    return Out8(text, warn, alloc);
}
