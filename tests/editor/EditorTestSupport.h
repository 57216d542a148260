#pragma once
// A test page for the editor view tests: bytes from a document or a
// memory buffer, every request for them recorded, answers for hints,
// variables and braces a test sets, and fixed font advances.
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditMeasure.h"
#include "editor/REditOrvo.h"
#include "editor/REditViewPage.h"

#include "../document/text/TextTestSupport.h"
#include "base/text/RCharSetIds.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace edittest {

// Every character advances the same width: the layouts of the examples.
class FixedMeasure : public REditMeasure
{
public:
    explicit FixedMeasure(double advance = 8, int height = 14) : m_advance(advance), m_height(height)
    {
    }
    double Advance(char16_t) override { return m_advance; }
    double Advance(const char16_t *, int count) override { return count > 0 ? m_advance : 0; }
    int Height() override { return m_height; }
    int Descent() override { return 3; }
    bool InFont(char32_t) override { return false; }
    int IntAdvance(char32_t code) override { return code ? int(m_advance) : 0; }

private:
    double m_advance;
    int m_height;
};

struct HexRequest
{
    Ruint64 pos;
    int width;
    bool colors;
};

class TestPage : public QObject, public REditViewPage
{
public:
    explicit TestPage(REditOrvo *view) : m_view(view) { view->page = this; }
    // Bytes from a document; sets the view's file size.
    void SetDocument(RFile *doc)
    {
        m_doc = doc;
        m_view->SetFileSize(doc ? doc->Size() : 0);
    }
    void SetBytes(const QByteArray &bytes)
    {
        m_bytes = bytes;
        m_view->SetFileSize(bytes.size());
    }
    RFile *GetDocument() override { return m_doc; }
    bool IsSynchronizeOn() override { return false; }

    void EditorGetHexData(Ruint64 pos, int width, uchar *data, int32_t *fore,
                          int32_t *back) override
    {
        requests.push_back({pos, width, fore != nullptr});
        std::memset(data, 0, size_t(width));
        if (m_doc) {
            m_doc->ReadBytes(Rint64(pos), width, data);
        } else if (Rint64(pos) < m_bytes.size()) {
            const int n = int(std::min<Rint64>(width, m_bytes.size() - Rint64(pos)));
            std::memcpy(data, m_bytes.constData() + pos, size_t(n));
        }
        for (int i = 0; i < width; ++i) {
            if (fore)
                fore[i] = -1;
            if (back)
                back[i] = -1;
            if (colorAt && fore && back)
                colorAt(Rint64(pos) + i, &fore[i], &back[i]);
        }
    }
    // Requests that asked for colours: the rows painted.
    int ColorRequests() const
    {
        return int(std::count_if(requests.begin(), requests.end(),
                                 [](const HexRequest &r) { return r.colors; }));
    }

    void EditorTemplateHint(Rint64 pos, int subPos, QString &hint) override
    {
        if (templateHint)
            templateHint(pos, subPos, hint);
    }
    void EditorDebugHint(Rint64 pos, int subPos, Rint64 selStart, Rint64 selSize,
                         QString &hint) override
    {
        if (debugHint)
            debugHint(pos, subPos, selStart, selSize, hint);
    }
    void EditorGetHighlightVariable(Rint64 pos, int wantVariable, Rint64 &start, Rint64 &end,
                                    int wantStruct, Rint64 &structStart, Rint64 &structEnd,
                                    RListUInt64 *bounds) override
    {
        ++highlightAsks;
        if (highlightVariable)
            highlightVariable(pos, wantVariable, start, end, wantStruct, structStart, structEnd,
                              bounds);
    }
    void On_CalculateMatchingBraces(qlonglong pos, qint64 *start1, qint64 *size1, qint64 *start2,
                                    qint64 *size2) override
    {
        if (matchingBraces)
            matchingBraces(pos, start1, size1, start2, size2);
    }

