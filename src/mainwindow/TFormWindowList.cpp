/*
 * Builds and runs a one-list chooser over the open editor pages or the runnable templates. SetMode
 * resets the dialog's state and clears the list, then refills it through FillWindows or
 * FillTemplates. Each row comes from AddEntry, which keeps the entry text and the path in item
 * data roles as well as in the shown columns. After the dialog closes, callers read the choice
 * with GetSelectedEntry, GetSelectedFileName or FindSelectedFile, and a path set by Browse
 * (m_browsed) takes precedence over the tree row in all three. OK is enabled only while there is a
 * current row or a browsed path.
 */
#include "mainwindow/TFormWindowList.h"

#include "base/files/RPathUtils.h"
#include "config/RConfig.h"
#include "config/RConfigFolders.h"
#include "config/RFileInterface.h"
#include "config/RTemplateEntry.h"
#include "document/RFile.h"
#include "mainwindow/RMainWindowServices.h"
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Item data: the page title or template path the entry stands for.
constexpr int kEntryRole = Qt::UserRole;
// The full path lives in its own role, so readers depend on item data and not on column text that
// a fill may reshape.
constexpr int kPathRole = Qt::UserRole + 1;
// The page a window entry stands for: two pages may carry one title.
constexpr int kPageRole = Qt::UserRole + 2;

// A missing global editor list reads as no page, and At may give null for a slot; both callers
// skip a null page.
TFormEdit *WindowListPage(int i)
{
    return gEditorList ? gEditorList->At<TFormEdit>(i) : nullptr;
}

// With no global editor list the count is zero, so both fill loops run no passes.
int WindowListPageCount()
{
    return gEditorList ? gEditorList->GetCount() : 0;
}
} // namespace

// Lays out a wrapping caption, a stretching three-column tree (name, kind, path) and a button row
// with Browse at the left and OK/Cancel at the right. Browse has auto-default turned off and OK is
// the default, so Return accepts the dialog rather than opening the file dialog.
TFormWindowList::TFormWindowList(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormWindowList"));
    setWindowTitle(QStringLiteral("Windows"));
    resize(560, 360);
    setSizeGripEnabled(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(8);

    LabelCaption = new QLabel(this);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    LabelCaption->setWordWrap(true);
    outer->addWidget(LabelCaption);

    TreeEntries = new QTreeWidget(this);
    TreeEntries->setObjectName(QStringLiteral("TreeEntries"));
    TreeEntries->setRootIsDecorated(false);
    TreeEntries->setUniformRowHeights(true);
    TreeEntries->setAllColumnsShowFocus(true);
    TreeEntries->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeEntries->setColumnCount(3);
    TreeEntries->header()->setStretchLastSection(true);
    TreeEntries->header()->setSectionsMovable(false);
    outer->addWidget(TreeEntries, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    ButtonBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
    ButtonBrowse->setObjectName(QStringLiteral("ButtonBrowse"));
    ButtonBrowse->setAutoDefault(false);
    buttons->addWidget(ButtonBrowse);
    buttons->addStretch(1);
    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    ButtonOk = new QPushButton(QStringLiteral("&OK"), this);
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ButtonBox->addButton(ButtonOk, QDialogButtonBox::AcceptRole);
    ButtonBox->addButton(ButtonCancel, QDialogButtonBox::RejectRole);
    ButtonOk->setDefault(true);
    buttons->addWidget(ButtonBox);
    outer->addLayout(buttons);

    connect(ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ButtonBrowse, &QPushButton::clicked, this, &TFormWindowList::On_ButtonBrowse_clicked);
    connect(TreeEntries, &QTreeWidget::itemSelectionChanged, this,
            &TFormWindowList::On_SelectionChanged);
    // itemActivated fires on a double click or Return on a row and accepts the dialog at once.
    connect(TreeEntries, &QTreeWidget::itemActivated, this, &TFormWindowList::On_ItemActivated);
}

// Column 0 shows the text, column 1 the kind and column 2 the path (also as its tooltip). The
// roles hold the unaltered text and path, so a caller can reshape column 0, as FillWindows does,
// without changing what GetSelectedEntry returns.
QTreeWidgetItem *TFormWindowList::AddEntry(const QString &text, const QString &path,
                                           const QString &where)
{
    auto *item = new QTreeWidgetItem(TreeEntries);
    item->setText(0, text);
    item->setText(1, where);
    item->setText(2, path);
    item->setToolTip(2, path);
    item->setData(0, kEntryRole, text);
    item->setData(0, kPathRole, path);
    return item;
}

void TFormWindowList::FillWindows(bool runTargets, const QString &templateName)
{
    TreeEntries->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Edit As"),
                                  QStringLiteral("Path")});
    for (int i = 0; i < WindowListPageCount(); ++i) {
        TFormEdit *page = WindowListPage(i);
        if (!page)
            continue;
        // A template runs on data: template pages are not targets.
        if (runTargets && page->IsTemplateInterface())
            continue;
        const QString title = page->GetTitle();
        const QString path = page->GetFileName();
        // The '&' mnemonic markers are removed from the interface name, so a name written "&Hex"
        // shows as "Hex".
        QString editAs = page->GetInterface() ? page->GetInterface()->name : QString();
        editAs.remove(QLatin1Char('&'));
        QTreeWidgetItem *item = AddEntry(title, path, editAs);
        // The page pointer lets FindSelectedFile return this exact page even when two pages share
        // a title; it is checked against the editor list again before use.
        item->setData(0, kPageRole, QVariant::fromValue(static_cast<void *>(page)));
        // The list shows the bare file name; the entry stays the title.
        item->setText(0, ExtractFileName(title));
        // Only window mode preselects the current editor; in run-target mode SetMode later falls
        // back to the first row.
        if (page == gCurrentEditor && !runTargets)
            TreeEntries->setCurrentItem(item);
    }
    Q_UNUSED(templateName);
}

