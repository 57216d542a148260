/*
 * Clones and serializes new-file-type and shortcut records, where one Serialize both reads and
 * writes through RStreamIO. New-file types gained their syntax and word-wrap fields at kV15026.
 * Reading an older file maps a few exact template names to syntax ids. Shortcut records clear
 * their unstored reset mark on read.
 */
#include "config/RNewFileType.h"

#include "base/streams/RStream.h"
#include "config/RConfig.h"

using namespace RConfigVersion;

// ---- new-file types

RNewFileType::RNewFileType() = default;

RNewFileType::RNewFileType(const QString &name, int32_t interfaceId, int32_t syntax,
                           const QString &templateName)
    : name(name), interfaceId(interfaceId), syntax(syntax), templateName(templateName)
{}

RNewFileType *RNewFileType::Clone() const
{
    return new RNewFileType(*this);
}

void RNewFileType::Serialize(RStreamIO &io)
{
    io.Value(name);
    io.Value(interfaceId);
    io.Value(templateName);
    if (io.Since(kV15026)) {
        io.Value(syntax);
        io.Value(wordWrap);
        return;
    }
    // Writing an older layout stops after the three shared fields. On read, the template name must
    // match exactly, case included; a name with no match leaves syntax, and always wordWrap,
    // unchanged.
    if (!io.IsReading())
        return;
    // Older files named the syntax through the template text.
    static const struct
    {
        const char *text;
        int32_t syntax;
    } kOldSyntaxNames[] = {{"CPP", 1}, {"HTML", 3}, {"PHP", 4}, {"XML", 5}};
    for (const auto &row : kOldSyntaxNames) {
        if (templateName == QLatin1String(row.text)) {
            syntax = row.syntax;
            break;
        }
    }
}

// ---- shortcuts

RShortcutRecord::RShortcutRecord() = default;

RShortcutRecord *RShortcutRecord::Clone() const
{
    return new RShortcutRecord(*this);
}

void RShortcutRecord::Serialize(RStreamIO &io)
{
    io.Value(command);
    io.Value(kind);
    io.Value(defaultKeys);
    io.Value(keys);
    // resetMark is never stored, so a read clears any mark the record was carrying.
    if (io.IsReading())
        resetMark = 0;
}
