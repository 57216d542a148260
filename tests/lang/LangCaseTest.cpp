// Runs every source of tests/lang/cases. Header comments of a case:
//   // compile: N     expected result of the compile (default 0)
//   // result: N      expected result of the run (default 0; not run when the
//                     compile fails)
//   // output: TEXT   one expected output line, HTML stripped, in order; the
//                     lines given must be all the output there is; the
//                     case folder is written CASES
//   // bytes: HEX ...  bytes of the document the case runs on, in order
//   // fixture: PATH  a file of the case folder appended to those bytes
//   // generate: NAME a document made by a writer in the test (see
//                     formats/FormatFixtures.h), appended to those bytes
//   // tree: TEXT     one line of the variable tree after the run (see
//                     VariableTreeText.h); when given, all of it
//   // permissions: N starting permission bits
#include "TestUtil.h"
#include "base/text/RTextUtils.h"
#include "document/RFile.h"
#include "formats/FormatFixtures.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/ROutputSink.h"
#include "VariableTreeText.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <gtest/gtest.h>
#include <memory>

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
    // Pieces join as the panel shows them: a line ends at a line feed only.
    QString Open;
    void LogOutput(const QString &text, int, bool html, int, bool) override
    {
        Open += html ? StripHtml(text) : text;
        const int end = Open.lastIndexOf(QLatin1Char('\n'));
        if (end < 0)
            return;
        for (QString line : Open.left(end).split(QLatin1Char('\n')))
            Take(line);
        Open = Open.mid(end + 1);
    }
    void Finish()
    {
        Take(Open);
        Open.clear();
    }
    void Take(QString line)
    {
        line = line.trimmed();
        line.replace(LangCaseFolder(), QStringLiteral("CASES"));
        if (!line.isEmpty())
            Lines.append(line);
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
    QByteArray Bytes;
    bool HasDocument = false;
    QStringList Tree;
    int Permissions = 0;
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
        else if (line.startsWith(QLatin1String("bytes:"))) {
            c.Bytes += QByteArray::fromHex(line.mid(6).toLatin1());
            c.HasDocument = true;
        } else if (line.startsWith(QLatin1String("fixture:"))) {
            QFile fixture(LangCaseFolder() + QLatin1Char('/') + line.mid(8).trimmed());
            EXPECT_TRUE(fixture.open(QIODevice::ReadOnly)) << fixture.fileName().toStdString();
            c.Bytes += fixture.readAll();
            c.HasDocument = true;
        } else if (line.startsWith(QLatin1String("generate:"))) {
            QByteArray made = MakeFormatFixture(line.mid(9).trimmed());
            EXPECT_FALSE(made.isEmpty()) << line.toStdString();
            c.Bytes += made;
            c.HasDocument = true;
        } else if (line.startsWith(QLatin1String("tree:"))) {
            // Indentation after "tree: " gives the depth.
            QString rest = line.mid(5);
            c.Tree.append(rest.startsWith(QLatin1Char(' ')) ? rest.mid(1) : rest);
        } else if (line.startsWith(QLatin1String("permissions:")))
            c.Permissions = line.mid(12).trimmed().toInt(nullptr, 0);
    }
    return c;
}

// Sources of a folder beside the cases, named relative to the cases.
std::vector<std::string> CaseNames(const QString &folder = QString())
{
    std::vector<std::string> names;
    QString prefix = folder.isEmpty() ? QString() : QStringLiteral("../") + folder + '/';
    QDir dir(LangCaseFolder() + '/' + prefix);
    for (const QString &name :
         dir.entryList({QStringLiteral("*.1sc"), QStringLiteral("*.bt")}, QDir::Files, QDir::Name))
        names.push_back((prefix + name).toStdString());
    return names;
}

std::string CaseTestName(const ::testing::TestParamInfo<std::string> &info)
{
    std::string name;
    for (char c : info.param.substr(info.param.rfind('/') + 1))
        name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class LangCases : public ::testing::TestWithParam<std::string>
{
};

TEST_P(LangCases, Run)
{
    QString path = LangCaseFolder() + QLatin1Char('/') + QString::fromStdString(GetParam());
    LangCase expected = ReadCase(path);
    InstallLanguageBuiltins();
    std::unique_ptr<RFile> document;
    orvotest::TempDir dir;
    if (expected.HasDocument) {
        QString data = dir.path() + QStringLiteral("/document.bin");
        QFile out(data);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(expected.Bytes);
        out.close();
        document.reset(NewFileObject(RFile::KindDocument, 0));
        ASSERT_EQ(document->Open(data, false), 0);
    }
    RecordingSink sink;
    ROutputSink::Install(&sink);
    RCompile compile;
    int runMode = path.endsWith(QLatin1String(".bt")) ? RUN_TEMPLATE : RUN_SCRIPT;
    int compiled = compile.Compile(path, runMode, path, nullptr, nullptr, 0, expected.Permissions,
                                   0, {}, 0, 0, false, 0);
    int result = 0;
    compile.File = document.get();
    if (compiled == 0)
        result = compile.Run();
    QStringList tree = VariableTreeLines(compile);
    ROutputSink::Install(nullptr);
    sink.Finish();

    EXPECT_EQ(compiled, expected.Compile);
    if (compiled == 0)
        EXPECT_EQ(result, expected.Result);
    EXPECT_EQ(sink.Lines.join(QLatin1Char('\n')).toStdString(),
              expected.Output.join(QLatin1Char('\n')).toStdString());
    if (qEnvironmentVariableIsSet("ORVO_PRINT_TREE"))
        for (const QString &line : tree)
            printf("// tree: %s\n", qPrintable(line));
    if (!expected.Tree.isEmpty())
        EXPECT_EQ(tree.join(QLatin1Char('\n')).toStdString(),
                  expected.Tree.join(QLatin1Char('\n')).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, LangCases, ::testing::ValuesIn(CaseNames()), CaseTestName);
// Templates of real formats over documents their writers made.
INSTANTIATE_TEST_SUITE_P(Formats, LangCases,
                         ::testing::ValuesIn(CaseNames(QStringLiteral("formats"))), CaseTestName);

} // namespace
