// Workspace files and the XML tag reader under them.
#include "RecordingSink.h"

#include "config/RStateBlocks.h"
#include "widgets/RWorkspaceLayout.h"
#include "workspace/RWorkspaceFile.h"
#include "base/files/RXmlTag.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixture with a private temporary folder: Write saves bytes under a name in it and returns the
// path, Read returns a file's bytes, and File builds a layout record for one file; the helpers use
// EXPECT because they return values.
class WorkspaceFile : public ::testing::Test
{
protected:
    QString Write(const QByteArray &bytes, const QString &name = QStringLiteral("w.1wk"))
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QByteArray Read(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    RLayoutFile File(const QString &name, int window, int group)
    {
        RLayoutFile f;
        f.name = name;
        f.window = window;
        f.group = group;
        return f;
    }
    QTemporaryDir dir;
    orvotest::RecordingSink sink;
};

// The XML declaration and root open tag, the start of every written workspace and of the inputs
// built by hand below.
const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<_orvoeditor_workspace version=\"1.0\">\n";

// Calls ReadXmlTag once per tag on a raw FILE; it returns 0 for each tag read, updates the stack
// of open tags, and returns -1 at end of input or on a null file.
TEST(XmlTag, AttributesQuotesAndStack)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/t.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The input packs a declaration, an entity, quoted, bare, valueless and empty attributes, a
    // closing tag, a self-closing tag and trailing text.
    f.write("<?xml a?><root>a &amp;lt; b<x one=\"two words\" bare=v w empty=\"\"></x><self/>tail");
    f.close();
    FILE *in = std::fopen(path.toUtf8().constData(), "rb");
    QStringList stack, attrs;
    QString name, text;
    int kind = 0;
    // The declaration is reported with its own kind and pushes nothing onto the stack.
    ASSERT_EQ(ReadXmlTag(in, stack, name, text, kind, &attrs), 0);
    EXPECT_EQ(kind, XML_TAG_DECLARATION);
    EXPECT_TRUE(stack.isEmpty());
    ASSERT_EQ(ReadXmlTag(in, stack, name, text, kind, &attrs), 0);
    EXPECT_EQ(name, "root");
    // The third call returns <x>, with the text before it in `text` and its attributes as a flat
    // list in source order.
    ASSERT_EQ(ReadXmlTag(in, stack, name, text, kind, &attrs), 0);
    // Entities decode once, in order: "&amp;lt;" is a literal "&lt;".
    EXPECT_EQ(text, "a &lt; b");
    EXPECT_EQ(attrs, QStringList({"one", "two words", "bare", "v", "w", "empty", ""}));
    // GetXmlAttribute matches names only: "v" sits at an odd position, as a value, and is not
    // found.
    EXPECT_EQ(GetXmlAttribute(attrs, "bare"), "v");
    EXPECT_EQ(GetXmlAttribute(attrs, "v"), "") << "values are not names";
    EXPECT_EQ(stack, QStringList({"root", "x"}));
    // The closing </x> pops "x".
    ASSERT_EQ(ReadXmlTag(in, stack, name, text, kind, &attrs), 0);
    EXPECT_EQ(stack, QStringList({"root"}));
    ASSERT_EQ(ReadXmlTag(in, stack, name, text, kind, &attrs), 0);
    // Self-closing tags stay on the stack, slash and all.
    EXPECT_EQ(stack, QStringList({"root", "self/"}));
    // Text after the last tag comes back with kind XML_TAG_NONE.
    ASSERT_EQ(ReadXmlTag(in, stack, name, text, kind, &attrs), 0);
    EXPECT_EQ(kind, XML_TAG_NONE);
    EXPECT_EQ(text, "tail");
    EXPECT_EQ(ReadXmlTag(in, stack, name, text, kind, &attrs), -1);
    std::fclose(in);
    EXPECT_EQ(ReadXmlTag(nullptr, stack, name, text, kind, &attrs), -1);
}

