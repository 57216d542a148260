/*
 * Stores a QFont as its toString text through ReadString and WriteString; reading fails if either
 * step fails.
 */
#include "base/streams/RStreamFont.h"

#include "base/streams/RStream.h"

#include <QFont>

int ReadFont(QFont &font, FILE *stream)
{
    QString text;
    if (!ReadString(text, stream))
        return -1;
    return font.fromString(text) ? 0 : -1;
}

int WriteFont(const QFont &font, FILE *stream)
{
    WriteString(font.toString(), stream);
    return 0;
}
