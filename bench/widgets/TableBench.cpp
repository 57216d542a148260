// Result-table text: the CSV export of a large model and the clipboard text
// of a block of cells, each against a loop that only reads the roles they
// read (export text, display text, marker flag) of every cell; and the
// export at twice the rows against once.
#include "Bench.h"
#include "BenchWidgets.h"

#include "base/threads/RProgress.h"
#include "widgets/RTableView.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using orvobench::BestOfPairs;

// Cells made on demand: numbers, names and now and then a comma or quote;
// every seventh cell has an export text of its own.
class CellModel : public QAbstractTableModel
{
public:
    explicit CellModel(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 5;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int r = index.row(), c = index.column();
        switch (role) {
        case Qt::DisplayRole:
            switch (c) {
            case 0: return QString::number(r);
            case 1: return QStringLiteral("item_%1").arg(r % 1000);
            case 2: return (r % 13 == 0) ? QStringLiteral("a, \"b\"") : QStringLiteral("0x%1").arg(r, 8, 16, QLatin1Char('0'));
            case 3: return QStringLiteral("uint32");
            default: return QString::number(r * 7 % 100000);
            }
        case ExportTextRole:
            return ((r + c) % 7 == 0) ? QVariant(QStringLiteral("exported")) : QVariant();
        case MarkupFlagRole:
            return 0;
        default:
            return QVariant();
        }
    }
    QVariant headerData(int section, Qt::Orientation, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("Column %1").arg(section)) : QVariant();
    }

private:
    int m_rows;
};

// Reads the three roles of every cell, as the text routines do at least.
size_t ReadRoles(const QAbstractItemModel &model)
{
    size_t sum = 0;
    const int rows = model.rowCount(), columns = model.columnCount();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const QModelIndex index = model.index(r, c);
            sum += model.data(index, ExportTextRole).toString().size();
            sum += model.data(index, Qt::DisplayRole).toString().size();
            sum += model.data(index, MarkupFlagRole).toInt();
        }
    return sum;
}

struct Fixture
{
    Fixture()
    {
        orvobench::WidgetApp();
        RProgress::CreateAll();
    }
    QTemporaryDir dir;
};

int TableCsvVsRoles()
{
    Fixture f;
    CellModel model(1000000);
    RTableView view;
    view.setModel(&model);
    const QString path = f.dir.filePath(QStringLiteral("table.csv"));
    const auto [ours, base] = BestOfPairs([&] { ExportTableCSV(&view, path); },
                                          [&] { orvobench::Keep(ReadRoles(model)); }, 3);
    orvobench::Report("table_csv_vs_roles", ours * 1e3, base * 1e3, "ms");
    return QFile::exists(path) ? 0 : 1;
}

int TableCsv2mVs1m()
{
    Fixture f;
    CellModel big(2000000), small(1000000);
    RTableView bigView, smallView;
    bigView.setModel(&big);
    smallView.setModel(&small);
    const QString bigPath = f.dir.filePath(QStringLiteral("big.csv"));
    const QString smallPath = f.dir.filePath(QStringLiteral("small.csv"));
    const auto [ours, base] = BestOfPairs([&] { ExportTableCSV(&bigView, bigPath); },
                                          [&] { ExportTableCSV(&smallView, smallPath); }, 5);
    orvobench::Report("table_csv_2m_vs_1m", ours * 1e3, base * 1e3, "ms");
    return 0;
}

int TableCopyVsRoles()
{
    Fixture f;
    CellModel model(100000);
    RTableView view;
    view.setModel(&model);
    const auto [ours, base] = BestOfPairs(
        [&] { orvobench::Keep(GetTableRangeText(&view, 0, 0, 100000, 5, QLatin1Char('\t'), true, false)); },
        [&] { orvobench::Keep(ReadRoles(model)); }, 7);
    orvobench::Report("table_copy_vs_roles", ours * 1e3, base * 1e3, "ms");
    return 0;
}

} // namespace

ORVO_BENCH(TableCsvVsRoles);
ORVO_BENCH(TableCsv2mVs1m);
ORVO_BENCH(TableCopyVsRoles);
