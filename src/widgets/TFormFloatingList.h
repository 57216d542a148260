#pragma once
// The one popup list of the program: opened under, beside or above a button
// or line edit to pick one entry, or to tick several. The latest caller alone
// hears the choice through selected().
#include <QFrame>
#include <QPointer>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QVBoxLayout;
class RToolButton;

class TFormFloatingList : public QFrame
{
    Q_OBJECT

public:
    explicit TFormFloatingList(QWidget *parent = nullptr,
                               Qt::WindowFlags flags = Qt::WindowFlags());

    // The shared popup, made on the first call as a child of the main window.
    static TFormFloatingList *GetFloatingList();

    // placement: 0 above the anchor, 1 right-aligned on it, 2 below it.
    // receiver's slot (either may be null) hears the choice. checks (may be
    // null) holds "1" or "0" per entry and makes the list checkable.
    template<class Receiver>
    void ShowList(const QRect &anchor, int placement, RToolButton *owner, const QString &current,
                  const QStringList &entries, Receiver *receiver,
                  void (Receiver::*slot)(const QString &, int), const QStringList *checks = nullptr)
    {
        if (!TakeEntries(entries, checks))
            return;
        disconnect(this, &TFormFloatingList::selected, nullptr, nullptr);
        if (receiver && slot)
            connect(this, &TFormFloatingList::selected, receiver, slot);
        Open(anchor, placement, owner, current, entries, checks);
    }
    // The same with nobody hearing the choice until the caller connects
    // to selected.
    void ShowList(const QRect &anchor, int placement, RToolButton *owner, const QString &current,
                  const QStringList &entries, const QStringList *checks = nullptr);
    QStringList GetCheckStates() const;
    // Checked entries up to their first blank, joined by "|".
    QString GetCheckedText() const;

    QVBoxLayout *vboxLayout;
    QListWidget *ListInspector;

    int placement = 2;
    int rowHeight = 0;
    int visibleRows = 0;
    QPointer<RToolButton> owner;
    int checkable = 0;
    QStringList initialChecks;

signals:
    void selected(const QString &text, int row);

public slots:
    void on_ListInspector_itemActivated(QListWidgetItem *item);
    void on_ListInspector_itemClicked(QListWidgetItem *item);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Takes the check states; false when there is nothing to list.
    bool TakeEntries(const QStringList &entries, const QStringList *checks);
    void Open(const QRect &anchor, int placement, RToolButton *owner, const QString &current,
              const QStringList &entries, const QStringList *checks);
    void CloseOwner();
    int RowOf(QListWidgetItem *item) const;
};