TEST_F(WorkspaceFile, WritesTheFixedLinesAndReadsThemBack)
{
    RStoredLayout record;
    RWorkspaceLayout layout(record);
    // The first window gets an empty rect and two tab groups of sizes 300 and 200; the second is
    // placed at 10,20 with size 640x480 and one group of 100.
    layout.AddWindow(true, QRect(0, 0, 0, 0), true);
    layout.AddWindowSize(0, 300);
    layout.AddWindowSize(0, 200);
    layout.AddWindow(false, QRect(10, 20, 640, 480), true);
    layout.AddWindowSize(1, 100);
    RLayoutFile a = File("/data/a.bin", 0, 0);
    a.startingAddress = 4096;
    a.selColumnStart = -1;
    a.selColumnSize = 12.5;
    a.script = "s.1sc";
    layout.AddFile(a);
    RLayoutFile b = File("/data/b.bin", 0, 1);
    b.active = true;
    b.readOnly = true;
    b.topLine = 7;
    layout.AddFile(b);
    layout.AddFile(File("/data/c.bin", 1, 0));
    // Index 1 is b, which makes b the only file written with selected="true".
    layout.SetCurrentFileIndex(1);
    const QString path = dir.path() + QStringLiteral("/w.1wk");
    ASSERT_EQ(WriteWorkspaceFile(layout, path), 0);
    // Each level is indented one space; the first window writes no x, y, width, height or visible;
    // a writes startingAddress and script, while b and c, which leave them unset, write neither;
    // topLine comes out as scrollY; the name is quoted on its own line.
    EXPECT_EQ(Read(path).toStdString(),
              (kHead + " <window layoutHorizontal=\"true\">\n"
                      "  <tabgroup size=\"300\">\n"
                      "   <file selected=\"false\" active=\"false\" readonly=\"false\" scrollX=\"0\" "
                      "scrollY=\"0\" cursorPos=\"0\" selStart=\"0\" selSize=\"0\" "
                      "selColumnStart=\"-1\" selColumnSize=\"12.5\" startingAddress=\"4096\" "
                      "script=\"s.1sc\">\n"
                      "    \"/data/a.bin\"\n"
                      "   </file>\n"
                      "  </tabgroup>\n"
                      "  <tabgroup size=\"200\">\n"
                      "   <file selected=\"true\" active=\"true\" readonly=\"true\" scrollX=\"0\" "
                      "scrollY=\"7\" cursorPos=\"0\" selStart=\"0\" selSize=\"0\" "
                      "selColumnStart=\"-1\" selColumnSize=\"-1\">\n"
                      "    \"/data/b.bin\"\n"
                      "   </file>\n"
                      "  </tabgroup>\n"
                      " </window>\n"
                      " <window layoutHorizontal=\"false\" x=\"10\" y=\"20\" width=\"640\" "
                      "height=\"480\" visible=\"true\">\n"
                      "  <tabgroup size=\"100\">\n"
                      "   <file selected=\"false\" active=\"false\" readonly=\"false\" scrollX=\"0\" "
                      "scrollY=\"0\" cursorPos=\"0\" selStart=\"0\" selSize=\"0\" "
                      "selColumnStart=\"-1\" selColumnSize=\"-1\">\n"
                      "    \"/data/c.bin\"\n"
                      "   </file>\n"
                      "  </tabgroup>\n"
                      " </window>\n"
                      "</_orvoeditor_workspace>\n").toStdString());
    // No temporary file is left beside the workspace after a successful write.
    EXPECT_FALSE(QFile::exists(path + ".tmp"));

    RStoredLayout back;
    RWorkspaceLayout readBack(back);
    ASSERT_EQ(ReadWorkspaceFile(readBack, path, 0), 0);
    ASSERT_EQ(back.windows.size(), 2u);
    // The first window carries no geometry.
    EXPECT_EQ(back.windows[0].visible, 0);
    EXPECT_EQ(back.windows[0].width, 0);
    EXPECT_EQ(back.windows[0].sizes, std::vector<int32_t>({300, 200}));
    EXPECT_EQ(back.windows[1].x, 10);
    EXPECT_EQ(back.windows[1].height, 480);
    EXPECT_EQ(back.windows[1].visible, 1);
    // The file records read back equal to those written.
    EXPECT_EQ(back.files, record.files);
    EXPECT_EQ(back.currentFile, 1);
}

