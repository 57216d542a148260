/*
 * Offers repository templates or scripts that match a file just opened, shown as one rich-text
 * label per entry in a tree, and acts on the answer. RunRepositoryOffer creates the dialog once
 * through EnsureRepositoryAskDialog, fills it with SetEntries and runs it modally. It then
 * installs the entry given by GetSelectedId, or marks all offered entries ignored. The item
 * delegate and a palette change hide the selection highlight; with two or more rows,
 * UpdateCheckMarks instead puts a check icon before the current row's label. showEvent sizes the
 * window so the first two rows fit within the screen.
 */
#include "repository/ui/TFormRepositoryAsk.h"

#include "base/RResult.h"
#include "base/containers/RListUInt64.h"
#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "page/RPageHost.h"
#include "repository/RRepository.h"
#include "repository/ui/TFormRepositoryTerms.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

namespace {

// A label's text counts as marked when it starts with this prefix, and the prefix is added or cut
// off by exact length.
const QString CheckPrefix = QStringLiteral("<img src=\":/Icons/resources/check_20.png\"/> ");

// Each row's content is a QLabel set as the item widget of column 0. The result is null for a null
// item or for a row without a label.
QLabel *ItemLabel(QTreeWidget *tree, QTreeWidgetItem *item)
{
    return item ? qobject_cast<QLabel *>(tree->itemWidget(item, 0)) : nullptr;
}

} // namespace

// The row is drawn as the style would draw it, minus the selected state. Every row after the first
// then gets a light grey line along its top as a separator.
void RRepositoryAskItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The check mark shows the choice; a highlight would hide the text.
    opt.state &= ~QStyle::State_Selected;
    const QWidget *view = opt.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);
    if (index.row() > 0) {
        painter->save();
        painter->setPen(QColor(235, 235, 235));
        painter->drawLine(opt.rect.left(), opt.rect.top(), opt.rect.right(), opt.rect.top());
        painter->restore();
    }
}

TFormRepositoryAsk::TFormRepositoryAsk(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    Q_INIT_RESOURCE(repository_request_icons);
    setupUi(this);
    addAction(ActionHelp);
    CenterOnParent(this);
    ClearWindowIcon(this);
    Tree->setItemDelegate(new RRepositoryAskItemDelegate(Tree));
    // The form's buttons are replaced by the dialog's own four. The Install button is the default,
    // so Enter installs.
    ButtonBox->clear();
    buttonInstall = new QPushButton(tr("&Install"), this);
    buttonIgnore = new QPushButton(tr("I&gnore"), this);
    buttonLater = new QPushButton(tr("&Ask me Later"), this);
    buttonHelp = new QPushButton(tr("&Help"), this);
    ButtonBox->addButton(buttonInstall, QDialogButtonBox::AcceptRole);
    ButtonBox->addButton(buttonIgnore, QDialogButtonBox::AcceptRole);
    ButtonBox->addButton(buttonLater, QDialogButtonBox::RejectRole);
    ButtonBox->addButton(buttonHelp, QDialogButtonBox::HelpRole);
    // Install and Ignore share a role: only on_ButtonBox_clicked tells them apart.
    disconnect(ButtonBox, &QDialogButtonBox::accepted, nullptr, nullptr);
    Tree->setRootIsDecorated(false);
    // The view paints the row behind the delegate: its highlight is hidden too.
    QPalette palette = Tree->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, palette.color(group, QPalette::Base));
    Tree->setPalette(palette);
    buttonInstall->setDefault(true);
}

