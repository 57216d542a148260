// OK checks every entry before it stores anything; Cancel and Escape leave
// the settings and the configuration file exactly as they were.
#include "OptionsTestSupport.h"

#include "config/RNewFileType.h"
#include "config/records/RExternalProgram.h"

namespace {

using optest::OptionsTest;

class OptionsChecks : public OptionsTest
{
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        // A file on disk that a stray write would change.
        RConfigFile::Write(config);
        fileBefore = FileBytes(config.ConfigFileName);
        ASSERT_FALSE(fileBefore.isEmpty());
    }
    // The file's bytes before the dialog runs; a failed or cancelled dialog must leave them
    // unchanged.
    QByteArray fileBefore;
};

TEST_F(OptionsChecks, HistorySizeIsReadAsA64BitNumberWithoutSign)
{
    struct Case
    {
        const char *text;
        bool passes;
        int stored;
    };
    // Hex input is accepted ("0x10" stores 16) and the range is 1 to 64. Any sign is refused, and
    // values wider than 64 bits are refused, not cut down.
    const Case cases[] = {
        {"0x10", true, 16},   {"64", true, 64},   {"1", true, 1},     {"0", false, 0},
        {"65", false, 0},     {"", false, 0},     {"-5", false, 0},   {"+5", false, 0},
        {"123456789012345678901234567890", false, 0},
        // Wraps to 16 if taken modulo 2^64.
        {"18446744073709551632", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        config.HistorySize = 20;
        boxes.clear();
        // Passing cases before wrote the file.
        fileBefore = FileBytes(config.ConfigFileName);
        bool focused = false;
        int page = -1;
        Run(0, [&](TFormOptions *d) {
            Type(d->EditHistorySize, QString::fromLatin1(c.text));
            // A later field is wrong too: only the first failure is reported.
            if (!c.passes)
                Type(d->EditUpdateDays, QStringLiteral("400"));
            // OK from another page still shows the failing one.
            d->SetPage(13);
            d->ButtonOk->click();
            focused = d->focusWidget() == d->EditHistorySize;
            page = d->CurrentPage;
            if (!c.passes)
                EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
        });
        if (c.passes) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
            EXPECT_EQ(config.HistorySize, c.stored);
        } else {
            EXPECT_EQ(boxes, QStringList(QStringLiteral(
                                 "Error: History list size must be an integer between 1 and 64.")));
            // A failure switches back to page 0, where the field sits, and gives it focus.
            EXPECT_EQ(page, 0);
            EXPECT_TRUE(focused);
            EXPECT_EQ(config.HistorySize, 20);
            EXPECT_EQ(FileBytes(config.ConfigFileName), fileBefore);
        }
    }
}

TEST_F(OptionsChecks, AutoHideAndUpdateDaysBounds)
{
    const QString autoHide = QStringLiteral(
        "Error: Auto-Hide time must be an integer greater than zero and less than 2147483647.");
    const QString days = QStringLiteral(
        "Error: Number of days between updates must be an integer between 1 and 365.");
    struct Case
    {
        const char *hide;
        const char *days;
        QString message; // empty: passes
    };
    // The first case holds the largest values accepted and must store both.
    const Case cases[] = {
        {"2147483647", "365", QString()},
        {"2147483648", "5", autoHide},
        {"0", "5", autoHide},
        {"30", "366", days},
        {"30", "0", days},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hide);
        SCOPED_TRACE(c.days);
        boxes.clear();
        config.AutoHideDelay = 30;
        config.CheckForUpdates = 1;
        const bool pass = c.message.isEmpty();
        Run(9, [&](TFormOptions *d) {
            Type(d->EditAutoHide, QString::fromLatin1(c.hide));
            Type(d->EditUpdateDays, QString::fromLatin1(c.days));
            // A failing check also fails with the box unchecked (disabled).
            d->CheckUpdates->click();
            d->ButtonOk->click();
            EXPECT_EQ(d->isVisible(), !pass);
            if (!pass)
                EXPECT_EQ(d->CurrentPage, 0);
        });
        if (pass) {
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_EQ(config.AutoHideDelay, 2147483647);
            EXPECT_EQ(config.UpdateCheckDays, 365);
        } else {
            EXPECT_EQ(boxes, QStringList(c.message));
            EXPECT_EQ(config.AutoHideDelay, 30);
        }
    }
}

