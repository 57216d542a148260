// The collapsible group box in a dialog, clicked on its title.
#include "TabTestSupport.h"
#include "widgets/RGroupBox.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tabtest;

namespace {

// Builds a 300 by 400 dialog with a label, then a group box titled &Options over four line edits
// of at least 30 pixels each. It is shown and events are processed so the layout has its sizes
// before any click.
struct GroupDialog
{
    GroupDialog()
    {
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("Above"), &dialog));
        box = new RGroupBox(&dialog);
        box->SetTitle(QStringLiteral("&Options"));
        auto *inner = new QVBoxLayout(box);
        for (int i = 0; i < 4; ++i) {
            auto *edit = new QLineEdit(box);
            edit->setMinimumHeight(30);
            inner->addWidget(edit);
            children << edit;
        }
        layout->addWidget(box);
        dialog.resize(300, 400);
        dialog.show();
        QApplication::processEvents();
    }
    // Clicks the middle of the title's label rectangle, which toggles a collapsible box.
    void ClickTitle() { QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->LabelRect().center()); }
    bool AnyChildVisible() const
    {
        for (QWidget *child : children)
            if (child->isVisible())
                return true;
        return false;
    }

    QDialog dialog;
    RGroupBox *box;
    QList<QWidget *> children;
};

} // namespace

TEST(GroupBox, CollapsingHidesTheChildrenReportsOnceAndShrinksTheDialog)
{
    GroupDialog d;
    d.box->SetCollapsible(1);
    QSignalSpy expanded(d.box, &RGroupBox::groupExpanded);
    const int tall = d.dialog.height();
    d.ClickTitle();
    ASSERT_EQ(expanded.count(), 1);
    // groupExpanded carries the new state: 0 on collapse and 1 on expand.
    EXPECT_EQ(expanded.at(0).at(0).toInt(), 0);
    EXPECT_FALSE(d.AnyChildVisible());
    const int needed = d.dialog.layout()->totalMinimumSize().height();
    // Collapsed, the dialog shrinks to its layout's minimum height. That is more than 100 pixels
    // below the start, since the four edits alone need 120.
    EXPECT_EQ(d.dialog.height(), needed);
    EXPECT_LT(d.dialog.height(), tall - 100);
    // The second pass 10 ms later keeps the height.
    QTest::qWait(30);
    EXPECT_EQ(d.dialog.height(), needed);

    // The icon toggles as well.
    QTest::mouseClick(d.box, Qt::LeftButton, Qt::NoModifier, d.box->IconRect().center());
    ASSERT_EQ(expanded.count(), 2);
    EXPECT_EQ(expanded.at(1).at(0).toInt(), 1);
    EXPECT_TRUE(d.AnyChildVisible());
    EXPECT_GT(d.dialog.height(), needed + 100);
}

TEST(GroupBox, SameStateDoesNothingUnlessForced)
{
    GroupDialog d;
    d.box->SetCollapsible(1);
    QSignalSpy expanded(d.box, &RGroupBox::groupExpanded);
    // SetExpanded with the current state emits nothing unless its second argument is 1, which
    // forces a report.
    d.box->SetExpanded(1, 0);
    EXPECT_EQ(expanded.count(), 0);
    d.box->SetExpanded(1, 1);
    EXPECT_EQ(expanded.count(), 1);
}

TEST(GroupBox, BoxThatIsNotCollapsibleIgnoresClicksAndItsMnemonic)
{
    GroupDialog d;
    d.dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d.dialog));
    QSignalSpy expanded(d.box, &RGroupBox::groupExpanded);
    d.ClickTitle();
    QTest::keyClick(&d.dialog, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(expanded.count(), 0);
    EXPECT_TRUE(d.AnyChildVisible());

    // Collapsible, each press of the mnemonic toggles once; a new title
    // moves it to its own letter.
    d.box->SetCollapsible(1);
    QTest::keyClick(&d.dialog, Qt::Key_O, Qt::AltModifier);
    QTest::keyClick(&d.dialog, Qt::Key_O, Qt::AltModifier);
    ASSERT_EQ(expanded.count(), 2);
    EXPECT_EQ(expanded.at(0).at(0).toInt(), 0);
    EXPECT_EQ(expanded.at(1).at(0).toInt(), 1);
    // A new title moves the mnemonic from O to M, so Alt+O stops toggling and Alt+M toggles.
    d.box->SetTitle(QStringLiteral("&More"));
    QTest::keyClick(&d.dialog, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(expanded.count(), 2);
    QTest::keyClick(&d.dialog, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(expanded.count(), 3);
}

TEST(GroupBox, AnchoredWindowKeepsItsBottomAtTheAnchor)
{
    GroupDialog d;
    d.box->SetCollapsible(1);
    d.box->anchored = 1;
    d.box->anchorX = 100;
    d.box->anchorY = 500;
    // While anchored, each change moves the dialog so its left edge sits at anchorX and its bottom
    // edge (y plus height) at anchorY, which is 500 both collapsed and expanded.
    d.box->SetExpanded(0, 0);
    EXPECT_EQ(d.dialog.x(), 100);
    EXPECT_EQ(d.dialog.y() + d.dialog.height(), 500);
    d.box->SetExpanded(1, 0);
    EXPECT_EQ(d.dialog.y() + d.dialog.height(), 500);
}
