// The New File Types dialog and its column editors.
#include "options/TFormOptionsNewFiles.h"
#include "options/ROptionsSubDialog.h"

#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "config/records/RSyntax.h"
#include "options/TFormOptions.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Each tree row keeps the index of the RNewFileType it was loaded from under this role in column
// 0. A row made with the New button keeps -1 instead. Store copies the value into dialogRow.
constexpr int kNewFilesSourceRole = Qt::UserRole;
// This suffix marks a template name in the Syntax column. Load and the syntax combo append it, and
// Store cuts its length back off. For example, "Foo (Template)" is 14 characters, the suffix is
// 11, and left(3) gives back "Foo".
const QString kNewFilesTemplateSuffix = QStringLiteral(" (Template)");

// Builds the icon from a resource path. The constructor tests availableSizes() to find out whether
// the picture was actually found.
QIcon NewFilesIcon(const char *path)
{
    return QIcon(QString::fromLatin1(path));
}

void NewFilesError(const QString &text)
{
    // When TFormOptions::MessageHook is set, the error goes through it with an "Error: " prefix
    // and a single OK button. Otherwise ShowError shows the bare text.
    if (TFormOptions::MessageHook)
        TFormOptions::MessageHook(3, QStringLiteral("Error: ") + text, {QStringLiteral("&OK")});
    else
        ShowError(text);
}

} // namespace

// ---- delegates

QString RNewFilesNameItemDelegate::displayText(const QVariant &value, const QLocale &) const
{
    // Only the displayed text loses its "&" marks. The model keeps the raw name, and that raw name
    // is what the default line editor opens with.
    return StripAmpersands(value.toString());
}

QWidget *RNewFilesComboItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                  const QModelIndex &) const
{
    // A fresh combo is made for each edit and filled from the subclass's Entries() at that moment,
    // so it reflects the owner's lists as they stand when editing starts.
    auto *combo = new QComboBox(parent);
    combo->addItems(Entries());
    return combo;
}

void RNewFilesComboItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // The match must be exact and case-sensitive. A cell text that is not in the list gives index
    // -1, so the combo opens with nothing selected, and committing then writes the empty
    // currentText back into the cell.
    combo->setCurrentIndex(combo->findText(index.data().toString(),
                                           Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void RNewFilesComboItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                              const QModelIndex &index) const
{
    // The cell stores the shown text, not an id. Store later turns that text back into ids through
    // FindInterfaceId and FindSyntaxId.
    model->setData(index, static_cast<QComboBox *>(editor)->currentText());
}

RNewFilesInterfaceItemDelegate::RNewFilesInterfaceItemDelegate(TFormOptionsNewFiles *owner)
    : RNewFilesComboItemDelegate(owner), m_owner(owner)
{
}

QStringList RNewFilesInterfaceItemDelegate::Entries() const
{
    QStringList names;
    // The null test sits in the loop condition, so a missing Interfaces list gives an empty combo.
    // Names are stripped exactly as Load strips them, so setEditorData can find the cell's text.
    for (int i = 0; m_owner->Interfaces && i < m_owner->Interfaces->Count; ++i)
        names << StripAmpersands(m_owner->Interfaces->At<RFileInterface>(i)->name);
    return names;
}

RNewFilesSyntaxItemDelegate::RNewFilesSyntaxItemDelegate(TFormOptionsNewFiles *owner)
    : RNewFilesComboItemDelegate(owner), m_owner(owner)
{
}

QStringList RNewFilesSyntaxItemDelegate::Entries() const
{
    // The leading empty entry lets a row have no syntax. After it come the syntax menu texts, then
    // each template name with the suffix, in the same spelling Load writes.
    QStringList names{QString()};
    for (int i = 0; m_owner->Syntaxes && i < m_owner->Syntaxes->Count; ++i)
        names << StripAmpersands(m_owner->Syntaxes->At<RSyntax>(i)->MenuText);
    for (int i = 0; m_owner->Templates && i < m_owner->Templates->Count; ++i)
        names << m_owner->Templates->At<RTemplateEntry>(i)->name + kNewFilesTemplateSuffix;
    return names;
}

QStringList RNewFilesWordwrapItemDelegate::Entries() const
{
    // A blank entry means off. Store tests only for the exact text "Enabled".
    return {QString(), QStringLiteral("Enabled")};
}

// ---- the dialog

TFormOptionsNewFiles::TFormOptionsNewFiles(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormOptionsNewFiles"));
    setWindowTitle(tr("Manage New File Types"));
    resize(443, 286);
    QVBoxLayout *top = nullptr;
    // The returned layout receives the button row and the tree. Frame is the parent of every
    // widget created below, and it is read only after this call.
    QVBoxLayout *inner = BeginOptionsSubDialog(this, top, Frame);
    auto *row = new QHBoxLayout;
    LabelNewFileTypes = new QLabel(tr("New File Types:"), Frame);
    LabelNewFileTypes->setObjectName(QStringLiteral("LabelNewFileTypes"));
    row->addWidget(LabelNewFileTypes);
    row->addStretch(1);
    struct
    {
        // Each entry pairs a button member with its object name, tooltip, resource icon and text
        // fallback. The loop writes each new button back through the stored member pointer.
        QPushButton **button;
        const char *name, *tip, *icon, *fallback;
    } buttons[] = {
        {&ButtonNew, "ButtonNew", "Create New File Type", ":/Icons/resources/add_16.png", "+"},
        {&ButtonDelete, "ButtonDelete", "Delete New File Type", ":/Icons/resources/delete_16.png",
         "\u2212"},
        {&ButtonMoveUp, "ButtonMoveUp", "Move New File Type Up", ":/Icons/resources/MoveUp_16.png",
         "\u2191"},
        {&ButtonMoveDown, "ButtonMoveDown", "Move New File Type Down",
         ":/Icons/resources/MoveDown_16.png", "\u2193"},
    };
    for (auto &b : buttons) {
        auto *button = new QPushButton(Frame);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(tr(b.tip));
        const QIcon icon = NewFilesIcon(b.icon);
        // Without the picture the button still says what it does.
        if (icon.availableSizes().isEmpty())
            button->setText(QString::fromUtf8(b.fallback));
        else
            button->setIcon(icon);
        // The fixed width keeps the four buttons the same size in the row beside the stretch.
        button->setFixedWidth(28);
        row->addWidget(button);
        *b.button = button;
    }
    inner->addLayout(row);
    TreeNewFiles = new QTreeWidget(Frame);
    TreeNewFiles->setObjectName(QStringLiteral("TreeNewFiles"));
    // Rows are flat, so no expand decoration is drawn.
    TreeNewFiles->setRootIsDecorated(false);
    TreeNewFiles->setHeaderLabels({tr("Name"), tr("Edit As"), tr("Syntax"), tr("Word Wrap")});
    TreeNewFiles->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    TreeNewFiles->header()->setStretchLastSection(true);
    // Editing begins on a double click, on the platform edit key, or on a click on a cell that is
    // already selected.
    TreeNewFiles->setEditTriggers(QAbstractItemView::DoubleClicked |
                                  QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::SelectedClicked);
    // The delegates are parented to the dialog. The combo delegates read the dialog's Interfaces,
    // Syntaxes and Templates pointers, so Load must set those before any cell is edited.
    TreeNewFiles->setItemDelegateForColumn(0, new RNewFilesNameItemDelegate(this));
    TreeNewFiles->setItemDelegateForColumn(1, new RNewFilesInterfaceItemDelegate(this));
    TreeNewFiles->setItemDelegateForColumn(2, new RNewFilesSyntaxItemDelegate(this));
    TreeNewFiles->setItemDelegateForColumn(3, new RNewFilesWordwrapItemDelegate(this));
    inner->addWidget(TreeNewFiles);
    EndOptionsSubDialog(this, top, Frame,
                        {ButtonBox, ButtonOk, ButtonCancel, ButtonHelp, ActionHelp});
}

TFormOptionsNewFiles::~TFormOptionsNewFiles()
{
    // The rows in Result belong to the dialog, so they are freed here as well as before each new
    // Store.
    ClearResult();
}

void TFormOptionsNewFiles::ClearResult()
{
    // Result holds raw pointers, so each RNewFileType is deleted before the list itself is
    // emptied.
    for (int i = 0; i < Result.Count; ++i)
        delete Result.At<RNewFileType>(i);
    Result.Clear();
}

void TFormOptionsNewFiles::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog is reused across Load calls, so focus returns to the tree on every showing.
    TreeNewFiles->setFocus();
}