TEST_F(WorkspaceFile, ReaderEdgeCases)
{
    const QString path = Write(kHead + " <file>\"/lost/before-window\"</file>\n"
                                       " <window>\n"
                                       "  <file>\"/lost/outside-group\"</file>\n"
                                       "  <tabgroup size=\"x\">\n"
                                       "   <file scrollX=\"99999999999\">\n"
                                       "    \"/kept/one two\"  \n"
                                       "   </file>\n"
                                       "   <file></file>\n"
                                       "  </tabgroup>\n"
                                       " </window>\n"
                                       "</_orvoeditor_workspace>\n");
    RStoredLayout record;
    RWorkspaceLayout layout(record);
    ASSERT_EQ(ReadWorkspaceFile(layout, path, 0), 0);
    // Only the file inside a tab group with a name survives.
    ASSERT_EQ(record.files.size(), 1u);
    // Spaces outside the quotes are dropped and the space inside is kept.
    EXPECT_EQ(record.files[0].fileName, "/kept/one two");
    // scrollX holds 64 bits, so 99999999999 reads back unchanged.
    EXPECT_EQ(record.files[0].scrollX, 99999999999LL);
    EXPECT_EQ(record.files[0].selColumnStart, 0) << "a missing column start reads 0";
    // The size "x" reads as 0 but still makes a tab group.
    EXPECT_EQ(record.windows[0].sizes, std::vector<int32_t>({0}));
    // No file is marked selected, so no file is current.
    EXPECT_EQ(record.currentFile, -1);

    // A self-closing tag inside the root leaves the root unclosed.
    const QString self = Write(kHead + " <window/>\n</_orvoeditor_workspace>\n", "s.1wk");
    // A self-closing <window/> stays on the tag stack, so the root never closes and the read fails
    // with 203 instead of 0.
    EXPECT_EQ(ReadWorkspaceFile(layout, self, 0), 203);

    const QString none = Write("<other></other>\n", "n.1wk");
    // With the last argument 1, the "not a valid workspace" message reaches the sink's boxes; the
    // missing file below, read with 0, reports through the status line.
    EXPECT_EQ(ReadWorkspaceFile(layout, none, 1), -1);
    EXPECT_TRUE(sink.boxes.value(0).endsWith("File '" + none + "' does not contain a valid workspace."));
    EXPECT_EQ(ReadWorkspaceFile(layout, dir.path() + "/missing.1wk", 0), -1);
    EXPECT_EQ(sink.status.value(0), "Could not open workspace file " + dir.path() + "/missing.1wk");
    // The failed reads add no files to the layout.
    EXPECT_EQ(layout.GetFileCount(), 0);
}

