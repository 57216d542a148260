// A project changed in the window is asked about when the program quits:
// Escape keeps the program and the project, Save writes the project file.
#include "E2eSession.h"

namespace {

class ProjectsE2e : public E2eTest
{
};

TEST_F(ProjectsE2e, QuittingAsksToSaveAModifiedProject)
{
    E2eOptions o;
    o.files[QStringLiteral("a.bin")] = "abcd";
    o.files[QStringLiteral("p.1pj")] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<_orvoeditor_project version=\"1.0\">\n"
                                       " <include_workspace>false</include_workspace>\n"
                                       " <auto_save>false</auto_save>\n"
                                       "</_orvoeditor_project>\n";
    o.args = QStringList{QStringLiteral("-project:p.1pj"), QStringLiteral("a.bin")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    const QRegularExpression page(QStringLiteral("^a\\.bin - "));
    ASSERT_TRUE(s.waitForActiveTitle(page));

    // Project > Add > Current File: the project does not save itself.
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+p")));
    s.keys({QStringLiteral("a"), QStringLiteral("c")});
    ASSERT_TRUE(s.waitForActiveTitle(page));

    // The question is titled like the bare window; Escape cancels the quit.
    const QRegularExpression question(QStringLiteral("^Orvo Editor$"));
    ASSERT_TRUE(s.quit());
    const quint64 ask = s.waitForDialog(question, E2eSession::DefaultTimeoutMs,
                                        E2eSession::Kind::Dialog);
    ASSERT_NE(ask, 0u);
    ASSERT_TRUE(s.closeDialog(ask, {QStringLiteral("Escape")}));
    ASSERT_TRUE(s.waitForActiveTitle(page));
    EXPECT_TRUE(s.running());
    EXPECT_FALSE(E2eSession::readFile(s.file(QStringLiteral("p.1pj"))).contains("a.bin"));

    ASSERT_TRUE(s.quit());
    const quint64 again = s.waitForDialog(question, E2eSession::DefaultTimeoutMs,
                                          E2eSession::Kind::Dialog);
    ASSERT_NE(again, 0u);
    ASSERT_TRUE(s.closeDialog(again, {QStringLiteral("alt+s")}));
    ASSERT_EQ(s.waitForExit(), 0);
    EXPECT_TRUE(E2eSession::readFile(s.file(QStringLiteral("p.1pj"))).contains("<file>a.bin</file>"));
}

} // namespace
