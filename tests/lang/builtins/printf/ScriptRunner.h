#pragma once
// Runs a small script and gives its return value as text, or "ERROR " and
// the first error; warnings are gathered on the side.
#include "TestUtil.h"
#include "config/RConfig.h"
#include "document/RCharSet.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include <QFile>
#include <gtest/gtest.h>
#include <string>

struct PfScriptRun
{
    std::string Result;
    std::string Warnings; // one per line

    explicit PfScriptRun(const std::string &source)
    {
        InstallLanguageBuiltins();
        orvotest::TempDir dir;
        QString path = dir.path() + QStringLiteral("/case.1sc");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(source.c_str());
        file.close();
        RCompile compile;
        int compiled =
            compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0);
        int run = compiled == 0 ? compile.Run() : -1;
        for (const RCompileReport &report : compile.Reports) {
            if (report.ReportKind == RCompileReport::Warning)
                Warnings += report.Text.toStdString() + "\n";
            else if (report.ReportKind == RCompileReport::Error && Result.empty())
                Result = "ERROR " + report.Text.toStdString();
        }
        if (run == 0 && Result.empty()) {
            char buffer[1024];
            compile.GetReturnText(buffer, sizeof buffer);
            Result = buffer;
        }
    }
};

// The return value of a script of one return statement.
inline std::string PfEval(const std::string &expression)
{
    return PfScriptRun("return " + expression + ";").Result;
}

// Settings with the built-in character sets, for the conversions.
class PfCharSetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_created = gConfig == nullptr;
        if (m_created)
            CreateSettings();
        if (gConfig->CharSets.Count == 0) {
            AppendDefaultCharSets(&gConfig->CharSets);
            m_filled = true;
        }
        FreeCharSetCache();
    }
    void TearDown() override
    {
        FreeCharSetCache();
        if (m_created) {
            delete gConfig;
        } else if (m_filled) {
            for (int i = 0; i < gConfig->CharSets.Count; ++i)
                delete gConfig->CharSets.At<RCharSet>(i);
            gConfig->CharSets.Clear();
        }
    }

private:
    bool m_created = false;
    bool m_filled = false;
};
