#pragma once
// The walk over the character clusters of a text row that measuring,
// painting and the caret moves share: the row is read and decoded in
// bounded pieces, and the visitor stops the walk once it has what it needs.
// Included by every part of the view that walks rows.
#include "editor/REditOrvo.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstring>
#include <utility>

struct REditOrvo::Cluster
{
    Rint64 offset = 0; // bytes from the start of the walk
    int byteLength = 0;
    double x = 0;
    double width = 0;
    const char16_t *units = nullptr;
    int count = 0;
    bool tab = false;
};

namespace reditwalk {
// Bytes read and decoded at a time while a row is measured: small at first,
// since most walks stop within the first screen width, then larger.
constexpr int kFirstPieceBytes = 128;
constexpr int kPieceBytes = 512;
// Never less at a time, so a piece always completes a character.
constexpr int kMinPieceBytes = 64;
} // namespace reditwalk

// Visits the clusters of the document bytes [start, start + length) from
// x = textLeftMargin; the visitor returns false to stop. A walk that reaches
// the end visits one more cluster of count 0 at the x reached. Returns true
// when the visitor stopped it.
template<class F> bool REditOrvo::WalkRow(Rint64 start, Rint64 length, F &&visit, double x0)
{
    return WalkBytes(
        [this, start](Rint64 pos, int n, uint8_t *to) {
            ReadRowBytes(start + pos, n, to);
        },
        length, std::forward<F>(visit), x0);
}

// The same walk over bytes that fetch(pos, count, to) supplies.
template<class Fetch, class F>
bool REditOrvo::WalkBytes(Fetch &&fetch, Rint64 length, F &&visit, double x0, int firstPiece)
{
    uint8_t bytes[reditwalk::kPieceBytes];
    char16_t units[2 * reditwalk::kPieceBytes];
    int32_t starts[2 * reditwalk::kPieceBytes];
    int32_t ends[2 * reditwalk::kPieceBytes];
    int bounds[2 * reditwalk::kPieceBytes + 1];
    const int unit = m_decoder.UnitBytes();
    double x = x0 == kFromMargin ? textLeftMargin : x0;
    Rint64 pos = 0;
    Cluster c;
    int piece = firstPiece > 0 ? std::clamp(firstPiece, reditwalk::kMinPieceBytes,
                                            reditwalk::kPieceBytes)
                               : reditwalk::kFirstPieceBytes;
    while (pos < length) {
        int chunk = int(std::min<Rint64>(piece, length - pos));
        piece = std::min(piece * 2, reditwalk::kPieceBytes);
        const bool last = pos + chunk >= length;
        if (!last)
            chunk -= chunk % unit;
        std::memset(bytes, 0, size_t(chunk));
        fetch(pos, chunk, bytes);

        QTextCodec::ConverterState state;
        REditDecoder::ResetState(&state);
        REditChar ch;
        int p = 0, n = 0;
        bool simple = true;
        while (m_decoder.NextChar(bytes, chunk, &p, &state, &ch)) {
            for (int k = 0; k < ch.count; ++k) {
                units[n] = ch.units[k];
                starts[n] = ch.start;
                ends[n] = ch.end;
                if (ch.units[k] >= 0x300)
                    simple = false;
                ++n;
            }
        }
        if (n == 0) {
            pos += std::max(chunk, 1);
            continue;
        }
        int clusters = 0;
        if (simple) {
            // Below U+0300 every unit is a cluster of its own.
            for (int i = 0; i < n; ++i)
                bounds[clusters++] = i;
        } else {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                                       reinterpret_cast<const QChar *>(units), n);
            for (qsizetype b = 0; b >= 0 && b < n; b = finder.toNextBoundary())
                bounds[clusters++] = int(b);
        }
        bounds[clusters] = n;
        // The last cluster of a piece may go on in the next one: it is read
        // again from its start, unless it is all the piece holds.
        const int take = last || clusters == 1 ? clusters : clusters - 1;
        for (int i = 0; i < take; ++i) {
            const int u0 = bounds[i], u1 = bounds[i + 1];
            c.offset = pos + starts[u0];
            c.byteLength = ends[u1 - 1] - starts[u0];
            c.units = units + u0;
            c.count = u1 - u0;
            c.tab = c.count == 1 && units[u0] == u'\t';
            c.x = x;
            c.width = ClusterWidth(c.units, c.count, x);
            if (!visit(c))
                return true;
            x += c.width;
        }
        if (last)
            break;
        const Rint64 next = take < clusters ? pos + starts[bounds[take]] : pos + ends[n - 1];
        pos = next > pos ? next : pos + chunk;
    }
    c.x = x;
    c.width = 0;
    c.units = nullptr;
    c.count = 0;
    c.offset = length;
    c.byteLength = 0;
    c.tab = false;
    visit(c); // the end of the walk: count 0
    return false;
}
