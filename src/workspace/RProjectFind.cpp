/*
 * Converts the project tree into the item list that find in files searches, and keeps one copy of
 * that list that the GUI thread replaces and the search worker copies out under one mutex. The
 * list is built before the lock is taken, so the lock covers only the swap or the copy.
 */
#include "search/RFindHost.h"
#include "workspace/RProject.h"

#include <mutex>

namespace {
// Only plain folders are recursed into. A live folder yields a single Folder entry with its
// directory and masks, not its scanned children.
void ProjectFindLevel(const RProjectItemList &items, std::vector<RFindProjectItem> &out)
{
    for (const RProjectItem *item : items) {
        RFindProjectItem f;
        switch (item->type) {
        case PROJECT_ITEM_FILE:
            f.kind = RFindProjectItem::File;
            f.path = item->name;
            break;
        case PROJECT_ITEM_FOLDER:
            f.kind = RFindProjectItem::Group;
            ProjectFindLevel(item->children, f.children);
            break;
        case PROJECT_ITEM_LIVE_FOLDER:
            f.kind = RFindProjectItem::Folder;
            f.path = item->dir;
            f.masks = item->filter;
            f.recursive = item->subdirs != 0;
            break;
        default:
            // Live subfolders are walked with their live folder.
            continue;
        }
        out.push_back(std::move(f));
    }
}
} // namespace

std::vector<RFindProjectItem> ProjectFindItems(const RProject &project)
{
    std::vector<RFindProjectItem> out;
    ProjectFindLevel(project.items, out);
    return out;
}

namespace {
std::mutex gProjectFindMutex;
bool gProjectFindOpen = false;
std::vector<RFindProjectItem> gProjectFindItems;
} // namespace

void SetFindProjectSnapshot(const RProject *project)
{
    std::vector<RFindProjectItem> items;
    if (project)
        items = ProjectFindItems(*project);
    std::lock_guard<std::mutex> lock(gProjectFindMutex);
    gProjectFindOpen = project != nullptr;
    // The old list ends up in items and is freed after the lock is released, because the lock
    // guard was declared later and is destroyed first.
    gProjectFindItems.swap(items);
}

bool CopyFindProjectSnapshot(std::vector<RFindProjectItem> &out)
{
    std::lock_guard<std::mutex> lock(gProjectFindMutex);
    out = gProjectFindItems;
    return gProjectFindOpen;
}