// One QSet of paths removes duplicates across both loops. Because open template pages are added
// first, a file that is open and also in the settings' list appears once, as "Open".
void TFormWindowList::FillTemplates()
{
    TreeEntries->setHeaderLabels({QStringLiteral("Template"), QStringLiteral("Source"),
                                  QStringLiteral("Path")});
    QSet<QString> listed;
    // Open template pages first: they run with their unsaved content.
    for (int i = 0; i < WindowListPageCount(); ++i) {
        TFormEdit *page = WindowListPage(i);
        if (!page || !page->IsTemplateInterface())
            continue;
        const QString path = page->GetFileName();
        if (listed.contains(path))
            continue;
        listed.insert(path);
        AddEntry(ExtractFileName(path), path, QStringLiteral("Open"));
    }
    // Without settings, only the open template pages are listed.
    if (!gConfig)
        return;
    for (int i = 0; i < gConfig->Templates.Count; ++i) {
        auto *entry = gConfig->Templates.At<RTemplateEntry>(i);
        if (!entry)
            continue;
        // Entries whose expanded file name is empty are skipped; the listed text is the entry's
        // name and not its file name.
        const QString path = entry->GetExpandedFileName();
        if (path.isEmpty() || listed.contains(path))
            continue;
        listed.insert(path);
        AddEntry(entry->name, path, QStringLiteral("Template List"));
    }
}

void TFormWindowList::SetMode(int mode, const QString &fileName, int options)
{
    m_mode = mode;
    m_options = options;
    m_fileName = fileName;
    // The browsed path is cleared so that a Browse choice from an earlier use cannot become this
    // use's result.
    m_browsed.clear();
    TreeEntries->clear();
    // Browse is offered only in template mode.
    ButtonBrowse->setVisible(mode == ModeTemplates);
    switch (mode) {
    case ModeRunTarget:
        setWindowTitle(QStringLiteral("Run Template"));
        LabelCaption->setText(
            fileName.isEmpty()
                ? QStringLiteral("Select the file to run the template on:")
                : QStringLiteral("Select the file to run the template '") +
                      ExtractFileName(fileName) + QStringLiteral("' on:"));
        FillWindows(true, fileName);
        break;
    case ModeTemplates:
        setWindowTitle(QStringLiteral("Run Template"));
        LabelCaption->setText(
            fileName.isEmpty()
                ? QStringLiteral("Select the template to run:")
                : QStringLiteral("Select the template to run on '") + ExtractFileName(fileName) +
                      QStringLiteral("':"));
        FillTemplates();
        break;
    default:
        setWindowTitle(QStringLiteral("Windows"));
        LabelCaption->setText(QStringLiteral("Select a window to activate:"));
        FillWindows(false, QString());
        break;
    }
    // The name and kind columns fit their texts with room to breathe.
    for (int column = 0; column < 2; ++column) {
        TreeEntries->resizeColumnToContents(column);
        // Each of the first two columns gets 24 px added after fitting; the path column stretches
        // to fill the rest.
        TreeEntries->setColumnWidth(column, TreeEntries->columnWidth(column) + 24);
    }
    // Falls back to the first row, so OK starts enabled whenever the list has at least one entry.
    if (!TreeEntries->currentItem() && TreeEntries->topLevelItemCount() > 0)
        TreeEntries->setCurrentItem(TreeEntries->topLevelItem(0));
    On_SelectionChanged();
}

