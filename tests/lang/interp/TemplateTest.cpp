// Templates over documents where the case table cannot look: the built-in
// table, the element-size cache, the permission and many-variables questions
// asked without a window, and the user-type limit.
#include "TestUtil.h"
#include "base/threads/RProgress.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/builtins/RUiAccess.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RRunQuestions.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "VariableTreeText.h"
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Answers questions from a script of answers and records them.
struct TplScriptedQuestions : RRunQuestions
{
    // Answers are taken from the front, one per permission question; once the list is empty every
    // further question gets Cancel.
    QList<int> Answers;
    // Returned to every many-variables question. With 0 the run goes on; with 1 it ends in
    // R_RUN_ERROR with "Cancelled by user.", as the ManyVariables test shows.
    int ManyVariablesAnswer = 0;
    // These counters let a test prove that a remembered answer was used and the question was not
    // asked again.
    int PermissionQuestions = 0;
    int ManyVariablesQuestions = 0;
    // Text of the latest permission question, which a test checks for its opening words naming the
    // template file.
    QString LastText;

    // Always writes false to dontAsk, so the run gets no request to stop asking. In the
    // ManyVariables test there is still only one question over a million variables, so that limit
    // comes from the run, not from this answer.
    int AskManyVariables(bool *dontAsk) override
    {
        ++ManyVariablesQuestions;
        *dontAsk = false;
        return ManyVariablesAnswer;
    }
    // Only the question text is used. The other two arguments are ignored.
    int AskPermission(const QString &text, const QString &, int) override
    {
        ++PermissionQuestions;
        LastText = text;
        return Answers.isEmpty() ? Cancel : Answers.takeFirst();
    }
};

// Installs the bridge for one scope and installs nullptr on the way out. A failing ASSERT that
// leaves the test early therefore still removes the pointer to the stack object.
struct TplQuestionsGuard
{
    explicit TplQuestionsGuard(RRunQuestions *bridge) { RRunQuestions::Install(bridge); }
    ~TplQuestionsGuard() { RRunQuestions::Install(nullptr); }
};

// ASSERT in a void helper returns from the helper only. A failed open or short write is recorded
// as a fatal failure, and the caller keeps going.
void TplWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A compile of a template over a document of the given bytes.
struct TplRun
{
    // Declared first, so it is destroyed last: the temporary directory outlives the open document
    // and the compile that refer to its files.
    orvotest::TempDir Dir;
    std::unique_ptr<RFile> Document;
    RCompile Compile;
    // Stays -1 until the constructor stores the compile's result. Run returns that value in place
    // of running whenever it is nonzero.
    int Compiled = -1;

    // Writes the template to case.bt and the data to data.bin in the temporary directory, opens
    // the data as a document, then compiles. File is assigned only after Compile returns, so the
    // document is attached to the run and not to the compile.
    TplRun(const QByteArray &source, const QByteArray &bytes)
    {
        InstallLanguageBuiltins();
        QString path = Dir.path() + "/case.bt";
        TplWrite(path, source);
        TplWrite(Dir.path() + "/data.bin", bytes);
        Document.reset(NewFileObject(RFile::KindDocument, 0));
        // EXPECT rather than ASSERT: a failed open is recorded, but the object is still fully
        // built, so the test can report more.
        EXPECT_EQ(Document->Open(Dir.path() + "/data.bin", false), 0);
        Compiled = Compile.Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0,
                                   false, 0);
        Compile.File = Document.get();
    }
    int Run() { return Compiled == 0 ? Compile.Run() : Compiled; }
    RType *Type(const char *name) { return Compile.GetType(Compile.FindType(name, false)); }
    // Gives an empty string when nothing was reported, so comparing with an expected message fails
    // normally instead of reading past an empty list.
    QString LastReport() const
    {
        return Compile.Reports.isEmpty() ? QString() : Compile.Reports.last().Text;
    }
};

