// View > Font in the real window: size steps, the default fonts of a mode,
// the template-results font, resets, the font dialog and the hidden
// shortcut forwarders.
#include "FileTestSupport.h"

#include "editor/REditOrvo.h"
#include "results/RTemplateView.h"

#include <QApplication>

namespace {

// Fixture for font commands: its TearDown clears FontDialogHook before the base TearDown, because
// the base clears only the other hooks.
class FontCommandsTest : public mwtest::MainWindowTest
{
protected:
    void TearDown() override
    {
        TFormOrvoEd::FontDialogHook = nullptr;
        MainWindowTest::TearDown();
    }
    // Returns a font of the family at a point size, so a point size is always present for the size
    // steps to change.
    static QFont Sized(const QString &family, int points)
    {
        QFont f(family);
        f.setPointSize(points);
        return f;
    }
};

TEST_F(FontCommandsTest, SizeStepsStopAtTwoPointsAndResetSizeKeepsTheFamily)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a')));
    ASSERT_TRUE(page);
    RFileInterface *fi = page->GetInterface();
    fi->useDefaultFont = 0;
    // Each case gives the start size, the step kind (-1 shrink, 1 enlarge) and the expected size:
    // 3 shrinks to 2, 2 stays at the floor of 2, 13 grows to 14, and 200 grows to 201 with no
    // upper limit.
    struct Case
    {
        int from, kind, to;
    } cases[] = {{3, -1, 2}, {2, -1, 2}, {13, 1, 14}, {200, 1, 201}};
    for (const Case &c : cases) {
        fi->SetFont(Sized(QStringLiteral("Serif"), c.from));
        w->ChangeEditorFontSize(c.kind);
        EXPECT_EQ(fi->font.pointSize(), c.to) << c.from << " " << c.kind;
        EXPECT_EQ(page->MainView()->font().pointSize(), c.to);
    }
    // The status line reports the last step, 200 to 201.
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Changed font to 'Serif 201'."));

    // A font sized in pixels has no points to grow.
    QFont pixels(QStringLiteral("Serif"));
    // A pixel-sized font reports pointSize -1, so an enlarge step leaves its pixel size of 20
    // untouched.
    pixels.setPixelSize(20);
    fi->SetFont(pixels);
    w->ChangeEditorFontSize(1);
    EXPECT_EQ(fi->font.pixelSize(), 20);

    // Reset Size: the built-in size, the user's family and style.
    QFont custom = Sized(QStringLiteral("Serif"), 30);
    custom.setItalic(true);
    fi->SetFont(custom);
    // Kind 0 restores the built-in size of 13 but keeps Serif and italic; kind 2 below replaces
    // the whole font with the built-in one.
    w->ChangeEditorFontSize(0);
    EXPECT_EQ(fi->font.family(), custom.family());
    EXPECT_TRUE(fi->font.italic());
    EXPECT_EQ(fi->font.pointSize(), 13);
    // Reset: the whole built-in font.
    w->ChangeEditorFontSize(2);
    EXPECT_EQ(fi->font, GetDefaultEditorFont(false));
}

TEST_F(FontCommandsTest, EnlargingTheDefaultFontGrowsEveryPageOfThatMode)
{
    config.FontDefaultHex = Sized(QStringLiteral("Monospace"), 10);
    config.FontDefaultText = Sized(QStringLiteral("Monospace"), 11);
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a')));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), QByteArray(64, 'b')));
    TFormEdit *t = Open(MakeFile(QStringLiteral("t.txt"), "text\n"));
    ASSERT_TRUE(a && b && t);
    ASSERT_TRUE(a->IsHexMode() && t->IsTextMode());
    // Page a follows the hex default while t carries its own 16-point Serif;
    // RefreshEditorsInterface applies both before the enlarge.
    a->GetInterface()->useDefaultFont = 1;
    t->GetInterface()->useDefaultFont = 0;
    t->GetInterface()->SetFont(Sized(QStringLiteral("Serif"), 16));
    w->RefreshEditorsInterface(nullptr, 1);

    w->SetCurrentFile(a, false);
    // With a current, Enlarge steps the hex default from 10 to 11, and every page following it
    // redraws at 11.
    w->ActionViewFontEnlarge->trigger();
    EXPECT_EQ(config.FontDefaultHex.pointSize(), 11);
    EXPECT_EQ(config.FontDefaultText.pointSize(), 11) << "the other mode stays";
    EXPECT_EQ(a->MainView()->font().pointSize(), 11);
    EXPECT_EQ(b->MainView()->font().pointSize(), 11);
    EXPECT_EQ(t->MainView()->font().pointSize(), 16) << "its own font stays";
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Changed default hex editor font to 'Monospace 11'."));
}