void TFormRepositoryAsk::SetEntries(bool script, const RListUInt64 &ids, const QString &path)
{
    // Only the file name, not its folder, goes into the question.
    const QString name = ExtractFileName(path);
    QString text;
    if (script) {
        text = QStringLiteral("The following script is available in the Orvo Editor Repository "
                              "which can be used on the file '") +
               name + QStringLiteral("'. Would you like to install this file?");
    } else {
        // The template wording speaks of syntax highlighting when any offered entry's category
        // starts with "Syntax", and of binary data otherwise. A single id gets the singular
        // sentence.
        bool syntax = false;
        for (int i = 0; i < ids.Count; ++i) {
            const RRepositoryEntry *e =
                gRepository ? gRepository->FindEntry(int32_t(ids.Items[i]), false) : nullptr;
            if (e && e->category.startsWith(QLatin1String("Syntax")))
                syntax = true;
        }
        const QString phrase = syntax ? QStringLiteral("provide syntax highlighting for the file '")
                                      : QStringLiteral("understand binary data from the file '");
        if (ids.Count == 1)
            text = QStringLiteral("The following template is available in the Orvo Editor "
                                  "Repository and can be used to ") +
                   phrase + name +
                   QStringLiteral("'. Would you like to install and run this file?");
        else
            text = QStringLiteral("The following templates are available in the Orvo Editor "
                                  "Repository and can be used to ") +
                   phrase + name +
                   QStringLiteral("'. Would you like to install and run one of these files?");
    }
    // The file name is outside text: never read as markup.
    LabelAsk->setTextFormat(Qt::PlainText);
    LabelAsk->setText(text);
    // With more than one id the button reads Ignore All, because Ignore marks every offered entry.
    buttonIgnore->setText(ids.Count == 1 ? tr("I&gnore") : tr("I&gnore All"));

    Tree->clear();
    for (int i = 0; i < ids.Count; ++i) {
        const int32_t id = int32_t(ids.Items[i]);
        const RRepositoryEntry *e = gRepository ? gRepository->FindEntry(id, false) : nullptr;
        // Ids not found in the index are skipped, so the tree may hold fewer rows than ids. Each
        // row stores its id in UserRole for GetSelectedId.
        if (!e)
            continue;
        // Every server text is escaped, the file name too.
        QString html = QStringLiteral("<font size='+2'>") + EscapeHtml(e->filename) +
                       QStringLiteral("</font><br><br>") + EscapeHtml(e->description) +
                       QStringLiteral("<ul><li>Authors: ") + EscapeHtml(e->authors) +
                       QStringLiteral("<li>Version: ") + EscapeHtml(e->version) +
                       QStringLiteral("<li>Category: ") + EscapeHtml(e->category);
        if (!e->filemask.isEmpty())
            html += QStringLiteral("<li>File Mask: ") + EscapeHtml(e->filemask);
        if (!e->idbytes.isEmpty())
            html += QStringLiteral("<li>ID Bytes: ") + EscapeHtml(e->idbytes);
        html += QStringLiteral("<li>Updated: ") + EscapeHtml(e->date) + QStringLiteral("</ul>");
        auto *item = new QTreeWidgetItem(Tree);
        item->setData(0, Qt::UserRole, id);
        auto *label = new QLabel(html);
        label->setTextFormat(Qt::RichText);
        label->setMargin(10);
        label->setWordWrap(true);
        Tree->setItemWidget(item, 0, label);
    }
    if (Tree->topLevelItemCount() > 0)
        Tree->setCurrentItem(Tree->topLevelItem(0));
}

int32_t TFormRepositoryAsk::GetSelectedId() const
{
    QTreeWidgetItem *item = Tree->currentItem();
    if (!item)
        item = Tree->topLevelItem(0);
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

void TFormRepositoryAsk::UpdateCheckMarks()
{
    // A single row never gets a mark. With two or more rows, only the current row's label carries
    // the prefix; the prefix is tested before it is added or removed, so repeated calls change
    // nothing.
    const int count = Tree->topLevelItemCount();
    if (count < 2)
        return;
    QTreeWidgetItem *current = Tree->currentItem();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = Tree->topLevelItem(i);
        QLabel *label = ItemLabel(Tree, item);
        if (!label)
            continue;
        const QString text = label->text();
        const bool marked = text.startsWith(CheckPrefix);
        if (item == current && !marked)
            label->setText(CheckPrefix + text);
        else if (item != current && marked)
            label->setText(text.mid(CheckPrefix.size()));
    }
}