// Counts table rows per category and sums the Flag field per category. The lookups check that
// names are case-sensitive: "FTell" is found and "ftell" is not.
TEST(BuiltinTable, CategoriesFlagsAndConstants)
{
    int counts[5] = {}, flagged[5] = {};
    for (const RBuiltinFunction &row : BuiltinFunctions) {
        // These two bounds keep row.Category a valid index into the five-element counts and
        // flagged arrays.
        ASSERT_GE(row.Category, 0);
        ASSERT_LT(row.Category, 5);
        ++counts[row.Category];
        flagged[row.Category] += row.Flag;
    }
    EXPECT_EQ(counts[BUILTIN_INTERFACE], 173);
    EXPECT_EQ(counts[BUILTIN_IO], 81);
    EXPECT_EQ(counts[BUILTIN_MATH], 16);
    EXPECT_EQ(counts[BUILTIN_STRING], 87);
    EXPECT_EQ(counts[BUILTIN_TOOLS], 33);
    EXPECT_EQ(flagged[BUILTIN_INTERFACE], 130);
    EXPECT_EQ(flagged[BUILTIN_IO], 65);
    EXPECT_EQ(flagged[BUILTIN_MATH], 3);
    EXPECT_EQ(flagged[BUILTIN_STRING], 41);
    EXPECT_EQ(flagged[BUILTIN_TOOLS], 27);

    ASSERT_TRUE(FindBuiltinFunction("FTell"));
    EXPECT_EQ(FindBuiltinFunction("FTell")->Flag, 1);
    EXPECT_EQ(FindBuiltinFunction("IsBigEndian")->Flag, 0);
    EXPECT_FALSE(FindBuiltinFunction("ftell"));

    // Counts constants whose Type field is 9. The test expects two such rows, and PI is read
    // through RealValue rather than Value.
    int doubles = 0;
    for (const RBuiltinConstant &row : BuiltinConstants)
        doubles += row.Type == 9;
    // The sizeof ratio gives the row count only because BuiltinConstants is an array visible here,
    // not a pointer.
    EXPECT_EQ(sizeof(BuiltinConstants) / sizeof(BuiltinConstants[0]), 239u);
    EXPECT_EQ(doubles, 2);
    EXPECT_DOUBLE_EQ(FindBuiltinConstant("PI")->RealValue, 3.141592653589793);
    EXPECT_EQ(FindBuiltinConstant("cNone")->Value, -1);
    EXPECT_EQ(FindBuiltinConstant("FILEATTR_INVALID")->Value, -1);
    // Two different constant names must share one value.
    EXPECT_EQ(FindBuiltinConstant("EXPORT_TEXT_AREA")->Value,
              FindBuiltinConstant("EXPORT_HEX_EDITOR_AREAS")->Value);
    EXPECT_EQ(FindBuiltinConstant("CHARSET_TURKISH_ISO")->Value, 31);
}

// The run fails on the third line, but the two locals above it have already been assigned. So a
// failed run still shows cRed read as 0xFF and PI read as a double.
TEST(BuiltinTable, ConstantsReadAndRefuseAssignment)
{
    TplRun run("local int c = cRed;\nlocal double p = PI;\ncRed = 1;\n", QByteArray(4, '\0'));
    EXPECT_EQ(run.Run(), R_RUN_ERROR);
    EXPECT_EQ(run.LastReport(), QString("Could not assign to constant variable 'cRed'."));
    EXPECT_EQ(FindInList(run.Compile.Variables, "c")->Value->Int, 0xFF);
    EXPECT_DOUBLE_EQ(FindInList(run.Compile.Variables, "p")->Value->Double, 3.141592653589793);
}