TEST_F(FontCommandsTest, EnlargeInAResultsGridChangesOnlyTheResultsFont)
{
    config.FontTemplateResults = Sized(QStringLiteral("Sans"), 9);
    TFormEdit *page = Open(MakeFile(QStringLiteral("r.bin"), QByteArray(64, 'r')));
    ASSERT_TRUE(page);
    // The frame must be shown and active so that focus can land in GridAuto; with focus there,
    // Enlarge steps the results font from 9 to 10 instead of an editor font.
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QApplication::setActiveWindow(frame);
    const QFont editor = page->MainView()->font();
    const QFont hexDefault = config.FontDefaultHex;
    page->GridAuto->setVisible(true);
    page->GridAuto->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), page->GridAuto);

    w->ActionViewFontEnlarge->trigger();
    EXPECT_EQ(config.FontTemplateResults.pointSize(), 10);
    EXPECT_EQ(page->GridAuto->font().pointSize(), 10);
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Changed Template Results font to '%1 10'.")
                  .arg(config.FontTemplateResults.family()));
    EXPECT_EQ(page->MainView()->font(), editor);
    EXPECT_EQ(config.FontDefaultHex, hexDefault);
}

TEST_F(FontCommandsTest, FontDialogStoresTheChoiceAndCancelChangesNothing)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("d.bin"), QByteArray(64, 'd')));
    ASSERT_TRUE(page);
    RFileInterface *fi = page->GetInterface();
    // The hook lambda captures nothing, so it reaches the title and the accept flag through static
    // locals.
    static QString title;
    static bool accept = false;
    TFormOrvoEd::FontDialogHook = [](bool *ok, const QFont &initial, const QString &t) {
        title = t;
        *ok = accept;
        QFont f = initial;
        f.setPointSize(21);
        return f;
    };
    fi->useDefaultFont = 1;
    const QFont before = config.FontDefaultHex;
    // The first call has useDefaultFont set and accept false: the dialog is titled for the default
    // hex font and, when cancelled, leaves that font unchanged.
    w->on_ActionViewFont_triggered();
    EXPECT_EQ(title, QStringLiteral("Change Default Hex Editor Font"));
    EXPECT_EQ(config.FontDefaultHex, before);

    accept = true;
    fi->useDefaultFont = 0;
    // The title shows the interface name without its '&' mnemonic marker.
    fi->name = QStringLiteral("&Hex");
    w->on_ActionViewFont_triggered();
    EXPECT_EQ(title, QStringLiteral("Change Font for Interface 'Hex'"));
    EXPECT_EQ(fi->font.pointSize(), 21);
    EXPECT_EQ(page->MainView()->font().pointSize(), 21);
    EXPECT_EQ(config.FontDefaultHex, before);

    // Use Default Font follows the action's check state.
    w->on_ActionViewFontDefault_triggered(true);
    EXPECT_EQ(fi->useDefaultFont, 1);
    EXPECT_EQ(page->MainView()->font(), config.FontDefaultHex);
}

TEST_F(FontCommandsTest, HiddenForwardersTriggerWhateverCarriesTheShortcut)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("h.bin"), QByteArray(64, 'h')));
    ASSERT_TRUE(page);
    RFileInterface *fi = page->GetInterface();
    fi->useDefaultFont = 0;
    fi->SetFont(Sized(QStringLiteral("Serif"), 12));
    // The hidden action forwards to whichever action carries Ctrl++: first Enlarge takes 12 to 13,
    // then Shrink takes 13 back to 12, and with no carrier the size stays at 12.
    w->ActionViewFontEnlarge->setShortcut(QKeySequence(QStringLiteral("Ctrl++")));
    w->ActionViewFontHidden->trigger();
    EXPECT_EQ(fi->font.pointSize(), 13);

    // Moved to another action, the forwarder follows it.
    w->ActionViewFontEnlarge->setShortcut(QKeySequence());
    w->ActionViewFontShrink->setShortcut(QKeySequence(QStringLiteral("Ctrl++")));
    w->ActionViewFontHidden->trigger();
    EXPECT_EQ(fi->font.pointSize(), 12);
    // Nobody carries it: nothing happens.
    w->ActionViewFontShrink->setShortcut(QKeySequence());
    w->ActionViewFontHidden->trigger();
    EXPECT_EQ(fi->font.pointSize(), 12);
}

} // namespace
