#pragma once
// The item models behind the two find result grids and the one builder of
// their cell texts. The models keep no data: every call reads the shown
// result set and its panel's display settings, under the set's lock, so a
// worker may fill the set meanwhile; the panels reset the models only on the
// search's queued notifications.
#include "base/Types.h"

#include <QAbstractTableModel>
#include <QString>

class RFindRanges;
struct ROutputGridState;

// What a model reads of its panel.
class RFindResultsSource
{
public:
    virtual ~RFindResultsSource();
    // The set the grid shows, or null.
    virtual RFindRanges *ShownResults() const = 0;
    // Column formats and the two address formats.
    virtual const ROutputGridState &GridSettings() const = 0;
};

// The text of a value in one of the address formats of the result panels;
// format 4 is a line counted from 0, written from 1; 7 is not offered.
QString FormatFindAddress(Rint64 value, int format, Rint64 sectorSize);

// Kind 1 is the Find Results panel, kind 2 the Find in Files panel; full asks
// for the export text.
QString GetFindCellText(const RFindResultsSource *panel, RFindRanges *set, int column, int row,
                        int kind, int full);
bool IsMarkupCell(RFindRanges *set, int column, int row, int kind);

class RFindTableModelBase : public QAbstractTableModel
{
    Q_OBJECT

public:
    RFindTableModelBase(const RFindResultsSource *panel, int kind, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A full reset: the panel calls it whenever the set or a setting changed.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    int Kind() const { return m_kind; }

private:
    const RFindResultsSource *m_panel;
    int m_kind;
};

// The Find Results grid: the current page's set.
class RFindTableModel : public RFindTableModelBase
{
    Q_OBJECT

public:
    RFindTableModel(const RFindResultsSource *panel, QObject *parent)
        : RFindTableModelBase(panel, 1, parent)
    {
    }
};

// The Find in Files grid: the panel's own set.
class RFindInFilesTableModel : public RFindTableModelBase
{
    Q_OBJECT

public:
    RFindInFilesTableModel(const RFindResultsSource *panel, QObject *parent)
        : RFindTableModelBase(panel, 2, parent)
    {
    }
};
