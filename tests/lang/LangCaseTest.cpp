// Runs every source of tests/lang/cases. Header comments of a case:
//   // compile: N     expected result of the compile (default 0)
//   // result: N      expected result of the run (default 0; not run when the
//                     compile fails)
//   // output: TEXT   one expected output line, HTML stripped, in order; the
//                     lines given must be all the output there is; the
//                     case folder is written CASES
#include "base/text/RTextUtils.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/ROutputSink.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

QString LangCaseFolder()
{
    // The compiler may name this file relative to the build folder, the
    // parent of the test executable's folder.
    QString source = QStringLiteral(__FILE__);
    if (QFileInfo(source).isRelative()) {
        QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        source = QFileInfo(exe).absolutePath() + QStringLiteral("/../") + source;
    }
    return QFileInfo(source).canonicalPath() + QStringLiteral("/cases");
}

struct RecordingSink : ROutputSink
{
    QStringList Lines;
    int ErrorLineNotices = 0;
    void LogOutput(const QString &text, int, bool html, int, bool) override
    {
        QString plain = html ? StripHtml(text) : text;
        for (QString line : plain.split(QLatin1Char('\n'))) {
            line = line.trimmed();
            line.replace(LangCaseFolder(), QStringLiteral("CASES"));
            if (!line.isEmpty())
                Lines.append(line);
        }
    }
    void ShowErrorLine(int, int, const QString &, int, int, int, int, int, int *, int) override
    {
        ++ErrorLineNotices;
    }
};

struct LangCase
{
    QString Path;
    int Compile = 0;
    int Result = 0;
    QStringList Output;
};

LangCase ReadCase(const QString &path)
{
    LangCase c;
    c.Path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return c;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        if (!line.startsWith(QLatin1String("//")))
            continue;
        line = line.mid(2).trimmed();
        if (line.startsWith(QLatin1String("compile:")))
            c.Compile = line.mid(8).trimmed().toInt();
        else if (line.startsWith(QLatin1String("result:")))
            c.Result = line.mid(7).trimmed().toInt();
        else if (line.startsWith(QLatin1String("output:")))
            c.Output.append(line.mid(7).trimmed());
    }
    return c;
}

std::vector<std::string> CaseNames()
{
    std::vector<std::string> names;
    QDir dir(LangCaseFolder());
    for (const QString &name :
         dir.entryList({QStringLiteral("*.1sc"), QStringLiteral("*.bt")}, QDir::Files, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

class LangCases : public ::testing::TestWithParam<std::string>
{
};

TEST_P(LangCases, Run)
{
    QString path = LangCaseFolder() + QLatin1Char('/') + QString::fromStdString(GetParam());
    LangCase expected = ReadCase(path);
    RecordingSink sink;
    ROutputSink::Install(&sink);
    RCompile compile;
    int runMode = path.endsWith(QLatin1String(".bt")) ? RUN_TEMPLATE : RUN_SCRIPT;
    int compiled =
        compile.Compile(path, runMode, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0);
    int result = 0;
    if (compiled == 0)
        result = compile.Run();
    ROutputSink::Install(nullptr);

    EXPECT_EQ(compiled, expected.Compile);
    if (compiled == 0)
        EXPECT_EQ(result, expected.Result);
    EXPECT_EQ(sink.Lines.join(QLatin1Char('\n')).toStdString(),
              expected.Output.join(QLatin1Char('\n')).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, LangCases, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             std::string name;
                             for (char c : info.param)
                                 name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
