// Syntax binding over the stand-in parse state, comment markers, brace and
// definition queries and the selection commands of a page.
#include "PageTestSupport.h"

#include "config/records/RSyntax.h"
#include "page/RSyntaxStandIn.h"

#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace pagetest;

namespace {

// Settings with a few syntax rows (ids 1 upwards in order).
struct SyntaxEnvironment : Environment
{
    explicit SyntaxEnvironment(std::initializer_list<const char *> names)
    {
        int id = 1;
        for (const char *n : names) {
            auto *s = new RSyntax;
            s->MenuText = QString::fromUtf8(n);
            s->Id = id++;
            s->Beautifier = 10 + s->Id;
            config.Syntaxes.Append(s);
        }
        RSyntaxSupport::braces = RSyntaxSupport::highlighting = RSyntaxSupport::definitions = true;
    }
    ~SyntaxEnvironment()
    {
        for (int i = 0; i < config.Syntaxes.Count; ++i)
            delete static_cast<RSyntax *>(config.Syntaxes.Items[i]);
        config.Syntaxes.Clear();
    }
};

QStringList Markers(TFormEdit *page)
{
    QString a, b, c;
    page->GetCommentMarkers(&a, &b, &c);
    return {a, b, c};
}

} // namespace

TEST(PageSyntax, CommentMarkersBySyntaxNameOrTemplate)
{
    SyntaxEnvironment env({"&Python", "SQL", "HTML", "Common Lisp", "Rust", "PowerShell"});
    Page p(QByteArray("x = 1\n"), true);
    const struct
    {
        int id;
        QStringList want;
    } cases[] = {
        {1, {"#", "", ""}},  {2, {"-- ", "/*", "*/"}}, {3, {"", "<!--", "-->"}},
        {4, {";;", "", ""}}, {5, {"//", "/*", "*/"}},  {6, {"#", "<#", "#>"}},
    };
    for (const auto &c : cases) {
        p.page->SetSyntax(c.id, true);
        EXPECT_EQ(Markers(p.page.get()), c.want) << c.id;
    }
    // Without a syntax the file-bar template's base name decides.
    p.page->SetSyntax(0, true);
    p.page->SetFileBarTemplate(QStringLiteral("/templates/sql.bt"), true);
    EXPECT_EQ(Markers(p.page.get()), QStringList({"-- ", "/*", "*/"}));
    p.page->SetFileBarTemplate(QStringLiteral("Pascal.bt"), true);
    EXPECT_EQ(Markers(p.page.get()), QStringList({"//", "{", "}"}));
    p.page->SetFileBarTemplate(QString(), true);
    EXPECT_EQ(Markers(p.page.get()), QStringList({"//", "/*", "*/"}));
}

TEST(PageSyntax, SettingASyntaxBuildsAndDropsItsObjects)
{
    SyntaxEnvironment env({"C", "Python"});
    Page p(QByteArray("int a;\n"), true);
    TFormEdit *page = p.page.get();
    EXPECT_FALSE(page->HasSyntax());
    EXPECT_EQ(page->GetSyntaxTreeText(nullptr, 0, 0), -1);
    QString name;
    page->GetSyntaxName(&name, false);
    EXPECT_EQ(name, QStringLiteral("Plain"));

    EXPECT_TRUE(page->SetSyntax(1, false));
    ASSERT_NE(page->GetParseState(), nullptr);
    EXPECT_EQ(page->GetParseState()->page, page);
    EXPECT_EQ(page->GetParseState()->drops, 1);
    ASSERT_NE(page->GetHighlightState(), nullptr);
    EXPECT_EQ(page->GetHighlightState()->refreshes, 1);
    EXPECT_EQ(page->syntaxChosenExplicitly, 0);
    // The same id changes nothing but still records the explicit choice.
    EXPECT_FALSE(page->SetSyntax(1, true));
    EXPECT_EQ(page->GetParseState()->drops, 1);
    EXPECT_EQ(page->syntaxChosenExplicitly, 1);
    // A new settings list: the row is looked up again, no new parse.
    page->RefreshSyntaxObject();
    EXPECT_EQ(page->GetParseState()->drops, 1);
    EXPECT_EQ(page->GetParseState()->repoints, 2);
    page->GetSyntaxName(&name, true);
    EXPECT_EQ(name, QStringLiteral("C"));
    EXPECT_EQ(page->GetBeautifyMode(), 11);
    page->SetBeautifyMode(3);
    EXPECT_EQ(page->syntax->Beautifier, 3);

    // Without highlighting support the highlight state goes.
    RSyntaxSupport::highlighting = false;
    page->SetSyntax(2, false);
    EXPECT_EQ(page->GetHighlightState(), nullptr);
    RSyntaxSupport::highlighting = true;
    page->SetSyntax(0, false);
    EXPECT_EQ(page->GetParseState(), nullptr);
    EXPECT_FALSE(page->HasSyntax());
    EXPECT_EQ(page->GetBeautifyMode(), p.fi->beautifierIndex);
    page->SetBeautifyMode(7);
    EXPECT_EQ(p.fi->beautifierIndex, 7);
}

