// The shared popup list: its size and place, the current row, check boxes
// and the owner button.
#include "widgets/RToolButton.h"
#include "widgets/TFormFloatingList.h"
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Receiver : public QObject
{
    Q_OBJECT

public:
    QStringList got;

public slots:
    void On_Selected(const QString &text, int row)
    {
        got.append(text + "@" + QString::number(row));
    }
};

QStringList Entries(int count, const QString &prefix = "Entry ")
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(prefix + QString::number(i));
    return list;
}

// A text at least width pixels wide in the list's font.
QString TextOfWidth(TFormFloatingList *list, int width)
{
    const QFontMetrics m(list->ListInspector->font());
    QString text = "W";
    while (m.horizontalAdvance(text) < width)
        text += "W";
    return text;
}

// A press while the popup is open reaches the popup's window first, as the
// window system's grab delivers it.
void PressWhilePopupOpen(QWidget *popup, QWidget *target)
{
    const QPoint global = target->mapToGlobal(QPoint(5, 5));
    QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {},
                      global - popup->geometry().topLeft());
    QTest::qWait(10);
}

struct Window
{
    QWidget frame;
    RToolButton *button;
    QWidget *elsewhere;
    Window()
    {
        frame.resize(600, 400);
        button = new RToolButton(&frame);
        button->setGeometry(10, 10, 120, 24);
        elsewhere = new QWidget(&frame);
        elsewhere->setGeometry(300, 300, 100, 50);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    QRect Anchor() const { return QRect(button->mapToGlobal(QPoint(0, 0)), button->size()); }
};

} // namespace

TEST(FloatingList, SizeFollowsEntriesAndAnchor)
{
    TFormFloatingList *list = TFormFloatingList::GetFloatingList();
    Receiver r;
    list->ShowList(QRect(100, 100, 120, 20), 2, nullptr, "", Entries(25), &r,
                   &Receiver::On_Selected);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->visibleRows, 18);
    EXPECT_EQ(list->height(), list->rowHeight * 18 + 8);
    EXPECT_EQ(list->ListInspector->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Flush below the anchor (bottom row 119), as placement 0 is flush above.
    EXPECT_EQ(list->geometry().topLeft(), QPoint(100, 120));
    // The margin for the scroll bar: the widest text plus 32.
    const QFontMetrics m(list->ListInspector->font());
    const int widest = m.horizontalAdvance("Entry 24");
    EXPECT_EQ(list->width(), qMax(120, widest + 32));
    list->hide();

    struct Row
    {
        int anchorWidth, textWidth, expected;
    } rows[] = {{120, 400, 300}, {500, 400, 500}, {500, 20, 500}};
    for (const Row &row : rows) {
        list->ShowList(QRect(50, 100, row.anchorWidth, 20), 2, nullptr, "",
                       {TextOfWidth(list, row.textWidth), "b"}, &r, &Receiver::On_Selected);
        EXPECT_EQ(list->width(), row.expected) << row.anchorWidth << " " << row.textWidth;
        list->hide();
    }
    // Above the anchor; near the top of the screen pushed down onto it.
    list->ShowList(QRect(100, 300, 120, 20), 0, nullptr, "", {"a", "b"}, &r,
                   &Receiver::On_Selected);
    EXPECT_EQ(list->geometry().bottom(), 299);
    list->hide();
    list->ShowList(QRect(100, 5, 120, 20), 0, nullptr, "", {"a", "b"}, &r, &Receiver::On_Selected);
    EXPECT_GE(list->geometry().top(), list->screen()->availableGeometry().top());
    list->hide();
        // Right-aligned on the anchor.
    list->ShowList(QRect(400, 100, 120, 20), 1, nullptr, "", {"a"}, &r, &Receiver::On_Selected);
    EXPECT_EQ(list->geometry().right(), 519);
    EXPECT_EQ(list->geometry().top(), 100);
    list->hide();
}

TEST(FloatingList, CurrentRowChoiceAndReceiver)
{
    TFormFloatingList *list = TFormFloatingList::GetFloatingList();
    Receiver first, second;
    list->ShowList(QRect(100, 100, 120, 20), 2, nullptr, "gamma", {"alpha", "beta", "gamma"},
                   &first, &Receiver::On_Selected);
    EXPECT_EQ(list->ListInspector->currentRow(), 2);
    list->hide();
    list->ShowList(QRect(100, 100, 120, 20), 2, nullptr, "Gamma", {"alpha", "beta", "gamma"},
                   &first, &Receiver::On_Selected);
    EXPECT_EQ(list->ListInspector->currentRow(), 0);

    // An empty list shows nothing and keeps the receiver.
    list->hide();
    list->ShowList(QRect(100, 100, 120, 20), 2, nullptr, "", {}, &second, &Receiver::On_Selected);
    EXPECT_FALSE(list->isVisible());
    emit list->selected("x", 1);
    EXPECT_EQ(first.got, QStringList{"x@1"});
    EXPECT_TRUE(second.got.isEmpty());

    // A click picks the entry and closes the popup.
    first.got.clear();
    list->ShowList(QRect(100, 100, 120, 20), 2, nullptr, "", {"alpha", "beta", "gamma"}, &second,
                   &Receiver::On_Selected);
    QListWidgetItem *beta = list->ListInspector->item(1);
    QTest::mouseClick(list->ListInspector->viewport(), Qt::LeftButton, {},
                      list->ListInspector->visualItemRect(beta).center());
    EXPECT_EQ(second.got, QStringList{"beta@1"});
    EXPECT_TRUE(first.got.isEmpty());
    EXPECT_FALSE(list->isVisible());
}

// The find bars still name their slot by signature: a known name hears the
// choice, an unknown one leaves it unheard and drops the last receiver.
TEST(FloatingList, CheckableListReportsOnceWhenClosedOutside)
{
    Window w;
    TFormFloatingList *list = TFormFloatingList::GetFloatingList();
    Receiver r;
    const QStringList checks{"1", "0", "0"};
    list->ShowList(w.Anchor(), 2, w.button, "", {"Name x", "Size", "Type y"}, &r,
                   &Receiver::On_Selected, &checks);
    ASSERT_TRUE(list->isVisible());
    QListWidgetItem *third = list->ListInspector->item(2);
    third->setCheckState(Qt::Checked);
    EXPECT_TRUE(list->isVisible());
    PressWhilePopupOpen(list, w.elsewhere);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(r.got, QStringList{"@0"});
    EXPECT_NE(list->GetCheckStates(), list->initialChecks);
    EXPECT_EQ(list->GetCheckStates(), (QStringList{"1", "0", "1"}));
    EXPECT_EQ(list->GetCheckedText(), "Name|Type");
    EXPECT_EQ(w.button->popupOpen, 0);
}

TEST(FloatingList, PressOnTheOwnerClosesWithoutReopening)
{
    Window w;
    TFormFloatingList *list = TFormFloatingList::GetFloatingList();
    Receiver r;
    int reopened = 0;
    QObject::connect(w.button, &QToolButton::pressed, [&] {
        ++reopened;
        list->ShowList(w.Anchor(), 2, w.button, "", {"a", "b"}, &r, &Receiver::On_Selected);
    });
    list->ShowList(w.Anchor(), 2, w.button, "", {"a", "b"}, &r, &Receiver::On_Selected);
    EXPECT_EQ(w.button->popupOpen, 1);
    PressWhilePopupOpen(list, w.button);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(reopened, 0);
    EXPECT_EQ(w.button->popupOpen, 0);
    EXPECT_TRUE(r.got.isEmpty());
}

#include "FloatingListTest.moc"
