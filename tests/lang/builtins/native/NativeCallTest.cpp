// Calls of #link prototypes through the call thunk, against a small library
// the tests build.
#include "TestUtil.h"
#include "base/containers/RList.h"
#include "base/text/RTextUtils.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RNativeCall.h"
#include "lang/interp/ROutputSink.h"
#include <QFile>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Keeps trimmed, non-empty output lines, with HTML stripped when the output is marked as HTML;
// error lines are dropped.
struct NativeSink : ROutputSink
{
    QStringList Lines;
    void LogOutput(const QString &text, int, bool html, int, bool) override
    {
        QString plain = html ? StripHtml(text) : text;
        for (QString line : plain.split(QLatin1Char('\n'))) {
            line = line.trimmed();
            if (!line.isEmpty())
                Lines.append(line);
        }
    }
    void ShowErrorLine(int, int, const QString &, int, int, int, int, int, int *, int) override {}
};

// Result keeps -9 when Run is never called, as happens with runs of 0 or a nonzero Compiled.
struct NativeRun
{
    int Compiled = -9;
    int Result = -9;
    QString Output;
};

// ORVO_TEST_NATIVE_LIB holds the path of the library built for these tests.
QString TestLibrary()
{
    return QStringLiteral(ORVO_TEST_NATIVE_LIB);
}

