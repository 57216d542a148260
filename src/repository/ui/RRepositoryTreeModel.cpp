/*
 * Two-level Qt item model over flat vectors built between BeginFill and EndFill. m_rows holds one
 * entry pointer and id per added entry, in order. m_tops holds the top-level rows: each is one
 * entry (count -1) or a category over consecutive rows. An index stores its level in internalId: 0
 * for a top-level row, or category position + 1 for a child, so parent and RowOf need no search.
 * Entry pointers are read only through Live, which drops them once the repository's generation
 * differs from the fill's.
 */
#include "repository/ui/RRepositoryTreeModel.h"

#include "repository/RRepository.h"

#include <QBrush>
#include <QIcon>

namespace {

const QIcon &StateIcon(const RRepositoryEntry *entry)
{
    // Built once on first use and shared by every model.
    static const QIcon icons[] = {
        QIcon(QStringLiteral(":/Icons/resources/empty_16.png")),
        QIcon(QStringLiteral(":/Icons/resources/RepositoryUpdate_16.png")),
        QIcon(QStringLiteral(":/Icons/resources/Repository_16.png"))};
    // A file that is not installed gets the empty icon. An installed one gets the update icon when
    // REPOS_FLAG_UPDATE is set, else the plain repository icon.
    const bool installed = entry->flags & REPOS_FLAG_INSTALLED;
    return icons[!installed ? 0 : (entry->flags & REPOS_FLAG_UPDATE) ? 1 : 2];
}

} // namespace

RRepositoryTreeModel::RRepositoryTreeModel(const QString &header, QObject *parent)
    : QAbstractItemModel(parent), m_header(header)
{}

void RRepositoryTreeModel::BeginFill(bool grouped, uint32_t generation, const QFont &categoryFont)
{
    // The reset must begin before the vectors are cleared, so views drop their indexes before the
    // rows vanish. EndFill closes the reset.
    beginResetModel();
    m_rows.clear();
    m_tops.clear();
    m_grouped = grouped;
    m_generation = generation;
    m_categoryFont = categoryFont;
}

void RRepositoryTreeModel::Add(const RRepositoryEntry *entry)
{
    const int32_t at = int32_t(m_rows.size());
    // Only neighbouring entries are grouped. A new group starts when the previous top is a single
    // entry or has a different category, compared without case, so entries must be added sorted by
    // category. Example: A, a, B gives a group "A" of two, then "B"; A, none, A gives two "A"
    // groups.
    if (m_grouped && !entry->category.isEmpty()) {
        Top *last = m_tops.empty() ? nullptr : &m_tops.back();
        if (!last || last->count < 0 ||
            (last->category != entry->category &&
             last->category.compare(entry->category, Qt::CaseInsensitive) != 0)) {
            m_tops.push_back({at, 0, entry->category});
            last = &m_tops.back();
        }
        ++last->count;
    } else {
        m_tops.push_back({at, -1, QString()});
    }
    // top is the last pushed top: the row's own top-level row, or its category's.
    m_rows.push_back({entry, entry->id, int32_t(m_tops.size()) - 1});
}

void RRepositoryTreeModel::EndFill()
{
    endResetModel();
}

void RRepositoryTreeModel::SetCategoryColors(const QColor &text, const QColor &back)
{
    m_categoryText = text;
    m_categoryBack = back;
    // Only top-level rows take these colours, so only they are announced as changed.
    if (!m_tops.empty())
        emit dataChanged(index(0, 0), index(int(m_tops.size()) - 1, 0),
                         {Qt::ForegroundRole, Qt::BackgroundRole});
}

void RRepositoryTreeModel::RowChanged(const QModelIndex &index)
{
    // Indexes from another model are ignored.
    if (index.isValid() && index.model() == this)
        emit dataChanged(index, index);
}

const RRepositoryEntry *RRepositoryTreeModel::Live(const Row &row) const
{
    // Null with no repository or after a reload of the index changed its generation. Callers must
    // check before reading the entry.
    return gRepository && gRepository->GetEntriesGeneration() == m_generation ? row.entry : nullptr;
}

