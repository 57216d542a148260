#pragma once
// SHA-1 digests of whole files, as the repository records them.
#include <QString>

// SHA-1 of the file's contents in lower-case hexadecimal; empty when it
// cannot be read.
QString FileSha1Hex(const QString &path);
// Whether the file's digest equals hex, ignoring case; false when the file
// cannot be read or hex is empty.
bool FileHashEquals(const QString &path, const QString &hex);
