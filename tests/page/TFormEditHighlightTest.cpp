// The realtime colour layer of a page: a template's HighlightLineRealtime
// and HighlightBytesRealtime functions colour the painted bytes, with the
// line state kept in the line index.
#include "PageTestSupport.h"
#include "HeadlessRecorder.h"

#include "base/threads/RUiHooks.h"
#include "document/RLineIndex.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using namespace pagetest;

namespace {

// A template compiled and run over the page's document, bound to the page.
struct RealtimeTemplate
{
    // Holds the written template source; declared before compile, so it is destroyed after it.
    QTemporaryDir dir;
    RCompile compile;
    // Stays -1 if Compile is never reached; otherwise Compile's result, replaced by Run's when
    // compiling returned 0. Every test asserts 0 before composing.
    int result = -1;
    TFormEdit *page;

    // Keeps a raw pointer to the page, so the Page must outlive this struct. In every test it is
    // declared first and so destroyed last.
    RealtimeTemplate(Page &p, const QByteArray &source) : page(p.page.get())
    {
        InstallLanguageBuiltins();
        const QString path = dir.filePath(QStringLiteral("realtime.bt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(source);
        f.close();
        // A nonzero result skips Run below, but the results are still bound to the page.
        result = compile.Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0,
                                 false, 0);
        // The document is set after compiling and before Run, so the run and the later realtime
        // calls see the page's bytes.
        compile.File = p.doc.get();
        if (result == 0)
            result = compile.Run();
        p.page->SetTemplateResults(&compile);
    }
    // Unbinds the results so the page holds no pointer to compile once this struct is gone.
    ~RealtimeTemplate() { page->SetTemplateResults(nullptr); }
};

// Sets the background of each 'X' to 0x0000FF, which the painting test expects to show as pure
// red. It adds one to the state per call, so a stored state counts the lines run since the
// catch-up began.
const QByteArray kLineMarker = R"(
void HighlightLineRealtime(int64 line, wchar_t text[], int fore[], int back[], int count,
                           int &state)
{
    int i;
    for (i = 0; i < count; i++)
        if (text[i] == 'X')
            back[i] = 0x0000FF;
    state = state + 1;
}
)";

// Each line is five bytes, so line n starts at byte 5n. The default of -1 marks no line.
QByteArray Lines(int count, int markedLine = -1)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += i == markedLine ? "abXd\n" : "line\n";
    return bytes;
}

struct Block
{
    std::vector<uchar> bytes;
    std::vector<RColor> colors;
};

// Composes the colours of [start, start + n) as the views' feed does.
Block Compose(Page &p, Rint64 start, int n)
{
    Block b;
    b.bytes.resize(size_t(n));
    b.colors.resize(size_t(n));
    // ApplyColors takes the bytes as input, so the document must be read first.
    p.doc->ReadBytes(start, n, b.bytes.data());
    p.page->ApplyColors(start, n, b.bytes.data(), b.colors.data());
    return b;
}

// Only bit 0 of the flags is tested, as "state stored and valid"; the value is ignored.
bool StateValid(RLineIndex *lines, Rint64 line)
{
    int flags = 0, value = 0;
    lines->GetLineState(line, &flags, &value);
    return (flags & 1) != 0;
}

} // namespace

TEST(TFormEditHighlight, LineFunctionCatchesUpFromAThousandLinesBackAndReusesStates)
{
    Environment env;
    Page p(Lines(6000, 5001), true);
    RealtimeTemplate t(p, kLineMarker);
    ASSERT_EQ(t.result, 0);
    RLineIndex *lines = p.page->GetLineIndex();
    ASSERT_NE(lines, nullptr);

    // Painting lines 5000-5004 of a fresh file: lines 4000-4999 first.
    const Rint64 start = lines->GetLineStart(5000);
    // Twenty-five bytes are five lines, 5000 to 5004. With no stored state, the page runs the 1000
    // lines before them first, so 1005 calls are expected.
    Block b = Compose(p, start, 25);
    EXPECT_EQ(p.page->realtimeCalls, 1000 + 5);
    EXPECT_FALSE(StateValid(lines, 3999));
    for (Rint64 line : {4000, 4500, 4999, 5000, 5004})
        EXPECT_TRUE(StateValid(lines, line)) << line;
    int flags = 0, value = 0;
    lines->GetLineState(4999, &flags, &value);
    EXPECT_EQ(value, 1000); // one step per line from state 0 at line 4000
    // The X of line 5001 ("abXd") is coloured through the cell's first byte.
    EXPECT_EQ(b.colors[5 + 2].back, 0x0000FF);
    // The 'b' before the X keeps the "no colour" value -1.
    EXPECT_EQ(b.colors[5 + 1].back, -1);

    // A repaint starts at the stored state of line 4999.
    p.page->realtimeCalls = 0;
    Compose(p, start, 25);
    EXPECT_EQ(p.page->realtimeCalls, 5);

    // After another run the stored states are not trusted.
    ASSERT_EQ(t.compile.Run(), 0);
    p.page->realtimeCalls = 0;
    Compose(p, start, 25);
    EXPECT_EQ(p.page->realtimeCalls, 1005);
}

