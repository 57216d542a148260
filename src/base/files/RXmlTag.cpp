/*
 * Reads a stream in pieces: each call returns the text up to the next tag, that tag, or both. A
 * tag comes back with its name and kind, and optionally its attributes as a flat name, value list.
 * Each call keeps tagStack in step with open and close tags. The escape helpers produce the
 * entities the reader decodes, and writing goes through the atomic file writer.
 */
#include "base/files/RXmlTag.h"

#include "base/files/RAtomicFile.h"

#include <QByteArray>
#include <string>

namespace {
// Caps the bytes kept for each attribute token, the rest being read and dropped; a name that
// reaches it ends there, and what follows is parsed as attributes.
constexpr size_t kXmlTokenLimit = 1024;

QString XmlDecodeAttribute(const std::string &token)
{
    QString value =
        XmlUnquote(QString::fromUtf8(token.data(), qsizetype(token.size())), true, false);
    // "&quot;" first (inside XmlUnquote), then what the writers add; "&amp;"
    // last so that an escaped entity stays literal.
    if (value.contains(QLatin1Char('&'))) {
        value.replace(QLatin1String("&gt;"), QLatin1String(">"));
        value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    }
    return value;
}
} // namespace

int ReadXmlTag(FILE *stream, QStringList &tagStack, QString &tagName, QString &text, int &kind,
               QStringList *attributes)
{
    tagName.clear();
    text.clear();
    if (attributes)
        attributes->clear();
    kind = XML_TAG_NONE;
    if (!stream)
        return -1;
    int c = getc_unlocked(stream);
    if (c == EOF)
        return -1;
    // Scratch buffers kept between calls: a large file reads millions of
    // tags, and a fresh buffer for each one was most of the reading time.
    thread_local std::string run, name, token;
    // Text up to the next "<" is gathered; when a tag follows, the same call goes on to read it,
    // so text and tagName can both be filled.
    if (c != '<') {
        run.clear();
        while (c != EOF && c != '<') {
            run.push_back(char(c));
            c = getc_unlocked(stream);
        }
        text = QString::fromUtf8(run.data(), qsizetype(run.size()));
        // A run over 1 MiB gives its buffer back rather than keeping it for later calls.
        if (run.capacity() > (1 << 20))
            std::string().swap(run);
        // One pass per entity: "&amp;lt;" stays a literal "&lt;".
        if (text.contains(QLatin1Char('&'))) {
            text.replace(QLatin1String("&lt;"), QLatin1String("<"));
            text.replace(QLatin1String("&gt;"), QLatin1String(">"));
            text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        }
        // Text running to the end of the stream returns 0 with kind XML_TAG_NONE.
        if (c == EOF)
            return 0;
    }
    c = getc_unlocked(stream);
    if (c == '/' || c == '?') {
        kind = c == '/' ? XML_TAG_CLOSE : XML_TAG_DECLARATION;
        c = getc_unlocked(stream);
    } else {
        kind = XML_TAG_OPEN;
    }
    name.clear();
    token.clear();
    bool inName = true;
    bool quoted = false;
    // Reads up to ">". Bytes before the first space form the name; later bytes are split into
    // tokens at spaces, line breaks and "=", and a double-quoted value stays whole. For `<a x="1
    // 2">` the attributes become "x" and "1 2", and XmlDecodeAttribute removes the quotes.
    for (; c != EOF && c != '>'; c = getc_unlocked(stream)) {
        if (inName) {
            if (c == ' ')
                inName = false;
            else if (name.size() >= kXmlTokenLimit)
                inName = false;
            else
                name.push_back(char(c));
            if (inName || c == ' ')
                continue;
        }
        if (!attributes)
            continue;
        if (quoted) {
            if (c == '"') {
                token.push_back('"');
                attributes->append(XmlDecodeAttribute(token));
                token.clear();
                quoted = false;
            } else if (token.size() < kXmlTokenLimit) {
                token.push_back(char(c));
            }
            continue;
        }
        if (c == '\n' || c == '\r' || c == ' ' || c == '=') {
            if (!token.empty())
                attributes->append(XmlDecodeAttribute(token));
            token.clear();
        } else if (c == '"') {
            quoted = true;
            if (token.size() < kXmlTokenLimit)
                token.push_back('"');
        } else if (token.size() < kXmlTokenLimit) {
            token.push_back(char(c));
        }
    }
    tagName = QString::fromUtf8(name.data(), qsizetype(name.size()));
    if (attributes && !token.empty())
        attributes->append(XmlDecodeAttribute(token));
    // An open tag is pushed; a close tag pops only when it names the innermost open tag, so a
    // stray close leaves the stack unchanged. Declarations do not touch it.
    if (kind == XML_TAG_OPEN)
        tagStack.append(tagName);
    else if (kind == XML_TAG_CLOSE && !tagStack.isEmpty() && tagStack.last() == tagName)
        tagStack.removeLast();
    return 0;
}

QString GetXmlAttribute(const QStringList &attributes, const QString &name)
{
    // Entries are read as name, value pairs; an odd last entry is never matched.
    for (int i = 0; i + 1 < attributes.size(); i += 2)
        if (attributes.at(i) == name)
            return attributes.at(i + 1);
    return QString();
}

QString XmlUnquote(const QString &text, bool strip, bool onlyWhenQuoted)
{
    QString r = text;
    const bool quoted = r.startsWith(QLatin1Char('"'));
    if (strip && quoted) {
        r.remove(0, 1);
        if (r.endsWith(QLatin1Char('"')))
            r.chop(1);
    }
    // "&quot;" is decoded unless onlyWhenQuoted is set and the text did not start with a quote.
    if (!(onlyWhenQuoted && !quoted))
        r.replace(QLatin1String("&quot;"), QLatin1String("\""));
    return r;
}

QString XmlEscapeQuotes(const QString &text)
{
    QString r = text;
    r.replace(QLatin1String("\""), QLatin1String("&quot;"));
    return r;
}

QString XmlEscapeAttribute(const QString &text)
{
    QString r = text;
    // "&" goes first so that the "&" of an added "&gt;" is not escaped again.
    r.replace(QLatin1String("&"), QLatin1String("&amp;"));
    r.replace(QLatin1String(">"), QLatin1String("&gt;"));
    return XmlEscapeQuotes(r);
}

QString XmlEscapeText(const QString &text)
{
    QString r = text;
    r.replace(QLatin1String("&"), QLatin1String("&amp;"));
    r.replace(QLatin1String("<"), QLatin1String("&lt;"));
    r.replace(QLatin1String(">"), QLatin1String("&gt;"));
    return r;
}

bool WriteXmlFileSafely(const QString &target, const QByteArray &bytes, QString *error)
{
    return WriteFileAtomically(target, bytes, error);
}