void TFormRepositoryAsk::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Tree->doItemsLayout();
    // Starting from 2, the heights of at most the first two rows are added. A row's laid-out rect
    // is used, or the label's size hint while the rect is still empty. For example, rows of 120
    // and 90 give 212; against a 150-pixel tree the dialog grows by 62.
    int wanted = 2;
    const int count = Tree->topLevelItemCount();
    for (int i = 0; i < std::min(count, 2); ++i) {
        QTreeWidgetItem *item = Tree->topLevelItem(i);
        const int rowHeight = Tree->visualItemRect(item).height();
        if (rowHeight > 0)
            wanted += rowHeight;
        else if (QLabel *label = ItemLabel(Tree, item))
            wanted += label->sizeHint().height();
    }
    const int delta = wanted - Tree->height();
    if (delta != 0) {
        int height = this->height() + delta;
        // A long description must not push the buttons off the screen.
        const QScreen *screen = this->screen() ? this->screen() : QApplication::primaryScreen();
        // The height is capped at the screen's available height less the window frame. A window
        // whose bottom then passes the screen's is moved up, but never above the top.
        if (screen) {
            const QRect avail = screen->availableGeometry();
            const int frame = std::max(frameGeometry().height() - geometry().height(), 0);
            height = std::min(height, avail.height() - frame);
            resize(width(), height);
            if (frameGeometry().bottom() > avail.bottom())
                move(x(), std::max(avail.top(), avail.bottom() - frameGeometry().height() + 1));
        } else {
            resize(width(), height);
        }
    }
    Tree->setFocus();
}

void TFormRepositoryAsk::on_ButtonBox_clicked(QAbstractButton *button)
{
    // Install gives Accepted (1), Ignore gives ResultIgnore (11) and Ask me Later gives Rejected
    // (0). Help leaves the dialog open.
    if (button == buttonInstall)
        accept();
    else if (button == buttonIgnore)
        done(ResultIgnore);
    else if (button == buttonLater)
        reject();
    else if (button == buttonHelp)
        on_ActionHelp_triggered();
}

void TFormRepositoryAsk::on_ActionHelp_triggered(bool)
{
    RPageHost::Get()->ShowHelpTopic(QStringLiteral("RepositoryOpen"));
}

void TFormRepositoryAsk::on_Tree_itemDoubleClicked(QTreeWidgetItem *, int)
{
    // Double-clicking accepts at once, installing the entry that GetSelectedId returns.
    accept();
}

void TFormRepositoryAsk::on_Tree_itemSelectionChanged()
{
    UpdateCheckMarks();
}

TFormRepositoryAsk *gFormRepositoryAsk = nullptr;

TFormRepositoryAsk *EnsureRepositoryAskDialog(QWidget *parent)
{
    // The dialog is created only once, with the first parent passed. Later parents are not used.
    if (!gFormRepositoryAsk)
        gFormRepositoryAsk = new TFormRepositoryAsk(
            parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    return gFormRepositoryAsk;
}

int RunRepositoryOffer(const RListUInt64 &ids, const QString &path, QWidget *parent)
{
    // With nothing offered or no repository, 0 is returned without showing the dialog.
    if (ids.Count == 0 || !gRepository)
        return 0;
    TFormRepositoryAsk *dialog = EnsureRepositoryAskDialog(parent);
    dialog->SetEntries(false, ids, path);
    const int result = dialog->exec();
    if (result == QDialog::Accepted) {
        // The terms are asked only while not yet agreed, and agreeing stores it so later offers
        // skip the question. Refusing returns R_CANCELLED and installs nothing.
        if (gConfig && !gConfig->RepositoryTermsUseAgreed) {
            if (!AskRepositoryTerms(0, parent))
                return R_CANCELLED;
            gConfig->RepositoryTermsUseAgreed = 1;
        }
        // The result is 1 only when InstallEntryById returns 0; any failure gives 0.
        return gRepository->InstallEntryById(dialog->GetSelectedId(), true, false, nullptr) == 0
                   ? 1
                   : 0;
    }
    // Every offered id is marked ignored, including any that SetEntries skipped.
    if (result == TFormRepositoryAsk::ResultIgnore)
        for (int i = 0; i < ids.Count; ++i)
            gRepository->SetEntryIgnoredById(int32_t(ids.Items[i]), true);
    return 0;
}
