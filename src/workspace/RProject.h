#pragma once
// An open project: its file, the flags the main window reads and the
// workspace layout it may keep. Stand-in until the project reader and
// writer land: the reading itself goes through an installable reader, so
// without one a project cannot be opened and nothing is changed.
#include "config/RStateBlocks.h"

#include <QString>
#include <cstdint>

class RWorkspaceLayout;

class RProject
{
public:
    explicit RProject(const QString &fileName);
    ~RProject();

    // Reads the project file: 0 read, 203 read but the end tag was
    // missing, below 0 failed (the reader reports its own errors).
    int ReadProject();
    // 1 a stored workspace was read into Layout(), 0 the project keeps
    // none, -1 it could not be read.
    int ReadWorkspace();
    // True when the file's modification time (nanoseconds) differs from
    // the one last seen; the new time is kept.
    bool CheckModifiedOnDisk();
    // Takes the file's current time as seen (after reading or writing it).
    void NoteFileTime();

    QString FileName() const { return m_fileName; }
    RStoredLayout &Layout() { return m_layout; }

    bool modified = false;
    // The project keeps its own windows and files.
    bool storesWorkspace = false;
    // At least one of its folders mirrors a folder on disk.
    bool hasLinkedFolders = false;
    // What to do when the file changes on disk: 0 ask, 1 always reload,
    // 2 always ignore.
    int32_t reloadPolicy = 0;

    // The reader of project files, installed by the project piece (and by
    // tests): fills the project and returns what ReadProject returns.
    static inline int (*Reader)(RProject *project) = nullptr;

private:
    QString m_fileName;
    qint64 m_fileTime = -1;
    RStoredLayout m_layout;
};

// Reads a workspace file into the layout: 0 read, 203 read but the end tag
// was missing, below 0 failed after reporting the error. Stand-in until the
// workspace reader lands: without an installed reader it reports that the
// file cannot be read.
int ReadWorkspaceFile(RWorkspaceLayout &layout, const QString &fileName, int reportErrors);
inline int (*WorkspaceFileReader)(RWorkspaceLayout &layout, const QString &fileName) = nullptr;
