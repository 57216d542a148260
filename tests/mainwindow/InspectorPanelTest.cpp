// The Inspector dock of the real window following the current page: its
// caret moves, its edits and a change of the current page.
#include "FileTestSupport.h"

#include "results/RTemplateAutoView.h"
#include "results/TFormInspector.h"

#include <QAction>

using mwtest::MainWindowTest;

namespace {

QString ByteValue(TFormInspector *panel)
{
    RTemplateAutoView *grid = panel->GridAuto;
    for (int r = 0; r < grid->AutoRowCount(); ++r)
        if (grid->GetAutoTypeText(r) == QLatin1String("Unsigned Byte"))
            return grid->model()->index(r, 1).data().toString();
    return QStringLiteral("(no row)");
}

} // namespace

TEST_F(MainWindowTest, InspectorFollowsTheCurrentPageItsCaretAndItsEdits)
{
    TFormInspector *panel = TFormInspector::Get();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->parentWidget(), w->DockInspector);
    TFormEdit *first = Open(MakeFile(QStringLiteral("a.bin"), QByteArray("\x01\x02\x03\x04", 4)));
    ASSERT_TRUE(first);
    QApplication::processEvents();
    EXPECT_EQ(panel->GridAuto->InspectedPage(), first);
    EXPECT_EQ(ByteValue(panel), QStringLiteral("1"));

    first->SetCursorPosition(2, -1);
    QApplication::processEvents();
    EXPECT_EQ(panel->GridAuto->InspectedPosition(), 2);
    EXPECT_EQ(ByteValue(panel), QStringLiteral("3"));

    // An edit at the caret shows at once, without a caret move.
    first->GetFile()->OverwriteBytes(2, 1, "\x09", 0, RFile::UndoSingle);
    QApplication::processEvents();
    EXPECT_EQ(ByteValue(panel), QStringLiteral("9"));
    w->ActionEditUndo->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ByteValue(panel), QStringLiteral("3"));

    TFormEdit *second = Open(MakeFile(QStringLiteral("b.bin"), QByteArray("\x63", 1)));
    ASSERT_TRUE(second);
    QApplication::processEvents();
    EXPECT_EQ(panel->GridAuto->InspectedPage(), second);
    EXPECT_EQ(ByteValue(panel), QStringLiteral("99"));

    // Customize opens the Options dialog at the inspector's page.
    static int page;
    page = -2;
    TFormOrvoEd::OptionsDialogHook = [](int p, const QString &, const QString &, int,
                                        TFormOrvoEd::ROptionsOutcome &) {
        page = p;
        return false;
    };
    panel->ActionCustomAutoInspector->trigger();
    TFormOrvoEd::OptionsDialogHook = nullptr;
    EXPECT_EQ(page, 23);
}