// PAIR has a fixed size of 8. T reads FTell in a local, so its cached element size is -2 instead
// of a size. U calls IsBigEndian, which leaves the size cached at 1.
TEST(ElementSizeCache, ConstantVaryingAndNotMarkedByByteOrderQuery)
{
    TplRun run("struct PAIR { int x; int y; } p[100];\n"
               "struct T { uchar a; local int64 here = FTell(); } t[4];\n"
               "struct U { uchar a; local int big = IsBigEndian(); } u[4];\n",
               QByteArray(1000, '\1'));
    ASSERT_EQ(run.Run(), 0);
    EXPECT_EQ(run.Type("PAIR")->ElementSize, 8);
    EXPECT_EQ(run.Type("T")->ElementSize, -2);
    EXPECT_EQ(run.Type("U")->ElementSize, 1);
    RVariable *t = FindInList(run.Compile.Variables, "t");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ArrayCount, 4);
    EXPECT_EQ(t->Size, 4); // still optimised
}

TEST(ElementSizeCache, MemberOfElementResolvesByPosition)
{
    // Ten 12-byte structs at 100 whose member x lies at 104: element 2's x
    // is at 128.
    QByteArray bytes(300, '\0');
    // The other bytes of the int at 128 are zero, so reading s[2].x as an int gives 42.
    bytes[128] = 42;
    TplRun run("FSeek(100);\nstruct S { int pad; int x; int z; } s[10];\n"
               "local int64 at = startof(s[2].x);\nlocal int v = s[2].x;\n",
               bytes);
    ASSERT_EQ(run.Run(), 0);
    EXPECT_EQ(FindInList(run.Compile.Variables, "at")->Value->Int64, 128);
    EXPECT_EQ(FindInList(run.Compile.Variables, "v")->Value->Int, 42);
}

// Each call wipes and reuses one static node, so a returned pointer means only the latest name.
// Only Kind and Name are set; everything else stays zero.
RNode *TplCallNode(const char *name)
{
    static RNode node;
    std::memset(&node, 0, sizeof node);
    node.Kind = NODE_FUNCTION_CALL;
    node.Name = const_cast<char *>(name);
    return &node;
}

// Returns an empty string when the check passes. When it throws, it returns the text of the last
// report instead.
QString TplCheckRead(RCompile &compile)
{
    try {
        compile.CheckReadPermission(TplCallNode("FileOpen"), true);
    } catch (const ERuntimeError &) {
        return compile.Reports.last().Text;
    }
    return QString();
}

