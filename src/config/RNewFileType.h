#pragma once
// Entries of File > New and the user's keyboard shortcuts. GUI thread only.
#include "config/records/RRecordIO.h"

#include <QString>
#include <cstdint>
#include <cstdio>

class RNewFileType : public RConfigRecord<RNewFileType>
{
public:
    RNewFileType();
    RNewFileType(const QString &name, int32_t interfaceId, int32_t syntax,
                 const QString &templateName = QString());
    ~RNewFileType() = default;
    RNewFileType &operator=(const RNewFileType &) = delete;

    RNewFileType *Clone() const;
    // The configuration file's inline layout: name, interface, template,
    // syntax, word wrap. Files up to 15025 hold only the first three; their
    // syntax is taken from the template text.
    void Serialize(RStreamIO &io);

    QString name;
    int32_t interfaceId = 0;
    int32_t syntax = 0; // 0 or less: none
    QString templateName;
    int32_t wordWrap = 0;
    int32_t dialogRow = -1; // working value of the options dialog, not stored

private:
    // Copies are made by Clone only.
    RNewFileType(const RNewFileType &) = default;
};

// Command kinds of shortcut records.
enum RShortcutKind {
    R_SHORTCUT_ACTION = -1,
    R_SHORTCUT_EXTERNAL = 0,
    R_SHORTCUT_HIGHLIGHT = 1,
    R_SHORTCUT_INTERFACE = 2,
    R_SHORTCUT_SCRIPT = 3,
    R_SHORTCUT_TEMPLATE = 4,
    R_SHORTCUT_SYNTAX = 6,
    R_SHORTCUT_CHARSET = 8,
    R_SHORTCUT_NEWFILE = 9
};

class RShortcutRecord : public RConfigRecord<RShortcutRecord>
{
public:
    RShortcutRecord();
    ~RShortcutRecord() = default;
    RShortcutRecord &operator=(const RShortcutRecord &) = delete;

    RShortcutRecord *Clone() const;
    // command, kind, default keys, keys. A record read has reset mark 0.
    void Serialize(RStreamIO &io);

    QString command;
    int32_t kind = 0;
    QString defaultKeys;
    QString keys;
    int32_t resetMark = 0; // stands for the default keys and is to be dropped; not stored

private:
    // Copies are made by Clone only.
    RShortcutRecord(const RShortcutRecord &) = default;
};
