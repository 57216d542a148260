// Quick clicks of a real pointer in a text page: two select the word under
// it, three the line with its line feed, as Ctrl+C then shows.
#include "E2eSession.h"

#include <QRegularExpression>

namespace {

class MouseE2e : public E2eTest
{};

// Clicks with xdotool's own spacing, well inside the double-click interval.
bool QuickClicks(E2eSession &s, QPoint at, int count)
{
    int code = -1;
    const QPoint abs = s.mainGeometry().topLeft() + at;
    s.tool(QStringLiteral("xdotool"),
           {QStringLiteral("mousemove"), QString::number(abs.x()), QString::number(abs.y()),
            QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
            QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")},
           &code);
    return code == 0;
}

} // namespace

// Every line is one long word, so wherever the pointer lands it is on a word
// and on a line of known shape.
TEST_F(MouseE2e, DoubleClickCopiesAWordAndTripleClickALine)
{
    QByteArray text;
    for (int i = 0; i < 80; ++i)
        text += QByteArray("L") + QByteArray::number(i).rightJustified(3, '0') + '_' +
                QByteArray(200, 'x') + '\n';
    E2eOptions o;
    o.files[QStringLiteral("words.txt")] = text;
    o.args = QStringList{QStringLiteral("words.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^words\\.txt - "))));

    const QRegularExpression word(QStringLiteral("^(L\\d{3}_)?x+$"));
    s.setClipboard(QStringLiteral("before"));
    ASSERT_TRUE(QuickClicks(s, QPoint(300, 300), 2));
    s.key(QStringLiteral("ctrl+c"));
    EXPECT_TRUE(s.waitFor([&] { return word.match(s.clipboard()).hasMatch(); },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("a word copied")))
        << "clipboard: " << s.clipboard();

    // Another row, so the first of these clicks starts a new series.
    const QRegularExpression line(QStringLiteral("^L\\d{3}_x{200}\n$"));
    s.setClipboard(QStringLiteral("before"));
    ASSERT_TRUE(QuickClicks(s, QPoint(300, 360), 3));
    s.key(QStringLiteral("ctrl+c"));
    EXPECT_TRUE(s.waitFor([&] { return line.match(s.clipboard()).hasMatch(); },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("a line copied")))
        << "clipboard: " << s.clipboard();
}