// The low three bits hold the read answer. Allow leaves 0x1, Deny 0x2, DenyAll 0x6 and Cancel
// nothing. Once bits are stored, the same check is answered without a question, whether the answer
// was to allow or to refuse.
TEST(Permissions, AskedOnceAndRemembered)
{
    TplScriptedQuestions bridge;
    TplQuestionsGuard guard(&bridge);
    TplRun run("local int a;\n", QByteArray(4, '\0'));
    ASSERT_EQ(run.Run(), 0);
    RCompile &c = run.Compile;

    bridge.Answers = {RRunQuestions::Allow};
    EXPECT_EQ(TplCheckRead(c), QString());
    EXPECT_EQ(c.Permissions & 0x7, 0x1u);
    EXPECT_TRUE(bridge.LastText.startsWith("Template 'case.bt' is attempting to read"));
    EXPECT_EQ(TplCheckRead(c), QString());
    EXPECT_EQ(bridge.PermissionQuestions, 1);

    // Clearing Permissions forgets the stored answer, so the next check asks the bridge again.
    c.Permissions = 0;
    bridge.Answers = {RRunQuestions::Deny};
    QString refused("Function 'FileOpen' does not have permission to access other files in this "
                    "template.");
    EXPECT_EQ(TplCheckRead(c), refused);
    EXPECT_EQ(c.Permissions & 0x7, 0x2u);
    EXPECT_EQ(TplCheckRead(c), refused);
    EXPECT_EQ(bridge.PermissionQuestions, 2);

    c.Permissions = 0;
    bridge.Answers = {RRunQuestions::DenyAll};
    EXPECT_EQ(TplCheckRead(c), refused);
    EXPECT_EQ(c.Permissions & 0x7, 0x6u);

    c.Permissions = 0;
    bridge.Answers = {RRunQuestions::Cancel};
    EXPECT_EQ(TplCheckRead(c), QString("Function 'FileOpen' was cancelled by the user."));
    EXPECT_EQ(c.Permissions, 0u);

    // Writing: the template's own document is refused outright; another
    // document asks with the write bits.
    try {
        c.CheckWriteToFile(TplCallNode("WriteUInt"), nullptr, nullptr, false, false, false);
        ADD_FAILURE() << "own document written";
    } catch (const ERuntimeError &) {
        EXPECT_EQ(c.Reports.last().Text,
                  QString("Function 'WriteUInt' cannot write to the current file in a "
                          "template. Use a script instead."));
    }
    std::unique_ptr<RFile> other(NewFileObject(RFile::KindDocument, 0));
    // The template's source file is opened as a second document only to have a document other than
    // the run's own.
    ASSERT_EQ(other->Open(run.Dir.path() + "/case.bt", false), 0);
    bridge.Answers = {RRunQuestions::DenyAll};
    try {
        c.CheckWriteToFile(TplCallNode("WriteUInt"), nullptr, other.get(), false, true, false);
        ADD_FAILURE() << "write allowed";
    } catch (const ERuntimeError &) {
        EXPECT_EQ(c.Reports.last().Text,
                  QString("Function 'WriteUInt' does not have permission to write to "
                          "files in this template."));
    }
    // DenyAll leaves 0x60 in the write field 0x70, the same pattern as 0x6 in the read field.
    EXPECT_EQ(c.Permissions & 0x70, 0x60u);

    bridge.Answers = {RRunQuestions::Deny};
    try {
        c.CheckLinkPermission(TplCallNode("Native"));
        ADD_FAILURE() << "library call allowed";
    } catch (const ERuntimeError &) {
        EXPECT_EQ(c.Reports.last().Text,
                  QString("Function 'Native' does not have permission to execute functions "
                          "inside DLLs."));
    }
    // Clears only the library-call field, keeping the read and write answers, so this check goes
    // back to the bridge.
    c.Permissions &= ~0x700u;
    bridge.Answers = {RRunQuestions::Allow};
    c.CheckLinkPermission(TplCallNode("Native"));
    EXPECT_EQ(c.Permissions & 0x700, 0x100u);
}

// RunMode is switched to RUN_SCRIPT after compiling. The read check then passes, and the bridge is
// never asked.
TEST(Permissions, ScriptsAreNotAsked)
{
    TplScriptedQuestions bridge;
    TplQuestionsGuard guard(&bridge);
    TplRun run("local int a;\n", QByteArray(4, '\0'));
    run.Compile.RunMode = RUN_SCRIPT;
    EXPECT_EQ(TplCheckRead(run.Compile), QString());
    EXPECT_EQ(bridge.PermissionQuestions, 0);
}

TEST(ManyVariables, AskedOnceAtTheMillionthAndCancelStops)
{
    // Each uchar x takes one byte, so this data yields 1000100 variables when the run finishes.
    // Each block scopes its own bridge and guard, so the first is uninstalled before the second is
    // installed.
    QByteArray bytes(1000100, '\0');
    {
        TplScriptedQuestions bridge;
        TplQuestionsGuard guard(&bridge);
        TplRun run("while (!FEof()) uchar x;\n", bytes);
        ASSERT_EQ(run.Run(), 0);
        EXPECT_EQ(bridge.ManyVariablesQuestions, 1);
        EXPECT_EQ(CountTreeVariables(run.Compile), 1000100);
    }
    {
        TplScriptedQuestions bridge;
        bridge.ManyVariablesAnswer = 1;
        TplQuestionsGuard guard(&bridge);
        TplRun run("while (!FEof()) uchar x;\n", bytes);
        EXPECT_EQ(run.Run(), R_RUN_ERROR);
        EXPECT_EQ(run.LastReport(), QString("Cancelled by user."));
        EXPECT_LT(CountTreeVariables(run.Compile), 1000100);
        // After the cancelled run, the thread's progress object is started and finished once more.
        RProgress::GetForThread()->Start(0);
        RProgress::GetForThread()->Finish();
    }
}

