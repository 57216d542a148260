#pragma once
// Per-user places for the single-instance channel: a private folder (mode
// 0700, owned by the user) in the runtime folder, and the user id of the
// process at the other end of a local socket.
#include <QString>

namespace RPlatform {

// "<runtime>/orvoeditor/" (trailing "/"), where <runtime> is $XDG_RUNTIME_DIR
// when it is a private folder of this user, else "/tmp/orvoeditor-<uid>".
// The folder is created with mode 0700 when missing; an existing one must be
// a real folder owned by the user, and is made private. Empty when no such
// folder can be had.
QString UserRuntimeFolder();

// Whether path is a folder (not a link) owned by the effective user; with
// makePrivate its mode is set to 0700.
bool IsPrivateUserFolder(const QString &path, bool makePrivate);

// The user id of the peer of a connected local socket (SO_PEERCRED); -1 when
// it cannot be told.
long PeerUserId(int socketDescriptor);

// The effective user id of this process.
long CurrentUserId();

} // namespace RPlatform
