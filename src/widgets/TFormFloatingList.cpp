/*
 * Runs one shared popup list that either picks a single entry or ticks several. ShowList passes
 * the entries and check states to TakeEntries, drops every earlier receiver of selected, and then
 * Open fills the list, sizes it, places it next to the anchor and shows it. In a plain list, a
 * click or an activation emits selected with the text and row, then hides the popup. In a
 * checkable list, hiding emits selected with an empty text, and the receiver then reads
 * GetCheckStates or GetCheckedText. While the popup is up, the owner button is marked open, and
 * CloseOwner clears that mark on every way out.
 */
#include "widgets/TFormFloatingList.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RToolButton.h"
#include <QEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// A QPointer turns null once the popup is deleted, so GetFloatingList then builds a fresh one.
QPointer<TFormFloatingList> gFloatingList;

// The popup's height never allows more rows than this; any further entries scroll.
constexpr int kMaxVisibleRows = 18;

} // namespace

TFormFloatingList::TFormFloatingList(QWidget *parent, Qt::WindowFlags flags) : QFrame(parent, flags)
{
    setObjectName(QStringLiteral("FormFloatingList"));
    setWindowTitle(QStringLiteral("List"));
    resize(260, 202);
    vboxLayout = new QVBoxLayout(this);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout->setSpacing(0);
    vboxLayout->setContentsMargins(0, 0, 0, 0);
    ListInspector = new QListWidget(this);
    ListInspector->setObjectName(QStringLiteral("ListInspector"));
    vboxLayout->addWidget(ListInspector);
    // This wires the on_ListInspector_* slots by object name, so it must come after ListInspector
    // gets its name.
    QMetaObject::connectSlotsByName(this);
    ListInspector->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListInspector->setMinimumHeight(20);
    ListInspector->installEventFilter(this);
}

TFormFloatingList *TFormFloatingList::GetFloatingList()
{
    // The Qt::Popup flag makes the window close when the user clicks outside it.
    if (!gFloatingList)
        gFloatingList = new TFormFloatingList(GetDialogFrame(), Qt::Popup);
    return gFloatingList;
}

bool TFormFloatingList::TakeEntries(const QStringList &entries, const QStringList *checks)
{
    // A null or empty checks list gives a plain list; initialChecks is only replaced for a
    // checkable one.
    checkable = checks && !checks->isEmpty() ? 1 : 0;
    if (checkable)
        initialChecks = *checks;
    // An empty entry list returns false, so ShowList leaves the earlier connections and the owner
    // untouched.
    return !entries.isEmpty();
}

void TFormFloatingList::ShowList(const QRect &anchor, int where, RToolButton *newOwner,
                                 const QString &current, const QStringList &entries,
                                 const QStringList *checks)
{
    if (!TakeEntries(entries, checks))
        return;
    // Dropping every receiver means only the caller of this ShowList hears the choice.
    disconnect(this, &TFormFloatingList::selected, nullptr, nullptr);
    Open(anchor, where, newOwner, current, entries, checks);
}

void TFormFloatingList::Open(const QRect &anchor, int where, RToolButton *newOwner,
                             const QString &current, const QStringList &entries,
                             const QStringList *checks)
{
    const QFontMetrics metrics(ListInspector->font());
    // This runs before owner is replaced, so the previous button loses its popup-open mark.
    CloseOwner();
    owner = newOwner;
    if (owner)
        owner->SetPopupOpen(1);
    placement = where;

    ListInspector->clear();
    int widest = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const QString &text = entries.at(i);
        widest = qMax(widest, metrics.horizontalAdvance(text));
        if (checkable) {
            auto *item = new QListWidgetItem(text, ListInspector);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // A missing check string counts as unchecked, and any text other than "0" counts as
            // checked.
            const bool on = i < checks->size() && checks->at(i) != QLatin1String("0");
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        } else {
            ListInspector->addItem(text);
        }
    }
    if (!checkable) {
        // Row 0 stays current when no entry equals current.
        ListInspector->setCurrentRow(0);
        for (int i = 0; i < ListInspector->count(); ++i) {
            if (ListInspector->item(i)->text() == current) {
                ListInspector->setCurrentRow(i);
                break;
            }
        }
    }

    visibleRows = qMin(int(entries.size()), kMaxVisibleRows);
    QListWidgetItem *first = ListInspector->item(0);
    // The first item's rect may have no height before layout; the font height is then used
    // instead.
    rowHeight = first ? ListInspector->visualItemRect(first).height() : 0;
    if (rowHeight <= 0)
        rowHeight = metrics.height();
    const int listHeight = rowHeight * visibleRows;

    // Room for the vertical bar once the list scrolls.
    const int margin = entries.size() > kMaxVisibleRows ? 32 : 18;
    const int a = anchor.width();
    const int t = widest + margin;
    // The width is never below the anchor's width, and is capped at 300 only when the anchor is
    // narrower. For example, an anchor of 120 with text of 150+18 gives 168, and with text of
    // 400+32 gives 300.
    const int w = qMin(qMax(a, 300), qMax(t, a));
    QPoint topLeft = anchor.topLeft();
    // 2 opens below the anchor; 1 aligns the right edges at the anchor's top. Any other value
    // starts at the anchor's top-left, and showEvent then lifts the popup above it for 0.
    if (placement == 2)
        topLeft = QPoint(anchor.left(), anchor.bottom() + 1);
    else if (placement == 1)
        topLeft = QPoint(anchor.right() + 1 - w, anchor.top());
    setGeometry(QRect(topLeft, QSize(w, listHeight + 8)));
    KeepOnScreen(this, false, nullptr);
    show();
    ListInspector->setFocus(Qt::OtherFocusReason);
}

