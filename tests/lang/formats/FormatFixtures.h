// Documents of real formats for the format templates, made in the test by
// a standard writer (Qt's PNG writer, zlib's deflate) or a few lines that
// lay out a small file byte by byte.
#pragma once
#include <QByteArray>
#include <QString>

// "wav", "png", "zip" or "tiff"; empty for an unknown name.
QByteArray MakeFormatFixture(const QString &name);
