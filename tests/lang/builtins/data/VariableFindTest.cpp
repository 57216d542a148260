#include "lang/builtins/RVariableFind.h"
#include <gtest/gtest.h>

namespace {

TEST(VariableFind, TextMatchesByCaseAndWholeWords)
{
    const QString len = QStringLiteral("len");
    EXPECT_TRUE(MatchVariableText(QStringLiteral("Length"), len, false, false));
    EXPECT_FALSE(MatchVariableText(QStringLiteral("Length"), len, true, false));
    EXPECT_FALSE(MatchVariableText(QStringLiteral("Length"), len, false, true));
    EXPECT_TRUE(MatchVariableText(QStringLiteral("the len field; len"), len, false, true));
    // Word edges are changes of Unicode category: a small letter next to the word
    // joins it, an underscore or a capital letter does not.
    EXPECT_FALSE(MatchVariableText(QStringLiteral("lens"), len, false, true));
    EXPECT_TRUE(MatchVariableText(QStringLiteral("len_x"), len, false, true));
    EXPECT_TRUE(MatchVariableText(QStringLiteral("lenX"), len, false, true));
    EXPECT_FALSE(MatchVariableText(QStringLiteral("anything"), QString(), false, false));
    // Exact matches are counted.
    int full = 0;
    MatchVariableText(QStringLiteral("LEN"), len, false, false, &full);
    MatchVariableText(QStringLiteral("lens"), len, false, false, &full);
    EXPECT_EQ(full, 1);
}

} // namespace
