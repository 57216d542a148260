/*
 * Translates between the stored layout record, held by pointer, and the plain window and file
 * structs, copying field by field both ways. A window is appended first and its group sizes are
 * added afterwards by index, so AddWindowSize needs the index AddWindow returned. Files are
 * appended in call order. The getters return default structs for indices outside the lists, and
 * AddWindowSize drops sizes for unknown windows.
 */
#include "widgets/RWorkspaceLayout.h"

#include "config/RStateBlocks.h"

int RWorkspaceLayout::GetWindowCount() const
{
    return int(m_record->windows.size());
}

int RWorkspaceLayout::GetFileCount() const
{
    return int(m_record->files.size());
}

int RWorkspaceLayout::AddWindow(bool vertical, const QRect &rect, bool visible)
{
    RStoredLayout::Window w;
    // The stored flag is named for the splitter's handles: set for a
    // vertical arrangement of the groups.
    w.layoutHorizontal = vertical ? 1 : 0;
    w.x = rect.x();
    w.y = rect.y();
    w.width = rect.width();
    w.height = rect.height();
    w.visible = visible ? 1 : 0;
    m_record->windows.push_back(w);
    // The new window's index is the last one: 0 for the first window, 1 for the second.
    return int(m_record->windows.size()) - 1;
}

void RWorkspaceLayout::AddWindowSize(int window, int size)
{
    // Sizes for an index outside the window list are dropped without notice.
    if (window >= 0 && window < GetWindowCount())
        m_record->windows[size_t(window)].sizes.push_back(size);
}

RLayoutWindow RWorkspaceLayout::GetWindow(int index) const
{
    RLayoutWindow out;
    if (index < 0 || index >= GetWindowCount())
        return out;
    const RStoredLayout::Window &w = m_record->windows[size_t(index)];
    // Read back from the same flag AddWindow set, so vertical survives the round trip.
    out.vertical = w.layoutHorizontal != 0;
    out.geometry = QRect(w.x, w.y, w.width, w.height);
    out.visible = w.visible != 0;
    out.sizes.assign(w.sizes.begin(), w.sizes.end());
    return out;
}

void RWorkspaceLayout::AddFile(const RLayoutFile &file)
{
    RStoredLayout::File f;
    f.fileName = file.name;
    f.window = file.window;
    f.tabGroup = file.group;
    f.active = file.active ? 1 : 0;
    f.readOnly = file.readOnly ? 1 : 0;
    f.scrollX = file.scrollX;
    // The top line is stored in scrollY, and GetFile reads it back from there.
    f.scrollY = file.topLine;
    f.cursorPos = file.cursorPos;
    f.selStart = file.selStart;
    f.selSize = file.selSize;
    f.selColumnStart = file.selColumnStart;
    f.selColumnSize = file.selColumnSize;
    f.startingAddress = file.startingAddress;
    f.script = file.script;
    f.templateName = file.templateName;
    f.target = file.target;
    f.syntax = file.syntax;
    f.highlights = file.highlights;
    m_record->files.push_back(f);
}

RLayoutFile RWorkspaceLayout::GetFile(int index) const
{
    RLayoutFile out;
    if (index < 0 || index >= GetFileCount())
        return out;
    const RStoredLayout::File &f = m_record->files[size_t(index)];
    out.name = f.fileName;
    out.window = f.window;
    out.group = f.tabGroup;
    out.active = f.active != 0;
    out.readOnly = f.readOnly != 0;
    out.scrollX = f.scrollX;
    out.topLine = f.scrollY;
    out.cursorPos = f.cursorPos;
    out.selStart = f.selStart;
    out.selSize = f.selSize;
    out.selColumnStart = f.selColumnStart;
    out.selColumnSize = f.selColumnSize;
    out.startingAddress = f.startingAddress;
    out.script = f.script;
    out.templateName = f.templateName;
    out.target = f.target;
    out.syntax = f.syntax;
    out.highlights = f.highlights;
    return out;
}

int RWorkspaceLayout::GetCurrentFileIndex() const
{
    return m_record->currentFile;
}

void RWorkspaceLayout::SetCurrentFileIndex(int index)
{
    // Stored without a range check; GetFile returns an empty record for an index outside the file
    // list.
    m_record->currentFile = index;
}