QString TFormOptionsNewFiles::GetSyntaxName(int32_t id) const
{
    // The first syntax with a matching id wins. A missing list or no match gives an empty string.
    for (int i = 0; Syntaxes && i < Syntaxes->Count; ++i)
        if (Syntaxes->At<RSyntax>(i)->Id == id)
            return StripAmpersands(Syntaxes->At<RSyntax>(i)->MenuText);
    return QString();
}

void TFormOptionsNewFiles::Load(RList *newFileTypes, RList *interfaces, RList *templates,
                                RList *syntaxes)
{
    // Only the pointers are kept; the lists stay with the caller. They must outlive the editing,
    // because the delegates and Store read them.
    NewFileTypes = newFileTypes;
    Interfaces = interfaces;
    Templates = templates;
    Syntaxes = syntaxes;
    // Rows from any previous Load are dropped, so the tree mirrors only the list given now.
    TreeNewFiles->clear();
    for (int i = 0; NewFileTypes && i < NewFileTypes->Count; ++i) {
        const RNewFileType *type = NewFileTypes->At<RNewFileType>(i);
        auto *item = new QTreeWidgetItem(TreeNewFiles);
        item->setText(0, type->name);
        const RFileInterface *fi =
            Interfaces ? RConfig::FindInterfaceInList(*Interfaces, type->interfaceId) : nullptr;
        item->setText(1, fi ? StripAmpersands(fi->name) : QString());
        // A syntax id of 0 or more fills the column even when a template name is also set. The
        // template name shows only when the id is negative.
        if (type->syntax >= 0)
            item->setText(2, GetSyntaxName(type->syntax));
        else if (!type->templateName.isEmpty())
            item->setText(2, type->templateName + kNewFilesTemplateSuffix);
        // A hex view never wraps, whatever the type says.
        item->setText(3, fi && !fi->IsHexMode() && type->wordWrap ? QStringLiteral("Enabled")
                                                                   : QString());
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // This source index is what lets the options dialog tell a renamed row from a new one
        // after OK.
        item->setData(0, kNewFilesSourceRole, i);
    }
}

int32_t TFormOptionsNewFiles::FindInterfaceId(const QString &text) const
{
    // With no interfaces at all, the result is -1.
    if (!Interfaces || Interfaces->Count == 0)
        return -1;
    for (int i = 0; i < Interfaces->Count; ++i)
        if (StripAmpersands(Interfaces->At<RFileInterface>(i)->name) == text)
            return Interfaces->At<RFileInterface>(i)->id;
    // A text that names no interface, such as a blank cell, falls back to the first interface's
    // id.
    return Interfaces->At<RFileInterface>(0)->id;
}

int32_t TFormOptionsNewFiles::FindSyntaxId(const QString &text) const
{
    for (int i = 0; Syntaxes && i < Syntaxes->Count; ++i)
        if (StripAmpersands(Syntaxes->At<RSyntax>(i)->MenuText) == text)
            return Syntaxes->At<RSyntax>(i)->Id;
    // -1 means no match. Store uses that result to decide whether the text is a template.
    return -1;
}

void TFormOptionsNewFiles::Store()
{
    // Each name becomes an action identifier: empty or repeated names would
    // give commands that cannot be told apart.
    QHash<QString, int> seen;
    // Every row is checked before anything is built. On a failure the Result from the last OK
    // stays untouched, the dialog stays open, and the offending row is selected.
    for (int i = 0; i < TreeNewFiles->topLevelItemCount(); ++i) {
        const QString name = TreeNewFiles->topLevelItem(i)->text(0);
        if (name.isEmpty()) {
            TreeNewFiles->setCurrentItem(TreeNewFiles->topLevelItem(i));
            NewFilesError(tr("A New File Type exists with no name."));
            return;
        }
        // The comparison is exact, so "Foo" and "&Foo" count as different names here.
        if (seen.contains(name)) {
            TreeNewFiles->setCurrentItem(TreeNewFiles->topLevelItem(i));
            NewFilesError(QStringLiteral("Two new file types exists with the same name '") + name +
                          QStringLiteral("'."));
            return;
        }
        seen.insert(name, i);
    }
    ClearResult();
    for (int i = 0; i < TreeNewFiles->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = TreeNewFiles->topLevelItem(i);
        auto *type = new RNewFileType;
        type->name = item->text(0);
        type->interfaceId = FindInterfaceId(item->text(1));
        // A blank Syntax cell stores 0.
        type->syntax = 0;
        const QString syntax = item->text(2);
        if (!syntax.isEmpty()) {
            type->syntax = FindSyntaxId(syntax);
            // Example: "Foo (Template)" matches no syntax, so FindSyntaxId gives -1 and
            // templateName becomes "Foo".
            if (type->syntax <= 0 && syntax.endsWith(QStringLiteral("(Template)")))
                type->templateName = syntax.left(syntax.size() - kNewFilesTemplateSuffix.size());
        }
        // Rows added in this session carry -1 here.
        type->dialogRow = item->data(0, kNewFilesSourceRole).toInt();
        type->wordWrap = item->text(3) == QStringLiteral("Enabled") ? 1 : 0;
        Result.Append(type);
    }
    // accept() is reached only after every name has passed, so the caller sees Accepted only
    // together with a freshly built Result.
    accept();
}

