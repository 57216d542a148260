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

// Runs script with a template (the one above by default) answering
// RunTemplate.
int RunScriptWithTemplate(UiRun &run, TemplateRunner &runner, const QString &script,
                          const char *templateText = kRunTemplateTypesTemplate,
                          QByteArray bytes = QByteArray("\x02\x34\x12\x07\x09", 5))
{
    RUiAccess::Install(&runner);
    QString templatePath = run.WriteFile(QStringLiteral("t.bt"), templateText);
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

// A script with types of its own reads the template's variables through the
// template's types, also where one of its own types has the same name as a
// template type with another definition.
const char *const kOwnTypesTemplate = "typedef enum <uchar> { RED = 1, GREEN = 2 } COLOR;\n"
                                      "typedef ushort WORD16;\n"
                                      "struct PAIR { uchar a; COLOR e; };\n"
                                      "COLOR c;\n"
                                      "WORD16 w;\n"
                                      "struct PAIR p;\n"
                                      "local COLOR lc = GREEN;\n"
                                      "COLOR cs[2];\n"
                                      "string ColorName(COLOR &x) { local COLOR y = x; "
                                      "return EnumToString(y); }\n"
                                      "int ColorSize() { return sizeof(COLOR); }\n";

const char *const kOwnTypesScript = "typedef enum <int> { ONE = 1, TWO } MINE;\n"
                                    "typedef uint64 COLOR;\n"
                                    "local MINE m = TWO;\n"
                                    "local COLOR big = 5;\n"
                                    "RunTemplate(\"t.bt\");\n";

TEST(DocumentBuiltins, RunTemplateVariablesKeepTheirTypesBesideTheScriptsOwn)
{
    struct Case
    {
        const char *body;
        const char *expected;
    } cases[] = {
        {"return Str(\"%s|%d|%d\", EnumToString(c), c, sizeof(c));", "GREEN|2|1"},
        {"return Str(\"%d|%d\", w, sizeof(w));", "4660|2"},
        {"return Str(\"%d|%s|%d|%d\", p.a, EnumToString(p.e), p.e, sizeof(p));", "7|RED|1|2"},
        {"return Str(\"%s|%d\", EnumToString(lc), lc);", "GREEN|2"},
        {"return Str(\"%s|%s\", EnumToString(cs[0]), EnumToString(cs[1]));", "GREEN|RED"},
        // Writes go through the template's types too.
        {"c = RED; w = 7; p.e = GREEN;\n"
         "return Str(\"%d|%d|%d\", ReadUByte(0), ReadUShort(1), ReadUByte(4));",
         "1|7|2"},
        // A struct of the template passed to a function of the script.
        {"int f(struct PAIR &q) { return q.e + 10 * q.a; }\n"
         "string g(struct PAIR &q) { return EnumToString(q.e); }\n"
         "return Str(\"%d|%s\", f(p), g(p));",
         "71|RED"},
        // A template local bound to a parameter of the script keeps its type.
        {"string h(uchar &x) { return EnumToString(x); }\n"
         "return h(lc) + \"|\" + h(c);",
         "GREEN|GREEN"},
        // Functions of the template name the template's types.
        {"return Str(\"%s|%d\", ColorName(c), ColorSize());", "GREEN|1"},
        // An element of a template array bound to a reference parameter is
        // written to the document.
        {"void Bump(uchar &x) { x += 3; }\n"
         "Bump(cs[1]);\n"
         "return Str(\"%d|%d\", ReadUByte(5), ReadUByte(6));",
         "2|4"},
        // The element stays bound for the whole call: a write through the
        // array, through a second reference and through a deeper call shows
        // in each reference and reaches the document.
        {"void Both(uchar &x, uchar &y) { x = 9; cs[1] = x + 1; y += 5; cs[0] = y; }\n"
         "Both(cs[1], cs[1]);\n"
         "return Str(\"%d|%d|%d\", cs[1], ReadUByte(5), ReadUByte(6));",
         "15|15|15"},
        {"void Down(uchar &x, int n) { if (n) Down(x, n - 1); else cs[0] = 50; x += 1; }\n"
         "Down(cs[0], 3);\n"
         "return Str(\"%d|%d\", cs[0], ReadUByte(5));",
         "54|54"},
        // The script's own types are untouched by the copies.
        {"return Str(\"%s|%d|%d\", EnumToString(m), sizeof(big), sizeof(COLOR));", "TWO|8|8"},
    };
    for (const Case &test : cases) {
        UiRun run;
        TemplateRunner runner;
        QString script = QString::fromLatin1(kOwnTypesScript) + QString::fromLatin1(test.body);
        EXPECT_EQ(RunScriptWithTemplate(run, runner, script, kOwnTypesTemplate,
                                        QByteArray("\x02\x34\x12\x07\x01\x02\x01", 7)),
                  0)
            << test.body << ": " << run.Errors.toStdString();
        EXPECT_EQ(run.ReturnText.toStdString(), test.expected) << test.body;
    }
}
