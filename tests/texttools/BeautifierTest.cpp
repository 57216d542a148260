// The beautifier engine over stand-in modules (echo, upper case, no result,
// warning) and over the real modules when they are built.
#include "TestUtil.h"
#include "HeadlessRecorder.h"
#include "base/threads/RUiHooks.h"
#include "document/RCharSet.h"
#include "document/RDataPage.h"
#include "document/RFile.h"
#include "document/RUndoLog.h"
#include "texttools/RBeautifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

const QString kStubDir = QStringLiteral(ORVO_BEAUTIFY_STUB_DIR);
const QString kModuleDir = QStringLiteral(ORVO_BEAUTIFY_MODULE_DIR);

// Controls of one stand-in module, reached through its own file.
struct StubModule
{
    QLibrary lib;
    // Loads liborvo-beautify-<name>.so from the stub directory. A failed load is recorded with
    // EXPECT_TRUE and does not end the test.
    explicit StubModule(const char *name)
        : lib(kStubDir + QStringLiteral("/liborvo-beautify-%1.so").arg(QLatin1String(name)))
    {
        EXPECT_TRUE(lib.load()) << qPrintable(lib.errorString());
    }
    // Looks up an exported symbol and casts it to the function type F, so the caller must name the
    // stub function's true signature.
    template<class F>
    F Fn(const char *name)
    {
        return reinterpret_cast<F>(lib.resolve(name));
    }
    // Sets what the stub does on its next calls. As the tests use it: 0 echoes the text (result
    // 200), 1 upper-cases it (result 0), 2 returns no result (-1) and 3 reports a message. The
    // call count restarts here: after Behave(1), Calls counts only the later runs.
    void Behave(int b) { Fn<void (*)(int)>("stub_set_behaviour")(b); }
    // Number of beautify calls since the last Behave.
    int Calls() { return Fn<int (*)()>("stub_calls")(); }
    // The stub keeps the options, indent, flags and input of its most recent call, so each of
    // these reads only the last run.
    QString Options() { return QString::fromUtf8(Fn<const char *(*)()>("stub_last_options")()); }
    QByteArray Indent() { return Fn<const char *(*)()>("stub_last_indent")(); }
    unsigned Flags() { return Fn<unsigned (*)()>("stub_last_flags")(); }
    std::u16string Input16() { return Fn<const char16_t *(*)()>("stub_last_input16")(); }
    QByteArray Input8() { return Fn<const char *(*)()>("stub_last_input8")(); }
};

// A one-file document for a beautify run: the bytes are written to a temporary file, opened as a
// document with an undo log, and viewed through a page with the given byte order and character
// set.
struct BeautifyDoc
{
    orvotest::TempDir dir;
    std::unique_ptr<RFile> file;
    std::unique_ptr<RCharSet> set;
    std::unique_ptr<RDocumentPage> page;

