// The options dialog's questions with buttons of its own, shown for real and
// dismissed by Escape and by the window's close button: each changes
// nothing, and the buttons show in the order the question names them.
#include "DismissBox.h"
#include "OptionsTestSupport.h"

#include <QAction>

using boxtest::Dismiss;
using boxtest::SeenBox;

namespace {

class OptionsQuestions : public optest::OptionsTest
{
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        // Boxes are shown for real: every file the window writes must be
        // writable.
        config.BookmarkFileName = dir.filePath(QStringLiteral("Bookmarks.1bk"));
        TFormOptions::MessageHook = nullptr;
        SetNoWarningsMode(false);
    }

    // The settings stored after the dialog was accepted with the step run.
    QByteArray AcceptedAfter(const std::function<void(TFormOptions *)> &step)
    {
        Run(1, [&](TFormOptions *d) {
            step(d);
            d->ButtonOk->click();
        });
        return StoredConfig();
    }
};

} // namespace

TEST_F(OptionsQuestions, EscapeAndCloseChangeNothing)
{
    for (const Dismiss how : {Dismiss::Escape, Dismiss::Close}) {
        SCOPED_TRACE(boxtest::DismissName(how));

        // Edit As > New: neither a text nor a hex Edit As is made.
        {
            const int count = config.FileInterfaces.Count;
            const int32_t nextId = config.NextUserId;
            auto seen = std::make_shared<SeenBox>();
            Run(5, [&](TFormOptions *d) {
                boxtest::DismissNextBox(how, seen);
                d->ButtonInterfaceNew->click();
                EXPECT_EQ(d->WorkInterfaces.Count, count);
                d->ButtonOk->click();
            });
            EXPECT_TRUE(seen->shown);
            EXPECT_EQ(seen->buttons, (QStringList{QStringLiteral("&Text"), QStringLiteral("&Hex"),
                                                  QStringLiteral("&Cancel")}));
            EXPECT_EQ(config.FileInterfaces.Count, count);
            EXPECT_EQ(config.NextUserId, nextId);
        }

        // Reset All: the settings stay as accepting without it leaves them.
        {
            // The first showing fits the dialog to its widest page, which the
            // stored size then keeps: compare two later showings.
            AcceptedAfter([](TFormOptions *) {});
            const QByteArray untouched = AcceptedAfter([](TFormOptions *) {});
            auto seen = std::make_shared<SeenBox>();
            const QByteArray dismissed = AcceptedAfter([&](TFormOptions *d) {
                boxtest::DismissNextBox(how, seen);
                d->ActionResetAll->trigger();
            });
            EXPECT_TRUE(seen->shown);
            EXPECT_EQ(seen->buttons,
                      (QStringList{QStringLiteral("&Reset All"), QStringLiteral("&Cancel")}));
            EXPECT_EQ(dismissed, untouched);
        }

        // Reset Application: no restart, the dialog stays open.
        {
            auto seen = std::make_shared<SeenBox>();
            Run(0, [&](TFormOptions *d) {
                boxtest::DismissNextBox(how, seen);
                d->ActionResetApplication->trigger();
                EXPECT_TRUE(d->isVisible());
            });
            EXPECT_TRUE(seen->shown);
            EXPECT_EQ(seen->buttons, (QStringList{QStringLiteral("&Reset Application"),
                                                  QStringLiteral("&Cancel")}));
            EXPECT_TRUE(restarts.isEmpty());
        }
    }
}
