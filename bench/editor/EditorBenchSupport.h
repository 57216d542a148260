#pragma once
// What the editor benchmarks share: the widget benchmarks' application and
// paired timing, and documents opened from files.
#include "Bench.h"
#include "BenchWidgets.h"

#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "editor/REditViewPage.h"

#include <QApplication>
#include <QFile>
#include <QInputDevice>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>

#include <functional>
#include <memory>

namespace editbench {

inline QApplication *App()
{
    return orvobench::WidgetApp();
}

// Events and shown widgets make input devices, children of the static
// application object that Qt's device list would not outlive at exit: a
// benchmark that made them drops them while both are there.
inline void DropInputDevices()
{
    for (const QInputDevice *device : QInputDevice::devices())
        delete device;
}

using orvobench::BestOfPairs;

inline std::unique_ptr<RFile> OpenFile(const QString &path)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    if (doc->Open(path, true) != 0)
        return nullptr;
    return doc;
}

// A page that answers the view's byte requests through a function; the
// view it is made for holds and owns it.
class BytesPage : public QObject, public REditViewPage
{
public:
    using Answer =
        std::function<void(Ruint64 pos, int width, uchar *data, int32_t *fore, int32_t *back)>;
    BytesPage(REditOrvo *view, Answer answer) : QObject(view), m_answer(std::move(answer))
    {
        view->page = this;
    }
    RFile *GetDocument() override { return nullptr; }
    bool IsSynchronizeOn() override { return false; }
    void EditorGetHexData(Ruint64 pos, int width, uchar *data, int32_t *fore,
                          int32_t *back) override
    {
        m_answer(pos, width, data, fore, back);
    }

private:
    Answer m_answer;
};

// Answers the view's byte requests from a document, keeping what it reads
// in memory as the editor page does.
inline void ConnectDocument(REditOrvo *view, RFile *doc)
{
    new BytesPage(view, [doc](Ruint64 pos, int width, uchar *data, int32_t *, int32_t *) {
        doc->ReadBytes(Rint64(pos), width, data, true);
    });
    view->SetFileSize(doc->Size());
}

// A 1200 x 800 view over a file, as text lines (line index) or hex rows.
struct FileView
{
    std::unique_ptr<RFile> doc;
    std::unique_ptr<RLineIndex> index;
    std::unique_ptr<REditOrvo> view;
    ~FileView()
    {
        if (view)
            view->SetLineIndex(nullptr);
    }
    bool Open(const QString &path, bool text)
    {
        doc = OpenFile(path);
        if (!doc)
            return false;
        view = std::make_unique<REditOrvo>();
        view->resize(1200, 800);
        ConnectDocument(view.get(), doc.get());
        if (text) {
            index = std::make_unique<RLineIndex>(doc.get(), 1, 0, 0);
            index->ScanLinefeeds(0, doc->Size());
            view->SetLineIndex(index.get());
            view->SetTextMode(1);
        }
        view->UpdateGeometry();
        return true;
    }
};

// A file of `lines` lines, each lineLength bytes of `line` repeated and a
// line feed.
inline QString WriteLines(QTemporaryDir &dir, const QString &name, const QByteArray &line,
                          int lines, Rint64 lineLength)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QByteArray block;
    while (block.size() < (1 << 20))
        block += line;
    for (int l = 0; l < lines; ++l) {
        for (Rint64 left = lineLength; left > 0; left -= block.size())
            f.write(block.constData(), qint64(std::min<Rint64>(left, block.size())));
        f.write("\n", 1);
    }
    return path;
}

} // namespace editbench
