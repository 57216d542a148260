#pragma once
// A template "uchar a[n];" run over a zero file of n bytes, its array open,
// shown in a results view with no page.
#include "base/containers/RList.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariableRows.h"
#include "results/RTemplateView.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace orvobench {

struct ResultsCase
{
    QTemporaryDir dir;
    std::unique_ptr<RFile> doc;
    std::unique_ptr<RCompile> compile{new RCompile};
    std::unique_ptr<RTemplateView> view;

    // openGroups: long arrays open into groups; open each of them too.
    ResultsCase(Rint64 elements, bool openGroups)
    {
        InstallLanguageBuiltins();
        const QString data = dir.filePath(QStringLiteral("d.bin"));
        QFile f(data);
        f.open(QIODevice::WriteOnly);
        f.resize(elements);
        f.close();
        const QString path = dir.filePath(QStringLiteral("t.bt"));
        QFile t(path);
        t.open(QIODevice::WriteOnly);
        t.write("uchar a[" + QByteArray::number(elements) + "];\n");
        t.close();
        doc.reset(NewFileObject(RFile::KindDocument, 0));
        doc->Open(data, false);
        compile->Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0);
        compile->File = doc.get();
        compile->Run();
        RList *rows = RVariableRows::GetRowList(compile.get(), 0);
        RVariableRows::ExpandRow(compile.get(), rows, 0, 1, 0, 0);
        if (openGroups)
            for (int i = rows->Count - 1; i >= 1; --i)
                if (RVariableRows::GetRowExpandState(compile.get(), rows, i) == 0)
                    RVariableRows::ExpandRow(compile.get(), rows, i, 1, 0, 0);
        view = std::make_unique<RTemplateView>();
    }
    ~ResultsCase()
    {
        view.reset();
        RVariableRows::FreeRowLists(compile.get());
    }
};

} // namespace orvobench
