#pragma once
// File writes of the repository: always to an exclusive temporary name in the
// target's folder, then renamed, so a failure leaves the old file and no link
// at the target is written through.
#include <QByteArray>
#include <QString>

// Whether path names a file directly inside folder.
bool ReposPathInFolder(const QString &path, const QString &folder);
// 0, -99 when the temporary file cannot be made, -102 when writing fails.
int ReposWriteFileAtomically(const QString &target, const QByteArray &bytes);
int ReposCopyFileAtomically(const QString &source, const QString &target);
