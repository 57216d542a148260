// The results view written as an XML document, and its export commands.
#include "ResultsTestSupport.h"
#include "HeadlessRecorder.h"

#include "base/threads/RProgress.h"
#include "base/threads/RUiHooks.h"

#include <gtest/gtest.h>

using resultstest::ResultsPage;

namespace {

// A missing file reads as "<missing>", which compares unequal to any expected text, an empty one
// included.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Each recorded box text is reduced to the part after its first ": ", stopping at any second one.
QStringList BoxTexts()
{
    QStringList texts;
    for (const RRecordedBox &box : orvotest::Recorder()->Boxes())
        texts << box.Text.section(QStringLiteral(": "), 1);
    return texts;
}

QByteArray Utf8(const QString &text)
{
    return text.toUtf8();
}

struct ExportFixture : ::testing::Test
{
    QTemporaryDir out;
    // The record is cleared so each test sees only the boxes its own export raised.
    void SetUp() override { orvotest::Recorder()->ClearRecord(); }
    QString Path(const char *name) { return out.filePath(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(ExportFixture, SingleIntWritesTheDocumentByteForByte)
{
    // The four bytes hold the little-endian int 0x26, which is 38.
    ResultsPage r("int x;\n", QByteArray("\x26\0\0\0", 4));
    ASSERT_EQ(r.runResult, 0);
    const QString path = Path("one.xml");
    ASSERT_EQ(r.grid->ExportXML(path), 1);
    // The start, size and value elements take the grid's own cell texts, so the expected XML
    // follows the current display formats.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<template_results version=\"1.0\">\n"
        " <variable>\n"
        "  <name>x</name>\n"
        "  <start>" + Utf8(r.grid->GetCellText(2, 0)) + "</start>\n"
        "  <size>" + Utf8(r.grid->GetCellText(3, 0)) + "</size>\n"
        "  <type>int</type>\n"
        "  <value>" + Utf8(r.grid->GetCellText(1, 0)) + "</value>\n"
        " </variable>\n"
        "</template_results>\n";
    const QByteArray written = ReadAll(path);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.indexOf('\n'), 38); // the declaration line is 39 bytes
    EXPECT_FALSE(r.grid->GetCellText(1, 0).isEmpty());
    // No .tmp file is left beside the output after a successful export.
    EXPECT_FALSE(QFile::exists(path + ".tmp"));
    // A successful export raises no message box.
    EXPECT_TRUE(BoxTexts().isEmpty());
}

TEST_F(ExportFixture, ColoursCommentsAndValuesAreEscapedUtf8)
{
    // A coloured variable with a comment and a text value holding markup
    // characters; a plain one after it has no colour element.
    ResultsPage r("SetBackColor(0x00FF00);\n"
                  "char s[6] <comment=\"x & y <\\\"\u00e9\\\">\">;\n"
                  "SetBackColor(cNone);\n"
                  "uchar plain;\n",
                  QByteArray("a&b<c\0\x07", 7));
    ASSERT_EQ(r.runResult, 0);
    const QString path = Path("esc.xml");
    ASSERT_EQ(r.grid->ExportXML(path), 1);
    const QByteArray xml = ReadAll(path);
    // Only the background was set, so the foreground part after "Fg:" is empty.
    EXPECT_TRUE(xml.contains("  <color>Fg: Bg:0x00FF00</color>\n")) << xml.toStdString();
    // & and < are escaped, and the value stops at the string's zero byte.
    EXPECT_TRUE(xml.contains("  <value>a&amp;b&lt;c</value>\n")) << xml.toStdString();
    // Quotes and > are escaped too, and é is written as UTF-8.
    EXPECT_TRUE(xml.contains(Utf8(QStringLiteral(
        "  <comment>x &amp; y &lt;&quot;\u00e9&quot;&gt;</comment>\n"))))
        << xml.toStdString();
    // Only one colour element: the plain variable has none.
    EXPECT_EQ(xml.count("<color>"), 1);
    EXPECT_EQ(xml.count("<variable>"), 2);
    EXPECT_EQ(xml.count("</variable>"), 2);
}

TEST_F(ExportFixture, NestingFollowsTheExpandedRows)
{
    const QByteArray source = "struct E { uchar v; };\n"
                              "struct D { E e; };\n"
                              "struct C { uchar first; D d; };\n"
                              "uchar head;\n"
                              "C c;\n";
    // Only three bytes are read: head, first and v.
    ResultsPage r(source, QByteArray(8, '\x01'));
    ASSERT_EQ(r.runResult, 0);

    // Collapsed structs are one element each.
    const QString collapsed = Path("collapsed.xml");
    ASSERT_EQ(r.grid->ExportXML(collapsed), 1);
    QByteArray xml = ReadAll(collapsed);
    // Collapsed, the XML has only head and c, and it ends with c's type.
    EXPECT_EQ(xml.count("<variable>"), 2);
    EXPECT_TRUE(xml.endsWith("  <type>struct C</type>\n </variable>\n</template_results>\n"))
        << xml.toStdString();

    // Row 1 is c. Expanding it puts first at row 2 and d at row 3; expanding d puts e at row 4;
    // expanding e puts v at row 5, at depth 3.
    r.grid->ToggleRow(1, 1, 0); // c
    r.grid->ToggleRow(3, 1, 0); // c.d
    r.grid->ToggleRow(4, 1, 0); // c.d.e
    ASSERT_EQ(r.grid->ListCount(), 6);
    ASSERT_EQ(r.Rows()->At<RVariableRow>(5)->Depth(), 3);
    const QString expanded = Path("expanded.xml");
    ASSERT_EQ(r.grid->ExportXML(expanded), 1);
    xml = ReadAll(expanded);
    // first (depth 1) closes itself only, the members nest by depth, and the
    // last row at depth 3 closes four elements.
    EXPECT_TRUE(xml.contains("   <type>uchar</type>\n"
                             "   <value>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("  </variable>\n  <variable>\n   <name>d</name>\n"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("     <name>v</name>\n")) << xml.toStdString();
    EXPECT_TRUE(xml.endsWith("    </variable>\n"
                             "   </variable>\n"
                             "  </variable>\n"
                             " </variable>\n"
                             "</template_results>\n"))
        << xml.toStdString();
    EXPECT_EQ(xml.count("<variable>"), 6);
    EXPECT_EQ(xml.count("</variable>"), 6);
}

TEST_F(ExportFixture, FailuresSayWhyAndLeaveNoFile)
{
    ResultsPage r("uchar a;\n", QByteArray(2, '\x01'));
    ASSERT_EQ(r.runResult, 0);

    // Nothing bound: a warning and no file.
    r.page()->ClearTemplateResults();
    const QString none = Path("none.xml");
    // With no results bound, export returns 0, raises a warning and writes no file.
    EXPECT_EQ(r.grid->ExportXML(none), 0);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("No data was exported.")});
    EXPECT_FALSE(QFile::exists(none));

    // A folder that does not exist cannot be written.
    ResultsPage bound("uchar a;\n", QByteArray(2, '\x01'));
    // The warning from the first part is cleared so only this failure's box is checked.
    orvotest::Recorder()->ClearRecord();
    const QString bad = Path("missing/out.xml");
    EXPECT_EQ(bound.grid->ExportXML(bad), 0);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Could not write to file '") + bad +
                                      QStringLiteral("'.")});
}

TEST_F(ExportFixture, CancelledExportKeepsTheOldFile)
{
    // The progress machinery is created so that Begin can open an operation.
    RProgress::CreateAll();
    ResultsPage r("uchar a;\nuchar b;\nuchar c;\n", QByteArray(3, '\x01'));
    ASSERT_EQ(r.runResult, 0);
    const QString path = Path("keep.xml");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Escape pressed in the operation the export runs inside.
    RProgress *outer = RProgress::Begin(1);
    // The export sees the outer operation's cancel: it returns 0 and the old contents stay.
    outer->Cancel();
    EXPECT_EQ(r.grid->ExportXML(path), 0);
    outer->End();
    // The cancel reason is reset so the cancel does not reach later code.
    outer->CancelReason.store(0);
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(path + ".tmp"));
    EXPECT_TRUE(BoxTexts().isEmpty());
}

