// Dragging workspace items within and between the Workspace and Project
// panels. A record names its project item by id, which only the current
// project resolves: an item freed or from elsewhere is a path only.
#include "base/threads/RMessages.h"
#include "workspace/RProject.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/RWorkspaceHost.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QMimeData>

namespace {
const QString kDragMime = QStringLiteral("application/x-rtreeworkspaceitemmodeldatalist");
} // namespace

QStringList RTreeWorkspace::mimeTypes() const
{
    return {kDragMime};
}

// Copy only: a move would let the view take the dragged rows out itself
// (or, within one tree, move them without asking the project).
Qt::DropActions RTreeWorkspace::supportedDropActions() const
{
    return Qt::CopyAction;
}

QMimeData *RTreeWorkspace::mimeData(const QList<QTreeWidgetItem *> &) const
{
    // The argument is ignored and the payload is built from the tree's current selection; an empty
    // selection yields no data at all.
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (selected.isEmpty())
        return nullptr;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Records are written from the last selected item to the first. In dropMimeData the last
    // record read, which is the one selected afterwards, is therefore the first item of the
    // selection.
    for (int i = int(selected.size()) - 1; i >= 0; --i) {
        QTreeWidgetItem *item = selected[i];
        // Header rows are left out. A selection of only headers gives an empty payload, which
        // drops with no effect.
        if (!item || item->type() == WORKSPACE_ITEM_HEADER)
            continue;
        QString text = item->text(1);
        // For an open file, text(1) already returns the title through the item's data override.
        // The host's document name for that title replaces it when the host knows one.
        if (item->type() == WORKSPACE_ITEM_OPEN_FILE && Host) {
            const QString name = Host->PageDocumentName(item->text(0));
            if (!name.isEmpty())
                text = name;
        }
        const RProjectItem *q = GetProjectItem(item);
        QTreeWidgetItem *parent = item->parent();
        const int row = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
        // Each record is type, row, text and project item id, with 0 for rows that have no project
        // item; dropMimeData reads the fields back in this order.
        out << qint32(item->type()) << qint32(row) << text << qint64(q ? q->id : 0);
    }
    auto *data = new QMimeData;
    data->setData(kDragMime, bytes);
    return data;
}

bool RTreeWorkspace::dropMimeData(QTreeWidgetItem *parent, int index, const QMimeData *data,
                                  Qt::DropAction)
{
    if (!data || !data->hasFormat(kDragMime))
        return true;
    // A drop with no parent item, onto the tree's top level, is refused.
    if (!parent)
        return false;
    int target = 0;
    RProjectItem *folder = nullptr;
    RProjectItem *folderParent = nullptr;
    // The target comes from the row dropped on: 5 for a project item, which must resolve and
    // becomes the folder with its own parent as folderParent. Other non-header rows give their own
    // type, and headers give their section kind.
    if (parent->type() == WORKSPACE_ITEM_PROJECT) {
        folder = GetProjectItem(parent);
        if (!folder)
            return false;
        target = 5;
        folderParent = GetProjectItem(parent->parent());
    } else if (parent->type() != WORKSPACE_ITEM_HEADER) {
        target = parent->type();
    } else {
        target = GetSectionKind(parent);
    }
    if (target == 5 && !project) {
        ShowStatusWarning(QCoreApplication::translate(
                              "FormWorkspace",
                              "Could not add to project since no project was loaded."),
                          -1);
        return false;
    }
    QByteArray bytes = data->data(kDragMime);
    QDataStream in(&bytes, QIODevice::ReadOnly);
    int changed = 0;
    RProjectItem *lastItem = nullptr;
    bool lastHadItem = false;
    while (!in.atEnd()) {
        qint32 type = 0, row = 0;
        QString text;
        qint64 id = 0;
        in >> type >> row >> text >> id;
        // A truncated or malformed record stops the loop, and records read before it still apply.
        if (in.status() != QDataStream::Ok)
            break;
        RProjectItem *q = project ? project->FindItemById(uint64_t(id)) : nullptr;
        lastHadItem = q != nullptr;
        lastItem = q;
        switch (target) {
        case 1:
            if ((!q || q->type == PROJECT_ITEM_FILE) && Host && !text.isEmpty())
                Host->ActivateOrOpenFile(q ? q->name : text);
            break;
        case 2:
            if (!text.isEmpty())
                AddFavorite(q && q->type == PROJECT_ITEM_FILE ? q->name : text);
            break;
        case 5:
            // Only project rows whose id resolves are moved. Anything else, including a project
            // row whose id no longer resolves, is added as a new file by its text.
            if (q && type == WORKSPACE_ITEM_PROJECT) {
                if (project->MoveItem(q, folder, index, folderParent) >= 0)
                    ++changed;
            } else if (!text.isEmpty()) {
                if (project->AddFileAt(text, folder, index, folderParent) >= 0)
                    ++changed;
            }
            break;
        default:
            break;
        }
    }
    // Without a host, the tree marks the project itself and reloads it through SetProject. The
    // last record read, which is the first selected item, is then selected if it resolved.
    if (changed > 0) {
        if (Host) {
            Host->SetProjectModified();
            Host->RefreshProjectViews();
        } else {
            project->modified = 1;
            SetProject(project);
        }
        if (lastHadItem && lastItem)
            SelectProjectItem(lastItem);
    }
    return true;
}
