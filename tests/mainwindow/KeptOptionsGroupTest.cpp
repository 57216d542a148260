// The collapsible options group of the tool dialogs and of the find
// options popup: expanded by a click on its title and left with Escape,
// it is kept in the settings the program writes, and the next start opens
// the dialog expanded.
#include "MainWindowTestSupport.h"

#include "config/RStateBlocks.h"
#include "find/TFormFindBar.h"
#include "find/TFormFindBarOptions.h"
#include "search/RFindSettings.h"
#include "texttools/RSort.h"
#include "tools/TFormCheckSum.h"
#include "tools/TFormCompare.h"
#include "tools/TFormHistogram.h"
#include "widgets/RGroupBox.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

struct GroupCase
{
    const char *name;
    // Puts the stored state back to collapsed.
    std::function<void()> collapse;
    // Opens the dialog the user's way on the window.
    std::function<void(TFormOrvoEd *)> open;
    // The popup's group when it is not a modal dialog.
    std::function<RGroupBox *(TFormOrvoEd *)> popupGroup;
};

// The collapsible group of a window.
RGroupBox *OptionsGroup(QWidget *window)
{
    for (RGroupBox *box : window->findChildren<RGroupBox *>())
        if (box->collapsible)
            return box;
    return nullptr;
}

// Runs steps on the next modal dialog once it shows (the commands run it
// with exec); gives up after the wait.
void OnNextModal(const std::function<void(QWidget *)> &steps, int waitMs = 10000)
{
    auto *timer = new QTimer;
    auto left = std::make_shared<int>(waitMs / 20);
    QObject::connect(timer, &QTimer::timeout, [timer, steps, left] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog && --*left >= 0)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            steps(dialog);
    });
    timer->start(20);
}

RGroupBox *FindOptionsGroup(TFormOrvoEd *main)
{
    TFormFindBar *bar = main->EnsureFindBar();
    bar->ShowBar(0);
    QTest::qWait(10);
    bar->on_ButtonOptions_pressed();
    auto *popup = bar->findChild<TFormFindBarOptions *>();
    return popup ? popup->GroupAdvancedOptions : nullptr;
}

// Whether the group opens expanded; when expand, a click on its title
// expands it first. Escape leaves the dialog either way.
bool OpenAndLeave(TFormOrvoEd *main, const GroupCase &c, bool expand)
{
    bool expanded = false;
    auto act = [&](RGroupBox *group) {
        if (!group)
            return;
        if (expand && !group->expanded)
            QTest::mouseClick(group, Qt::LeftButton, {}, group->LabelRect().center());
        expanded = group->expanded;
        QWidget *window = group->window();
        QWidget *focus = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(focus, Qt::Key_Escape);
    };
    if (c.popupGroup) {
        RGroupBox *group = c.popupGroup(main);
        act(group);
        EXPECT_TRUE(group && !group->window()->isVisible()) << "Escape closes the popup";
        return expanded;
    }
    bool ran = false;
    OnNextModal([&](QWidget *dialog) {
        ran = true;
        act(OptionsGroup(dialog));
    });
    c.open(main);
    EXPECT_TRUE(ran) << "no dialog opened";
    return expanded;
}

bool OpenPage(TFormOrvoEd *main, const QString &path)
{
    QString name = path;
    TFormEdit *page = nullptr;
    main->OpenFile(true, name, nullptr, false, 0, true, true, nullptr, -1, -1, -1, -1, true, -1,
                   &page, false, false, false);
    return page != nullptr;
}

TEST(KeptOptionsGroup, ExpandedThenEscapeIsKeptAcrossARestart)
{
    QTemporaryDir files;
    const QString text = files.filePath(QStringLiteral("lines.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("b\na\nc\n");
    }
    const QList<GroupCase> cases{
        {"Check Sum", [] { TFormCheckSum::Settings().optionsExpanded = 0; },
         [](TFormOrvoEd *m) { m->on_ActionToolsCheckSum_triggered(); }, {}},
        {"Histogram", [] { TFormHistogram::Settings().optionsExpanded = 0; },
         [](TFormOrvoEd *m) { m->on_ActionToolsHistogram_triggered(); }, {}},
        {"Compare", [] { TFormCompare::Settings().optionsExpanded = 0; },
         [](TFormOrvoEd *m) { m->on_ActionToolsCompareFiles_triggered(); }, {}},
        {"Sort",
         [] {
             RSortSettings::Saved().advancedExpanded = 0;
             RStateBlocks::BuiltIn<RSortState>(50)->ints[2] = 0;
         },
         [](TFormOrvoEd *m) { m->on_ActionToolsSort_triggered(); }, {}},
        {"Find options", [] { GetFindBarState()->advancedOptionsExpanded = 0; }, {},
         &FindOptionsGroup},
    };
    for (const GroupCase &c : cases) {
        SCOPED_TRACE(c.name);
        {
            mwtest::StartedFrame f;
            ASSERT_TRUE(f.started);
            c.collapse();
            ASSERT_TRUE(OpenPage(f.main, text));
            EXPECT_TRUE(OpenAndLeave(f.main, c, true)) << "the click expands";
            ASSERT_TRUE(RConfigFile::Write(*gConfig));
        }
        // Only the file written can bring the state back.
        c.collapse();
        mwtest::StartedFrame g(false);
        ASSERT_TRUE(g.started);
        ASSERT_TRUE(OpenPage(g.main, text));
        EXPECT_TRUE(OpenAndLeave(g.main, c, false)) << "opens expanded after a restart";
    }
}

} // namespace
