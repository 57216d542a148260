// A seeded run of typing, deletes, pastes, undo and redo through the real
// views of a hex and a text page, checked against a byte-vector model after
// every step; the saved file must equal the model byte for byte.
#include "PageTestSupport.h"

#include "document/RUndoLog.h"
#include "editor/REditActions.h"

#include <QApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace pagetest;

namespace {

class MemoryClipboard : public RClipboard
{
public:
    int OwnsClipboard(int) override { return 1; }
    QStringList GetFormats() override { return {}; }
};

struct ModelRun
{
    Environment &env;
    Page &p;
    std::mt19937 rng;
    QByteArray model;
    std::vector<QByteArray> undo, redo;

    ModelRun(Environment &e, Page &page, unsigned seed, const QByteArray &start)
        : env(e), p(page), rng(seed), model(start)
    {
    }
    int Random(int n) { return n <= 0 ? 0 : int(rng() % unsigned(n)); }
    TFormEdit *Page_() { return p.page.get(); }

    // Runs one operation; when the document recorded a step the model's
    // previous state goes on the undo stack.
    template<typename F> void Step(const QByteArray &expected, F op)
    {
        RUndoLog *log = p.doc->UndoLog();
        const int32_t before = log->NextEditId();
        op();
        if (log->NextEditId() != before) {
            undo.push_back(model);
            redo.clear();
            model = expected;
        }
    }

    void Place(Rint64 pos, int digit = 0)
    {
        TFormEdit *e = Page_();
        e->SetSelection(0, 0, 0);
        e->SetCursorPosition(pos, digit, 0, 0, -1);
    }

    void TypeHexDigit()
    {
        const Rint64 size = model.size();
        const int v = Random(16);
        const int digit = size > 0 ? Random(2) : 0;
        const Rint64 pos = digit ? Random(int(size)) : Random(int(size) + 1);
        env.host.insertHex = Random(2) == 0;
        Place(pos, digit);
        QByteArray m = model;
        const bool insert = pos >= size || (digit == 0 && env.host.insertHex);
        if (insert) {
            m.insert(int(pos), char(v << 4));
        } else {
            const uchar b = uchar(m[int(pos)]);
            m[int(pos)] = char(digit == 0 ? (v << 4) | (b & 0x0F) : (b & 0xF0) | v);
        }
        Step(m, [&] { QTest::keyClick(p.View(), Qt::Key(v < 10 ? Qt::Key_0 + v : Qt::Key_A + v - 10)); });
    }

    void TypeTextChar()
    {
        const Rint64 size = model.size();
        const Rint64 pos = Random(int(size) + 1);
        env.host.insertText = Random(2) == 0;
        const bool enter = Random(6) == 0;
        const char c = enter ? '\n' : char('a' + Random(26));
        Place(pos);
        QByteArray m = model;
        const bool atLinefeed = c == '\n' || (pos < size && model[int(pos)] == '\n');
        if (pos >= size || atLinefeed || env.host.insertText)
            m.insert(int(pos), c);
        else
            m[int(pos)] = c;
        Step(m, [&] {
            if (enter)
                QTest::keyClick(p.View(), Qt::Key_Return);
            else
                QTest::keyClick(p.View(), c);
        });
    }

    void TypeOverSelection(bool text)
    {
        const Rint64 size = model.size();
        if (size < 2)
            return;
        const int s = Random(int(size) - 1);
        const int k = 1 + Random(std::min<int>(8, int(size) - s));
        TFormEdit *e = Page_();
        e->SetSelection(s, k, 0);
        QByteArray m = model;
        m.remove(s, k);
        if (text) {
            const char c = char('a' + Random(26));
            m.insert(s, c);
            Step(m, [&] { QTest::keyClick(p.View(), c); });
        } else {
            const int v = Random(10);
            m.insert(s, char(v << 4));
            Step(m, [&] { QTest::keyClick(p.View(), Qt::Key(Qt::Key_0 + v)); });
        }
    }