// Types are defined for loop values up to 65279, and the last one gets index 65535: each index is
// the loop value plus 256. The next definition returns -1 and adds a report.
TEST(UserTypes, StopAtTheLastSixteenBitIndex)
{
    TplRun run("local int a;\n", QByteArray(4, '\0'));
    RCompile &c = run.Compile;
    int first = c.UserTypeCount();
    int last = -1;
    char name[32];
    for (int i = first; i < 65280; ++i) {
        snprintf(name, sizeof name, "T%d", i);
        last = c.DefineType(nullptr, name, RV_INT, 0, -1, nullptr);
    }
    EXPECT_EQ(last, 65535);
    // Remembering the report count proves the "Too many types" report was added by this call and
    // was not already there.
    int reports = c.Reports.size();
    EXPECT_EQ(c.DefineType(nullptr, "OneTooMany", RV_INT, 0, -1, nullptr), -1);
    ASSERT_GT(c.Reports.size(), reports);
    EXPECT_EQ(c.Reports.last().Text, QString("Too many types defined."));
}

TEST(Duplicates, RepeatedNamesIndexTheirInstances)
{
    // Five records, each with n = 2 and d = {10+i, 20+i}. So r[2].d[1] is 22, and r.d[0] with no
    // index is read from the last record: 10+4 = 14.
    QByteArray bytes;
    for (int i = 0; i < 5; ++i) {
        bytes.append(char(2));
        bytes.append(char(10 + i));
        bytes.append(char(20 + i));
    }
    TplRun run("typedef struct { uchar n; uchar d[n]; } REC;\n"
               "while (!FEof()) REC r;\n"
               "local int third = r[2].d[1];\nlocal int latest = r.d[0];\n",
               bytes);
    ASSERT_EQ(run.Run(), 0) << run.LastReport().toStdString();
    EXPECT_EQ(FindInList(run.Compile.Variables, "third")->Value->Int, 22);
    EXPECT_EQ(FindInList(run.Compile.Variables, "latest")->Value->Int, 14);
}

} // namespace

namespace {

TEST(CustomFunctions, ReadWriteAndTheirRights)
{
    // ReadV always gives "seven", WriteV stores 0x0102 into v whatever text it gets, and BadWrite
    // returns -2, which the call reports as R_WRITE_FUNCTION_FAILED.
    TplRun run("string ReadV(ushort &x) { return \"seven\"; }\n"
               "void WriteV(ushort &x, string s) { x = 0x0102; }\n"
               "int BadWrite(ushort &x, string s) { return -2; }\n"
               "ushort v <read=ReadV, write=WriteV>;\n"
               "ushort w <write=BadWrite>;\n",
               QByteArray(4, '\0'));
    ASSERT_EQ(run.Run(), 0) << run.LastReport().toStdString();
    RCompile &c = run.Compile;
    RVariable *v = FindInList(c.Variables, "v");
    RVariable *w = FindInList(c.Variables, "w");
    ASSERT_TRUE(v && w);
    // Builds a row by hand from v's start and size for the attribute calls below.
    RVariableRow row;
    row.Variable = v;
    row.Position = v->Start;
    row.Size = v->Size;
    EXPECT_EQ(c.AttributeFunctionApplies(&row), 1);
    QString text;
    EXPECT_EQ(c.CallAttributeFunction(v->Rare().ReadFunction, &row, &text, 0, nullptr, 0), 0);
    EXPECT_EQ(text, QString("seven"));

    // The write function may write the template's own document.
    text = "1";
    // The fourth argument picks the function kind: 0 was the read call, 1 is this write. The bytes
    // read back as 02 01, the little-endian form of 0x0102 at offset 0.
    EXPECT_EQ(c.CallAttributeFunction(v->Rare().WriteFunction, &row, &text, 1, nullptr, 0), 0);
    unsigned char bytes[2] = {};
    ASSERT_EQ(run.Document->ReadBytes(0, 2, bytes), 2);
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[1], 0x01);

