// The file bar popup: groups, preselection, what a choice hands over, the
// buttons per kind, its place and its remembered sizes.
#include "TestUtil.h"
#include "config/RStateBlocks.h"
#include "editor/RScrollAreaOrvo.h"
#include "editor/TFormFileBarList.h"
#include "widgets/RStatusLabel.h"
#include "widgets/RToolButton.h"
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHoverEvent>
#include <QSizeGrip>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// One call of the select hook: the page, the list kind and the value it handed over.
struct Choice
{
    TFormEdit *page;
    int kind;
    QString value;
};
// The hook given to SetSelectHook is a free function with no context of its own, so every choice
// lands in this list, which each Host empties when it is built.
QList<Choice> gChoices;

// Appends in call order; the tests check the count first and then read the fields of index 0.
void RecordChoice(TFormEdit *page, int kind, const QString &value)
{
    gChoices.append({page, kind, value});
}

// A distinct page pointer that the tests pass to ShowList and then expect back unchanged in a
// recorded choice; it is only compared.
TFormEdit *const kPage = reinterpret_cast<TFormEdit *>(0x1000);

// The main window with an action of every name the buttons take, and a
// button to open the popup from.
struct Host
{
    QWidget window;
    RToolButton *opener;
    Host()
    {
        // One action per name, parented to the window, so a button can be given the action of that
        // object name; ButtonsFollowTheKind compares Button1's default action's object name
        // against these strings.
        for (const char *name : {"ActionViewInterfacesToggleHex",
                                 "ActionViewWordWrap",
                                 "ActionViewEndianToggle",
                                 "ActionViewInterfacesEdit",
                                 "ActionScriptNew",
                                 "ActionScriptOpen",
                                 "ActionScriptEdit",
                                 "ActionScriptEditList",
                                 "ActionScriptRepository",
                                 "ActionTemplateNew",
                                 "ActionTemplateOpen",
                                 "ActionTemplateEdit",
                                 "ActionTemplateEditList",
                                 "ActionTemplateRepository",
                                 "ActionTemplateRunOffset",
                                 "ActionFileOpenRunScript",
                                 "ActionFileOpenRunTemplate",
                                 "ActionViewSyntaxEdit",
                                 "ActionViewSyntaxRun",
                                 "ActionViewSyntaxTree"}) {
            auto *action = new QAction(QStringLiteral("A"), &window);
            action->setObjectName(QString::fromLatin1(name));
        }
        // A fixed geometry gives the opener a known place on the screen for the placement checks.
        window.setGeometry(200, 300, 600, 400);
        // The anchor that ShowList places the popup below; PlaceOpenersAndSizes expects the
        // popup's top-left at the opener's left minus 2 and its bottom edge.
        opener = new RToolButton(&window);
        opener->setGeometry(50, 200, 30, 20);
        window.show();
        // The window is shown first and then registered as the main window, where the buttons'
        // actions are taken from.
        SetEditorMainWindow(&window);
        TFormFileBarList::SetSelectHook(RecordChoice);
        gChoices.clear();
    }
    // The popup from Shared() outlives each Host, so it is hidden here and the main window is
    // unregistered before the window itself is destroyed, leaving the next test a hidden popup and
    // no stale window.
    ~Host()
    {
        TFormFileBarList::Shared()->hide();
        SetEditorMainWindow(nullptr);
    }
};

// Flattens the tree to one string per top-level row, with a group written as its name and its
// children in brackets; for example "Open Scripts" with b.1sc and a.1sc becomes "Open
// Scripts(b.1sc,a.1sc)".
QStringList TopTexts(QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        QStringList children;
        for (int c = 0; c < item->childCount(); ++c)
            children.append(item->child(c)->text(0));
        texts.append(children.isEmpty() ? item->text(0)
                                        : item->text(0) + "(" + children.join(",") + ")");
    }
    return texts;
}

// visualItemRect is in viewport coordinates, so the click goes to the viewport and lands on the
// row's centre.
void ClickRow(TFormFileBarList *list, QTreeWidgetItem *item)
{
    QTreeWidget *tree = list->ListInspector;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

} // namespace

