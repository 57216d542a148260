/*
 * Reads and writes the template, script and permission records field by field in a fixed order,
 * adding each field that later versions introduced only when the stream's version test passes.
 * Template and script records share one helper that expands the path variables in their stored
 * file name. TemplatePermissionKey turns a template's file name into the canonical form that
 * permission records are matched on.
 */
#include "config/RTemplateEntry.h"

#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "base/streams/RStream.h"
#include "config/RConfig.h"

#include <QDir>
#include <QFileInfo>

using namespace RConfigVersion;

namespace RTemplateEntryImpl {

// Any nonzero result from ExpandPathVariables gives an empty string, so callers cannot tell a
// failed expansion from an empty file name.
QString ExpandedOrEmpty(const QString &path)
{
    QString out;
    if (ExpandPathVariables(path, out) != 0)
        return QString();
    return out;
}

} // namespace RTemplateEntryImpl

// ---- templates

RTemplateEntry::RTemplateEntry() = default;

RTemplateEntry *RTemplateEntry::Clone() const
{
    return new RTemplateEntry(*this);
}

void RTemplateEntry::Serialize(RStreamIO &io)
{
    io.Value(name);
    io.Value(fileMasks);
    io.Value(visible);
    io.Value(fileName);
    io.Value(runOnLoad);
    io.Value(showEditorOnLoad);
    if (io.ReadsFrom(kV63)) {
        io.Value(repositoryId);
        io.Value(category);
        io.Value(idBytes);
    }
    if (io.ReadsFrom(kV72))
        io.Value(idBytesRequired);
}

QString RTemplateEntry::GetExpandedFileName() const
{
    return RTemplateEntryImpl::ExpandedOrEmpty(fileName);
}

// ---- scripts

RScriptRecord::RScriptRecord() = default;

RScriptRecord *RScriptRecord::Clone() const
{
    return new RScriptRecord(*this);
}

void RScriptRecord::Serialize(RStreamIO &io)
{
    io.Value(name);
    io.Value(visible);
    io.Value(fileName);
    io.Value(runOnLoad);
    io.Value(showEditorOnLoad);
    // The order differs from the template record: the file masks follow showEditorOnLoad here, so
    // the two layouts are not interchangeable.
    if (io.Since(kV5)) {
        io.Value(fileMasks);
        io.Value(runOnStartup);
        io.Value(runOnShutdown);
    }
    if (io.ReadsFrom(kV64)) {
        io.Value(repositoryId);
        io.Value(category);
        io.Value(idBytes);
    }
    if (io.ReadsFrom(kV72))
        io.Value(idBytesRequired);
}

QString RScriptRecord::GetFilePath() const
{
    return RTemplateEntryImpl::ExpandedOrEmpty(fileName);
}

// ---- permissions

RPermission::RPermission() = default;

RPermission *RPermission::Clone() const
{
    return new RPermission(*this);
}

void RPermission::Serialize(RStreamIO &io)
{
    io.Value(name);
    io.Value(permissions);
}

QString TemplatePermissionKey(const QString &fileName)
{
    // An empty or relative name gives an empty key and never matches a stored permission.
    if (fileName.isEmpty() || !IsAbsolutePath(fileName))
        return QString();
    // canonicalFilePath resolves symbolic links and returns an empty string for a file that does
    // not exist.
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A template that is not on disk (yet): its cleaned absolute path.
    return QDir::cleanPath(fileName);
}