    RVariableRow badRow = row;
    badRow.Variable = w;
    badRow.Position = w->Start;
    EXPECT_EQ(c.CallAttributeFunction(w->Rare().WriteFunction, &badRow, &text, 1, nullptr, 0),
              R_WRITE_FUNCTION_FAILED);
    EXPECT_EQ(c.RunMode, RUN_TEMPLATE); // the run state comes back
    // A function index with no function behind it gives -1.
    EXPECT_EQ(c.CallAttributeFunction(99, &row, &text, 0, nullptr, 0), -1);
}

TEST(CustomFunctions, ReadNameAndCommentFunctionsMayNotWriteTheirDocument)
{
    // Even with write permission granted, a function that only shows a row
    // must not change the file the template describes. A failed function
    // is not called again, so each kind gets its own run.
    for (int kind : {0, 2, 3}) {
        SCOPED_TRACE(kind);
        TplRun run("string Show(ushort &x) { WriteUByte(0, 9); return \"shown\"; }\n"
                   "ushort v <read=Show>;\n",
                   QByteArray(4, '\0'));
        ASSERT_EQ(run.Run(), 0) << run.LastReport().toStdString();
        RCompile &c = run.Compile;
        // Sets 0x10 in the write field, the way an Allow answer does for read with 0x1, and
        // replaces every other stored answer.
        c.Permissions = 0x10;
        RVariable *v = FindInList(c.Variables, "v");
        ASSERT_TRUE(v);
        RVariableRow row;
        row.Variable = v;
        row.Position = v->Start;
        row.Size = v->Size;
        QString text;
        EXPECT_EQ(c.CallAttributeFunction(v->Rare().ReadFunction, &row, &text, kind, nullptr, 0),
                  R_RUN_ERROR);
        bool reported = false;
        // Scans every report rather than only the last, and looks for the write refusal anywhere
        // in the list.
        for (const RCompileReport &report : c.Reports)
            reported |= report.Text == "Function 'WriteUByte' cannot write to the current file "
                                       "in a template. Use a script instead.";
        EXPECT_TRUE(reported);
        // Starts at 0xff so the check for 0 passes only if the byte really read back as zero.
        unsigned char first = 0xff;
        ASSERT_EQ(run.Document->ReadBytes(0, 1, &first), 1);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(c.RunMode, RUN_TEMPLATE);
    }
}

TEST(CustomFunctions, InteractiveCallsNameTheFunctionKind)
{
    TplRun run("local int a;\n", QByteArray(4, '\0'));
    ASSERT_EQ(run.Run(), 0);
    RCompile &c = run.Compile;
    RVariableRow row;
    RUserFunction function;
    c.CurrentFunction = &function;
    c.CustomCall = &row;
    // Kind 3 adds the suffix given by the caller. Kind 7 is reported with the read-function
    // wording. Kind 1, tried after the loop, is allowed and does not throw.
    const struct {
        int kind;
        const char *suffix;
        const char *expected;
    } cases[] = {
        {0, "", "Cannot call 'InputNumber' inside a read function."},
        {2, "", "Cannot call 'InputNumber' inside a name function."},
        {3, " Use StatusMessage or Warning instead.",
         "Cannot call 'InputNumber' inside a comment function. Use StatusMessage or Warning "
         "instead."},
        {7, "", "Cannot call 'InputNumber' inside a read function."},
    };
    for (const auto &one : cases) {
        SCOPED_TRACE(one.kind);
        function.Kind = one.kind;
        try {
            CheckInteractiveCall(&c, TplCallNode("InputNumber"), one.suffix);
            ADD_FAILURE() << "dialog allowed";
        } catch (const ERuntimeError &) {
            EXPECT_EQ(c.Reports.last().Text, QString(one.expected));
        }
    }
    function.Kind = 1;
    CheckInteractiveCall(&c, TplCallNode("InputNumber"), "");
    // Resets both fields so the compile keeps no pointers to this test's locals.
    c.CurrentFunction = nullptr;
    c.CustomCall = nullptr;
}