TEST(TFormEditHighlight, StatesAreStoredModuloAndAChangeMarksTheFollowingLines)
{
    Environment env;
    Page p(Lines(1200), true);
    RealtimeTemplate t(p, R"(
void HighlightLineRealtime(int64 line, wchar_t text[], int fore[], int back[], int count,
                           int &state)
{
    state = 70000;
}
)");
    ASSERT_EQ(t.result, 0);
    RLineIndex *lines = p.page->GetLineIndex();
    Compose(p, 0, 5);
    int flags = 0, value = 0;
    lines->GetLineState(0, &flags, &value);
    EXPECT_EQ(flags & 1, 1);
    // The int state 70000 is stored modulo 65536: 70000 - 65536 = 4464.
    EXPECT_EQ(value, 4464);

    // Line 10 held another state: the lines after the block go stale.
    for (Rint64 line = 1; line < 1200; ++line)
        lines->SetLineState(line, 1, line == 10 ? 7 : 4464);
    Compose(p, lines->GetLineStart(5), 50); // lines 5-14
    EXPECT_TRUE(StateValid(lines, 14));
    EXPECT_FALSE(StateValid(lines, 15));
    EXPECT_FALSE(StateValid(lines, 1014));
    EXPECT_TRUE(StateValid(lines, 1015));
}

// The line state is an unsigned 16-bit reference: a comment opened on one
// line colours the next; a state stepped past 65535 wraps to 0.
TEST(TFormEditHighlight, TheLineStateIsAnUnsignedShortReference)
{
    Environment env;
    Page p(QByteArray("a/*b\nccc\nd*/e\nfff\n"), true);
    RealtimeTemplate t(p, R"(
void HighlightLineRealtime(int64 line, wchar_t text[], int fore[], int back[], int count,
                           ushort &state)
{
    int i;
    for (i = 0; i < count; i++) {
        if (i + 1 < count && text[i] == '/' && text[i + 1] == '*')
            state = 65535;
        if (state)
            back[i] = 0x00FF00;
        if (i > 0 && text[i - 1] == '*' && text[i] == '/')
            state++;
    }
}
)");
    ASSERT_EQ(t.result, 0);
    Block b = Compose(p, 0, 18);
    EXPECT_EQ(b.colors[0].back, -1);       // a
    EXPECT_EQ(b.colors[1].back, 0x00FF00); // the comment's start
    EXPECT_EQ(b.colors[5].back, 0x00FF00); // "ccc" inside it
    EXPECT_EQ(b.colors[11].back, 0x00FF00); // its end
    EXPECT_EQ(b.colors[12].back, -1);      // "e" after it: 65535 + 1 is 0
    EXPECT_EQ(b.colors[14].back, -1);      // "fff"
    // The value starts at -1, so a sign-extended store would read back as -1 rather than 65535.
    int flags = 0, value = -1;
    p.page->GetLineIndex()->GetLineState(1, &flags, &value);
    EXPECT_EQ(value, 65535);
}

TEST(TFormEditHighlight, LongLinesAreCutAtTheMaximumLineLength)
{
    Environment env;
    // The 300 X bytes form one line longer than this limit.
    env.config.LineLength = 100;
    QByteArray bytes(300, 'X');
    bytes += "\nXX\n";
    Page p(bytes, true);
    RealtimeTemplate t(p, kLineMarker);
    ASSERT_EQ(t.result, 0);
    Block b = Compose(p, 0, 300);
    EXPECT_EQ(b.colors[99].back, 0x0000FF);
    // Byte 100 gets no colour, so the bytes past the cut are not handed to the line function as a
    // line of their own.
    EXPECT_EQ(b.colors[100].back, -1);
}

TEST(TFormEditHighlight, BytesFunctionColoursEachBlockInOneCallAndLinesWinOverIt)
{
    Environment env;
    const QByteArray bytesFunction = R"(
void HighlightBytesRealtime(int64 pos, uchar data[], int fore[], int back[], int count)
{
    int i;
    for (i = 0; i < count; i++)
        if (data[i] == 'A' && pos == 3)
            fore[i] = 0x00FF00;
}
)";
    // The block 3-7 is "AbA\nA". Colours at offsets 0, 2 and 4 require pos == 3, so the whole
    // block went in one call with its start, in hex and text pages alike.
    for (bool text : {false, true}) {
        Page p(QByteArray("xyzAbA\nA"), text);
        RealtimeTemplate t(p, bytesFunction);
        ASSERT_EQ(t.result, 0);
        Block b = Compose(p, 3, 5);
        EXPECT_EQ(p.page->realtimeCalls, 1) << text;
        EXPECT_EQ(b.colors[0].fore, 0x00FF00) << text;
        EXPECT_EQ(b.colors[1].fore, -1) << text;
        EXPECT_EQ(b.colors[2].fore, 0x00FF00) << text;
        EXPECT_EQ(b.colors[4].fore, 0x00FF00) << text;
    }

    // With both functions only the line function runs.
    Page p(QByteArray("xyzAbX\nA"), true);
    RealtimeTemplate t(p, bytesFunction + kLineMarker);
    ASSERT_EQ(t.result, 0);
    Block b = Compose(p, 3, 5);
    // The bytes function's green foreground is absent, so it did not run.
    EXPECT_EQ(b.colors[0].fore, -1);
    EXPECT_EQ(b.colors[2].back, 0x0000FF);
    EXPECT_EQ(p.page->realtimeCalls, 2); // the block's two lines
}