TEST_F(OptionsChecks, AFailureStoresNothingAtAll)
{
    // Valid edits on the way to a bad one are dropped with it.
    config.StartupAction = 3;
    config.HideSplash = 0;
    // The reference is written after an earlier open: the dialog's layout
    // is part of the record from then on.
    Run(0, [](TFormOptions *d) { d->ButtonCancel->click(); });
    const QByteArray before = StoredConfig();
    Run(0, [&](TFormOptions *d) {
        d->ComboStartupAction->setCurrentIndex(3);
        d->CheckHideSplash->click();
        d->CheckScaling->click();
        Type(d->EditUpdateDays, QStringLiteral("0"));
        d->ButtonOk->click();
        // Exactly one box is shown, for the days field.
        ASSERT_EQ(boxes.size(), 1);
        // Cancel after the failure.
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
    });
    // No restart is requested, even though the scaling box was changed.
    EXPECT_TRUE(restarts.isEmpty());
    EXPECT_EQ(config.StartupAction, 3);
    EXPECT_EQ(StoredConfig(), before);
    EXPECT_EQ(FileBytes(config.ConfigFileName), fileBefore);
}

TEST_F(OptionsChecks, CancelAndEscapeAfterEditsInEveryFieldChangeNothing)
{
    // A tool entry, so that rename, Move Up and Delete have something to act on.
    config.ExternalTools.Append(new RExternalProgram);
    config.ExternalTools.At<RExternalProgram>(0)->name = QStringLiteral("Tool");
    // An earlier open and cancel is the reference.
    Run(0, [](TFormOptions *d) { d->ButtonCancel->click(); });
    const QByteArray reference = StoredConfig();
    const int32_t nextId = config.NextUserId;
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        Run(0, [&](TFormOptions *d) {
            d->ComboStartupAction->setCurrentIndex(4);
            for (QAbstractButton *b : {static_cast<QAbstractButton *>(d->CheckOnlyOne),
                                       static_cast<QAbstractButton *>(d->CheckHideSplash),
                                       static_cast<QAbstractButton *>(d->CheckClipboard),
                                       static_cast<QAbstractButton *>(d->CheckAutoCopyAsHexText),
                                       static_cast<QAbstractButton *>(d->CheckLimitClipboard),
                                       static_cast<QAbstractButton *>(d->CheckPasteMiddleClick),
                                       static_cast<QAbstractButton *>(d->CheckUpdates),
                                       static_cast<QAbstractButton *>(d->CheckShowNewVersion),
                                       static_cast<QAbstractButton *>(d->CheckAutoHide),
                                       static_cast<QAbstractButton *>(d->RadioBarsAbove),
                                       static_cast<QAbstractButton *>(d->CheckScaling)})
                b->click();
            for (QLineEdit *e : {d->EditLimitClipboard, d->EditUpdateDays, d->EditAutoHide,
                                 d->EditHistorySize})
                Type(e, QStringLiteral("7"));
            for (QComboBox *c : {d->ComboScaling1, d->ComboScaling2, d->ComboScaling3,
                                 d->ComboScaling4})
                c->setCurrentIndex(5);
            // The lists: a new program, a rename, a move and a delete.
            d->SetPage(13);
            d->ButtonExternalNew->click();
            Type(d->EditExternalName, QStringLiteral("Renamed"));
            d->ButtonExternalMoveUp->click();
            d->ButtonExternalDelete->click();
            d->SetPage(14);
            d->ButtonHighlightNew->click();
            d->SetPage(5);
            Type(d->EditInterfaceName, QStringLiteral("Other"));
            d->ResetPage(0);
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->ButtonCancel->click();
            EXPECT_FALSE(d->isVisible());
        });
        EXPECT_EQ(FileBytes(config.ConfigFileName), fileBefore);
        // New hands out ids from the settings at once, so they are never
        // reused; nothing else differs.
        EXPECT_GT(config.NextUserId, nextId);
        // Restored before the comparison, since this id is the one change allowed.
        config.NextUserId = nextId;
        EXPECT_EQ(StoredConfig(), reference);
    }
}

TEST_F(OptionsChecks, OkWithoutEditsKeepsTheStoredRecord)
{
    Run(0, [](TFormOptions *d) { d->ButtonCancel->click(); });
    const QByteArray reference = StoredConfig();
    // OK with no edits must pass every check without any box.
    Run(0, [](TFormOptions *d) { d->ButtonOk->click(); });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    // The stored record matches the one left by the cancelled open, and the configuration file is
    // not empty.
    EXPECT_EQ(StoredConfig(), reference);
    EXPECT_NE(FileBytes(config.ConfigFileName), QByteArray());
}

} // namespace