TEST(FileBarList, MarkersBuildAndCloseGroups)
{
    Host host;
    TFormFileBarList *list = TFormFileBarList::Shared();
    // "<Name" opens a group and ">" closes it, while "!>" closes it sorted, so "Sorted" lists
    // x.1sc before y.1sc. The "!>" after the first group's ">" yields no row, "<Empty" followed by
    // ">" stays a childless row, "loose.1sc" sits at top level, and "<Unclosed" takes the rest.
    // Entries show only their file name.
    list->ShowList(1, kPage, host.opener, nullptr, "/s/b.1sc",
                   {"<Open Scripts", "/s/b.1sc", "/s/a.1sc", ">", "!>", "<Sorted", "/r/y.1sc",
                    "/r/x.1sc", "!>", "<Empty", ">", "loose.1sc", "<Unclosed", "/u/z.1sc"},
                   0, 0);
    EXPECT_EQ(TopTexts(list->ListInspector),
              (QStringList{"Open Scripts(b.1sc,a.1sc)", "Sorted(x.1sc,y.1sc)", "Empty", "loose.1sc",
                           "Unclosed(z.1sc)"}));
    // The current value "/s/b.1sc" equals the first child's path, so that row is selected and its
    // group opened.
    QTreeWidgetItem *b = list->ListInspector->topLevelItem(0)->child(0);
    EXPECT_TRUE(b->isSelected());
    EXPECT_TRUE(list->ListInspector->topLevelItem(0)->isExpanded());

    // A group row keeps the popup and applies nothing; an entry hands over
    // its full path.
    ClickRow(list, list->ListInspector->topLevelItem(1));
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(gChoices.isEmpty());
    // After sorting, child 0 of "Sorted" is x.1sc, and the hook receives its full path, the page
    // and kind 1.
    ClickRow(list, list->ListInspector->topLevelItem(1)->child(0));
    EXPECT_FALSE(list->isVisible());
    ASSERT_EQ(gChoices.size(), 1);
    EXPECT_EQ(gChoices[0].page, kPage);
    EXPECT_EQ(gChoices[0].kind, 1);
    EXPECT_EQ(gChoices[0].value, "/r/x.1sc");
}

TEST(FileBarList, NavigationAndSyntaxValues)
{
    Host host;
    TFormFileBarList *list = TFormFileBarList::Shared();
    // For kind 5 the current value "2" selects the third row, although row 0 has the same text,
    // and Return then hands over "Nav:" followed by that row number.
    list->ShowList(5, kPage, host.opener, nullptr, "2", {"same", "other", "same"}, 0, 0);
    QTreeWidget *tree = list->ListInspector;
    EXPECT_FALSE(tree->topLevelItem(0)->isSelected());
    EXPECT_TRUE(tree->topLevelItem(2)->isSelected());
    // Kind 5 elides texts in the middle; kind 4 at 571 does not.
    EXPECT_EQ(list->delegate->middleElide, 1);
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_EQ(gChoices.size(), 1);
    EXPECT_EQ(gChoices[0].value, "Nav:2");

    // An empty current value selects nothing.
    list->ShowList(5, kPage, host.opener, nullptr, "", {"same", "other"}, 0, 0);
    EXPECT_TRUE(tree->selectedItems().isEmpty());

    gChoices.clear();
    // "{" opens a group as "<" does; an entry's "&" is dropped from its shown text but kept in the
    // value, so "&C++" shows "C++" and hands over "*syntax:&C++".
    list->ShowList(4, kPage, host.opener, nullptr, "",
                   {"{Syntax (Tree-sitter)", "&C++", ">", "<Templates", "/t/e.bt", ">"}, 0, 0);
    EXPECT_EQ(list->delegate->middleElide, 0);
    QTreeWidgetItem *cpp = tree->topLevelItem(0)->child(0);
    EXPECT_EQ(cpp->text(0), "C++");
    QTreeWidgetItem *bt = tree->topLevelItem(1)->child(0);
    EXPECT_EQ(bt->text(0), "e.bt");
    ClickRow(list, cpp);
    ASSERT_EQ(gChoices.size(), 1);
    EXPECT_EQ(gChoices[0].kind, 4);
    EXPECT_EQ(gChoices[0].value, "*syntax:&C++");

    // File tool tips never read the path as markup.
    list->ShowList(1, kPage, host.opener, nullptr, "", {"/d/<b>x</b>.1sc"}, 0, 0);
    // The tool tip must carry the path's angle brackets escaped, so a path is never rendered as
    // rich text.
    const QString tip = tree->topLevelItem(0)->data(0, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("&lt;b&gt;")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("<b>")) << tip.toStdString();
}

