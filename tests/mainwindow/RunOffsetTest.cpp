// Templates run from the offset and with the size limit a page keeps,
// unless the caller names its own.
#include "FileTestSupport.h"

#include "lang/interp/RCompile.h"
#include "widgets/RDockHeader.h"
#include "VariableTreeText.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

using mwtest::MainWindowTest;

class RunOffsetTest : public MainWindowTest
{
protected:
    // The line of a variable in the results dump ("name type start size value").
    QString Line(TFormEdit *page, const QString &name)
    {
        if (!page->templateResults)
            return QString();
        for (const QString &line : VariableTreeLines(*page->templateResults))
            if (line.trimmed().startsWith(name + QLatin1Char(' ')))
                return line.trimmed();
        return QString();
    }
};

} // namespace

TEST_F(RunOffsetTest, TemplatesStartAtThePagesStoredOffsetUnlessTold)
{
    QByteArray bytes(64, '\0');
    bytes[0] = 'A';
    bytes[16] = 'Q';
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), bytes));
    ASSERT_TRUE(page);
    const QString bt = MakeFile(QStringLiteral("o.bt"),
                                "uchar a;\nlocal int64 lim = OffsetGetLimitSize();\n");
    page->templateOffset = 16;
    page->templateOffsetText = QStringLiteral("10h");
    page->templateSecondValue = 8;
    page->templateSecondText = QStringLiteral("limit 8");

    const struct
    {
        Rint64 start, second;
        const char *a, *lim;
    } cases[] = {
        {-1, -1, "a uchar 16 1 81", "lim local 8"}, // the page's offset and limit
        {0, 0, "a uchar 0 1 65", "lim local 0"},    // the caller's own
        {-1, 0, "a uchar 16 1 81", "lim local 0"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr, 1, c.start,
                                         c.second),
                  0);
        WaitForRuns();
        EXPECT_EQ(Line(page, QStringLiteral("a")), QString::fromLatin1(c.a)) << c.start;
        EXPECT_EQ(Line(page, QStringLiteral("lim")), QString::fromLatin1(c.lim))
            << Line(page, QStringLiteral("lim")).toStdString();
    }
    // The header tells where the results came from.
    EXPECT_EQ(page->DockHeader->text(), QStringLiteral("Template Results - o.bt @ 10h | limit 8"));

    // The header's menu button, right after the title, offers the offset
    // commands: "C&lear Offset" clears it and runs the template again.
    RDockHeader *header = page->DockHeader;
    ASSERT_FALSE(header->menuButton->isHidden());
    EXPECT_EQ(header->menuButton->x(),
              header->fontMetrics().horizontalAdvance(header->text()) + 7);
    ASSERT_EQ(header->menuButton->menu(), header->menu);
    QStringList entries;
    QAction *clear = nullptr;
    for (QAction *a : header->menu->actions()) {
        entries << a->text();
        if (a->text() == QStringLiteral("C&lear Offset"))
            clear = a;
    }
    ASSERT_TRUE(clear);
    clear->trigger();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("&Change Offset..."),
                                    QStringLiteral("C&lear Offset")}));
    WaitForRuns();
    EXPECT_EQ(page->templateOffset, 0);
    EXPECT_EQ(Line(page, QStringLiteral("a")), QStringLiteral("a uchar 0 1 65"));
    EXPECT_EQ(page->DockHeader->text(), QStringLiteral("Template Results - o.bt"));
}