TEST(PageSyntax, FinishedParsesQueueTheSymbolThreads)
{
    SyntaxEnvironment env({"C"});
    Page p(QByteArray("int main() { return 0; }\n"), true);
    TFormEdit *page = p.page.get();
    page->SetSyntax(1, false);
    page->SetSyntaxParsePending(true);
    // An empty range makes the definitions state and stops there.
    page->On_ParseFinished(0, 0);
    EXPECT_EQ(page->syntaxParsePending, 0);
    ASSERT_NE(page->GetDefinitionState(), nullptr);
    EXPECT_TRUE(page->GetDefinitionState()->dirty.empty());
    page->On_ParseFinished(4, 10);
    EXPECT_EQ(page->GetHighlightState()->dirty.back(), std::make_pair(Rint64(4), Rint64(10)));
    EXPECT_EQ(page->GetDefinitionState()->dirty.back(), std::make_pair(Rint64(4), Rint64(10)));
    QElapsedTimer t;
    t.start();
    while (page->GetSymbolBuildCount() < 2 && t.elapsed() < 5000)
        QThread::msleep(2);
    EXPECT_GE(page->GetSymbolBuildCount(), 2);
    // Dropping the syntax waits for the threads to let go of the page.
    page->SetSyntax(0, false);
    EXPECT_EQ(page->GetDefinitionState(), nullptr);
}

TEST(PageSyntax, BraceAndDefinitionQueries)
{
    SyntaxEnvironment env({"C"});
    Page p(QByteArray("int f() { return g(); }\nint g() { return 1; }\n"), true);
    TFormEdit *page = p.page.get();
    qint64 s1 = 9, n1 = 9, s2 = 9, n2 = 9;
    page->On_CalculateMatchingBraces(8, &s1, &n1, &s2, &n2);
    EXPECT_EQ(n1, 0); // cleared even without a syntax
    page->SetSyntax(1, false);
    page->GetParseState()->braces[8] = {8, 1, 22, 1, 2};
    page->On_CalculateMatchingBraces(8, &s1, &n1, &s2, &n2);
    EXPECT_EQ(s1, 8);
    EXPECT_EQ(s2, 22);
    int kind = 0;
    EXPECT_TRUE(page->FindMatchingBrace(8, &s1, &n1, &s2, &n2, &kind));
    EXPECT_EQ(kind, 2);
    RSyntaxSupport::braces = false;
    EXPECT_FALSE(page->FindMatchingBrace(8, &s1, &n1, &s2, &n2, &kind));
    RSyntaxSupport::braces = true;
    EXPECT_EQ(page->GetParseState()->braceQueries.size(), 2u);

    // Definitions: found for the caret, selected, caret at its end.
    page->On_ParseFinished(0, 0);
    page->GetDefinitionState()->targets[{17, 1}] = {28, 1};
    page->SetCursorPosition(17, 0);
    int def = 0, decl = 0;
    page->CanGotoDefinition(&def, &decl);
    EXPECT_EQ(def, 1);
    EXPECT_EQ(decl, 0);
    env.host.navigation.clear();
    page->GotoDefinition(1);
    EXPECT_EQ(page->GetSelectionStart(), 28);
    EXPECT_EQ(page->GetSelectionSize(), 1);
    EXPECT_EQ(page->GetCursorPosition(), 29);
    EXPECT_EQ(env.host.navigation, QList<Rint64>({17, 29}));

    page->GetParseState()->enclosing[{28, 1}] = {24, 20};
    Rint64 ns = 0, nl = 0;
    EXPECT_TRUE(page->ExpandSelectionBySyntax(28, 1, &ns, &nl));
    EXPECT_EQ(ns, 24);
    EXPECT_FALSE(page->ExpandSelectionByTemplate(28, 1, &ns, &nl)); // no results
}