    // Takes ownership of charSet. Members are destroyed in reverse order, so the page goes before
    // the set and the file it refers to.
    explicit BeautifyDoc(const QByteArray &bytes, RCharSet *charSet = nullptr, int endian = 0)
        : set(charSet)
    {
        const QString path = dir.file(QStringLiteral("b.txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        file.reset(NewFileObject(RFile::KindDocument, 0));
        EXPECT_EQ(file->Open(path, false), 0);
        file->EnsureUndoLog();
        page.reset(new RDocumentPage(file.get(), endian, set.get()));
    }
    QByteArray Bytes()
    {
        // Reads the whole file back as it stands after any edit or undo.
        QByteArray a(int(file->Size()), 0);
        if (!a.isEmpty())
            file->ReadBytes(0, a.size(), a.data());
        return a;
    }
    // Beautifies the whole file, from 0 to its size. Results seen in these tests: 200 means
    // unchanged, 0 changed, -1 refused or no result, and -99 no module. out is optional and a
    // local is used when it is null.
    int Run(RBeautifier &b, int mode, Rint64 *out = nullptr)
    {
        Rint64 length = 0;
        return b.BeautifyRange(mode, page.get(), 0, file->Size(), out ? out : &length, false);
    }
    // Zero when the file has no undo log, so it can be called before any edit.
    int UndoCount() { return file->UndoLog() ? file->UndoLog()->UndoCount() : 0; }
};

// Empty when the message sink is not a recording UI; otherwise the newest warning shown in the
// status bar.
QString LastWarning()
{
    auto *ui = dynamic_cast<RRecordingUi *>(RUiHooks::MessageSink());
    if (!ui)
        return QString();
    const QStringList w = ui->StatusTexts(RRecordedStatus::Warning);
    return w.isEmpty() ? QString() : w.last();
}

QString LastMessage()
{
    auto *ui = dynamic_cast<RRecordingUi *>(RUiHooks::MessageSink());
    if (!ui)
        return QString();
    const QStringList w = ui->StatusTexts(RRecordedStatus::Message);
    return w.isEmpty() ? QString() : w.last();
}

// Points module loading at the stubs for each test and clears the directory afterwards, so no
// later test inherits it.
class BeautifierStub : public ::testing::Test
{
protected:
    void SetUp() override { RBeautifier::SetModuleDir(kStubDir); }
    void TearDown() override { RBeautifier::SetModuleDir(QString()); }
};

TEST_F(BeautifierStub, MissingModuleFailsAndIsTriedAgain)
{
    orvotest::TempDir empty;
    // An empty directory, so no module can be found.
    RBeautifier::SetModuleDir(empty.path());
    BeautifyDoc doc("int x;");
    RBeautifier b;
    QString name;
    // For C mode the module to load is named "astyle"; loading fails with -1 and still reports the
    // name.
    EXPECT_EQ(RBeautifier::LoadBeautifyLibrary(BEAUTIFY_MODE_C, &name), -1);
    EXPECT_EQ(name, QStringLiteral("astyle"));
    // Without a module the run gives -99 and leaves the document alone.
    EXPECT_EQ(doc.Run(b, BEAUTIFY_MODE_C), -99);
    if (dynamic_cast<RRecordingUi *>(RUiHooks::MessageSink()))
        EXPECT_EQ(LastWarning(), QStringLiteral("Could not load astyle DLL."));
    Rint64 out = 0;
    // The buffer form with no module gives nullptr. The input holds one character followed by two
    // zero bytes, and its length of 1 leaves the zeros out.
    EXPECT_EQ(b.BeautifyBuffer(BEAUTIFY_MODE_XML, nullptr, 0, "x\0\0", 1, &out), nullptr);

    // The next run finds the module once it is there (echoing the text,
    // whatever an earlier test left it doing).
    RBeautifier::SetModuleDir(kStubDir);
    StubModule astyle("astyle");
    astyle.Behave(0);
    // The earlier failure is not remembered: this run loads the stub and calls it once.
    EXPECT_EQ(doc.Run(b, BEAUTIFY_MODE_C), 200);
    EXPECT_EQ(astyle.Calls(), 1);
}

TEST_F(BeautifierStub, UnchangedTextAndEmptyRangesMakeNoEdit)
{
    StubModule astyle("astyle");
    astyle.Behave(0);
    RBeautifier b;
    BeautifyDoc doc("int x;\n");
    Rint64 out = 0;
    // A zero-length range returns 200 without reaching any module.
    EXPECT_EQ(b.BeautifyRange(0, doc.page.get(), 0, 0, &out, false), 200);
    EXPECT_EQ(astyle.Calls(), 0) << "an empty range reaches no module";
    EXPECT_EQ(doc.Run(b, BEAUTIFY_MODE_C, &out), 200);
    // The length reported back is the 7 bytes of "int x;\n". Echoed text gives 200 and adds no
    // undo step.
    EXPECT_EQ(out, 7);
    EXPECT_EQ(astyle.Calls(), 1);
    EXPECT_EQ(doc.UndoCount(), 0);

    // Big-endian UTF-16 comes back unchanged too.
    BeautifyDoc wide(QByteArray("\0a\0b", 4), new RCharSet(4, "&Unicode", "UTF-16", "UNI", 0, 1, 0),
                     1);
    EXPECT_EQ(wide.Run(b, BEAUTIFY_MODE_C), 200);
    EXPECT_EQ(wide.UndoCount(), 0);
    EXPECT_EQ(wide.Bytes(), QByteArray("\0a\0b", 4));
}

// Options reach the module verbatim, and the whole changed text goes in as a single undo step.
TEST_F(BeautifierStub, ChangedTextIsOneUndoStep)
{
    StubModule astyle("astyle");
    astyle.Behave(1);
    RBeautifier b;
    b.SetOptions("style=allman");
    BeautifyDoc doc("int x;\n");
    EXPECT_EQ(doc.Run(b, BEAUTIFY_MODE_C), 0);
    EXPECT_EQ(doc.Bytes(), "INT X;\n");
    EXPECT_EQ(astyle.Options(), QStringLiteral("style=allman"));
    doc.file->UndoLog()->Undo();
    EXPECT_EQ(doc.Bytes(), "int x;\n");

    // No result: the document stays.
    astyle.Behave(2);
    // With Behave(2) the run returns -1 and the undone text stays as it was.
    EXPECT_EQ(doc.Run(b, BEAUTIFY_MODE_C), -1);
    EXPECT_EQ(doc.Bytes(), "int x;\n");

    // Modes outside the table are the C family.
    astyle.Behave(0);
    // Modes -1 and 9 are outside the mode table and both go to astyle. The count of 2 covers only
    // these two runs since Behave(0).
    EXPECT_EQ(doc.Run(b, -1), 200);
    EXPECT_EQ(doc.Run(b, 9), 200);
    EXPECT_EQ(astyle.Calls(), 2);
}

TEST_F(BeautifierStub, LargeRangesKeepEveryByte)
{
    // Ranges from 4 MiB up are copied into a buffer mapped apart.
    StubModule astyle("astyle");
    QByteArray text;
    // Grows the text past 5 MiB plus 3 bytes, so the range is above the 4 MiB threshold.
    for (int i = 0; text.size() < (5 << 20) + 3; ++i)
        text += "int v" + QByteArray::number(i) + ";\n";
    RBeautifier b;
    BeautifyDoc doc(text);
    astyle.Behave(0);
    EXPECT_EQ(doc.Run(b, BEAUTIFY_MODE_C), 200);
    EXPECT_EQ(doc.UndoCount(), 0);
    astyle.Behave(1);
    EXPECT_EQ(doc.Run(b, BEAUTIFY_MODE_C), 0);
    // EXPECT_TRUE on a comparison means a failure prints only the expression, not two 5 MiB texts.
    EXPECT_TRUE(doc.Bytes() == text.toUpper());

    // A zero unit in the last byte is found too.
    BeautifyDoc zero(text.left(text.size() - 1) + QByteArray(1, '\0'));
    EXPECT_EQ(zero.Run(b, BEAUTIFY_MODE_C), -1);
    EXPECT_EQ(astyle.Calls(), 1) << "only the changing run since Behave(1)";
}

TEST_F(BeautifierStub, ZeroUnitsAreRefusedNotCut)
{
    StubModule astyle("astyle");
    astyle.Behave(1);
    RBeautifier b;
    // A zero byte in 8-bit text is refused as a whole: the bytes stay intact and the module is not
    // called.
    BeautifyDoc doc(QByteArray("ab\0cd", 5));
    EXPECT_EQ(doc.Run(b, BEAUTIFY_MODE_C), -1);
    EXPECT_EQ(doc.Bytes(), QByteArray("ab\0cd", 5));
    EXPECT_EQ(astyle.Calls(), 0);
    // In UTF-16 only a whole zero unit counts.
    BeautifyDoc wide(QByteArray("\0a\0b", 4), new RCharSet(4, "&Unicode", "UTF-16", "UNI", 0, 1, 0),
                     1);
    // Big-endian "\0a\0b" is the units 0x0061 and 0x0062, which hold no zero unit, so the run goes
    // ahead and the upper-casing stub changes the text (result 0).
    EXPECT_EQ(wide.Run(b, BEAUTIFY_MODE_C), 0);
}

// The stub receives host-order UTF-16 "if\n", and its upper-cased answer is stored back as
// big-endian bytes.
TEST_F(BeautifierStub, BigEndianUtf16ReachesTheModuleInHostOrder)
{
    StubModule astyle("astyle");
    astyle.Behave(1);
    RBeautifier b;
    BeautifyDoc doc(QByteArray("\0i\0f\0\n", 6),
                    new RCharSet(4, "&Unicode", "UTF-16", "UNI", 0, 1, 0), 1);
    EXPECT_EQ(doc.Run(b, BEAUTIFY_MODE_C), 0);
    EXPECT_EQ(astyle.Input16(), std::u16string(u"if\n"));
    EXPECT_EQ(doc.Bytes(), QByteArray("\0I\0F\0\n", 6));
}

// The Windows-1252 byte 0xE9 reaches the UTF-8 module as C3 A9. The answer is converted back: 'x'
// becomes 'X', while the stub's upper-casing leaves the non-ASCII character as it was.
TEST_F(BeautifierStub, Utf8ModulesGetConvertedText)
{
    StubModule json("rapidjson");
    json.Behave(1);
    RBeautifier b;
    // An 8-bit set is converted to UTF-8 and back.
    BeautifyDoc doc("{\"\xe9x\":1}", new RCharSet(1, "ANSI", "Windows-1252", "ANSI", 0, 0, 0));
    EXPECT_EQ(doc.Run(b, BEAUTIFY_MODE_JSON), 0);
    EXPECT_EQ(json.Input8(), "{\"\xc3\xa9x\":1}");
    EXPECT_EQ(doc.Bytes(), "{\"\xe9X\":1}");
}

TEST_F(BeautifierStub, XmlIndentAndFlags)
{
    struct Case
    {
        const char *options;
        QByteArray indent;
        unsigned flags;
    };
    // Indent widths of 0, 33 or none fall back to four spaces, while 32 is accepted. force-tab
    // gives a single tab. Flags are 9 by default and 1 with force-xml-declaration alone, and the
    // four options together give 0x2C1.
    const Case cases[] = {
        {"", "    ", 9},
        {"indent=spaces=0", "    ", 9},
        {"indent=spaces=33", "    ", 9},
        {"indent=spaces", "    ", 9},
        {"indent=spaces=32", QByteArray(32, ' '), 9},
        {"indent=force-tab=4", "\t", 9},
        {"force-xml-declaration", "    ", 1},
        {"indent-attributes\nforce-xml-declaration\nsingle-quotes\nno-empty-tags", "    ", 0x2C1},
    };
    StubModule xml("pugixml");
    xml.Behave(0);
    for (const Case &c : cases) {
        // A fresh beautifier for each case, so no options carry over from the previous one.
        RBeautifier b;
        b.SetOptions(c.options);
        BeautifyDoc doc("<a/>");
        EXPECT_EQ(doc.Run(b, BEAUTIFY_MODE_XML), 200) << c.options;
        EXPECT_EQ(xml.Indent(), c.indent) << c.options;
        EXPECT_EQ(xml.Flags(), c.flags) << c.options;
    }
}

// For HTML the module is sent 65 option lines: the user's own text first, then off settings such
// as "wrap=0" for options the text does not name.
TEST_F(BeautifierStub, HtmlSwitchesOffWhatTheTextDoesNotName)
{
    StubModule html("tidy-html");
    html.Behave(0);
    RBeautifier b;
    b.SetOptions("indent=yes");
    BeautifyDoc doc("<p>x</p>");
    EXPECT_EQ(doc.Run(b, BEAUTIFY_MODE_HTML), 200);
    const QStringList lines = html.Options().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 65);
    EXPECT_EQ(lines[0], QStringLiteral("indent=yes"));
    EXPECT_TRUE(lines.contains(QStringLiteral("wrap=0")));
    EXPECT_TRUE(lines.contains(QStringLiteral("sort-attributes=none")));
    EXPECT_TRUE(lines.contains(QStringLiteral("clean=no")));

    // Once the text names "clean" and "wrap", their off lines are no longer added.
    b.SetOptions("indent=yes\nclean\nwrap=80");
    EXPECT_EQ(doc.Run(b, BEAUTIFY_MODE_HTML), 200);
    const QString text = html.Options();
    EXPECT_FALSE(text.contains(QStringLiteral("clean=no")));
    EXPECT_FALSE(text.contains(QStringLiteral("wrap=0")));
}

// Behave(3) makes each stub report a message. The astyle one is shown as a warning headed "AStyle
// error:", the JSON one as a message headed "JSON warning:", each on a single status line.
TEST_F(BeautifierStub, ModuleMessagesReachTheStatusBarOnOneLine)
{
    if (!dynamic_cast<RRecordingUi *>(RUiHooks::MessageSink()))
        GTEST_SKIP() << "no recording user interface";
    StubModule astyle("astyle");
    astyle.Behave(3);
    StubModule json("rapidjson");
    json.Behave(3);
    RBeautifier b;
    BeautifyDoc doc("x");
    doc.Run(b, BEAUTIFY_MODE_C);
    EXPECT_EQ(LastWarning(), QStringLiteral("AStyle error: 7: look here"));
    doc.Run(b, BEAUTIFY_MODE_JSON);
    EXPECT_EQ(LastMessage(), QStringLiteral("JSON warning: 7: look here"));
}

// The astyle catalogue has 56, 4, 0 and 64 options on pages 0 to 3, and its options belong to 12
// distinct groups.
TEST(BeautifyCatalogue, CountsAndValues)
{
    int pages[4] = {0, 0, 0, 0};
    for (const RBeautifyOption *o : GetAStyleOptionList())
        ++pages[o->page];
    EXPECT_EQ(pages[0], 56);
    EXPECT_EQ(pages[1], 4);
    EXPECT_EQ(pages[2], 0);
    EXPECT_EQ(pages[3], 64);
    std::set<const RBeautifyOptionGroup *> groups;
    for (const RBeautifyOption *o : GetAStyleOptionList())
        if (o->group)
            groups.insert(o->group);
    EXPECT_EQ(groups.size(), 12u);
    // max-code-length lives on page 0 with default 80 and range 50 to 200, and is not found on
    // page 3.
    const RBeautifyOption *max = FindBeautifyOption(0, QStringLiteral("max-code-length"));
    ASSERT_TRUE(max);
    EXPECT_EQ(max->value, QStringLiteral("80"));
    EXPECT_EQ(max->minimum, 50);
    EXPECT_EQ(max->maximum, 200);
    EXPECT_EQ(FindBeautifyOption(3, QStringLiteral("max-code-length")), nullptr);
    EXPECT_EQ(GetBeautifyPage(9), 0);
    EXPECT_EQ(GetBeautifyPageName(7), QStringLiteral("Artistic Style"));

    QString name, value, number;
    // Surrounding spaces are trimmed and "indent=spaces=4" splits into name, value and number.
    // Lines starting with '#' or '\' are not options.
    EXPECT_TRUE(ParseBeautifyOptionLine(QStringLiteral("  indent=spaces=4 "), &name, &value,
                                        &number));
    EXPECT_EQ(name + "|" + value + "|" + number, QStringLiteral("indent|spaces|4"));
    EXPECT_FALSE(ParseBeautifyOptionLine(QStringLiteral("# note"), &name, &value, &number));
    EXPECT_FALSE(ParseBeautifyOptionLine(QStringLiteral("\\x"), &name, &value, &number));
}

// ---- the real modules

class BeautifierReal : public ::testing::Test
{
protected:
    void SetUp() override { RBeautifier::SetModuleDir(kModuleDir); }
    void TearDown() override { RBeautifier::SetModuleDir(QString()); }
    bool Have(const char *name)
    {
        return QFileInfo::exists(RBeautifier::ModulePath(QLatin1String(name)));
    }
    // Runs the text through a document and through the buffer form, and expects the same bytes
    // from both. The buffer gets two zero bytes appended, but the length passed excludes them. The
    // returned buffer is freed with delete[].
    QByteArray Run(int mode, const char *options, const QByteArray &text)
    {
        RBeautifier b;
        b.SetOptions(options);
        BeautifyDoc doc(text);
        const int r = doc.Run(b, mode);
        EXPECT_TRUE(r == 0 || r == 200) << r;
        // The buffer form gives the same bytes.
        QByteArray input = text;
        input.append('\0').append('\0');
        Rint64 length = 0;
        std::unique_ptr<char[]> out(
            b.BeautifyBuffer(mode, nullptr, 0, input.constData(), text.size(), &length));
        EXPECT_TRUE(out);
        if (out)
            EXPECT_EQ(QByteArray(out.get(), int(length)), doc.Bytes());
        return doc.Bytes();
    }
};

TEST_F(BeautifierReal, CAllman)
{
    if (!Have("astyle"))
        GTEST_SKIP() << "the astyle module is not built (libastyle-dev missing)";
    EXPECT_EQ(Run(BEAUTIFY_MODE_C, "mode=c\nstyle=allman\nindent=spaces=4",
                  "int main(){if(x){y();}return 0;}\n"),
              "int main()\n{\n    if(x)\n    {\n        y();\n    }\n    return 0;\n}\n");

    // The wide entry: big-endian UTF-16 in, the same text back.
    auto utf16be = [](const char *text) {
        QByteArray out;
        for (const char *p = text; *p; ++p)
            out.append('\0').append(*p);
        return out;
    };
    RBeautifier b;
    b.SetOptions("style=allman");
    BeautifyDoc wide(utf16be("void f(){g();}\n"),
                     new RCharSet(4, "&Unicode", "UTF-16", "UNI", 0, 1, 0), 1);
    EXPECT_EQ(wide.Run(b, BEAUTIFY_MODE_C), 0);
    EXPECT_EQ(wide.Bytes(), utf16be("void f()\n{\n    g();\n}\n"));

    // A text of one line gets line breaks too, and no trailing one.
    EXPECT_EQ(Run(BEAUTIFY_MODE_C, "mode=c\nstyle=allman", "int main(){return 0;}"),
              "int main()\n{\n    return 0;\n}");
    BeautifyDoc oneLine(utf16be("void f(){g();}"), new RCharSet(4, "&Unicode", "UTF-16", "UNI", 0, 1, 0),
                        1);
    EXPECT_EQ(oneLine.Run(b, BEAUTIFY_MODE_C), 0);
    EXPECT_EQ(oneLine.Bytes(), utf16be("void f()\n{\n    g();\n}"));
}

TEST_F(BeautifierReal, Json)
{
    if (!Have("rapidjson"))
        GTEST_SKIP() << "the rapidjson module is not built (rapidjson-dev missing)";
    EXPECT_EQ(Run(BEAUTIFY_MODE_JSON, "mode=json\nindent=spaces=2",
                  "{\"a\":[1,2.50],\"b\":{\"c\":1e3}}\n"),
              "{\n  \"a\": [\n    1,\n    2.50\n  ],\n  \"b\": {\n    \"c\": 1e3\n  }\n}\n");
}

TEST_F(BeautifierReal, Xml)
{
    if (!Have("pugixml"))
        GTEST_SKIP() << "the pugixml module is not built (libpugixml-dev missing)";
    EXPECT_EQ(Run(BEAUTIFY_MODE_XML, "mode=xml",
                  "<?xml version=\"1.0\"?><!DOCTYPE r><r><!--c--><a x=\"1\"/></r>"),
              "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r>\n    <!--c-->\n    <a x=\"1\" />\n"
              "</r>\n");
}

TEST_F(BeautifierReal, Html)
{
    if (!Have("tidy-html"))
        GTEST_SKIP() << "the tidy-html module is not built (libtidy-dev missing)";
    // show-body-only keeps the answer to the fragment itself, indented by the given two spaces.
    const QByteArray out = Run(BEAUTIFY_MODE_HTML, "indent=yes\nindent-spaces=2\nshow-body-only=yes",
                               "<p>one<b>two</b></p>");
    EXPECT_EQ(out, "<p>\n  one<b>two</b>\n</p>\n");
    // A refused option is a warning, not a failure.
    RBeautifier b;
    b.SetOptions("no-such-option=1");
    Rint64 length = 0;
    std::unique_ptr<char[]> text(b.BeautifyBuffer(BEAUTIFY_MODE_HTML, nullptr, 0, "<p>x</p>\0\0", 8,
                                                  &length));
    EXPECT_TRUE(text);
    if (dynamic_cast<RRecordingUi *>(RUiHooks::MessageSink()))
        EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("HTML warning: ")));
}

} // namespace