QStringList TFormFloatingList::GetCheckStates() const
{
    QStringList states;
    for (int i = 0; i < ListInspector->count(); ++i)
        states.append(ListInspector->item(i)->checkState() == Qt::Checked ? QStringLiteral("1")
                                                                          : QStringLiteral("0"));
    return states;
}

QString TFormFloatingList::GetCheckedText() const
{
    QStringList parts;
    for (int i = 0; i < ListInspector->count(); ++i) {
        const QListWidgetItem *item = ListInspector->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        const QString text = item->text();
        const int blank = text.indexOf(QLatin1Char(' '));
        // For example, "main.c source" contributes "main.c".
        parts.append(blank < 0 ? text : text.left(blank));
    }
    return parts.join(QLatin1Char('|'));
}

void TFormFloatingList::on_ListInspector_itemActivated(QListWidgetItem *item)
{
    // In a checkable list, an activation only closes the popup; the Hide branch of event sends the
    // signal.
    if (!checkable)
        emit selected(item->text(), RowOf(item));
    hide();
    CloseOwner();
}

void TFormFloatingList::on_ListInspector_itemClicked(QListWidgetItem *item)
{
    // A click in a checkable list only toggles the box.
    if (checkable)
        return;
    emit selected(item->text(), RowOf(item));
    hide();
    CloseOwner();
}

bool TFormFloatingList::event(QEvent *e)
{
    // When the helper reports the press as handled, it goes no further; this only happens while an
    // owner is set.
    if (e->type() == QEvent::MouseButtonPress && owner &&
        HidePopupOnWidgetClick(this, static_cast<QMouseEvent *>(e), owner))
        return true;
    if (e->type() == QEvent::Hide) {
        CloseOwner();
        // An empty text with row 0 tells the receiver that ticking is over, and this happens on
        // every hide of a checkable list.
        if (checkable)
            emit selected(QString(), 0);
    }
    return QFrame::event(e);
}

void TFormFloatingList::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // The style may make rows taller once the popup is visible.
    if (QListWidgetItem *first = ListInspector->item(0)) {
        const int h = ListInspector->visualItemRect(first).height();
        if (h > rowHeight) {
            QRect g = geometry();
            // For example, rows growing from 16 to 20 pixels with 10 visible rows add 40 pixels to
            // the height.
            g.setBottom(g.bottom() + (h - rowHeight) * visibleRows);
            setGeometry(g);
            rowHeight = h;
        }
    }
    if (placement == 0) {
        QRect g = geometry();
        // The top still sits at the anchor's top, so moving the bottom to one pixel above it puts
        // the whole popup over the anchor.
        g.moveBottom(g.top() - 1);
        setGeometry(g);
        KeepOnScreen(this, false, nullptr);
    }
    ListInspector->setFocus(Qt::OtherFocusReason);
}

void TFormFloatingList::CloseOwner()
{
    if (owner)
        owner->SetPopupOpen(0);
    owner = nullptr;
}

int TFormFloatingList::RowOf(QListWidgetItem *item) const
{
    for (int i = 0; i < ListInspector->count(); ++i)
        if (ListInspector->item(i) == item)
            return i;
    // The result is -1 for an item that is not in the list.
    return -1;
}