TEST(FileBarList, ButtonsFollowTheKind)
{
    Host host;
    TFormFileBarList *list = TFormFileBarList::Shared();
    // For each kind, page and runScript value, the expected visibility of Button1 to Button6 (one
    // character each, "1" shown) and Button1's action. Kind 2 without a page loses Button6, and
    // kind 3 picks the run action by runScript.
    struct Row
    {
        int kind;
        TFormEdit *page;
        int runScript;
        const char *visible; // one character per button
        const char *first;   // Button1's action
    } rows[] = {
        {0, kPage, 0, "111100", "ActionViewInterfacesToggleHex"},
        {1, kPage, 0, "111110", "ActionScriptNew"},
        {2, kPage, 0, "111111", "ActionTemplateNew"},
        {2, nullptr, 0, "111110", "ActionTemplateNew"},
        {3, kPage, 1, "100000", "ActionFileOpenRunScript"},
        {3, kPage, 0, "100000", "ActionFileOpenRunTemplate"},
        {4, kPage, 0, "111000", "ActionViewSyntaxEdit"},
        {5, kPage, 0, "000000", nullptr},
    };
    for (const Row &row : rows) {
        // Arguments: kind, page, opener, label, current value, items, runScript and a final flag;
        // a single item "x" is enough to show the popup.
        list->ShowList(row.kind, row.page, host.opener, nullptr, "", {"x"}, row.runScript, 0);
        RToolButton *buttons[] = {list->Button1, list->Button2, list->Button3,
                                  list->Button4, list->Button5, list->Button6};
        QString visible;
        for (RToolButton *b : buttons)
            visible += b->isVisible() ? "1" : "0";
        EXPECT_EQ(visible, QString::fromLatin1(row.visible)) << row.kind;
        if (row.first) {
            ASSERT_TRUE(list->Button1->defaultAction()) << row.kind;
            EXPECT_EQ(list->Button1->defaultAction()->objectName(), row.first) << row.kind;
        }
        // Hidden between rows so each ShowList starts from a closed popup.
        list->hide();
    }
}

TEST(FileBarList, PlaceOpenersAndSizes)
{
    Host host;
    TFormFileBarList *list = TFormFileBarList::Shared();
    // The opener's top-left in global coordinates, against which the popup's position is checked.
    const QPoint anchor = host.opener->mapToGlobal(QPoint(0, 0));
    list->ShowList(1, kPage, host.opener, nullptr, "", {"x"}, 0, 0);
    EXPECT_EQ(list->pos(), QPoint(anchor.x() - 2, anchor.y() + host.opener->height()));
    // The opener's popupOpen is 1 while the popup is shown and 0 after it hides (639).
    EXPECT_EQ(host.opener->popupOpen, 1);
    // Opened below its anchor, the list sits above the button frame and the size grip at the
    // bottom-right corner.
    EXPECT_LT(list->ListInspector->y(), list->Frame->y());
    EXPECT_EQ(list->sizeGrip->geometry().bottomRight(), list->rect().bottomRight());

    // Resized, the kind reopens at its new size; another kind keeps its own.
    list->resize(260, 350);
    list->hide();
    EXPECT_EQ(host.opener->popupOpen, 0);
    list->ShowList(1, kPage, host.opener, nullptr, "", {"x"}, 0, 0);
    EXPECT_EQ(list->size(), QSize(260, 350));
    list->hide();
    list->ShowList(2, kPage, host.opener, nullptr, "", {"x"}, 0, 0);
    EXPECT_EQ(list->size(), QSize(180, 300));
    list->hide();

    // Above the anchor: buttons on top, the grip top-right, a status label
    // as the anchor lights up.
    RStatusLabel label(&host.window);
    label.setGeometry(100, 300, 80, 20);
    label.show();
    // With a label instead of an opener and the last argument 1, the popup opens above: its bottom
    // edge is one pixel above the label's top and its left edge matches the label's.
    list->ShowList(0, kPage, nullptr, &label, "", {"x"}, 0, 1);
    const QPoint labelAt = label.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(list->geometry().bottom(), labelAt.y() - 1);
    EXPECT_EQ(list->x(), labelAt.x());
    EXPECT_LT(list->Frame->y(), list->ListInspector->y());
    EXPECT_EQ(list->sizeGrip->geometry().topRight(), list->rect().topRight());
    // The label is highlighted while the popup is open and unhighlighted once it hides.
    EXPECT_EQ(label.highlighted, 1);
    list->hide();
    EXPECT_EQ(label.highlighted, 0);

    // An empty list does nothing.
    list->ShowList(0, kPage, host.opener, nullptr, "", {}, 0, 0);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(host.opener->popupOpen, 0);
}

