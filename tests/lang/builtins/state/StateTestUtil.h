#pragma once
// Runs a small script or template, optionally on a document file, and keeps
// its printed text whole (Printf pieces joined) and its reports.
#include "TestUtil.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/ROutputSink.h"
#include <QFile>
#include <QStringList>
#include <memory>
#include <ostream>

namespace statetest {

struct TextSink : ROutputSink
{
    QString Text;
    // Errors arrive as HTML; the run's reports hold them.
    void LogOutput(const QString &text, int, bool html, int, bool) override
    {
        if (!html)
            Text += text;
    }
    void ShowErrorLine(int, int, const QString &, int, int, int, int, int, int *, int) override {}
};

struct Run
{
    int Result = -9;
    QString Printed;
    QStringList Reports;
    QStringList Lines() const
    {
        QStringList lines = Printed.split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    QString ReportText() const { return Reports.join(QLatin1Char('\n')); }
};

struct Options
{
    bool Template = false;
    int Permissions = 0;
    RFile *Document = nullptr;
    QStringList Arguments;
};

// setup runs on the compile after it compiled, before the run; after runs
// on it once the run has ended.
template<typename Setup, typename After>
Run RunProgram(const QString &source, const Options &options, Setup setup, After after)
{
    Run run;
    InstallLanguageBuiltins();
    orvotest::TempDir dir;
    QString program = dir.file(options.Template ? QStringLiteral("p.bt") : QStringLiteral("p.1sc"));
    QFile file(program);
    file.open(QIODevice::WriteOnly);
    file.write(source.toUtf8());
    file.close();
    TextSink sink;
    ROutputSink::Install(&sink);
    {
        RCompile compile;
        int compiled =
            compile.Compile(program, options.Template ? RUN_TEMPLATE : RUN_SCRIPT, program, nullptr,
                            nullptr, 0, options.Permissions, 0, {}, 0, 0, false, 0);
        compile.File = options.Document;
        compile.Arguments = options.Arguments;
        setup(compile);
        run.Result = compiled == 0 ? compile.Run() : compiled;
        after(compile);
        for (const RCompileReport &report : compile.Reports)
            run.Reports.append(report.Text);
    }
    ROutputSink::Install(nullptr);
    run.Printed = sink.Text;
    return run;
}

template<typename Setup> Run RunProgram(const QString &source, const Options &options, Setup setup)
{
    return RunProgram(source, options, setup, [](RCompile &) {});
}

inline Run RunProgram(const QString &source, const Options &options = Options())
{
    return RunProgram(source, options, [](RCompile &) {});
}

} // namespace statetest

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '"' << list.join(QStringLiteral("|")).toStdString() << '"';
}
