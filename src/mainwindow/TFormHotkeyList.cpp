/*
 * Shows the program's shortcuts in a three-column tree of group, command and keys. The constructor
 * builds the tree and two buttons; Fill must then be called, and can be called again because it
 * clears the tree first. Rows come from the main window's direct-child actions, from the editor
 * actions under the same parent as ActionEditorMoveToNextChar, and from the non-action entries of
 * a shortcut table. They are sorted by group and then by name. The Change Shortcuts button ends
 * the dialog with ResultChangeShortcuts, which is neither accept nor reject.
 */
#include "mainwindow/TFormHotkeyList.h"

#include "base/containers/RList.h"
#include "base/text/RTextUtils.h"
#include "config/RNewFileType.h"
#include "editor/REditActions.h"
#include "mainwindow/TFormOrvoEd.h"
#include "mainwindow/customize/RShortcuts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Display name of a command: StripAmpersands is applied, then a trailing "..." is chopped, so
// "Save As..." gives "Save As".
QString ActionName(const QAction *action)
{
    QString text = StripAmpersands(action->text());
    if (text.endsWith(QLatin1String("...")))
        text.chop(3);
    return text;
}
} // namespace

TFormHotkeyList::TFormHotkeyList(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormHotkeyList"));
    setWindowTitle(QStringLiteral("Shortcut List"));
    resize(560, 520);
    auto *layout = new QVBoxLayout(this);
    TreeShortcuts = new QTreeWidget(this);
    TreeShortcuts->setObjectName(QStringLiteral("TreeShortcuts"));
    TreeShortcuts->setColumnCount(3);
    TreeShortcuts->setHeaderLabels(
        {QStringLiteral("Group"), QStringLiteral("Action"), QStringLiteral("Shortcut")});
    TreeShortcuts->setRootIsDecorated(false);
    TreeShortcuts->setSortingEnabled(false);
    TreeShortcuts->header()->setStretchLastSection(true);
    layout->addWidget(TreeShortcuts);
    auto *buttons = new QHBoxLayout;
    ButtonChange = new QPushButton(QStringLiteral("&Change Shortcuts..."), this);
    ButtonChange->setObjectName(QStringLiteral("ButtonChange"));
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setDefault(true);
    buttons->addWidget(ButtonChange);
    buttons->addStretch(1);
    buttons->addWidget(ButtonClose);
    layout->addLayout(buttons);
    // exec() then returns 10, which differs from both Accepted (1) and Rejected (0).
    connect(ButtonChange, &QPushButton::clicked, this, [this] { done(ResultChangeShortcuts); });
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Skips the six-character "Action" prefix and takes the next character plus the lower-case run
// after it. For example, "ActionFileOpen" gives "File", "ActionTemplateRunPopup" gives
// "Templates", and "ActionWindowsMinimize" gives "Window". A name of six characters or fewer gives
// an empty group.
QString TFormHotkeyList::GroupOfAction(const QString &objectName)
{
    if (objectName.size() <= 6)
        return QString();
    QString group = objectName.mid(6, 1);
    for (int i = 7; i < objectName.size() && !objectName.at(i).isUpper(); ++i)
        group += objectName.at(i);
    if (group == QLatin1String("Template") || group == QLatin1String("Script"))
        group += QLatin1Char('s');
    else if (group == QLatin1String("Windows"))
        group.chop(1);
    return group;
}

void TFormHotkeyList::Fill(const RList &table, int keysOnly)
{
    struct Row
    {
        QString group, action, keys;
    };
    QList<Row> rows;
    // With neither a test window nor gMainWindow, only the table's entries are listed.
    QMainWindow *window = m_window ? m_window : static_cast<QMainWindow *>(gMainWindow);
    if (window) {
        QList<QAction *> actions =
            window->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly);
        // The editor's moves and deletes are process-wide, owned elsewhere,
        // but their keys are the window's as much as any command's.
        if (QObject *owner = ActionEditorMoveToNextChar ? ActionEditorMoveToNextChar->parent()
                                                        : nullptr)
            for (QAction *a : owner->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
                if (a->objectName().startsWith(QLatin1String("ActionEditor")) &&
                    !actions.contains(a))
                    actions << a;
        for (QAction *action : actions) {
            const QString name = action->objectName();
            // Actions the platform does not offer carry the status tip "1".
            if (!name.startsWith(QLatin1String("Action")) || action->statusTip() == QLatin1String("1") ||
                action->text().isEmpty())
                continue;
            QStringList keys;
            // An action with several shortcuts shows them all in native text, joined by ", ".
            for (const QKeySequence &k : action->shortcuts())
                keys << k.toString(QKeySequence::NativeText);
            if (keysOnly && keys.isEmpty())
                continue;
            rows.append({GroupOfAction(name), ActionName(action), keys.join(QStringLiteral(", "))});
        }
    }
    for (int i = 0; i < table.Count; ++i) {
        auto *entry = table.At<RShortcutRecord>(i);
        // Null entries and entries of kind R_SHORTCUT_ACTION are skipped, so the table adds only
        // its other kinds.
        if (!entry || entry->kind == R_SHORTCUT_ACTION || (keysOnly && entry->keys.isEmpty()))
            continue;
        rows.append({CategoryOfEntry(entry), StripAmpersands(entry->command), entry->keys});
    }
    // Compares group first and then name, both case-insensitively. Rows equal on both keep their
    // insertion order, so window actions stay before table entries.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        const int g = QString::compare(a.group, b.group, Qt::CaseInsensitive);
        return g != 0 ? g < 0 : QString::compare(a.action, b.action, Qt::CaseInsensitive) < 0;
    });
    TreeShortcuts->clear();
    QList<QTreeWidgetItem *> items;
    for (const Row &r : rows)
        items.append(new QTreeWidgetItem(QStringList{r.group, r.action, r.keys}));
    TreeShortcuts->addTopLevelItems(items);
    // Only the group and command columns are fitted; the keys column stretches as the last
    // section.
    for (int c = 0; c < 2; ++c)
        TreeShortcuts->resizeColumnToContents(c);
}
