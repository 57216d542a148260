#pragma once
// A document page over a memory document with a hex or text interface, a
// settings object of its own and the recording main-window host.
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RClipboard.h"
#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "editor/RScrollAreaOrvo.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"

#include "../document/MovingRangesModel.h"
#include "../editor/EditorTestSupport.h"
#include "base/text/RCharSetIds.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace pagetest {

// A clipboard of the program's own slots, with nothing of the system's.
class MemoryClipboard : public RClipboard
{
public:
    int OwnsClipboard(int) override { return 1; }
    QStringList GetFormats() override { return {}; }
};

// Settings and host installed for the life of a test.
struct Environment
{
    RConfig config;
    RConfig *savedConfig = gConfig;
    RPageHost host;
    Environment()
    {
        gConfig = &config;
        if (config.CharSets.Count == 0)
            AppendDefaultCharSets(&config.CharSets);
        FreeCharSetCache();
        RPageHost::Install(&host);
    }
    ~Environment()
    {
        RPageHost::Install(nullptr);
        FreeCharSetCache();
        for (int i = 0; i < config.CharSets.Count; ++i)
            delete config.CharSets.At<RCharSet>(i);
        config.CharSets.Clear();
        gConfig = savedConfig;
    }
};

inline std::unique_ptr<RFileInterface> MakeInterface(bool text, int id = 1)
{
    auto fi = std::make_unique<RFileInterface>();
    fi->id = id;
    fi->textMode = text ? 1 : 0;
    fi->charSet = CHARSET_ANSI;
    fi->bytesPerLine = 16;
    fi->groupSize = 1;
    fi->wordWrapMode = 2;
    fi->miniMapShown = 0;
    return fi;
}

inline QByteArray ReadAll(RFile *doc)
{
    QByteArray b(int(doc->Size()), '\0');
    doc->ReadBytes(0, doc->Size(), b.data());
    return b;
}

// A document opened from a file (it keeps its changed ranges).
inline std::unique_ptr<RFile> OpenedDoc(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("page.bin"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    f.close();
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->Open(path, false);
    return doc;
}

using movingmodel::EditRecorder;

// A page bound to a document, as the main window makes one.
struct Page
{
    std::unique_ptr<RFile> doc;
    std::unique_ptr<RFileInterface> fi;
    std::unique_ptr<TFormEdit> page;

    Page(const QByteArray &bytes, bool text, int charSet = CHARSET_ANSI, int id = 1)
        : Page(edittest::MakeDoc(bytes), MakeInterface(text, id), charSet)
    {
    }
    Page(std::unique_ptr<RFile> d, std::unique_ptr<RFileInterface> f, int charSet)
        : doc(std::move(d)), fi(std::move(f))
    {
        page = std::make_unique<TFormEdit>();
        page->resize(800, 400);
        for (REditOrvo *v : {page->MainView(), page->SplitView()})
            v->SetMeasure(new edittest::FixedMeasure(8));
        page->SetFile(doc.get());
        page->SetInterface(fi.get(), false);
        page->SetCharSetIndex(charSet, charSet == fi->charSet);
        fi->charSet = charSet;
        page->ApplyInterface(false);
        doc->AddView(page.get());
        RPageHost::Get()->pages << page.get();
        page->BindDocument();
    }
    ~Page()
    {
        RPageHost::Get()->pages.removeAll(page.get());
        page.reset();
    }
    void Show()
    {
        page->show();
        (void)QTest::qWaitForWindowExposed(page.get());
    }
    REditOrvo *View() { return page->MainView(); }
};

} // namespace pagetest