const RRepositoryTreeModel::Row *RRepositoryTreeModel::RowOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    // A top-level index maps to a row only when it is a single entry; category rows have none. A
    // child's internalId minus 1 names its category, and its row counts from that category's
    // first. Example: category at top 2 with first 5: child row 1 has internalId 3 and maps to
    // m_rows[6].
    if (index.internalId() == 0) {
        const Top &top = m_tops[size_t(index.row())];
        return top.count < 0 ? &m_rows[size_t(top.first)] : nullptr;
    }
    const Top &top = m_tops[size_t(index.internalId() - 1)];
    return &m_rows[size_t(top.first + index.row())];
}

int32_t RRepositoryTreeModel::IdOf(const QModelIndex &index) const
{
    const Row *row = RowOf(index);
    return row ? row->id : 0;
}

QModelIndex RRepositoryTreeModel::IndexOfEntry(int n) const
{
    if (n < 0 || size_t(n) >= m_rows.size())
        return {};
    // Inverse of RowOf. With n 6 in the category at top 2 from first 5, the result is child row 1
    // with internalId 3. A single-entry top gives top-level row t with internalId 0.
    const int32_t t = m_rows[size_t(n)].top;
    const Top &top = m_tops[size_t(t)];
    if (top.count < 0)
        return createIndex(t, 0, quintptr(0));
    return createIndex(n - top.first, 0, quintptr(t) + 1);
}

QModelIndex RRepositoryTreeModel::IndexOfId(int32_t id) const
{
    // Ids below 1 never match; otherwise the search is linear over all rows.
    if (id < 1)
        return {};
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return IndexOfEntry(int(i));
    return {};
}

QModelIndex RRepositoryTreeModel::IndexOfName(const QString &name) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (const RRepositoryEntry *e = Live(m_rows[i]); e && e->filename == name)
            return IndexOfEntry(int(i));
    return {};
}

bool RRepositoryTreeModel::IsCategory(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.internalId() == 0 &&
           m_tops[size_t(index.row())].count >= 0;
}

QModelIndex RRepositoryTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    // Children exist only under category rows, and only up to that category's count.
    if (!parent.isValid())
        return size_t(row) < m_tops.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (!IsCategory(parent) || row >= m_tops[size_t(parent.row())].count)
        return {};
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex RRepositoryTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Inverse of index(): the child's internalId minus 1 is its parent's top-level row.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int RRepositoryTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_tops.size());
    return IsCategory(parent) ? m_tops[size_t(parent.row())].count : 0;
}

int RRepositoryTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool RRepositoryTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant RRepositoryTreeModel::data(const QModelIndex &index, int role) const
{
    // Grouped, every top-level row takes the category colours, also an
    // entry without a category.
    if (m_grouped && index.isValid() && index.internalId() == 0) {
        if (role == Qt::ForegroundRole)
            return QBrush(m_categoryText);
        if (role == Qt::BackgroundRole)
            return QBrush(m_categoryBack);
    }
    if (IsCategory(index)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return m_tops[size_t(index.row())].category;
        case Qt::FontRole: return m_categoryFont;
        default: return {};
        }
    }
    const Row *row = RowOf(index);
    if (!row)
        return {};
    // The id is stored in the row, so it is answered even for a stale entry. The name and icon
    // need a live entry.
    if (role == Qt::UserRole)
        return row->id;
    const RRepositoryEntry *e = Live(*row);
    if (!e)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return e->filename;
    if (role == Qt::DecorationRole)
        return StateIcon(e);
    return {};
}

QVariant RRepositoryTreeModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_header;
    return {};
}

Qt::ItemFlags RRepositoryTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Entry rows are marked as never having children, so views need not ask.
    return IsCategory(index) ? flags : flags | Qt::ItemNeverHasChildren;
}
