// The General page: what it shows for the stored settings, what OK stores,
// its reset and the restart questions of the scale factors.
#include "OptionsTestSupport.h"

#include "config/RNewFileType.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace {

using optest::OptionsTest;

// Adds nothing to the shared options fixture.
class GeneralPage : public OptionsTest
{
};

// Shared by the scale tests to match the restart question exactly.
const QString kScaleQuestion = QStringLiteral(
    "Changing the application scale factor requires a restart of Orvo Editor. Would you like "
    "to restart now?");

// Stored values 3, 0 and 4 show their items and store back unchanged. A value of 7 shows no item,
// so the text is empty, and OK stores 0.
TEST_F(GeneralPage, StartupActionMapsBetweenValueAndItem)
{
    struct Case
    {
        int stored;
        const char *shown; // empty: no item
        int storedAfterOk;
    };
    const Case cases[] = {
        {3, "Restore all open files", 3},
        {0, "Show startup page", 0},
        {4, "Show startup page and restore open files", 4},
        {7, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        config.StartupAction = c.stored;
        Run(0, [&](TFormOptions *d) {
            EXPECT_EQ(d->ComboStartupAction->currentText(), QString::fromLatin1(c.shown));
            d->ButtonOk->click();
        });
        EXPECT_EQ(config.StartupAction, c.storedAfterOk);
    }
    // Chosen by keyboard: the item of "Create new file" stores 1.
    config.StartupAction = 3;
    // The keyboard step moves from "Restore all open files" (3) to the next item, which stores 1,
    // so item order is not value order. OK also writes the config file.
    Run(0, [&](TFormOptions *d) {
        d->ComboStartupAction->setFocus();
        QTest::keyClick(d->ComboStartupAction, Qt::Key_Down);
        EXPECT_EQ(d->ComboStartupAction->currentText(), QStringLiteral("Create new file"));
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.StartupAction, 1);
    EXPECT_TRUE(QFile::exists(config.ConfigFileName));
}

TEST_F(GeneralPage, FieldsRoundTripAndHiddenOnesAreStillStored)
{
    config.OnlyOneInstance = 0;
    config.HideSplash = 1;
    config.BarsAbove = 1;
    config.LimitClipboard = 1;
    // A limit beyond 32 bits must load digit for digit.
    config.ClipboardLimit = 5000000000LL;
    Run(0, [&](TFormOptions *d) {
        EXPECT_FALSE(d->CheckOnlyOne->isChecked());
        EXPECT_TRUE(d->CheckHideSplash->isChecked());
        EXPECT_TRUE(d->RadioBarsAbove->isChecked());
        EXPECT_FALSE(d->RadioBarsBelow->isChecked());
        EXPECT_EQ(d->EditLimitClipboard->text(), QStringLiteral("5000000000"));
        EXPECT_TRUE(d->FrameLimitClipboard->isVisibleTo(d));
        EXPECT_FALSE(d->CheckPasteMiddleClick->isVisibleTo(d));
        // Unchecking updates disables its controls.
        d->CheckUpdates->click();
        EXPECT_FALSE(d->EditUpdateDays->isEnabled());
        EXPECT_FALSE(d->LabelUpdateDays->isEnabled());
        EXPECT_FALSE(d->CheckShowNewVersion->isEnabled());
        d->CheckAutoHide->click();
        EXPECT_FALSE(d->EditAutoHide->isEnabled());
        d->RadioBarsBelow->click();
        d->CheckOnlyOne->click();
        d->EditLimitClipboard->setText(QStringLiteral("abc"));
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.OnlyOneInstance, 1);
    EXPECT_EQ(config.BarsAbove, 0);
    EXPECT_EQ(config.CheckForUpdates, 0);
    EXPECT_EQ(config.AutoHide, 0);
    EXPECT_EQ(config.ClipboardLimit, 0);
    EXPECT_EQ(config.LimitClipboard, 1);
}

// The limit set on the page is what other programs get from the clipboard:
// a copy over it offers them no text, the program itself still pastes it.
TEST_F(GeneralPage, ClipboardLimitSetOnThePageReachesTheClipboard)
{
    // The frame must be shown and exposed for an editor page to exist; a 300-byte file gives a
    // selection larger than the limit typed below.
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    TFormEdit *page = Open(MakeFile(QStringLiteral("limit.bin"), QByteArray(300, 'x')));
    ASSERT_TRUE(page);
    Run(0, [&](TFormOptions *d) {
        ASSERT_TRUE(d->CheckLimitClipboard->isVisible());
        EXPECT_FALSE(d->EditLimitClipboard->isEnabled());
        // The limit edit starts disabled and is enabled only by clicking the check box, near its
        // left edge and at half its height.
        QTest::mouseClick(d->CheckLimitClipboard, Qt::LeftButton, {},
                          QPoint(8, d->CheckLimitClipboard->height() / 2));
        ASSERT_TRUE(d->EditLimitClipboard->isEnabled());
        Type(d->EditLimitClipboard, QStringLiteral("100"));
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.LimitClipboard, 1);
    EXPECT_EQ(config.ClipboardLimit, 100);

    // Copying all 300 bytes, which is over the limit of 100, leaves no plain text on the clipboard
    // and sets the status message. A 100-byte selection then goes out whole.
    page->FocusEditor();
    w->ActionSelectAll->trigger();
    w->ActionEditCopy->trigger();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->data(QStringLiteral("text/plain")).isEmpty());
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Clipboard operation cancelled since clipboard limit reached."));

    // Under the limit the text goes out.
    page->SetSelection(0, 100, 0);
    w->ActionEditCopy->trigger();
    data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(QStringLiteral("text/plain")), QByteArray(100, 'x'));
}

TEST_F(GeneralPage, ScaleCombosFollowTheScreens)
{
    // Four custom factors are stored, but only two screens are reported, so only two combos may be
    // visible.
    config.CustomScaling = 1;
    config.ScaleFactors[0] = 110;
    config.ScaleFactors[1] = 125;
    config.ScaleFactors[2] = 150;
    config.ScaleFactors[3] = 200;
    screens = 2;
    Run(0, [&](TFormOptions *d) {
        EXPECT_EQ(d->ComboScaling1->currentText(), QStringLiteral("100%"));
        EXPECT_EQ(d->ComboScaling1->count(), 7);
        EXPECT_EQ(d->ComboScaling1->toolTip(), QStringLiteral("Monitor 1"));
        EXPECT_TRUE(d->ComboScaling1->isVisibleTo(d));
        EXPECT_TRUE(d->ComboScaling2->isVisibleTo(d));
        EXPECT_FALSE(d->ComboScaling3->isVisibleTo(d));
        EXPECT_FALSE(d->ComboScaling4->isVisibleTo(d));
        EXPECT_TRUE(d->ComboScaling1->isEnabled());
        d->ButtonOk->click();
    });
    // 110 was shown as 100: a visible change, so the question came.
    EXPECT_EQ(boxes, QStringList(kScaleQuestion));
    // The first factor is stored as the 100 it was shown as, the third and fourth keep their
    // values, and the count follows the screens. No answer is queued, so no restart is recorded.
    EXPECT_EQ(config.ScaleFactors[0], 100);
    EXPECT_EQ(config.ScaleFactors[2], 150);
    EXPECT_EQ(config.ScaleFactors[3], 200);
    EXPECT_EQ(config.ScaleFactorCount, 2);
    EXPECT_TRUE(restarts.isEmpty()) << "restart later";
}

TEST_F(GeneralPage, RestartQuestions)
{
    // The second screen's box on a one-screen system asks nothing.
    config.CustomScaling = 1;
    // With the default single screen, changing the second combo stores 150 (index 2) and asks
    // nothing.
    Run(0, [&](TFormOptions *d) {
        d->ComboScaling2->setCurrentIndex(2);
        d->ButtonOk->click();
    });
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(config.ScaleFactors[1], 150);

    // Unchecking Use Custom Scaling always asks; restart now clears the
    // scale factors the program was started with.
    qputenv("QT_SCREEN_SCALE_FACTORS", "1.5");
    boxAnswers = {0};
    Run(0, [&](TFormOptions *d) {
        d->CheckScaling->click();
        EXPECT_FALSE(d->ComboScaling1->isEnabled());
        d->ButtonOk->click();
    });
    EXPECT_EQ(boxes, QStringList(kScaleQuestion));
    EXPECT_EQ(restarts, QList<int>{102});
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS"));
    EXPECT_EQ(config.CustomScaling, 0);
}

TEST_F(GeneralPage, ResetApplicationRestartsWithoutStoring)
{
    config.HistorySize = 20;
    Run(0, [](TFormOptions *d) { d->ButtonCancel->click(); });
    // The snapshot is taken after an earlier dialog was cancelled; resetting the application must
    // leave it byte for byte.
    const QByteArray before = StoredConfig();
    Run(0, [&](TFormOptions *d) {
        // The reset menu holds exactly three actions in this order. The application reset,
        // confirmed with answer 0, rejects and hides the dialog and records restart code 100.
        ASSERT_TRUE(d->ButtonReset->menu());
        EXPECT_EQ(d->ButtonReset->menu()->actions(),
                  (QList<QAction *>{d->ActionResetGeneral, d->ActionResetAll,
                                    d->ActionResetApplication}));
        Type(d->EditHistorySize, QStringLiteral("30"));
        boxAnswers = {0};
        d->ActionResetApplication->trigger();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), int(QDialog::Rejected));
    });
    EXPECT_EQ(boxes, QStringList(QStringLiteral("Are you sure you want to reset the entire "
                                                "application? (this requires restarting the "
                                                "application)")));
    EXPECT_EQ(restarts, QList<int>{100});
    // The typed history size is not stored, and the config file no longer exists.
    EXPECT_EQ(config.HistorySize, 20);
    EXPECT_EQ(StoredConfig(), before);
    EXPECT_FALSE(QFile::exists(config.ConfigFileName));
}

