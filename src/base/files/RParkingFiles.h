#pragma once
// Parking files of in-place saves: the bytes that such a save must move wait
// in a file beside the document (or in the temporary folder) until they are
// written back. A killed save leaves that file behind, so:
// - its name tells it apart and names its process: "OrvoPark-<pid>-<n>.tmp";
// - a registry in the user's private temporary folder keeps a link to each
//   one, made before the file is created and removed after it is deleted;
// - the save holds a lock on it while it is in use;
// and the next start removes, through the registry and by a look into the
// temporary folders, the parking files of this user whose process is gone
// and that nobody holds (never another user's file, never one in use).
#include <QString>
#include <QStringList>

namespace RParkingFiles {

// A fresh parking-file name of this process in folder; not created.
QString MakeName(const QString &folder);
// Whether the file name of path is a parking file's; *pid gets its process.
bool IsParkingName(const QString &path, long *pid = nullptr);

// Records a created parking file, and forgets one that was removed.
void Register(const QString &path);
void Unregister(const QString &path);
// Marks an open parking file as in use for as long as fd stays open.
bool Lock(int fd);

// Removes the stale parking files of this user: those the registry names,
// and those lying in the temporary folder or in extraFolders (a file parked
// by a version that registered after creating); returns how many.
int RemoveStale(const QStringList &extraFolders = QStringList());

// Test seam: called between the steps of parking a file ("registered" before
// it is created, "created" before it is locked); null in the program.
extern void (*StepHook)(const char *step);
inline void Step(const char *step)
{
    if (StepHook)
        StepHook(step);
}

// The registry's folder (ends with "/"); empty when it cannot be made
// private.
QString RegistryFolder();

} // namespace RParkingFiles