// A window whose far edge lies past the int range keeps no geometry, so the
// size read back is never a wrapped one; edges that just fit stay exact.
TEST_F(WorkspaceFile, WindowGeometryPastTheIntRange)
{
    struct Case
    {
        const char *attrs;
        int x, width, height;
    } cases[] = {
        {"x=\"2000000000\" y=\"0\" width=\"2000000000\" height=\"10\"", 0, 0, 0},
        {"x=\"0\" y=\"2147483647\" width=\"10\" height=\"2\"", 0, 0, 0},
        {"x=\"-2147483648\" y=\"0\" width=\"-1\" height=\"5\"", 0, 0, 0},
        {"x=\"1\" y=\"0\" width=\"-2147483648\" height=\"5\"", 0, 0, 0},
        {"x=\"1\" y=\"0\" width=\"2147483647\" height=\"5\"", 0, 0, 0},
        {"x=\"0\" y=\"0\" width=\"2147483647\" height=\"2147483647\"", 0, 2147483647,
         2147483647},
        {"x=\"-2147483648\" y=\"0\" width=\"2147483647\" height=\"7\"", -2147483647 - 1,
         2147483647, 7},
    };
    for (const Case &c : cases) {
        const QString path = Write(kHead + " <window visible=\"true\" " + c.attrs +
                                   "></window>\n</_orvoeditor_workspace>\n");
        RStoredLayout record;
        RWorkspaceLayout layout(record);
        ASSERT_EQ(ReadWorkspaceFile(layout, path, 0), 0) << c.attrs;
        ASSERT_EQ(record.windows.size(), 1u) << c.attrs;
        EXPECT_EQ(record.windows[0].x, c.x) << c.attrs;
        EXPECT_EQ(record.windows[0].width, c.width) << c.attrs;
        EXPECT_EQ(record.windows[0].height, c.height) << c.attrs;
        // Even when the geometry is dropped, the window stays visible.
        EXPECT_EQ(record.windows[0].visible, 1) << c.attrs;
    }
}

TEST_F(WorkspaceFile, RecordsOutOfOrderAreNotWritten)
{
    RStoredLayout record;
    RWorkspaceLayout layout(record);
    layout.AddWindow(false, QRect(), true);
    layout.AddWindowSize(0, 1);
    layout.AddWindowSize(0, 1);
    // g1, in group 1, comes before g0 in group 0, and nowhere names window 3 while only window 0
    // exists.
    layout.AddFile(File("g1", 0, 1));
    layout.AddFile(File("g0", 0, 0));
    layout.AddFile(File("nowhere", 3, 0));
    const QString path = dir.path() + "/o.1wk";
    ASSERT_EQ(WriteWorkspaceFile(layout, path), 0);
    RStoredLayout back;
    RWorkspaceLayout readBack(back);
    ASSERT_EQ(ReadWorkspaceFile(readBack, path, 0), 0);
    ASSERT_EQ(back.files.size(), 1u);
    // Only g1 survives the write and read back.
    EXPECT_EQ(back.files[0].fileName, "g1");
}

TEST_F(WorkspaceFile, NamesWithMarkupCharactersRoundTrip)
{
    RStoredLayout record;
    RWorkspaceLayout layout(record);
    layout.AddWindow(false, QRect(), true);
    layout.AddWindowSize(0, 1);
    // The name holds a quote, '<', '>' and text that is already an entity, so escaping must
    // neither lose characters nor decode "&amp;" twice.
    RLayoutFile f = File("/d/a\"<b>&amp;c\".bin", 0, 0);
    // If the quote were written raw, this value would end early and add a script attribute.
    f.templateName = "t\" script=\"x.1sc";
    f.syntax = "a>b&gt;&quot;";
    f.highlights = "<&>";
    layout.AddFile(f);
    const QString path = dir.path() + "/e.1wk";
    ASSERT_EQ(WriteWorkspaceFile(layout, path), 0);
    RStoredLayout back;
    RWorkspaceLayout readBack(back);
    ASSERT_EQ(ReadWorkspaceFile(readBack, path, 0), 0);
    ASSERT_EQ(back.files.size(), 1u);
    EXPECT_EQ(back.files[0].fileName, f.name);
    EXPECT_EQ(back.files[0].templateName, f.templateName);
    // The script comes back empty, so the quote in the template name stayed inside its value.
    EXPECT_TRUE(back.files[0].script.isEmpty()) << "a quote in a value adds no attribute";
    EXPECT_EQ(back.files[0].syntax, f.syntax);
    EXPECT_EQ(back.files[0].highlights, f.highlights);
}

} // namespace