    std::vector<HexRequest> requests;
    // The page's colours of a byte (default: none).
    std::function<void(Rint64 pos, int32_t *fore, int32_t *back)> colorAt;
    // The page's answers a test sets (default: none).
    std::function<void(Rint64, int, QString &)> templateHint;
    std::function<void(Rint64, int, Rint64, Rint64, QString &)> debugHint;
    std::function<void(Rint64, int, Rint64 &, Rint64 &, int, Rint64 &, Rint64 &, RListUInt64 *)>
        highlightVariable;
    std::function<void(qlonglong, qint64 *, qint64 *, qint64 *, qint64 *)> matchingBraces;
    int highlightAsks = 0;

private:
    REditOrvo *m_view;
    RFile *m_doc = nullptr;
    QByteArray m_bytes;
};

// The middle of the first digit of a hex byte on screen.
inline QPoint HexPoint(REditOrvo *v, Rint64 address)
{
    const int bpl = v->bytesPerLine;
    const double x = v->addressAreaWidth + v->leftCellX[address % bpl] - v->horizontalOffset + 2;
    Rint64 row = 0;
    v->FindRowOfLine(address / bpl, 0, &row);
    return QPoint(int(x), v->RowToY(row) + v->rowHeight / 2);
}

// A text point before the character at column of visible row.
inline QPoint TextPoint(REditOrvo *v, int row, int column)
{
    const double x = v->addressAreaWidth + v->textLeftMargin + column * v->charWidth + 1;
    return QPoint(int(x), v->RowToY(row) + v->rowHeight / 2);
}

// Bytes 0, 1, 2, ... (wrapping at 256).
inline QByteArray Counting(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i);
    return b;
}

inline std::unique_ptr<RFile> MakeDoc(const QByteArray &bytes)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    if (!bytes.isEmpty())
        doc->InsertBytes(0, bytes.size(), bytes.constData(), -1, RFile::UndoNone);
    return doc;
}

// A hidden view of fixed advances and the given size, laid out.
inline std::unique_ptr<REditOrvo> MakeView(int width = 800, int height = 160, double advance = 8)
{
    auto view = std::make_unique<REditOrvo>();
    view->resize(width, height);
    view->SetMeasure(new FixedMeasure(advance));
    return view;
}

// A line index over a document, put into the view in text mode.
inline std::unique_ptr<RLineIndex> AttachTextIndex(REditOrvo *view, RFile *doc, int charSet,
                                                   bool wrap, int wrapWidth)
{
    auto index = std::make_unique<RLineIndex>(doc, charSet, 0, 0);
    index->ScanLinefeeds(0, doc->Size());
    view->SetCharSetById(charSet);
    view->SetLineIndex(index.get());
    if (wrap) {
        index->SetWordWrap(1);
        index->SetWrapWidth(wrapWidth);
    }
    view->SetTextMode(1);
    return index;
}

// A text view over a document with its line index, word wrap on or off.
struct TextView
{
    std::unique_ptr<RFile> doc;
    std::unique_ptr<RLineIndex> index;
    std::unique_ptr<REditOrvo> view;
    std::unique_ptr<TestPage> page;

    TextView(const QByteArray &bytes, bool wrap, int wrapWidth = 80, int width = 800,
             int height = 160, int charSet = CHARSET_ANSI)
    {
        doc = MakeDoc(bytes);
        view = MakeView(width, height);
        page = std::make_unique<TestPage>(view.get());
        page->SetDocument(doc.get());
        index = AttachTextIndex(view.get(), doc.get(), charSet, wrap, wrapWidth);
        view->UpdateGeometry();
    }
};

// A shown hex view of fixed advances (8 px, rows of 16 px) over bytes.
struct ShownHex
{
    std::unique_ptr<REditOrvo> view;
    std::unique_ptr<TestPage> page;

    explicit ShownHex(const QByteArray &bytes, int w = 640, int h = 160)
    {
        view = MakeView(w, h);
        page = std::make_unique<TestPage>(view.get());
        page->SetBytes(bytes);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
    }
    QImage Grab() { return view->grab().toImage(); }
    // A point in the gap after byte `column` of visible row `row` (no
    // glyph, no division line).
    QPoint Gap(int row, int column) const
    {
        const double x = view->addressAreaWidth + view->leftCellX[column] + 2 * view->digitWidth +
                         2;
        return QPoint(int(x), view->RowToY(row) + view->rowHeight / 2);
    }
};

} // namespace edittest
