#include "DataBuiltinTestUtil.h"
#include "lang/builtins/RVariableFind.h"
#include "lang/interp/RVariableRows.h"
#include "search/RFindSettings.h"
#include <gtest/gtest.h>

namespace {

TEST(VariableFind, TextMatchesByCaseAndWholeWords)
{
    RVariableFindQuery q;
    q.Text = QStringLiteral("len");
    EXPECT_TRUE(VariableTextMatches(QStringLiteral("Length"), q));
    q.MatchCase = true;
    EXPECT_FALSE(VariableTextMatches(QStringLiteral("Length"), q));
    q.MatchCase = false;
    q.WholeWord = true;
    EXPECT_FALSE(VariableTextMatches(QStringLiteral("Length"), q));
    EXPECT_TRUE(VariableTextMatches(QStringLiteral("the len field; len"), q));
    // Word edges are changes of Unicode category: a small letter next to the word
    // joins it, an underscore or a capital letter does not.
    EXPECT_FALSE(VariableTextMatches(QStringLiteral("lens"), q));
    EXPECT_TRUE(VariableTextMatches(QStringLiteral("len_x"), q));
    EXPECT_TRUE(VariableTextMatches(QStringLiteral("lenX"), q));
    q.Text.clear();
    EXPECT_FALSE(VariableTextMatches(QStringLiteral("anything"), q));
}

TEST(VariableFind, RowsAreFoundByNameValueAndComment)
{
    orvotest::TempDir dir;
    QString data = dir.file(QStringLiteral("d.bin"));
    QFile out(data);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray("\x05\x00\x00\x00\x07\x00\x00\x00\x2A\x00\x00\x00", 12));
    out.close();
    QString program = dir.file(QStringLiteral("t.bt"));
    QFile source(program);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("int first;\nint second <comment=\"the answer\">;\nint third;\n");
    source.close();
    InstallLanguageBuiltins();
    std::unique_ptr<RFile> document(NewFileObject(RFile::KindDocument, 0));
    ASSERT_EQ(document->Open(data, false), 0);
    RCompile compile;
    ASSERT_EQ(compile.Compile(program, RUN_TEMPLATE, program, nullptr, nullptr, 0, 0, 0, {}, 0, 0,
                              false, 0),
              0);
    compile.File = document.get();
    ASSERT_EQ(compile.Run(), 0);
    RVariableRows::BuildRowList(&compile, 0, 0, 0, 0);

    RVariableFindQuery q;
    q.FindType = FIND_VAR_NAME;
    q.Text = QStringLiteral("third");
    EXPECT_EQ(FindVariableRow(&compile, 0, q, -1), 2);
    q.FindType = FIND_VAR_COMMENT;
    q.Text = QStringLiteral("ANSWER");
    EXPECT_EQ(FindVariableRow(&compile, 0, q, -1), 1);
    q.FindType = FIND_VAR_VALUE;
    q.Text = QStringLiteral("42");
    EXPECT_EQ(FindVariableRow(&compile, 0, q, -1), 2);
    // From the match onwards the search wraps and comes back to nothing new.
    EXPECT_EQ(FindVariableRow(&compile, 0, q, 2), -1);
    q.FindType = FIND_VAR_NAME;
    q.Text = QStringLiteral("i");
    q.Down = false;
    EXPECT_EQ(FindVariableRow(&compile, 0, q, 0), 2);
}

} // namespace
