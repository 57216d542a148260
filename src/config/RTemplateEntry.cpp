#include "config/RTemplateEntry.h"

#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "base/streams/RStream.h"
#include "config/RConfig.h"

#include <QDir>
#include <QFileInfo>

namespace RTemplateEntryImpl {

QString ExpandedOrEmpty(const QString &path)
{
    QString out;
    if (ExpandPathVariables(path, out) != 0)
        return QString();
    return out;
}

} // namespace RTemplateEntryImpl

// ---- templates

RTemplateEntry::RTemplateEntry()
{
    RConfigOwned<RTemplateEntry>::Free = [](RTemplateEntry *p) { delete p; };
}

RTemplateEntry *RTemplateEntry::Clone() const
{
    RTemplateEntry *c = new RTemplateEntry;
    c->name = name;
    c->fileMasks = fileMasks;
    c->visible = visible;
    c->fileName = fileName;
    c->runOnLoad = runOnLoad;
    c->showEditorOnLoad = showEditorOnLoad;
    c->repositoryId = repositoryId;
    c->category = category;
    c->idBytes = idBytes;
    c->idBytesRequired = idBytesRequired;
    return c;
}

int RTemplateEntry::Read(FILE *stream, int version)
{
    ReadString(name, stream);
    ReadString(fileMasks, stream);
    ReadInt32(visible, stream);
    ReadString(fileName, stream);
    ReadInt32(runOnLoad, stream);
    ReadInt32(showEditorOnLoad, stream);
    if (version >= 63) {
        ReadInt32(repositoryId, stream);
        ReadString(category, stream);
        ReadString(idBytes, stream);
    }
    if (version >= 72)
        ReadInt32(idBytesRequired, stream);
    return 0;
}

int RTemplateEntry::Write(FILE *stream, int /*version*/) const
{
    WriteString(name, stream);
    WriteString(fileMasks, stream);
    WriteInt32(visible, stream);
    WriteString(fileName, stream);
    WriteInt32(runOnLoad, stream);
    WriteInt32(showEditorOnLoad, stream);
    WriteInt32(repositoryId, stream);
    WriteString(category, stream);
    WriteString(idBytes, stream);
    WriteInt32(idBytesRequired, stream);
    return 0;
}

QString RTemplateEntry::GetExpandedFileName() const
{
    return RTemplateEntryImpl::ExpandedOrEmpty(fileName);
}

// ---- scripts

RScriptRecord::RScriptRecord()
{
    RConfigOwned<RScriptRecord>::Free = [](RScriptRecord *p) { delete p; };
}

RScriptRecord *RScriptRecord::Clone() const
{
    RScriptRecord *c = new RScriptRecord;
    c->name = name;
    c->visible = visible;
    c->fileName = fileName;
    c->runOnLoad = runOnLoad;
    c->showEditorOnLoad = showEditorOnLoad;
    c->fileMasks = fileMasks;
    c->runOnStartup = runOnStartup;
    c->runOnShutdown = runOnShutdown;
    c->repositoryId = repositoryId;
    c->category = category;
    c->idBytes = idBytes;
    c->idBytesRequired = idBytesRequired;
    return c;
}

int RScriptRecord::Read(FILE *stream, int version)
{
    ReadString(name, stream);
    ReadInt32(visible, stream);
    ReadString(fileName, stream);
    ReadInt32(runOnLoad, stream);
    ReadInt32(showEditorOnLoad, stream);
    if (version >= 5) {
        ReadString(fileMasks, stream);
        ReadInt32(runOnStartup, stream);
        ReadInt32(runOnShutdown, stream);
    }
    if (version >= 64) {
        ReadInt32(repositoryId, stream);
        ReadString(category, stream);
        ReadString(idBytes, stream);
    }
    if (version >= 72)
        ReadInt32(idBytesRequired, stream);
    return 0;
}

int RScriptRecord::Write(FILE *stream, int version) const
{
    WriteString(name, stream);
    WriteInt32(visible, stream);
    WriteString(fileName, stream);
    WriteInt32(runOnLoad, stream);
    WriteInt32(showEditorOnLoad, stream);
    if (version >= 5) {
        WriteString(fileMasks, stream);
        WriteInt32(runOnStartup, stream);
        WriteInt32(runOnShutdown, stream);
    }
    WriteInt32(repositoryId, stream);
    WriteString(category, stream);
    WriteString(idBytes, stream);
    WriteInt32(idBytesRequired, stream);
    return 0;
}

QString RScriptRecord::GetFilePath() const
{
    return RTemplateEntryImpl::ExpandedOrEmpty(fileName);
}

// ---- permissions

RPermission::RPermission()
{
    RConfigOwned<RPermission>::Free = [](RPermission *p) { delete p; };
}

RPermission *RPermission::Clone() const
{
    RPermission *c = new RPermission;
    c->name = name;
    c->permissions = permissions;
    return c;
}

int RPermission::Read(FILE *stream)
{
    ReadString(name, stream);
    ReadInt32(permissions, stream);
    return 0;
}

int RPermission::Write(FILE *stream) const
{
    WriteString(name, stream);
    WriteInt32(permissions, stream);
    return 0;
}

QString TemplatePermissionKey(const QString &fileName)
{
    if (fileName.isEmpty() || !IsAbsolutePath(fileName))
        return QString();
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A template that is not on disk (yet): its cleaned absolute path.
    return QDir::cleanPath(fileName);
}
