#include "config/RNewFileType.h"

#include "base/streams/RStream.h"
#include "config/RConfig.h"

// ---- new-file types

RNewFileType::RNewFileType()
{
    RConfigOwned<RNewFileType>::Free = [](RNewFileType *p) { delete p; };
}

RNewFileType::RNewFileType(const QString &name, int32_t interfaceId, int32_t syntax,
                           const QString &templateName)
    : name(name), interfaceId(interfaceId), syntax(syntax), templateName(templateName)
{
    RConfigOwned<RNewFileType>::Free = [](RNewFileType *p) { delete p; };
}

RNewFileType *RNewFileType::Clone() const
{
    RNewFileType *c = new RNewFileType(name, interfaceId, syntax, templateName);
    c->wordWrap = wordWrap;
    c->dialogRow = dialogRow;
    return c;
}

int RNewFileType::Read(FILE *stream, int version)
{
    ReadString(name, stream);
    ReadInt32(interfaceId, stream);
    ReadString(templateName, stream);
    if (version > 15025) {
        ReadInt32(syntax, stream);
        ReadInt32(wordWrap, stream);
        return 0;
    }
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
    return 0;
}

int RNewFileType::Write(FILE *stream) const
{
    WriteString(name, stream);
    WriteInt32(interfaceId, stream);
    WriteString(templateName, stream);
    WriteInt32(syntax, stream);
    WriteInt32(wordWrap, stream);
    return 0;
}

// ---- shortcuts

RShortcutRecord::RShortcutRecord()
{
    RConfigOwned<RShortcutRecord>::Free = [](RShortcutRecord *p) { delete p; };
}

RShortcutRecord *RShortcutRecord::Clone() const
{
    RShortcutRecord *c = new RShortcutRecord;
    c->command = command;
    c->kind = kind;
    c->defaultKeys = defaultKeys;
    c->keys = keys;
    c->resetMark = resetMark;
    return c;
}

int RShortcutRecord::Read(FILE *stream)
{
    ReadString(command, stream);
    ReadInt32(kind, stream);
    ReadString(defaultKeys, stream);
    ReadString(keys, stream);
    resetMark = 0;
    return 0;
}

int RShortcutRecord::Write(FILE *stream) const
{
    WriteString(command, stream);
    WriteInt32(kind, stream);
    WriteString(defaultKeys, stream);
    WriteString(keys, stream);
    return 0;
}
