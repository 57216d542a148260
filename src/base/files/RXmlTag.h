#pragma once
// The small XML reader of the program's own files (projects, workspaces,
// the repository index): one text run or one tag per call, attributes as a
// flat name, value, name, value list. Unknown elements are the caller's to
// ignore.
#include <QString>
#include <QStringList>
#include <cstdio>

enum RXmlTagKind : int {
    XML_TAG_NONE = -1,
    XML_TAG_DECLARATION = 0,
    XML_TAG_OPEN = 1,
    XML_TAG_CLOSE = 2,
};

// Reads the next text run and the tag after it. Returns 0, or -1 at the end
// of the stream (or without one). An opening tag pushes its name on the
// stack; a closing tag pops the top only when it names it.
int ReadXmlTag(FILE *stream, QStringList &tagStack, QString &tagName, QString &text, int &kind,
               QStringList *attributes);

// The value after the first name at an even position equal to the name.
QString GetXmlAttribute(const QStringList &attributes, const QString &name);
QString XmlUnquote(const QString &text, bool strip, bool onlyWhenQuoted);
QString XmlEscapeQuotes(const QString &text);

// What the writers put into attribute values and element texts so that the
// reader gives the same text back: the reader decodes "&quot;", "&gt;" and,
// last, "&amp;" in attributes ('>' ends a tag even inside quotes), and
// "&lt;", "&gt;", "&amp;" in texts.
QString XmlEscapeAttribute(const QString &text);
QString XmlEscapeText(const QString &text);

// Replaces the target by the bytes through RAtomicFile, so that a crash
// leaves either the old or the new file whole. False leaves the target as
// it was, with the reason in *error when given.
bool WriteXmlFileSafely(const QString &target, const QByteArray &bytes, QString *error = nullptr);