TEST_F(GeneralPage, ResetPutsTheDefaultsBack)
{
    config.CustomScaling = 1;
    // Every setting is moved away from its default so the reset has something to undo, including
    // an extra new-file type.
    for (int &f : config.ScaleFactors)
        f = 300;
    config.HistorySize = 40;
    config.StartupAction = 1;
    config.NewFileTypes.Append(new RNewFileType(QStringLiteral("Mine"), 0, 0));
    Run(0, [&](TFormOptions *d) {
        // An edit of the new-file types since the load is dropped too.
        d->WorkNewFileTypes.At<RNewFileType>(0)->name = QStringLiteral("Edited");
        // The first reset question is declined, which leaves 40 in the field; the second is
        // confirmed.
        boxAnswers = {1, 0};
        d->ActionResetGeneral->trigger();
        EXPECT_EQ(d->EditHistorySize->text(), QStringLiteral("40")) << "cancelled";
        d->ActionResetGeneral->trigger();
        EXPECT_EQ(boxes.value(1),
                  QStringLiteral("Are you sure you want to reset all options for 'General'?"));
        // After the confirmed reset, scaling is off, the four combos show 100 to 200 percent,
        // history is 16, the startup item is restore, and there are eight new-file types with the
        // edit dropped.
        EXPECT_FALSE(d->CheckScaling->isChecked());
        EXPECT_EQ(d->ComboScaling1->currentText(), QStringLiteral("100%"));
        EXPECT_EQ(d->ComboScaling2->currentText(), QStringLiteral("125%"));
        EXPECT_EQ(d->ComboScaling3->currentText(), QStringLiteral("150%"));
        EXPECT_EQ(d->ComboScaling4->currentText(), QStringLiteral("200%"));
        EXPECT_EQ(d->EditHistorySize->text(), QStringLiteral("16"));
        EXPECT_EQ(d->ComboStartupAction->currentText(), QStringLiteral("Restore all open files"));
        EXPECT_TRUE(d->CheckOnlyOne->isChecked());
        EXPECT_EQ(d->WorkNewFileTypes.Count, 8);
        for (int i = 0; i < d->WorkNewFileTypes.Count; ++i)
            EXPECT_NE(d->WorkNewFileTypes.At<RNewFileType>(i)->name, QStringLiteral("Edited"));
        // Cancel then shows that the reset touched only the dialog's working copies, not the
        // stored config.
        d->ButtonCancel->click();
    });
    // Reset works on the dialog only.
    EXPECT_EQ(config.HistorySize, 40);
    EXPECT_EQ(config.NewFileTypes.At<RNewFileType>(0)->name, QStringLiteral("Mine"));
}

} // namespace
