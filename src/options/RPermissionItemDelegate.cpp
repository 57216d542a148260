/*
 * Answer cells are edited through a combo of three fixed texts. The cell's EditRole text selects
 * the matching entry when editing starts, and the chosen text is written back under EditRole.
 */
#include "options/RPermissionItemDelegate.h"

#include <QComboBox>

QWidget *RPermissionItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                               const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    // The texts are not translated, which keeps them equal to the stored values that setEditorData
    // matches exactly.
    combo->addItems({QStringLiteral("Ask"), QStringLiteral("Allow"), QStringLiteral("Deny")});
    return combo;
}

void RPermissionItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    // An unknown text leaves no answer chosen rather than guessing one.
    combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString(),
                                           Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void RPermissionItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                           const QModelIndex &index) const
{
    // An editor that is not a combo leaves the model unchanged.
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
}