TEST(PageSyntax, SelectionCommands)
{
    Environment env;
    Page p(QByteArray("alpha beta\ngamma delta\nepsilon\n"), true);
    TFormEdit *page = p.page.get();

    // Reverse: to the other end and back.
    page->SetSelection(2, 10, 0);
    page->SetCursorPosition(2, 0);
    page->SelectReverse();
    EXPECT_EQ(page->GetCursorPosition(), 12);
    page->SelectReverse();
    EXPECT_EQ(page->GetCursorPosition(), 2);
    EXPECT_EQ(page->GetSelectionSize(), 10);

    // Move: a 10-byte selection at 5 moved back lands at 0; at the end it
    // does not move forward.
    page->SetSelection(5, 10, 0);
    EXPECT_EQ(page->MoveSelection(false), 0);
    EXPECT_EQ(page->GetSelectionStart(), 0);
    EXPECT_EQ(env.host.status, QStringLiteral("Moved selection to address 0 [0h]"));
    const Rint64 size = page->GetFileSize();
    page->SetSelection(size - 10, 10, 0);
    EXPECT_EQ(page->MoveSelection(true), 0);
    EXPECT_EQ(page->GetSelectionStart(), size - 10);

    // Lines: a selection ending at a line start takes that line in.
    page->SetSelection(3, 8, 0); // ends at the start of line 1
    page->SelectLine();
    EXPECT_EQ(page->GetSelectionStart(), 0);
    EXPECT_EQ(page->GetSelectionSize(), 23);
    EXPECT_EQ(page->GetCursorPosition(), 23);

    page->SetSelection(0, 0, 0);
    page->SetCursorPosition(13, 0);
    page->SelectWord();
    EXPECT_EQ(page->GetSelectionStart(), 11);
    EXPECT_EQ(page->GetSelectionSize(), 5);
    EXPECT_EQ(page->GetCursorPosition(), 16);

    page->SetSelection(0, 0, 0);
    page->SelectReverse();
    EXPECT_EQ(env.host.status,
              QStringLiteral("No selection has been made. Could not reverse selection."));
    EXPECT_EQ(page->MoveSelection(true), -1);
    EXPECT_EQ(env.host.status,
              QStringLiteral("Could not move selection since no bytes were selected."));
}

// The editing thread tells the syntax objects of edits while the GUI
// thread replaces them.
TEST(PageSyntax, EditsReachTheSyntaxObjectsFromAnotherThread)
{
    SyntaxEnvironment env({"C", "Python"});
    Page p(QByteArray("int a;\n"), true);
    TFormEdit *page = p.page.get();
    page->SetSyntax(1, false);
    page->NotifySyntaxEdit(2, 3, 4);
    ASSERT_EQ(page->GetParseState()->edits.size(), 1u);
    EXPECT_EQ(page->GetParseState()->edits[0], std::make_tuple(2, Rint64(3), Rint64(4)));
    EXPECT_EQ(page->GetHighlightState()->edits.size(), 1u);
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        while (!stop)
            page->NotifySyntaxEdit(1, 0, 1);
    });
    for (int i = 0; i < 200; ++i) {
        page->SetSyntax(i % 3, false);
        page->On_ParseFinished(0, i % 2 ? 5 : 0);
    }
    stop = true;
    editor.join();
    page->SetSyntax(0, false);
    EXPECT_EQ(page->GetParseState(), nullptr);
}
