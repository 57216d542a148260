#include "workspace/RProject.h"

#include "base/threads/RMessages.h"
#include "widgets/RWorkspaceLayout.h"

#include <QFileInfo>
#include <sys/stat.h>

namespace {
// The file's time in nanoseconds, -1 when it cannot be read. Two saves
// within one second differ only below the second.
qint64 ProjectFileTime(const QString &path)
{
    struct stat st;
    if (::stat(path.toUtf8().constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000LL + qint64(st.st_mtim.tv_nsec);
}
} // namespace

RProject::RProject(const QString &fileName) : m_fileName(fileName) {}

RProject::~RProject() = default;

int RProject::ReadProject()
{
    if (!Reader)
        return -1;
    const int r = Reader(this);
    if (r >= 0)
        NoteFileTime();
    return r;
}

int RProject::ReadWorkspace()
{
    return storesWorkspace ? 1 : 0;
}

bool RProject::CheckModifiedOnDisk()
{
    const qint64 now = ProjectFileTime(m_fileName);
    if (now == m_fileTime)
        return false;
    m_fileTime = now;
    return true;
}

void RProject::NoteFileTime()
{
    m_fileTime = ProjectFileTime(m_fileName);
}

int ReadWorkspaceFile(RWorkspaceLayout &layout, const QString &fileName, int reportErrors)
{
    if (WorkspaceFileReader)
        return WorkspaceFileReader(layout, fileName);
    if (reportErrors)
        ShowError(QStringLiteral("Could not read workspace file '") + fileName +
                  QStringLiteral("'."));
    return -1;
}
