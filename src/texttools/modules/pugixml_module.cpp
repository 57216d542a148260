// The XML module: keeps the declaration, comments, processing instructions
// and doctype, and saves with the indent text and pugixml's format flags.
#include <pugixml.hpp>

#include <cstring>
#include <string>

extern "C" {
using BeautifyMessage = void (*)(int, const char *);
using BeautifyAlloc = char *(*)(unsigned long);
char *pugixml_beautify_xml(const char *text, const char *indent, unsigned int flags,
                           BeautifyMessage warning, BeautifyAlloc alloc);
}

namespace {

// Collects all of pugixml's save output into one string, so its length is known before the
// caller's buffer is allocated.
struct XmlStringWriter : pugi::xml_writer
{
    std::string out;
    void write(const void *data, size_t size) override
    {
        out.append(static_cast<const char *>(data), size);
    }
};

} // namespace

char *pugixml_beautify_xml(const char *text, const char *indent, unsigned int flags,
                           BeautifyMessage warning, BeautifyAlloc alloc)
{
    // Without text or an allocator there is nothing to read or nowhere to put a result, so null
    // comes back and no warning is given.
    if (!text || !alloc)
        return nullptr;
    pugi::xml_document doc;
    const unsigned int parse = pugi::parse_default | pugi::parse_declaration |
                               pugi::parse_comments | pugi::parse_doctype | pugi::parse_pi;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text, std::strlen(text), parse, pugi::encoding_utf8);
    // On a parse failure, the warning gets the byte offset where parsing stopped and pugixml's
    // description, and no partial output is returned.
    if (!parsed) {
        if (warning)
            warning(int(parsed.offset), parsed.description());
        return nullptr;
    }
    XmlStringWriter writer;
    doc.save(writer, indent ? indent : "    ", flags, pugi::encoding_utf8);
    // One extra byte holds the terminating zero; if the allocator fails, null is returned.
    char *result = alloc(writer.out.size() + 1);
    if (result) {
        std::memcpy(result, writer.out.data(), writer.out.size());
        result[writer.out.size()] = 0;
    }
    return result;
}
