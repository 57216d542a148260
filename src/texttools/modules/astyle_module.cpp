// The C-family module: AStyleMain passes the library's own entry through;
// AStyleMainUtf16 adapts the library's wide entry, whose error callback
// gets an 8-bit message and whose allocation callback counts bytes, to the
// program's callbacks (16-bit messages, allocation in 16-bit units).
#include <dlfcn.h>
#include <string>

extern "C" {
using AStyleError8 = void (*)(int, const char *);
using AStyleError16 = void (*)(int, const char16_t *);
using AStyleAlloc = char *(*)(unsigned long);
using AStyleMain8Fn = char *(*)(const char *, const char *, AStyleError8, AStyleAlloc);
using AStyleMain16Fn = char16_t *(*)(const char16_t *, const char16_t *, AStyleError8,
                                     AStyleAlloc);

char *AStyleMain(const char *source, const char *options, AStyleError8 error, AStyleAlloc alloc);
const char *AStyleGetVersion(); // the library's
char16_t *AStyleMainUtf16(const char16_t *source, const char16_t *options, AStyleError16 error,
                          AStyleAlloc alloc);
}

namespace {

// The library this module is linked with is loaded already: its file is
// found through one of its own functions and its handle taken without
// loading anything. Its entries are looked up there, since this module's
// entries of the same names would answer a plain lookup.
template<class F>
F LibraryEntry(const char *name)
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&AStyleGetVersion), &info) || !info.dli_fname)
        return nullptr;
    void *handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    F entry = reinterpret_cast<F>(dlsym(handle, name));
    dlclose(handle);
    return entry;
}

thread_local AStyleError16 tCallerError = nullptr;
thread_local AStyleAlloc tCallerAlloc = nullptr;

std::u16string Utf8ToUtf16(const char *text)
{
    std::u16string out;
    const auto *p = reinterpret_cast<const unsigned char *>(text ? text : "");
    while (*p) {
        char32_t c = *p;
        int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        if (more)
            c &= (0x3F >> more);
        ++p;
        for (; more > 0 && (*p & 0xC0) == 0x80; --more, ++p)
            c = (c << 6) | (*p & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

void ErrorAdapter(int number, const char *message)
{
    if (tCallerError) {
        const std::u16string text = Utf8ToUtf16(message);
        tCallerError(number, text.c_str());
    }
}

char *AllocAdapter(unsigned long bytes)
{
    // The program allocates 16-bit units.
    return tCallerAlloc ? tCallerAlloc((bytes + 1) / 2) : nullptr;
}

} // namespace

char *AStyleMain(const char *source, const char *options, AStyleError8 error, AStyleAlloc alloc)
{
    static const auto real = LibraryEntry<AStyleMain8Fn>("AStyleMain");
    return real ? real(source, options, error, alloc) : nullptr;
}

char16_t *AStyleMainUtf16(const char16_t *source, const char16_t *options, AStyleError16 error,
                          AStyleAlloc alloc)
{
    static const auto real = LibraryEntry<AStyleMain16Fn>("AStyleMainUtf16");
    if (!real)
        return nullptr;
    tCallerError = error;
    tCallerAlloc = alloc;
    char16_t *result = real(source, options, &ErrorAdapter, &AllocAdapter);
    tCallerError = nullptr;
    tCallerAlloc = nullptr;
    return result;
}