TEST(TFormEditHighlight, Utf16PageGetsOneCharacterPerCell)
{
    Environment env;
    // Each ASCII character is followed by a zero byte, a little-endian UTF-16 unit. The X
    // characters sit at bytes 2 and 8.
    QByteArray bytes;
    for (char c : QByteArray("aXb\nX\n"))
        if (c) {
            bytes += c;
            bytes += '\0';
        }
    Page p(bytes, true, CHARSET_UNICODE);
    RealtimeTemplate t(p, kLineMarker);
    ASSERT_EQ(t.result, 0);
    Block b = Compose(p, 0, int(bytes.size()));
    EXPECT_EQ(b.colors[2].back, 0x0000FF); // X at bytes 2-3: its first byte
    EXPECT_EQ(b.colors[0].back, -1);
    EXPECT_EQ(b.colors[8].back, 0x0000FF);
}

TEST(TFormEditHighlight, AFunctionPastItsTimeBoundIsStoppedAndNotCalledAgain)
{
    Environment env;
    Page p(Lines(3), true);
    RealtimeTemplate t(p, R"(
void HighlightLineRealtime(int64 line, wchar_t text[], int fore[], int back[], int count,
                           int &state)
{
    while (1)
        state++;
}
)");
    ASSERT_EQ(t.result, 0);
    // The line function never returns, so only this 150 ms bound ends the call.
    t.compile.RealtimeLimitMs = 150;
    // The message sink may not be a recording one; the warning is then not checked.
    auto *ui = dynamic_cast<RRecordingUi *>(RUiHooks::MessageSink());
    QElapsedTimer timer;
    timer.start();
    Compose(p, 0, 15);
    EXPECT_LT(timer.elapsed(), 5000);
    if (ui) {
        EXPECT_TRUE(ui->StatusTexts(RRecordedStatus::Warning)
                        .contains(QStringLiteral(
                            "An error occurred executing function 'HighlightLineRealtime'.")));
    }
    // Flagged: the next paint does not run it.
    timer.restart();
    Compose(p, 0, 15);
    // The flagged function is skipped, so the paint takes well under the bound.
    EXPECT_LT(timer.elapsed(), 100);
    // The flagged function is refused with 255, even when called with null buffers.
    EXPECT_EQ(t.compile.CallRealtimeHighlight(0, nullptr, nullptr, nullptr, 0, nullptr, nullptr),
              255);
}

TEST(TFormEditHighlight, RunTimeErrorFlagsTheFunctionAndColoursStayAsTheyWere)
{
    Environment env;
    Page p(Lines(3), true);
    RealtimeTemplate t(p, R"(
void HighlightLineRealtime(int64 line, wchar_t text[], int fore[], int back[], int count,
                           int &state)
{
    int zero = 0;
    back[0] = 0xFF;
    state = 1 / zero;
}
)");
    ASSERT_EQ(t.result, 0);
    Compose(p, 0, 15);
    const int calls = p.page->realtimeCalls;
    Block b = Compose(p, 0, 15);
    // back[0] was written before the division fault, yet the page does not keep it.
    EXPECT_EQ(b.colors[0].back, -1);
    // Each of the three lines is still asked for, and each call is refused.
    EXPECT_EQ(p.page->realtimeCalls - calls, 3); // asked, refused by the flag
}

TEST(TFormEditHighlight, NoLayerWithoutFinishedResults)
{
    Environment env;
    Page p(Lines(3, 0), true);
    RCompile idle; // never run
    idle.HighlightLineFunction = 0;
    p.page->SetTemplateResults(&idle);
    // The results never ran, so no call is made and the X at byte 2 stays uncoloured.
    Block b = Compose(p, 0, 15);
    EXPECT_EQ(p.page->realtimeCalls, 0);
    EXPECT_EQ(b.colors[2].back, -1);
    // Unbinds before idle goes out of scope.
    p.page->SetTemplateResults(nullptr);
}

TEST(TFormEditHighlight, PaintedTextShowsTheTemplateColour)
{
    Environment env;
    Page p(Lines(20, 5), true);
    RealtimeTemplate t(p, kLineMarker);
    ASSERT_EQ(t.result, 0);
    p.Show();
    // Repaints the shown view with the template bound, so the grab below holds the coloured text.
    p.page->On_InvalidateAll(0);
    const QImage image = p.View()->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(255, 0, 0))
                ++red;
    EXPECT_GT(red, 20);
}
