#pragma once
// File writes of the repository, through RAtomicFile: a failure leaves the
// old file, and a link at the target is replaced, never written through.
#include <QByteArray>
#include <QString>

// Whether path names a file directly inside folder.
bool ReposPathInFolder(const QString &path, const QString &folder);
// 0, R_OPEN_FAILED (-99) when the new file or the source cannot be opened,
// R_SHORT_WRITE (-102) when writing or replacing fails.
int ReposWriteFileAtomically(const QString &target, const QByteArray &bytes);
int ReposCopyFileAtomically(const QString &source, const QString &target);
