#pragma once
// The template or script list of the repository browser: the built, sorted
// list of index entries, grouped under category rows when sorted by
// category. Rows answer from their entry, so a fill of tens of thousands of
// entries stores one pointer and id per row. Entries die with a reload of
// the index: rows then answer their id only, until the list is rebuilt.
#include <QAbstractItemModel>
#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <vector>

class RRepositoryEntry;

class RRepositoryTreeModel : public QAbstractItemModel
{
public:
    RRepositoryTreeModel(const QString &header, QObject *parent);

    // Rebuilding: BeginFill, Add for each entry in order, EndFill. With
    // `grouped`, entries of a category (whatever its case) share one row
    // under its first spelling; entries without one stay on top.
    void BeginFill(bool grouped, uint32_t generation, const QFont &categoryFont);
    void Add(const RRepositoryEntry *entry);
    void EndFill();

    // Colours of the category rows.
    void SetCategoryColors(const QColor &text, const QColor &back);
    // Repaints the row after its entry changed state.
    void RowChanged(const QModelIndex &index);

    // 0 for category rows and invalid indexes.
    int32_t IdOf(const QModelIndex &index) const;
    QModelIndex IndexOfId(int32_t id) const;
    QModelIndex IndexOfName(const QString &name) const;
    // The index of the n-th entry added since BeginFill.
    QModelIndex IndexOfEntry(int n) const;
    bool IsCategory(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row
    {
        const RRepositoryEntry *entry;
        int32_t id;
        int32_t top; // its top-level row, or its category's
    };
    // A top-level row: one entry (count -1) or a category over `count`
    // entries from `first`.
    struct Top
    {
        int32_t first;
        int32_t count;
        QString category;
    };
    const RRepositoryEntry *Live(const Row &row) const;
    const Row *RowOf(const QModelIndex &index) const;

    std::vector<Row> m_rows;
    std::vector<Top> m_tops;
    bool m_grouped = false;
    uint32_t m_generation = 0;
    QFont m_categoryFont;
    QColor m_categoryText{Qt::black};
    QColor m_categoryBack{235, 235, 235};
    QString m_header;
};
