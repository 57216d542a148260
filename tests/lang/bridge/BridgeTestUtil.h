#pragma once
// Runs a small template on given document bytes for the row, text and
// store tests.
#include "TestUtil.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariableRows.h"
#include "lang/interp/RWatches.h"
#include <QFile>
#include <memory>

struct BridgeTemplateRun
{
    orvotest::TempDir Dir;
    std::unique_ptr<RFile> Document;
    std::unique_ptr<RCompile> Compile{new RCompile};
    int Result = -100;

    ~BridgeTemplateRun()
    {
        if (Compile)
            RVariableRows::FreeRowLists(Compile.get());
    }

    // Writes the source and the bytes, compiles and runs; returns the run's
    // result (or the compile's when that failed).
    int Run(const QByteArray &source, const QByteArray &bytes)
    {
        InstallLanguageBuiltins();
        QString data = Dir.path() + QStringLiteral("/document.bin");
        QFile out(data);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.close();
        QString path = Dir.path() + QStringLiteral("/t.bt");
        QFile src(path);
        src.open(QIODevice::WriteOnly);
        src.write(source);
        src.close();
        RVariableRows::FreeRowLists(Compile.get());
        Compile.reset(new RCompile);
        Document.reset(NewFileObject(RFile::KindDocument, 0));
        if (Document->Open(data, false) != 0)
            return -100;
        int compiled = Compile->Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0,
                                        0, false, 0);
        if (compiled != 0)
            return Result = compiled;
        Compile->File = Document.get();
        return Result = Compile->Run();
    }
};

// Whether the one run-state slot is free: a small run could take it now.
inline bool RunStateSlotFree()
{
    RCompile probe;
    if (!RWatches::SaveRunState(&probe))
        return false;
    RWatches::RestoreRunState(&probe);
    return true;
}
