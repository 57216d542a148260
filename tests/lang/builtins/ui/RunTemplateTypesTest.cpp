// A script that runs a template over its document sees the template's types
// at the indexes the template's variables carry.
#include "UiBuiltinTestUtil.h"
#include <gtest/gtest.h>

using uibuiltintest::UiRun;

namespace {

// The main window's side of a nested template run: the template compile of
// the page, run on the GUI thread.
struct TemplateRunner : uibuiltintest::StandInAccess
{
    RCompile Template;
    bool HasRun = false;
    RCompile *PageTemplate(TFormEdit *) override { return HasRun ? &Template : nullptr; }
};

const char *const kRunTemplateTypesTemplate = "typedef enum <uchar> { RED = 1, GREEN = 2 } COLOR;\n"
                                              "typedef ushort WORD16;\n"
                                              "struct PAIR { uchar a; uchar b; };\n"
                                              "COLOR c;\n"
                                              "WORD16 w;\n"
                                              "struct PAIR p;\n";

// Runs script with the template above answering RunTemplate.
int RunScriptWithTemplate(UiRun &run, TemplateRunner &runner, const QString &script)
{
    RUiAccess::Install(&runner);
    QString templatePath = run.WriteFile(QStringLiteral("t.bt"), kRunTemplateTypesTemplate);
    RCompileConnect *connect = run.Thread->connect;
    QObject::disconnect(connect, &RCompileConnect::onExecute, run.Base,
                        &RCompileConnectBase::On_Execute);
    QObject::connect(connect, &RCompileConnect::onExecute, run.Base,
                     [&, connect](int which, TFormEdit *page, QString path, int, QString, int,
                                  int *returnVal, int *result) {
                         EXPECT_EQ(which, 2);
                         EXPECT_EQ(path, templatePath);
                         *result = runner.Template.Compile(path, RUN_TEMPLATE, path, page, nullptr,
                                                           0, 0, 0, {}, 0, 0, false, 0);
                         runner.Template.File = run.Document.get();
                         runner.Template.Page = page;
                         runner.Template.TemplatePage = page;
                         if (*result == 0)
                             *result = runner.Template.Run();
                         *returnVal = 0;
                         runner.HasRun = true;
                         connect->Reply();
                     });
    QByteArray bytes("\x02\x34\x12\x07\x09", 5);
    int result = run.Run(script, &bytes);
    return result;
}

} // namespace

TEST(DocumentBuiltins, RunTemplateGivesTheScriptTheTemplatesTypes)
{
    UiRun run;
    TemplateRunner runner;
    ASSERT_EQ(RunScriptWithTemplate(
                  run, runner,
                  QStringLiteral("RunTemplate(\"t.bt\");\n"
                                 "local int g = GREEN;\n"
                                 "return Str(\"%s|%d|%d|%d|%d\", EnumToString(c), g, w, "
                                 "sizeof(p), p.b);")),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.ReturnText, QStringLiteral("GREEN|2|4660|2|9"));
}

// The script's own types keep their indexes; its earlier copies are
// replaced, not piled up, by a second run.
TEST(DocumentBuiltins, RunTemplateKeepsTheScriptsOwnTypes)
{
    UiRun run;
    TemplateRunner runner;
    ASSERT_EQ(RunScriptWithTemplate(run, runner,
                                    QStringLiteral("typedef enum { ONE = 1, TWO } MINE;\n"
                                                   "local MINE m = TWO;\n"
                                                   "RunTemplate(\"t.bt\");\n"
                                                   "RunTemplate(\"t.bt\");\n"
                                                   "local MINE n = ONE;\n"
                                                   "return Str(\"%s|%s|%d\", EnumToString(m), "
                                                   "EnumToString(n), GREEN);")),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.ReturnText, QStringLiteral("TWO|ONE|2"));
}
