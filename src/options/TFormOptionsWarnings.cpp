// The Configure Warnings dialog of the Compiling page.
#include "options/TFormOptionsWarnings.h"
#include "options/ROptionsSubDialog.h"

#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Entry i labels bit i of the warning mask, so the order here fixes which bit each check box
// controls. The array is sized by ItemCount.
const char *const kWarningTexts[TFormOptionsWarnings::ItemCount] = {
    "Empty structure/union.",
    "String was automatically expanded.",
    "Variable not generated since array size is zero.",
    "Optimizing array of structures may cause incorrect results.",
    "Popup: This template is defining a large number of variables...",
    "Popup: Template has detected that optimizing an array of structures may cause incorrect "
    "results...",
    "Popup: Expanding this node may use a significant amount of time and memory...",
};

} // namespace

TFormOptionsWarnings::TFormOptionsWarnings(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormOptionsWarnings"));
    setWindowTitle(tr("Configure Warnings"));
    resize(467, 270);
    QVBoxLayout *top = nullptr;
    // The tree goes into the inner layout returned here. The same top and Frame are then handed to
    // EndOptionsSubDialog, which finishes the dialog.
    QVBoxLayout *inner = BeginOptionsSubDialog(this, top, Frame);
    TreeWarnings = new QTreeWidget(Frame);
    TreeWarnings->setObjectName(QStringLiteral("TreeWarnings"));
    TreeWarnings->setSortingEnabled(false);
    TreeWarnings->setRootIsDecorated(false);
    TreeWarnings->setHeaderLabels({tr("Warnings")});
    // Every row starts checked, so until SetMask is called GetMask returns all bits set.
    for (const char *text : kWarningTexts) {
        auto *item = new QTreeWidgetItem(TreeWarnings);
        item->setText(0, tr(text));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
    inner->addWidget(TreeWarnings);
    EndOptionsSubDialog(this, top, Frame,
                        {ButtonBox, ButtonOk, ButtonCancel, ButtonHelp, ActionHelp});
}

TFormOptionsWarnings::~TFormOptionsWarnings() = default;

// Row i is checked when bit i is set. For example, mask 0x5 checks rows 0 and 2 and clears the
// other five. Bits from ItemCount up are only kept in Mask.
void TFormOptionsWarnings::SetMask(int32_t mask)
{
    Mask = mask;
    for (int i = 0; i < ItemCount; ++i)
        TreeWarnings->topLevelItem(i)->setCheckState(0, (uint32_t(mask) >> i) & 1u ? Qt::Checked
                                                                                   : Qt::Unchecked);
}

// Starts from all ones and clears bit i for each unchecked row, so bits 7 and above always come
// back set, whatever SetMask stored. For example, only row 1 unchecked gives 0xFFFFFFFD, which is
// -3 as int32_t.
int32_t TFormOptionsWarnings::GetMask() const
{
    uint32_t mask = 0xFFFFFFFFu;
    for (int i = 0; i < ItemCount; ++i)
        if (TreeWarnings->topLevelItem(i)->checkState(0) != Qt::Checked)
            mask &= ~(1u << i);
    return int32_t(mask);
}

void TFormOptionsWarnings::on_ButtonBox_clicked(QAbstractButton *button)
{
    // Buttons other than these three do nothing.
    if (button == ButtonOk)
        accept();
    else if (button == ButtonCancel)
        reject();
    else if (button == ButtonHelp)
        on_ActionHelp_triggered();
}

void TFormOptionsWarnings::on_ActionHelp_triggered()
{
    // Uses the same help topic as the Compiling page itself.
    ShowWidgetHelpTopic("OptionsCompiling");
}
