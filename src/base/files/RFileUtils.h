#pragma once
// Thin wrappers around C streams, POSIX calls and Qt file classes for the
// program's own files. Paths go to the system as UTF-8. Failure is reported
// only through the result; nothing here shows a message.
#include "base/Types.h"

#include <QString>
#include <QStringList>
#include <cstdio>

class RListInt;

// Tries the program passes for its own files.
constexpr int R_FILE_TRIES = 500;

// Opening and streams.
FILE *OpenFile(const QString &path, const char *mode);
// Yields the processor between tries.
FILE *OpenFileRetry(const QString &path, const char *mode, int tries);
bool FileExists(const QString &path);
// Also true for drive, physical drive and process names.
bool FileOrDeviceExists(const QString &path);
Rint64 GetFileSize(const QString &path);
int SeekFile(FILE *stream, Rint64 offset, int origin);
Rint64 TellFile(FILE *stream);
// Leaves the stream at its start.
Rint64 GetStreamSize(FILE *stream);
int TruncateStream(FILE *stream, Rint64 length);

// Folders and entries.
bool DirectoryExists(const QString &path);
bool MakePath(const QString &path);
bool ForceDirectories(const QString &path);
// Bare names of the files in the mask's folder that match the mask, then,
// withFolders, of every subfolder. kinds receives 0 per file and 1 per folder.
QStringList FindFiles(const QString &maskPath, bool withFolders, RListInt *kinds = nullptr,
                      int *count = nullptr);
// Bytes free to this user on the volume holding path, -1 on failure.
Rint64 GetFreeDiskSpace(const QString &path);

// Deleting, renaming, copying, comparing.
bool DeleteFile(const QString &path);
bool DeleteFileRetry(const QString &path, int tries);
// Fails while the new name exists.
bool RenameFile(const QString &oldPath, const QString &newPath);
bool ReplaceFile(const QString &source, const QString &target, bool removeTargetFirst, int tries);
bool CopyFile(const QString &source, const QString &target, bool failIfExists);
bool FilesEqual(const QString &a, const QString &b);

// True when the path, without its trailing "/" characters, is a symbolic link.
bool IsSymLink(const QString &path);

// Permission bits as one word: owner 0x10 read, 0x20 write, 0x40 execute;
// group 0x100, 0x200, 0x400; others 0x1000, 0x2000, 0x4000. -1 when the
// file cannot be examined.
int GetUnixFileAttributes(const QString &path);
// Sets the permission bits, keeping set-user-id, set-group-id and sticky.
bool SetUnixFileAttributes(const QString &path, int attributes);
// This platform has no such attributes: -1, and 0 (nothing changed).
int GetWindowsFileAttributes(const QString &path);
int SetWindowsFileAttributes(const QString &path, int attributes);

// Small text files; lines keep their line ends.
bool FileHasLine(const QString &path, const char *line);
int AppendTextToFile(const QString &path, const char *text);

// Shell links (.lnk). On success path becomes the link's target and resolved
// the relative target resolved against the working folder; 0, or -1 (path
// unchanged) when no target can be read.
int ReadShellLinkTarget(QString &path, QString &resolved);
// A 16-bit count followed by that many UTF-16 units.
QString ReadShortString(FILE *stream);
// Replaces every %NAME% by the environment variable's value.
QString ExpandPercentEnvironmentVariables(const QString &text);