TEST_F(ExportFixture, CommandsAskTheWindowWithTheFileBaseName)
{
    struct Call
    {
        QString name;
        RTemplateView *view = nullptr;
        bool xml = false;
    };
    // The list is static so the lambda, which captures nothing, can reach it.
    static QList<Call> calls;
    calls.clear();
    RTemplateView::InstallExportCommand([](const QString &name, RTemplateView *view, bool xml) {
        calls.append({name, view, xml});
        return 0;
    });
    ResultsPage r("uchar a;\n", QByteArray(2, '\x01'));
    // With the page current, XML export is offered the file's base name. With no current page, CSV
    // export falls back to "Variables".
    r.env.host.current = r.page();
    r.grid->on_ActionExportXML_triggered();
    r.env.host.current = nullptr;
    r.grid->on_ActionExportCSV_triggered();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].name, QFileInfo(r.page()->GetFileName()).completeBaseName());
    EXPECT_TRUE(calls[0].xml);
    EXPECT_EQ(calls[0].view, r.grid);
    EXPECT_EQ(calls[1].name, QStringLiteral("Variables"));
    EXPECT_FALSE(calls[1].xml);

    // An empty view has nothing to offer: no file is asked for.
    r.page()->ClearTemplateResults();
    // The cleared view raises the box instead of calling the command.
    r.grid->on_ActionExportCSV_triggered();
    EXPECT_EQ(calls.size(), 2);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("No data was exported.")});
    // The command is removed so later tests use no recording hook.
    RTemplateView::InstallExportCommand(nullptr);
}
