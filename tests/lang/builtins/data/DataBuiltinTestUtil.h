/*
 * Provides a helper for builtin tests that runs a program over a temporary document and collects
 * what it prints and returns. RunSource writes the bytes and the source into a temporary
 * directory, compiles and runs the source, and installs the Run's Sink as the output sink only for
 * that run. Compile reports are appended to the sink's lines, and the return text is copied before
 * the compile is destroyed.
 */
#pragma once
// Runs a small script or template over a document made of given bytes and
// keeps what the run produced.
#include "TestUtil.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/ROutputSink.h"
#include <QFile>
#include <QStringList>
#include <memory>

namespace databuiltintest {

struct Sink : ROutputSink
{
    QStringList Lines;
    // Splits output on newlines and keeps each non-blank line trimmed, so tests can compare whole
    // lines.
    void LogOutput(const QString &text, int, bool, int, bool) override
    {
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                Lines.append(line.trimmed());
    }
    void ShowErrorLine(int, int, const QString &, int, int, int, int, int, int *, int) override {}
};

struct Run
{
    orvotest::TempDir Dir;
    std::unique_ptr<RFile> Document;
    Sink Output;
    // -9 until RunSource stores the compile or run result.
    int Result = -9;
    QString ReturnText;
    QByteArray Bytes() const
    {
        // Needs a document, which exists only when RunSource was given bytes.
        QByteArray bytes(int(Document->Size()), 0);
        Document->ReadBytes(0, Document->Size(), bytes.data());
        return bytes;
    }
    QString Text() const { return Output.Lines.join(QLatin1Char('\n')); }
};

// Runs source (a script, or a template when asTemplate) over bytes; no
// document when bytes is null. page stands for the page showing it.
inline std::unique_ptr<Run> RunSource(const QString &source, const QByteArray *bytes,
                                      bool asTemplate = false, int permissions = 0,
                                      Rint64 startOffset = 0, TFormEdit *page = nullptr)
{
    auto run = std::make_unique<Run>();
    InstallLanguageBuiltins();
    if (bytes) {
        QString path = run->Dir.file(QStringLiteral("document.bin"));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(*bytes);
        out.close();
        run->Document.reset(NewFileObject(RFile::KindDocument, 0));
        run->Document->Open(path, false);
    }
    // The extension follows the program kind.
    QString program = run->Dir.file(asTemplate ? QStringLiteral("p.bt") : QStringLiteral("p.1sc"));
    QFile file(program);
    file.open(QIODevice::WriteOnly);
    file.write(source.toUtf8());
    file.close();
    ROutputSink::Install(&run->Output);
    {
        RCompile compile;
        int compiled =
            compile.Compile(program, asTemplate ? RUN_TEMPLATE : RUN_SCRIPT, program, nullptr,
                            nullptr, 0, permissions, 0, {}, startOffset, 0, false, 0);
        compile.File = run->Document.get();
        compile.Page = page;
        // A nonzero compile result is kept as the result, and the run is skipped.
        run->Result = compiled == 0 ? compile.Run() : compiled;
        for (const RCompileReport &report : compile.Reports)
            run->Output.Lines.append(report.Text);
        char text[512] = {};
        compile.GetReturnText(text, sizeof text);
        run->ReturnText = QString::fromUtf8(text);
    }
    ROutputSink::Install(nullptr);
    return run;
}

} // namespace databuiltintest
