#pragma once
// Entries of the template and script lists, and the stored answers of the
// template permission questions. GUI thread only.
#include "config/records/RRecordIO.h"

#include <QString>
#include <cstdint>
#include <cstdio>

class RTemplateEntry : public RConfigRecord<RTemplateEntry>
{
public:
    RTemplateEntry();
    ~RTemplateEntry() = default;
    RTemplateEntry &operator=(const RTemplateEntry &) = delete;

    RTemplateEntry *Clone() const;
    // Reading keeps the fields the version does not hold; the writer puts
    // every field in whatever version it is asked for.
    void Serialize(RStreamIO &io);
    // File name with its path variables expanded; empty when that fails.
    QString GetExpandedFileName() const;

    QString name;
    QString fileMasks;
    int32_t visible = 1;
    QString fileName;
    int32_t runOnLoad = 1;
    int32_t showEditorOnLoad = 0;
    int32_t repositoryId = 0;
    QString category;
    QString idBytes;
    int32_t idBytesRequired = 1;

private:
    // Copies are made by Clone only.
    RTemplateEntry(const RTemplateEntry &) = default;
};

class RScriptRecord : public RConfigRecord<RScriptRecord>
{
public:
    RScriptRecord();
    ~RScriptRecord() = default;
    RScriptRecord &operator=(const RScriptRecord &) = delete;

    RScriptRecord *Clone() const;
    // As a template entry, except that below version 5 the file masks and
    // the two run flags are neither read nor written.
    void Serialize(RStreamIO &io);
    QString GetFilePath() const;

    QString name;
    int32_t visible = 1;
    QString fileName;
    int32_t runOnLoad = 1;
    int32_t showEditorOnLoad = 0;
    QString fileMasks;
    int32_t runOnStartup = 0;
    int32_t runOnShutdown = 0;
    int32_t repositoryId = 0;
    QString category;
    QString idBytes;
    int32_t idBytesRequired = 1;

private:
    // Copies are made by Clone only.
    RScriptRecord(const RScriptRecord &) = default;
};

// Permission word: three 2-bit answers (0 Ask, 1 Allow, 2 Deny) and their
// deny-all bits.
enum RPermissionBits : int32_t {
    R_PERM_READ_MASK = 0x3,
    R_PERM_READ_DENY_ALL = 0x4,
    R_PERM_WRITE_MASK = 0x30,
    R_PERM_WRITE_DENY_ALL = 0x40,
    R_PERM_EXECUTE_MASK = 0x300,
    R_PERM_EXECUTE_DENY_ALL = 0x400
};

class RPermission : public RConfigRecord<RPermission>
{
public:
    RPermission();
    ~RPermission() = default;

    RPermission *Clone() const;
    void Serialize(RStreamIO &io);

    // The template's full canonical path (see RConfig::GetTemplatePermissions).
    QString name;
    int32_t permissions = 0;

private:
    // Copies are made by Clone only.
    RPermission(const RPermission &) = default;
};

// The key permission records are matched on: the canonical absolute path of
// the template file, or empty for a name that is not an absolute path (a
// bare file name must never pick up the rights of another template).
QString TemplatePermissionKey(const QString &fileName);
