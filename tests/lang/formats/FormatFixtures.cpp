#include "FormatFixtures.h"
#include <QBuffer>
#include <QImage>
#include <zlib.h>

namespace {

void PutLE(QByteArray &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

void PutBE(QByteArray &out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A RIFF chunk: id, little-endian size, payload and a pad byte after an
// odd payload.
QByteArray RiffChunk(const char *id, const QByteArray &payload)
{
    QByteArray out(id, 4);
    PutLE(out, uint32_t(payload.size()), 4);
    out += payload;
    if (payload.size() & 1)
        out.append('\0');
    return out;
}

// 16-bit stereo PCM at 8000 Hz, 100 frames (left i, right -i), with an
// INFO list and an odd-sized chunk the walk does not know.
QByteArray MakeWav()
{
    QByteArray format;
    PutLE(format, 1, 2);        // PCM
    PutLE(format, 2, 2);        // channels
    PutLE(format, 8000, 4);     // frames per second
    PutLE(format, 8000 * 4, 4); // bytes per second
    PutLE(format, 4, 2);        // bytes per frame
    PutLE(format, 16, 2);       // bits per sample
    QByteArray info("INFO");
    info += RiffChunk("ISFT", QByteArray("orvo", 5));
    QByteArray samples;
    for (int i = 0; i < 100; ++i) {
        PutLE(samples, uint32_t(int16_t(i)) & 0xFFFF, 2);
        PutLE(samples, uint32_t(int16_t(-i)) & 0xFFFF, 2);
    }
    QByteArray body("WAVE");
    body += RiffChunk("fmt ", format);
    body += RiffChunk("LIST", info);
    body += RiffChunk("note", "abc");
    body += RiffChunk("data", samples);
    QByteArray out("RIFF");
    PutLE(out, uint32_t(body.size()), 4);
    return out + body;
}

// Qt's own PNG writer: 16 x 8 pixels with alpha and a text chunk.
QByteArray MakePng()
{
    QImage image(16, 8, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 16, y * 32, 128, 255 - x));
    image.setText(QStringLiteral("Software"), QStringLiteral("Orvo"));
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return out;
}

QByteArray RawDeflate(const QByteArray &data)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    int done = deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return done == Z_STREAM_END ? out : QByteArray();
}

struct ZipEntry
{
    QByteArray Name;
    QByteArray Data;
    bool Deflate;
    uint16_t Time, Date;
};

uint16_t DosTime(int h, int m, int s)
{
    return uint16_t((h << 11) | (m << 5) | (s / 2));
}

uint16_t DosDate(int y, int mo, int d)
{
    return uint16_t(((y - 1980) << 9) | (mo << 5) | d);
}

// Two entries (one stored, one deflated by zlib), each with an extended
// timestamp field, a central directory and an end record with a comment.
QByteArray MakeZip()
{
    const ZipEntry entries[] = {
        {"hello.txt", "Hello, template!\n", false, DosTime(13, 45, 30), DosDate(2024, 5, 17)},
        {"data/zeros.bin", QByteArray(1000, '\0'), true, DosTime(8, 0, 0), DosDate(2020, 1, 1)},
    };
    QByteArray out, central;
    for (const ZipEntry &e : entries) {
        QByteArray stored = e.Deflate ? RawDeflate(e.Data) : e.Data;
        if (e.Deflate && stored.isEmpty())
            return {};
        uint32_t crc = uint32_t(
            crc32(0, reinterpret_cast<const Bytef *>(e.Data.constData()), uInt(e.Data.size())));
        const uint16_t flags = e.Deflate ? 0x0802 : 0x0800; // UTF-8 names; best deflate
        QByteArray extra;
        PutLE(extra, 0x5455, 2); // extended timestamp: flags and modification time
        PutLE(extra, 5, 2);
        extra.append('\1');
        PutLE(extra, 1700000000, 4);
        auto common = [&](QByteArray &h) {
            PutLE(h, 20, 2); // version needed
            PutLE(h, flags, 2);
            PutLE(h, e.Deflate ? 8 : 0, 2);
            PutLE(h, e.Time, 2);
            PutLE(h, e.Date, 2);
            PutLE(h, crc, 4);
            PutLE(h, uint32_t(stored.size()), 4);
            PutLE(h, uint32_t(e.Data.size()), 4);
            PutLE(h, uint32_t(e.Name.size()), 2);
            PutLE(h, uint32_t(extra.size()), 2);
        };
        const uint32_t offset = uint32_t(out.size());
        PutLE(out, 0x04034b50, 4);
        common(out);
        out += e.Name + extra + stored;
        PutLE(central, 0x02014b50, 4);
        PutLE(central, 0x031E, 2); // made on Unix by version 3.0
        common(central);
        PutLE(central, 0, 2); // comment length
        PutLE(central, 0, 2); // disk
        PutLE(central, 0, 2); // internal attributes
        PutLE(central, 0100644u << 16, 4);
        PutLE(central, offset, 4);
        central += e.Name + extra;
    }
    const uint32_t centralAt = uint32_t(out.size());
    out += central;
    const QByteArray comment("orvo test archive");
    PutLE(out, 0x06054b50, 4);
    PutLE(out, 0, 2);
    PutLE(out, 0, 2);
    PutLE(out, 2, 2);
    PutLE(out, 2, 2);
    PutLE(out, uint32_t(central.size()), 4);
    PutLE(out, centralAt, 4);
    PutLE(out, uint32_t(comment.size()), 2);
    return out + comment;
}

// A big-endian TIFF: one IFD of nine entries, a description stored after
// it and one 40 x 30 strip of 8-bit grey.
QByteArray MakeTiff()
{
    struct Entry
    {
        uint16_t Tag, Type;
        uint32_t Count, Value;
    };
    const uint32_t ifdAt = 8, count = 9;
    const uint32_t textAt = ifdAt + 2 + count * 12 + 4;
    const QByteArray text("orvo sample", 12);
    const uint32_t stripAt = textAt + uint32_t(text.size());
    const Entry entries[count] = {
        {256, 3, 1, 40},      {257, 3, 1, 30}, {258, 3, 1, 8},
        {259, 3, 1, 1},       {262, 3, 1, 1},  {270, 2, 12, textAt},
        {273, 4, 1, stripAt}, {278, 3, 1, 30}, {279, 4, 1, 40 * 30},
    };
    QByteArray out("MM");
    PutBE(out, 42, 2);
    PutBE(out, ifdAt, 4);
    PutBE(out, count, 2);
    for (const Entry &e : entries) {
        PutBE(out, e.Tag, 2);
        PutBE(out, e.Type, 2);
        PutBE(out, e.Count, 4);
        // A short value lies in the first half of the field.
        PutBE(out, e.Type == 3 ? e.Value << 16 : e.Value, 4);
    }
    PutBE(out, 0, 4); // no next IFD
    out += text;
    for (int i = 0; i < 40 * 30; ++i)
        out.append(char(i % 40 * 6));
    return out;
}

} // namespace

QByteArray MakeFormatFixture(const QString &name)
{
    if (name == QLatin1String("wav"))
        return MakeWav();
    if (name == QLatin1String("png"))
        return MakePng();
    if (name == QLatin1String("zip"))
        return MakeZip();
    if (name == QLatin1String("tiff"))
        return MakeTiff();
    return {};
}