    void Delete()
    {
        const Rint64 size = model.size();
        if (size == 0)
            return;
        QByteArray m = model;
        if (Random(3) == 0 && size > 2) {
            const int s = Random(int(size) - 1);
            const int k = 1 + Random(std::min<int>(16, int(size) - s));
            Page_()->SetSelection(s, k, 0);
            m.remove(s, k);
        } else {
            const Rint64 pos = Random(int(size));
            Place(pos);
            m.remove(int(pos), 1);
        }
        env.host.insertHex = true;
        Step(m, [&] { QTest::keyClick(p.View(), Qt::Key_Delete); });
    }

    void CopyPaste(bool hex)
    {
        const Rint64 size = model.size();
        if (size < 2)
            return;
        TFormEdit *e = Page_();
        const int a = Random(int(size) - 1);
        const int k = 1 + Random(std::min<int>(40, int(size) - a));
        e->SetSelection(a, k, 0);
        ASSERT_EQ(e->Copy(-1), 0);
        const QByteArray data = model.mid(a, k);
        QByteArray m = model;
        const int mode = Random(3);
        const bool script = Random(4) == 0;
        if (mode == 0) {
            const int s = Random(int(size) - 1);
            const int n = 1 + Random(std::min<int>(10, int(size) - s));
            e->SetSelection(s, n, 0);
            m.remove(s, n);
            m.insert(s, data);
        } else {
            const int pos = Random(int(size) + 1);
            Place(pos);
            env.host.insertHex = mode == 1;
            if (hex && !env.host.insertHex && !script) {
                const int replace = std::min<int>(int(size) - pos, k);
                m.remove(pos, replace);
            }
            m.insert(pos, data);
        }
        Step(m, [&] { e->Paste(-1, 1, script ? 1 : 0); });
    }

    void Undo()
    {
        if (undo.empty())
            return;
        Page_()->Undo();
        redo.push_back(model);
        model = undo.back();
        undo.pop_back();
    }

    void Redo()
    {
        if (redo.empty())
            return;
        Page_()->Redo();
        undo.push_back(model);
        model = redo.back();
        redo.pop_back();
    }

    void Run(int steps, bool text)
    {
        for (int i = 0; i < steps; ++i) {
            const int what = Random(10);
            if (what < 4)
                text ? TypeTextChar() : TypeHexDigit();
            else if (what == 4)
                TypeOverSelection(text);
            else if (what == 5)
                Delete();
            else if (what == 6)
                CopyPaste(!text);
            else if (what < 9)
                Undo();
            else
                Redo();
            ASSERT_EQ(ReadAll(p.doc.get()), model) << "step " << i << " kind " << what;
        }
    }
};

void RunModel(bool text, unsigned seed)
{
    Environment env;
    MemoryClipboard clipboard;
    TFormEdit::SetClipboard(&clipboard);
    CreateEditorActions(QCoreApplication::instance());
    QTemporaryDir dir;
    const QByteArray start = text ? QByteArray("first line\nsecond line\nthird\n")
                                  : edittest::Counting(64);
    auto fi = MakeInterface(text);
    fi->autoIndent = 0;
    Page p(OpenedDoc(dir, start), std::move(fi), CHARSET_ANSI);
    p.doc->EnsureUndoLog();
    p.page->SetCurrent(true);
    p.Show();
    p.View()->setFocus();
    ModelRun run(env, p, seed, start);
    run.Run(1000, text);
    TFormEdit::SetClipboard(nullptr);
    if (::testing::Test::HasFatalFailure())
        return;

    const QString saved = dir.filePath(QStringLiteral("saved.bin"));
    const QString expected = dir.filePath(QStringLiteral("model.bin"));
    ASSERT_GE(p.doc->SaveAs(saved, nullptr), 0);
    QFile f(expected);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(run.model);
    f.close();
    EXPECT_EQ(QProcess::execute(QStringLiteral("cmp"), {saved, expected}), 0);
}

} // namespace

TEST(PageModel, HexPageTypingDeletesPastesUndoAndRedoMatchTheModel)
{
    RunModel(false, 20261213);
}

TEST(PageModel, TextPageTypingDeletesPastesUndoAndRedoMatchTheModel)
{
    RunModel(true, 4242);
}