QString TFormWindowList::GetSelectedEntry() const
{
    // A browsed path wins; otherwise the role text, which for a page is its full title and not the
    // bare file name shown.
    if (!m_browsed.isEmpty())
        return m_browsed;
    QTreeWidgetItem *item = TreeEntries->currentItem();
    return item ? item->data(0, kEntryRole).toString() : QString();
}

QString TFormWindowList::GetSelectedFileName() const
{
    if (!m_browsed.isEmpty())
        return m_browsed;
    QTreeWidgetItem *item = TreeEntries->currentItem();
    return item ? item->data(0, kPathRole).toString() : QString();
}

TFormEdit *TFormWindowList::FindSelectedFile() const
{
    // The entry's own page while it is still open; the title only for a
    // page that closed meanwhile.
    if (m_browsed.isEmpty())
        if (QTreeWidgetItem *item = TreeEntries->currentItem()) {
            void *page = item->data(0, kPageRole).value<void *>();
            // The pointer is used only while it is still in the editor list, so a page that closed
            // while the dialog was open is never returned.
            if (page && gEditorList && gEditorList->IndexOf(page) >= 0)
                return static_cast<TFormEdit *>(page);
        }
    // Falls back to a lookup by entry text. For a browsed file that text is the browsed path.
    const QString entry = GetSelectedEntry();
    if (entry.isEmpty() || !gMainWindow)
        return nullptr;
    return gMainWindow->FindEditorByFileName(entry);
}

void TFormWindowList::SetBrowsedFile(const QString &path)
{
    m_browsed = path;
    On_SelectionChanged();
}

void TFormWindowList::On_ButtonBrowse_clicked()
{
    // The start folder is the selected entry's folder, but whenever settings exist it is replaced
    // by the settings' initial folder, given the current file's folder.
    QString start = QFileInfo(GetSelectedFileName()).absolutePath();
    if (gConfig)
        start = gConfig->GetInitialDirectory(R_DIALOG_OPEN_TEMPLATE,
                                             gCurrentFile ? ExtractFilePath(gCurrentFile->Name(),
                                                                            true)
                                                          : QString());
    const QString name = RFileDialog::GetOpenFileName(this, QStringLiteral("Open Template"), start,
                                                      TFormOrvoEd::GetTemplateFilesFilter());
    // A cancelled file dialog leaves the dialog open and its state unchanged.
    if (name.isEmpty())
        return;
    if (gConfig)
        gConfig->RememberDirectory(R_DIALOG_OPEN_TEMPLATE, ExtractFilePath(name, true));
    // The path is stored before accept(), so the readers see it as soon as exec() returns.
    SetBrowsedFile(name);
    accept();
}

void TFormWindowList::On_SelectionChanged()
{
    // Keeps OK usable exactly when there is something to return.
    ButtonOk->setEnabled(!m_browsed.isEmpty() || TreeEntries->currentItem() != nullptr);
}

void TFormWindowList::On_ItemActivated(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column);
    if (item) {
        // Activating a row clears any browsed path, so the activated row becomes the result.
        m_browsed.clear();
        TreeEntries->setCurrentItem(item);
        accept();
    }
}
