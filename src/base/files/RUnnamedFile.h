#pragma once
// The core of RAtomicFile, used directly where a descriptor must stay open
// on the target after the commit (a saved document). Files written whole,
// then put in place of their target. The new file is
// made without a name (O_TMPFILE) in the target's folder, so a crash or a
// kill while it is written leaves nothing behind; only the commit gives it a
// name, by linking it straight to a new target, or to a temporary name that
// is at once renamed over an existing one. Where the file system cannot make
// unnamed files, a named temporary file beside the target stands in.
#include <QString>

namespace RUnnamedFile {

// Opens a new file for reading and writing in folder (mode 0600, close on
// exec). *fallbackPath gets the name of the named temporary, and stays empty
// for an unnamed file; without fallbackPath no named temporary is made. -1 when
// neither can be made.
int Create(const QString &folder, QString *fallbackPath);

// Puts the file of fd in place of target: gives it the target's mode (and,
// as far as allowed, its owner) or, for a new target, newMode, or when that
// is -1 the mode the umask leaves of 0666; syncs it; names it; syncs the
// folder. The descriptor stays open and refers to the target afterwards. Returns Committed, SyncFailed
// (the file is left as it was) or NameFailed (the named temporary is removed), with
// errno telling why.
enum CommitResult { Committed = 0, SyncFailed = 1, NameFailed = 2 };
CommitResult Commit(int fd, const QString &fallbackPath, const QString &target, int newMode = -1);

// Removes the named temporary of a file that is not committed.
void Abandon(const QString &fallbackPath);

// Makes Create always take a named temporary, as on a file system without
// unnamed files (for tests of that path).
void SetNamedOnly(bool namedOnly);

// A fresh "Orvo<n>.tmp" name in folder (with a "/" or none at its end).
QString RandomTempName(const QString &folder);

} // namespace RUnnamedFile
