#pragma once
// The saved arrangement of the editor area's windows, groups and pages, as
// the tab-group stacks write and read it: window records (orientation,
// geometry, visibility, group sizes) and file records, over the layout
// record that the configuration file stores. Only this class touches that
// record's fields.
#include <QRect>
#include <QString>
#include <vector>

struct RStoredLayout;

struct RLayoutWindow
{
    bool vertical = false; // groups stacked one above the other
    QRect geometry;
    bool visible = true;
    std::vector<int> sizes;
};

struct RLayoutFile
{
    QString name;
    int window = 0;
    int group = 0;
    bool active = false; // the current tab of its group
    bool readOnly = false;
    qint64 scrollX = 0;
    qint64 topLine = 0;
    qint64 cursorPos = 0;
    qint64 selStart = 0;
    qint64 selSize = 0;
    double selColumnStart = -1;
    double selColumnSize = -1;
    qint64 startingAddress = 0;
    QString script, templateName, target, syntax, highlights;
};

class RWorkspaceLayout
{
public:
    explicit RWorkspaceLayout(RStoredLayout &record) : m_record(&record) {}

    int GetWindowCount() const;
    int GetFileCount() const;
    // Appends a window record with an empty size list; its index.
    int AddWindow(bool vertical, const QRect &rect, bool visible);
    void AddWindowSize(int window, int size);
    // The window record at the index (an empty record outside the list).
    RLayoutWindow GetWindow(int index) const;
    void AddFile(const RLayoutFile &file);
    RLayoutFile GetFile(int index) const;
    int GetCurrentFileIndex() const;
    void SetCurrentFileIndex(int index);
    // The record the layout reads and writes.
    RStoredLayout *Record() const { return m_record; }

private:
    RStoredLayout *m_record;
};