// Whether the process has the test library mapped now, as the loader sees it.
bool TestLibraryMapped()
{
    // RTLD_NOLOAD returns a handle only when the library is already mapped and never loads it. The
    // dlclose drops the reference that this handle took, so the check leaves the mapping as it
    // found it.
    void *handle = dlopen(ORVO_TEST_NATIVE_LIB, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Runs source (with LIB standing for the library's path) as a script or a
// template; the output lines joined by newlines.
NativeRun RunNative(QString source, int runMode = RUN_SCRIPT, int permissions = 0,
                    RCompile *reuse = nullptr, int runs = 1)
{
    InstallLanguageBuiltins();
    orvotest::TempDir dir;
    // Every occurrence of the text "LIB" in the source is replaced, so a test body must not
    // contain it anywhere else.
    source.replace(QStringLiteral("LIB"), TestLibrary());
    // Templates are written under a .bt name and scripts under a .1sc name.
    QString path = dir.path() + (runMode == RUN_TEMPLATE ? QStringLiteral("/native.bt")
                                                         : QStringLiteral("/native.1sc"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(source.toUtf8());
    file.close();
    NativeSink sink;
    ROutputSink::Install(&sink);
    RCompile local;
    // Passing reuse lets the caller inspect the same RCompile afterwards, for its node pool or its
    // linked libraries.
    RCompile &compile = reuse ? *reuse : local;
    NativeRun run;
    run.Compiled = compile.Compile(path, runMode, path, nullptr, nullptr, 0, permissions, 0, {}, 0,
                                   0, false, 0);
    // Run is repeated runs times on one compile; with runs of 0, the source is only compiled.
    for (int i = 0; i < runs && run.Compiled == 0; ++i)
        run.Result = compile.Run();
    ROutputSink::Install(nullptr);
    run.Output = sink.Lines.join(QLatin1Char('\n'));
    return run;
}

const char *Prototypes = R"(#link "LIB"
int orvo_mix(int a, double b, int c);
int64 orvo_seven_ints(int a, int b, int c, int d, int e, int f, int g);
double orvo_nine_doubles(double a, double b, double c, double d, double e, double f, double g,
                         double h, double i);
double orvo_interleaved(int a, double b, int c, double d, int e, double f, int g, double h,
                        int i, double j, int k, double l, int m, double n, double o, double p);
int64 orvo_wide(int64 a, uint b, short c, uchar d);
void orvo_set_int(int &p);
void orvo_set_double(double &p);
void orvo_fill(char buffer[]);
string orvo_name();
string orvo_null();
wstring orvo_wname();
float orvo_half(float x);
int orvo_strlen(string s);
int orvo_load_count();
// (the bodies of the cases below start on line 20)
#endlink
)";

NativeRun RunCall(const QString &body)
{
    return RunNative(QString::fromUtf8(Prototypes) + body);
}

// The thunk on its own: words by kind into registers and stack slots.
TEST(NativeCall, ThunkPlacesRegistersAndStack)
{
    // Loads the library directly, so the thunk is given real function addresses from dlsym.
    void *handle = dlopen(ORVO_TEST_NATIVE_LIB, RTLD_NOW);
    ASSERT_TRUE(handle);
    double floatResult = -1;
    {
        double b = 2.5;
        // Each argument is one 64-bit word, and the double's bit pattern is copied into its word.
        // The kinds mark the int words with 4 and the double word with 9.
        uint64_t values[3] = {1, 0, 3};
        memcpy(&values[1], &b, 8);
        uint64_t kinds[3] = {4, 9, 4};
        // 30125 is also the value the script case expects for the same call.
        EXPECT_EQ(CallNativeFunction(dlsym(handle, "orvo_mix"), 3, values, &floatResult, kinds),
                  1 * 100 + 25 + 3 * 10000);
    }
    {
        // The test's own comment places the seventh int word in a stack slot; 7654321 shows that
        // every word reached its place.
        uint64_t values[7] = {1, 2, 3, 4, 5, 6, 7};
        uint64_t kinds[7] = {4, 4, 4, 4, 4, 4, 4};
        EXPECT_EQ(
            CallNativeFunction(dlsym(handle, "orvo_seven_ints"), 7, values, &floatResult, kinds),
            7654321);
    }
    {
        uint64_t values[9], kinds[9];
        for (int i = 0; i < 9; ++i) {
            double d = i + 1;
            memcpy(&values[i], &d, 8);
            kinds[i] = 9;
        }
        // The double result comes back through floatResult, not through the return value.
        CallNativeFunction(dlsym(handle, "orvo_nine_doubles"), 9, values, &floatResult, kinds);
        // The squares of 1 to 8 add up to 204, and the script case checks the same total, 9204.
        EXPECT_DOUBLE_EQ(floatResult, 1 + 4 + 9 + 16 + 25 + 36 + 49 + 64 + 9000);
    }
    {
        // Odd number of stack words: the alignment step.
        uint64_t values[7] = {uint64_t(-5), 2, 3, 4, 5, 6, uint64_t(-1)};
        uint64_t kinds[7] = {4, 4, 4, 4, 4, 4, 4};
        EXPECT_EQ(
            CallNativeFunction(dlsym(handle, "orvo_seven_ints"), 7, values, &floatResult, kinds),
            -5 + 20 + 300 + 4000 + 50000 + 600000 - 1000000);
    }
    dlclose(handle);
}

TEST(NativeCall, ArgumentsReachRegistersAndStack)
{
    struct Case
    {
        const char *Body;
        const char *Output;
    } cases[] = {
        {"return orvo_mix(1, 2.5, 3);", "Result = 30125 [75ADh]"},
        {"return orvo_seven_ints(1, 2, 3, 4, 5, 6, 7);", "Result = 7654321 [74CBB1h]"},
        {"return orvo_nine_doubles(1, 2, 3, 4, 5, 6, 7, 8, 9) == 9204;", "Result = 1 [1h]"},
        // Seventh and later integers and ninth and later doubles share the
        // stack in argument order.
        {"return orvo_interleaved(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16) == "
         "1 + 6 + 15 + 28 + 45 + 66 + 9100 + 1 + 4 + 12 + 24 + 40 + 60 + 84 + 105 + 160000;",
         "Result = 1 [1h]"},
        {"return orvo_wide(-10000000000, 4000000000, -2, 255);",
         "Result = -5999999747 [FFFFFFFE9A5F44FDh]"},
        {"return orvo_half(3.0) == 1.5;", "Result = 1 [1h]"},
        {"return orvo_name();", "Result = native"},
        {"string s = orvo_null(); return s == \"\";", "Result = 1 [1h]"},
        {"return orvo_strlen(\"hello\");", "Result = 5 [5h]"},
        {"int x = 4; orvo_set_int(x); return x;", "Result = 50 [32h]"},
        {"double d = 1; orvo_set_double(d); return d == 1.25;", "Result = 1 [1h]"},
        {"char buffer[16]; orvo_fill(buffer); return buffer;", "Result = filled"},
        {"wstring w = orvo_wname(); return w[0] == 'w' && w[3] == 'e' && w[4] == 0x20ac && w[5] == "
         "0;",
         "Result = 1 [1h]"},
    };
    // A case with a null Output is skipped.
    for (const Case &c : cases) {
        if (!c.Output)
            continue;
        NativeRun run = RunCall(QString::fromUtf8(c.Body));
        EXPECT_EQ(run.Compiled, 0) << c.Body;
        EXPECT_EQ(run.Result, 0) << c.Body << "\n" << run.Output.toStdString();
        EXPECT_EQ(run.Output.toStdString(), c.Output) << c.Body;
    }
}

TEST(NativeCall, RefusedArguments)
{
    struct Case
    {
        const char *Body;
        const char *Output;
    } cases[] = {
        {"orvo_set_int(3);",
         "*ERROR Line 20: For function 'orvo_set_int', argument 1 required an l-value."},
        {"double d; orvo_set_int(d);",
         "*ERROR Line 20: For function 'orvo_set_int', argument 1 was an incompatible type."},
        {"time_t t; orvo_strlen(t);",
         "*ERROR Line 20: For function 'orvo_strlen', argument 1 was an incompatible type."},
        {"orvo_mix(1, 2);", "*ERROR Line 20: Require 3 arguments for 'orvo_mix' but received 2."},
    };
    for (const Case &c : cases) {
        NativeRun run = RunCall(QString::fromUtf8(c.Body));
        EXPECT_EQ(run.Compiled, 0) << c.Body;
        EXPECT_EQ(run.Result, R_RUN_ERROR) << c.Body;
        EXPECT_EQ(run.Output.toStdString(), c.Output) << c.Body;
    }
}

// A prototype the library does not export: its own call checks the count
// first and then fails to resolve; a call of another function of the library
// loads it and reports the prototype at its line.
TEST(NativeCall, PrototypeTheLibraryDoesNotExport)
{
    const QString prototypes = QStringLiteral("#link \"LIB\"\n"
                                              "string orvo_name();\n"
                                              "int orvo_defaults(int a, int b = 7);\n"
                                              "#endlink\n");
    struct Case
    {
        const char *Body;
        const char *Output;
    } cases[] = {
        {"orvo_defaults();",
         "*ERROR Line 5: Require 1 to 2 arguments for 'orvo_defaults' but received 0."},
        {"orvo_defaults(1);",
         "*ERROR Line 5: Could not resolve the symbol 'orvo_defaults' in the linked file."},
        {"Printf(\"read\\n\");\norvo_name();",
         "read\n*ERROR Line 3: Could not resolve symbol 'orvo_defaults' in the linked file."},
    };
    for (const Case &c : cases) {
        NativeRun run = RunNative(prototypes + QString::fromUtf8(c.Body));
        EXPECT_EQ(run.Compiled, 0) << c.Body;
        EXPECT_EQ(run.Result, R_RUN_ERROR) << c.Body;
        EXPECT_EQ(run.Output.toStdString(), c.Output) << c.Body;
    }
}

TEST(NativeCall, LibraryThatDoesNotLoad)
{
    orvotest::TempDir dir;
    QString bad = dir.path() + QStringLiteral("/broken.so");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();
    NativeRun run = RunNative(QStringLiteral("#link \"") + bad +
                              QStringLiteral("\"\nint f(int a);\n#endlink\nreturn f(1);\n"));
    EXPECT_EQ(run.Compiled, 0);
    EXPECT_EQ(run.Result, R_RUN_ERROR);
    EXPECT_EQ(run.Output.toStdString(),
              "*ERROR Line 4: Could not load link file. Check the file is a valid 64-bit "
              "library.");
}

// Nothing of the library runs before its first call; every run unloads it
// and the next run loads it again.
TEST(NativeCall, LoadedOnFirstCallAndUnloadedAfterRun)
{
    RCompile compile;
    // Two runs on one compile each print a load count of 1, so the second run loaded the library
    // afresh.
    NativeRun run =
        RunNative(QString::fromUtf8(Prototypes) + QStringLiteral("return orvo_load_count();"),
                  RUN_SCRIPT, 0, &compile, 2);
    EXPECT_EQ(run.Result, 0);
    EXPECT_EQ(run.Output.toStdString(), "Result = 1 [1h]\nResult = 1 [1h]");
    // After the runs, the library is no longer mapped. Walking the node pool shows that every
    // linked-function node has its address cleared.
    EXPECT_FALSE(TestLibraryMapped());
    for (RNode *node = compile.NodePoolFirst; node; node = node->PoolNext)
        if (node->Kind == NODE_LINKED_FUNCTION)
            EXPECT_EQ(node->NativeAddress, nullptr);
}

// A template may not load a library until native calls are allowed.
TEST(NativeCall, TemplateWithoutPermissionNeverLoads)
{
    RCompile compile;
    // With flag word 0x200, the template is refused with a permission message and the library is
    // never mapped. With 0x100, the same call runs.
    NativeRun run = RunNative(QString::fromUtf8(Prototypes) + QStringLiteral("orvo_name();"),
                              RUN_TEMPLATE, 0x200, &compile);
    EXPECT_EQ(run.Result, R_RUN_ERROR);
    EXPECT_TRUE(run.Output.contains(QStringLiteral("does not have permission")))
        << run.Output.toStdString();
    // Checked before the allowed run, which loads the library itself.
    EXPECT_FALSE(TestLibraryMapped());

    NativeRun allowed = RunNative(QString::fromUtf8(Prototypes) + QStringLiteral("orvo_name();"),
                                  RUN_TEMPLATE, 0x100);
    EXPECT_EQ(allowed.Result, 0) << allowed.Output.toStdString();
}

} // namespace

namespace {

// Two blocks of one library share its loaded object; functions outside the
// blocks stay ordinary functions.
TEST(NativeCall, BlocksOfOneLibraryShareIt)
{
    RCompile compile;
    // A plain function sits between two #link blocks of one library. orvo_name, from the second
    // block, runs first, then orvo_load_count from the first block returns 1, and twice makes that
    // 2. This shows both blocks used one load.
    NativeRun run = RunNative(QStringLiteral("#link \"LIB\"\nint orvo_load_count();\n#endlink\n"
                                             "int twice(int v) { return v * 2; }\n"
                                             "#link \"LIB\"\nstring orvo_name();\n#endlink\n"
                                             "orvo_name();\nreturn twice(orvo_load_count());\n"),
                              RUN_SCRIPT, 0, &compile);
    EXPECT_EQ(run.Result, 0) << run.Output.toStdString();
    EXPECT_EQ(run.Output.toStdString(), "Result = 2 [2h]");
    ASSERT_TRUE(compile.LinkLibraries);
    // LinkLibraries counts 2 even though the script saw a single load.
    EXPECT_EQ(compile.LinkLibraries->Count, 2);
}

} // namespace

namespace {

// A library loaded outside a run (small runs resolve through the same
// path) is unloaded when the compile is cleared.
TEST(NativeCall, ClearingTheCompileUnloadsItsLibraries)
{
    RCompile compile;
    // runs of 0 compiles only, so the library is first loaded by the ResolveLinkedFunction call
    // below.
    NativeRun run = RunNative(QString::fromUtf8(Prototypes) + QStringLiteral("return 0;"),
                              RUN_SCRIPT, 0, &compile, 0);
    ASSERT_EQ(run.Compiled, 0);
    QString error;
    // The resolve loads and maps the library and leaves error empty.
    EXPECT_TRUE(ResolveLinkedFunction(&compile, 2, "orvo_name", &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(TestLibraryMapped());
    // A symbol the library lacks makes the resolve return false, still with an empty error.
    EXPECT_FALSE(ResolveLinkedFunction(&compile, 2, "orvo_missing", &error));
    EXPECT_TRUE(error.isEmpty());
    // Clear(true) unloads what the resolve loaded, so the library is no longer mapped.
    compile.Clear(true);
    EXPECT_FALSE(TestLibraryMapped());
}

} // namespace