void TFormOptionsNewFiles::on_ButtonBox_clicked(QAbstractButton *button)
{
    // OK is not accepted directly; it goes through Store, which accepts only after the name checks
    // pass.
    if (button == ButtonOk)
        Store();
    else if (button == ButtonCancel)
        reject();
    else if (button == ButtonHelp)
        on_ActionHelp_triggered();
}

void TFormOptionsNewFiles::on_ActionHelp_triggered()
{
    ShowWidgetHelpTopic("OptionsEditor");
}

void TFormOptionsNewFiles::on_ButtonNew_clicked()
{
    // The first free number, so two presses never give one name twice.
    QStringList taken;
    for (int i = 0; i < TreeNewFiles->topLevelItemCount(); ++i)
        taken << StripAmpersands(TreeNewFiles->topLevelItem(i)->text(0));
    QString name;
    // The empty start forces at least one pass. With "New File1" and "New File2" taken, n runs
    // through 1, 2 and 3, and the row gets "New File3".
    for (int n = 1; name.isEmpty() || taken.contains(name); ++n)
        name = QStringLiteral("New File") + QString::number(n);
    auto *item = new QTreeWidgetItem(TreeNewFiles);
    item->setText(0, name);
    // The first interface becomes the default Edit As. With no interfaces the cell stays blank.
    if (Interfaces && Interfaces->Count > 0)
        item->setText(1, StripAmpersands(Interfaces->At<RFileInterface>(0)->name));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // -1 marks the row as new, so no existing type is treated as renamed because of it.
    item->setData(0, kNewFilesSourceRole, -1);
    TreeNewFiles->setCurrentItem(item);
}

void TFormOptionsNewFiles::on_ButtonDelete_clicked()
{
    QTreeWidgetItem *item = TreeNewFiles->currentItem();
    if (!item)
        return;
    const int row = TreeNewFiles->indexOfTopLevelItem(item);
    // takeTopLevelItem only detaches the row, so it is deleted here.
    delete TreeNewFiles->takeTopLevelItem(row);
    const int count = TreeNewFiles->topLevelItemCount();
    // The selection moves to the row that took the deleted one's place, or to the new last row.
    // For example, deleting row 2 of 3 selects row 1.
    if (count > 0)
        TreeNewFiles->setCurrentItem(TreeNewFiles->topLevelItem(qMin(row, count - 1)));
}

void TFormOptionsNewFiles::on_ButtonMoveUp_clicked()
{
    QTreeWidgetItem *item = TreeNewFiles->currentItem();
    const int row = item ? TreeNewFiles->indexOfTopLevelItem(item) : -1;
    // row is -1 when there is no current item and 0 for the first row; both cases leave the order
    // as it is.
    if (row <= 0)
        return;
    // Taking the item does not delete it. The same item, still carrying its source index, is
    // reinserted one place higher.
    TreeNewFiles->takeTopLevelItem(row);
    TreeNewFiles->insertTopLevelItem(row - 1, item);
    // The item is selected again because taking it clears it as the current item.
    TreeNewFiles->setCurrentItem(item);
}

void TFormOptionsNewFiles::on_ButtonMoveDown_clicked()
{
    QTreeWidgetItem *item = TreeNewFiles->currentItem();
    const int row = item ? TreeNewFiles->indexOfTopLevelItem(item) : -1;
    // Both -1 and the last row stop here. With 4 rows, row 3 cannot move down.
    if (row < 0 || row >= TreeNewFiles->topLevelItemCount() - 1)
        return;
    TreeNewFiles->takeTopLevelItem(row);
    TreeNewFiles->insertTopLevelItem(row + 1, item);
    TreeNewFiles->setCurrentItem(item);
}
