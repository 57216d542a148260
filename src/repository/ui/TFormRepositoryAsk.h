#pragma once
// The offer to install a repository template that suits a file just opened:
// the matching entries one below the other, with Install, Ignore and Ask me
// Later. exec() gives 1 install, 11 ignore, 0 later.
#include <QDialog>
#include <QStyledItemDelegate>
#include <cstdint>

#include "ui_TFormRepositoryAsk.h"

class QAbstractButton;
class QPushButton;
class QTreeWidgetItem;
class RListUInt64;

// Draws items never selected, with a light line between them.
class RRepositoryAskItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

class TFormRepositoryAsk : public QDialog, public Ui::FormRepositoryAsk
{
    Q_OBJECT

public:
    enum { ResultIgnore = 11 };

    explicit TFormRepositoryAsk(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    void SetEntries(bool script, const RListUInt64 &ids, const QString &path);
    // The current item's entry id, else the first item's; 0 when empty.
    int32_t GetSelectedId() const;
    void UpdateCheckMarks();

    QPushButton *buttonInstall = nullptr;
    QPushButton *buttonIgnore = nullptr;
    QPushButton *buttonLater = nullptr;
    QPushButton *buttonHelp = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered(bool checked = false);
    void on_Tree_itemDoubleClicked(QTreeWidgetItem *item, int column);
    void on_Tree_itemSelectionChanged();
};

// The one offer dialog, created on first use and kept.
extern TFormRepositoryAsk *gFormRepositoryAsk;
TFormRepositoryAsk *EnsureRepositoryAskDialog(QWidget *parent);
// Offers the entries for the file at path and acts on the answer: Install
// asks the terms of using once and installs the chosen entry into the
// settings' list; Ignore marks every offered entry ignored. 1 installed, 0
// nothing installed, -90 the terms were refused.
int RunRepositoryOffer(const RListUInt64 &ids, const QString &path, QWidget *parent);