TEST(CustomFunctions, WriteFunctionsKeepTemplateRights)
{
    TplScriptedQuestions bridge;
    TplQuestionsGuard guard(&bridge);
    TplRun run("local int a;\n", QByteArray(4, '\0'));
    ASSERT_EQ(run.Run(), 0);
    RCompile &c = run.Compile;
    RUserFunction writer;
    // A kind 1 function under RUN_SCRIPT still may not call the script-only Exec. It may write its
    // own document without a question, and writing another document asks exactly once.
    writer.Kind = 1;
    RVariableRow row;
    c.RunMode = RUN_SCRIPT;
    c.CurrentFunction = &writer;
    c.CustomCall = &row;
    try {
        c.RequireScript(TplCallNode("Exec"));
        ADD_FAILURE() << "script-only built-in allowed";
    } catch (const ERuntimeError &) {
        EXPECT_EQ(c.Reports.last().Text, QString("Function 'Exec' can not be executed here."));
    }
    // Its own document passes; another one asks.
    c.CheckWriteToFile(TplCallNode("WriteUInt"), nullptr, nullptr, false, false, false);
    std::unique_ptr<RFile> other(NewFileObject(RFile::KindDocument, 0));
    ASSERT_EQ(other->Open(run.Dir.path() + "/case.bt", false), 0);
    bridge.Answers = {RRunQuestions::Deny};
    EXPECT_THROW(
        c.CheckWriteToFile(TplCallNode("WriteUInt"), nullptr, other.get(), false, true, false),
        ERuntimeError);
    EXPECT_EQ(bridge.PermissionQuestions, 1);
    c.CurrentFunction = nullptr;
    c.CustomCall = nullptr;
    // Puts back the template mode that was swapped out above.
    c.RunMode = RUN_TEMPLATE;
}

TEST(TypeComparison, CompilesOfOneTemplateHaveEqualTypes)
{
    // Each compile numbers its anonymous struct anew; a read function and
    // a colour are attributes, not part of the type.
    const QByteArray base = "enum <uchar> KIND { K_A = 1, K_B };\n"
                            "typedef struct { KIND k; struct { int x; } inner; } REC;\n";
    TplRun first(base, QByteArray(8, '\0'));
    TplRun second(base, QByteArray(8, '\0'));
    TplRun withRead(base + "string ReadRec(REC &r) { return \"\"; }\n"
                           "typedef REC SHOWN <read=ReadRec, bgcolor=cRed>;\n",
                    QByteArray(8, '\0'));
    TplRun withPlain(base + "typedef REC SHOWN;\n", QByteArray(8, '\0'));
    TplRun otherValues("enum <uchar> KIND { K_A = 1, K_B = 5 };\n"
                       "typedef struct { KIND k; struct { int x; } inner; } REC;\n",
                       QByteArray(8, '\0'));
    TplRun otherNames("enum <uchar> KIND { K_A = 1, K_C };\n"
                      "typedef struct { KIND k; struct { int x; } inner; } REC;\n",
                      QByteArray(8, '\0'));
    for (TplRun *run : {&first, &second, &withRead, &withPlain, &otherValues, &otherNames})
        ASSERT_EQ(run->Compiled, 0) << run->LastReport().toStdString();
    // The anonymous struct at index 1 gets a different internal name in each compile, yet
    // TypesEqual still reports the two compiles as equal.
    ASSERT_STRNE(first.Compile.GetUserTypeName(1), second.Compile.GetUserTypeName(1));
    EXPECT_TRUE(RCompile::IsInternalName(first.Compile.GetUserTypeName(1)));
    EXPECT_STREQ(first.Compile.GetUserTypeName(0), "KIND");
    // An index equal to UserTypeCount is past the last user type and gives nullptr.
    EXPECT_EQ(first.Compile.GetUserTypeName(first.Compile.UserTypeCount()), nullptr);

    EXPECT_EQ(first.Compile.TypesEqual(&second.Compile), 1);
    // The flags differ between the two SHOWN types, proving the read function and colour are set,
    // yet TypesEqual ignores them.
    ASSERT_NE(withRead.Type("SHOWN")->Flags, withPlain.Type("SHOWN")->Flags);
    EXPECT_EQ(withRead.Compile.TypesEqual(&withPlain.Compile), 1);
    EXPECT_EQ(first.Compile.TypesEqual(&withPlain.Compile), 0); // one type more
    EXPECT_EQ(first.Compile.TypesEqual(&otherValues.Compile), 0);
    EXPECT_EQ(first.Compile.TypesEqual(&otherNames.Compile), 0);
    EXPECT_EQ(first.Compile.TypesEqual(nullptr), 0);
}