// The popup takes the pointer, so the label that opened it never hears the
// pointer leave: after a choice it must still look as it did before.
TEST(FileBarList, AChoiceLeavesTheOpenerLabelUnlit)
{
    Host host;
    RStatusLabel label(&host.window);
    label.setText(QStringLiteral("Plain"));
    label.SetHoverEnabled(1);
    label.setGeometry(300, 360, 80, 20);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    // The label's look before any hover, as the baseline for the final comparison.
    const QImage unlit = label.grab().toImage();

    const QPoint inside(10, 10);
    // A synthetic hover entry with the old position (-1, -1) marks the label hovered and changes
    // its look.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(inside), QPointF(label.mapToGlobal(inside)),
                      QPointF(-1, -1));
    QApplication::sendEvent(&label, &enter);
    ASSERT_EQ(label.hovered, 1);
    ASSERT_NE(label.grab().toImage(), unlit);

    TFormFileBarList *list = TFormFileBarList::Shared();
    list->ShowList(4, kPage, nullptr, &label, "", {"Plain", "C/C++"}, 0, 1);
    ASSERT_TRUE(list->isVisible());
    QTreeWidgetItem *entry = list->ListInspector->topLevelItem(1);
    // The pointer goes where the user's would, and back for later tests.
    const QPoint pointer = QCursor::pos();
    // ASSERT_* returns from the test early, and this destructor still puts the pointer back for
    // the tests that follow.
    struct Restore
    {
        QPoint at;
        ~Restore() { QCursor::setPos(at); }
    } restore{pointer};
    // The pointer is moved onto the entry, so at the click it is over the popup and not over the
    // label.
    QCursor::setPos(list->ListInspector->viewport()->mapToGlobal(
        list->ListInspector->visualItemRect(entry).center()));
    ClickRow(list, entry);
    ASSERT_FALSE(list->isVisible());
    ASSERT_EQ(gChoices.size(), 1);
    // After the choice the label must be neither highlighted nor hovered and must look exactly
    // like the baseline.
    EXPECT_EQ(label.highlighted, 0);
    EXPECT_EQ(label.hovered, 0);
    EXPECT_EQ(label.grab().toImage(), unlit);
}

TEST(FileBarList, StoredSizesByVersionAndOutOfRangeSizes)
{
    orvotest::TempDir dir;
    // The state block that ReadState fills and GetKindSize reads; the test resets it to defaults
    // at the end.
    RFileBarListState *sizes = RStateBlocks::BuiltIn<RFileBarListState>(23);
    ASSERT_TRUE(sizes);
    const RFileBarListState defaults;
    struct Row
    {
        int version;
        int restored;
    } rows[] = {{15015, 4}, {16000, 5}, {17006, 6}, {20, 0}};
    for (const Row &row : rows) {
        *sizes = RFileBarListState();
        for (int k = 0; k < 6; ++k) {
            sizes->widths[k] = 400 + k;
            sizes->heights[k] = 500 + k;
        }
        const QString path = dir.file(QString("state%1").arg(row.version));
        FILE *out = fopen(path.toLocal8Bit().constData(), "wb");
        ASSERT_TRUE(out);
        // After the write the block is reset, so only ReadState can bring the values back.
        sizes->Write(out, row.version);
        fclose(out);
        *sizes = RFileBarListState();
        FILE *in = fopen(path.toLocal8Bit().constData(), "rb");
        TFormFileBarList::ReadState(in, row.version);
        fclose(in);
        // Kinds below the count get 400+k and the rest keep the default; for 16000, kinds 0 to 4
        // read 400 to 404 and kind 5 keeps its default width. Only widths are checked.
        for (int k = 0; k < 6; ++k) {
            const bool restored = k < row.restored;
            EXPECT_EQ(sizes->widths[k], restored ? 400 + k : defaults.widths[k])
                << row.version << " kind " << k;
        }
    }

    // Sizes below the popup's minimum or beyond the screen open at the
    // kind's default.
    TFormFileBarList *list = TFormFileBarList::Shared();
    // A 2-by-2 size is below the minimum and a width of 100000 is past the screen, so both kinds
    // open at the default of 180 by 300.
    sizes->widths[1] = 2;
    sizes->heights[1] = 2;
    sizes->widths[2] = 100000;
    EXPECT_EQ(list->GetKindSize(1), QSize(180, 300));
    EXPECT_EQ(list->GetKindSize(2), QSize(180, 300));
    *sizes = RFileBarListState();
}
