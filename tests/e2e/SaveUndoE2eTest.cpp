// Undo and redo across a save, through the keys: the state undone to is not
// the file any more, so the page is marked and closing it asks; redoing
// back to the state saved clears the mark and closing asks nothing.
#include "E2eSession.h"

#include <QRegularExpression>

namespace {

QRegularExpression Title(const QString &pattern)
{
    return QRegularExpression(pattern);
}

class SaveUndoE2e : public E2eTest
{
};

TEST_F(SaveUndoE2e, UndoPastASaveMarksThePageAndCloseAsks)
{
    const QByteArray original("hello, world\n"); // 13 bytes
    E2eOptions o;
    o.files[QStringLiteral("a.txt")] = original;
    o.args = QStringList{QStringLiteral("a.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    const QRegularExpression plain = Title(QStringLiteral("^a\\.txt - "));
    const QRegularExpression marked = Title(QStringLiteral("^a\\.txt\\* - "));
    ASSERT_TRUE(s.waitForActiveTitle(plain));

    s.type(QStringLiteral("X"));
    ASSERT_TRUE(s.waitForActiveTitle(marked));
    s.key(QStringLiteral("ctrl+s"));
    const QByteArray saved = "X" + original;
    ASSERT_TRUE(s.waitForFile(s.file(QStringLiteral("a.txt")), saved));
    ASSERT_TRUE(s.waitForActiveTitle(plain));

    // Undo: the document holds the 13 bytes again, the file the 14.
    s.key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(s.waitForActiveTitle(marked));

    // Closing asks; Escape answers Cancel and the page stays as it was.
    s.key(QStringLiteral("ctrl+w"));
    const quint64 ask = s.waitForDialog(Title(QStringLiteral("^Orvo Editor$")),
                                        E2eSession::DefaultTimeoutMs, E2eSession::Kind::Dialog);
    ASSERT_NE(ask, 0u);
    ASSERT_TRUE(s.closeDialog(ask, {QStringLiteral("Escape")}));
    ASSERT_TRUE(s.waitForActiveTitle(marked));
    EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("a.txt"))), saved);

    // Redo reaches the state saved: unmodified, and closing asks nothing.
    s.key(QStringLiteral("ctrl+shift+z"));
    ASSERT_TRUE(s.waitForActiveTitle(plain));
    s.key(QStringLiteral("ctrl+w"));
    EXPECT_TRUE(s.waitForNoWindow(Title(QStringLiteral("^a\\.txt"))));
    EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("a.txt"))), saved);
}

} // namespace