TEST(TypeComparison, RecordsAndConstantChains)
{
    TplRun run("typedef int A;\ntypedef int B;\ntypedef int C[2];\n"
               "enum <int> E1 { X = 1, Y };\nenum <int> E2 { Z = 1 };\n"
               "struct S { int v; };\nstruct T { int v; };\n",
               QByteArray(4, '\0'));
    ASSERT_EQ(run.Compiled, 0);
    RCompile &c = run.Compile;
    // The true flag lets built-in names such as int and uint be looked up alongside the typedefs.
    auto index = [&c](const char *name) { return c.FindType(name, true); };
    // A typedef of int matches int and another int typedef. An array typedef, uint, a different
    // enum, a separate struct body and the out-of-range index 300 all give 0.
    EXPECT_EQ(c.TypesEquivalent(index("A"), index("A")), 1);
    EXPECT_EQ(c.TypesEquivalent(index("A"), index("B")), 1);
    EXPECT_EQ(c.TypesEquivalent(index("A"), index("int")), 1);
    EXPECT_EQ(c.TypesEquivalent(index("A"), index("C")), 0);
    EXPECT_EQ(c.TypesEquivalent(index("A"), index("uint")), 0);
    EXPECT_EQ(c.TypesEquivalent(index("E1"), index("E2")), 0);
    EXPECT_EQ(c.TypesEquivalent(index("S"), index("T")), 0); // two bodies
    EXPECT_EQ(c.TypesEquivalent(index("A"), 300), 0);

    // Chains: same names and values in order, and the same length.
    const RNamedConstant *e1 = run.Type("E1")->EnumConstants;
    const RNamedConstant *e2 = run.Type("E2")->EnumConstants;
    RValue one, two;
    // X's value is an int64 while E1's X is an int. The chain still matches, so values are
    // compared, not value types.
    one.InitScalar(RV_INT64, 1); // another type, the same value
    two.InitScalar(RV_INT, 2);
    // Fields in order: name, value, -1 and the next constant. xOnly stops after X, so it is one
    // constant short of E1 and does not match.
    RNamedConstant y{const_cast<char *>("Y"), &two, -1, nullptr};
    RNamedConstant x{const_cast<char *>("X"), &one, -1, &y};
    RNamedConstant xOnly{const_cast<char *>("X"), &one, -1, nullptr};
    EXPECT_EQ(RCompile::ConstantListsEqual(e1, &x), 1);
    EXPECT_EQ(RCompile::ConstantListsEqual(e1, &xOnly), 0);
    EXPECT_EQ(RCompile::ConstantListsEqual(e1, e2), 0);
    EXPECT_EQ(RCompile::ConstantListsEqual(nullptr, nullptr), 1);
}

} // namespace
