/*
 * Turns a result set into table cells for both panels: the model asks GetFindCellText for display
 * and export text and IsMarkupCell for whether a Value cell carries markup, fetching the set from
 * the panel's ShownResults on each call. Each lookup takes the set's mutex and checks the row
 * first, so an out-of-range row yields an empty cell. Find in Files has a File column in front, so
 * its columns are shifted by one before the shared switch.
 */
#include "find/RFindTableModel.h"

#include "base/text/RTypedValue.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "lang/interp/RRowTexts.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "search/RFindHost.h"
#include "search/RFindRanges.h"
#include "widgets/RTableView.h"

#include <mutex>

RFindResultsSource::~RFindResultsSource() = default;

namespace {
QString FindCellPrintf(const char *format, Rint64 value)
{
    return QString::asprintf(format, (long long)value);
}

int FindAddressFormatFor(const ROutputGridState &s, RFindRanges *set, int kind, TFormEdit *page)
{
    if (kind == 1)
        return !page || page->IsHexMode() ? s.hexAddressFormat : s.textAddressFormat;
    return set && set->LineNumbers == 1 ? s.textAddressFormat : s.hexAddressFormat;
}
} // namespace

// Formats an address by code; for 1000 with 512-byte sectors: 0 gives 3E8h, 1 gives 1000, 2 gives
// 1000 [3E8h], 4 gives 1001 (counting from one), 5 gives 1|1E8h, 6 gives 1|488. A sector size of
// zero or less counts as 512; unknown codes give an empty string.
QString FormatFindAddress(Rint64 value, int format, Rint64 sectorSize)
{
    switch (format) {
    case 0:
        return FindCellPrintf("%llXh", value);
    case 1:
        return FindCellPrintf("%lld", value);
    case 2:
        return QString::asprintf("%lld [%llXh]", (long long)value, (long long)value);
    case 3:
        return FindCellPrintf("%lloo", value);
    case 4:
        return FindCellPrintf("%lld", value + 1);
    case 5:
    case 6: {
        const Rint64 s = sectorSize > 0 ? sectorSize : 512;
        const Rint64 sector = value / s, offset = value % s;
        if (format == 5) {
            const int width = s < 256 ? 2 : s < 4096 ? 3 : 4;
            return QString::asprintf("%llX|%0*llXh", (long long)sector, width, (long long)offset);
        }
        const int width = s < 100 ? 2 : s < 1000 ? 3 : 4;
        return QString::asprintf("%lld|%0*lld", (long long)sector, width, (long long)offset);
    }
    // Codes 8 and 9 count in two-byte words: 1001 gives 500 and a half, shown as 1F4.5wh or
    // 500.5w.
    case 8:
        return FindCellPrintf((value & 1) ? "%llX.5wh" : "%llXwh", value / 2);
    case 9:
        return FindCellPrintf((value & 1) ? "%lld.5w" : "%lldw", value / 2);
    default:
        return QString();
    }
}

bool IsMarkupCell(RFindRanges *set, int column, int row, int kind)
{
    if (!set)
        return false;
    std::lock_guard<std::recursive_mutex> lock(set->Mutex);
    if (row < 0 || row >= set->GetRowCount() || set->IsFileRow(row))
        return false;
    // Only hit rows with hit texts, in the Value column (3 or 2 by kind), are drawn from markup.
    return column == (kind == 2 ? 3 : 2) && set->HasHitTexts(row);
}

QString GetFindCellText(const RFindResultsSource *panel, RFindRanges *set, int column, int row,
                        int kind, int full)
{
    if (!set || !panel)
        return QString();
    std::lock_guard<std::recursive_mutex> lock(set->Mutex);
    if (row < 0 || row >= set->GetRowCount())
        return QString();
    // A file row shows its text in the first column only.
    if (set->IsFileRow(row))
        return column == 0 ? set->GetResultText(row, kind == 2) : QString();
    const ROutputGridState &settings = panel->GridSettings();
    TFormEdit *page = kind == 1 ? RPageHost::Get()->CurrentPage() : nullptr;
    // Subtracting one for Find in Files maps its File column to -1 and lines the rest up with Find
    // Results.
    const int c = kind == 2 ? column - 1 : column;
    const Rint64 S = set->GetRowStart(row);
    const Rint64 L = set->GetRowSize(row);
    RFindFileEntry *entry = set->GetRowFile(row);
    switch (c) {
    case -1:
        return entry ? entry->FileName : QString();
    case 0: {
        const int F = FindAddressFormatFor(settings, set, kind, page);
        // Any format but line number shows the address: a Find Results page maps S to its address
        // and gives its sector size, and a Find in Files entry whose file is open maps S through
        // it; otherwise S is shown unchanged with 512-byte sectors.
        if (F != 4) {
            Rint64 value = S;
            Rint64 sectorSize = 512;
            if (kind == 1 && page) {
                value = page->PositionToAddress(S);
                sectorSize = page->GetSectorSize();
            } else if (kind == 2 && entry) {
                if (RFile *open = RFindHost::Get()->FindOpenFile(entry->FileName))
                    value = open->AddressLocalToFile(S);
            }
            return FormatFindAddress(value, F, sectorSize);
        }
        const QString position = QStringLiteral(" (") + FormatFindAddress(S, 1, 0) +
                                 QLatin1Char(')');
        if (kind == 1) {
            if (!page)
                return QString();
            QString text = QStringLiteral("Line ") +
                           FormatFindAddress(page->GetLineOfAddress(S).first, 4, 0);
            return full ? text + position : text;
        }
        const QString line = set->GetRowLineNumber(row);
        if (line.isEmpty())
            return QStringLiteral("Line not available") + position;
        return full ? QStringLiteral("Line ") + line + position : QStringLiteral("Line ") + line;
    }
    case 1: {
        // The Size format is read at the raw column index, which is the Size column for both
        // kinds; format 1 is decimal, anything else hex.
        const int f = column >= 0 && column < ROutputGridState::Max ? settings.formats[column] : 2;
        if (f == 1)
            return QString::number(L);
        return FormatInteger(L, DISPLAY_FORMAT_HEX, true, RRowTexts::HexStyle());
    }
    case 2: {
        QString text = set->GetValueText(row);
        // Find Results builds the text from the page when the set stores none.
        if (kind == 1 && text.isEmpty())
            text = set->BuildRowText(row, page, full != 0);
        return text;
    }
    default:
        return QString();
    }
}

// ---- models

RFindTableModelBase::RFindTableModelBase(const RFindResultsSource *panel, int kind,
                                         QObject *parent)
    : QAbstractTableModel(parent), m_panel(panel), m_kind(kind)
{
}

int RFindTableModelBase::rowCount(const QModelIndex &) const
{
    RFindRanges *set = m_panel ? m_panel->ShownResults() : nullptr;
    if (!set)
        return 1;
    // Never fewer than one row, so an empty or missing set still shows one blank row.
    const int rows = set->GetRowCount();
    return rows > 0 ? rows : 1;
}

int RFindTableModelBase::columnCount(const QModelIndex &) const
{
    return m_kind == 2 ? 4 : 3;
}

QVariant RFindTableModelBase::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    RFindRanges *set = m_panel ? m_panel->ShownResults() : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        return GetFindCellText(m_panel, set, index.column(), index.row(), m_kind, 0);
    case MarkupFlagRole:
        return IsMarkupCell(set, index.column(), index.row(), m_kind);
    case ExportTextRole:
        return GetFindCellText(m_panel, set, index.column(), index.row(), m_kind, 1);
    default:
        return QVariant();
    }
}

QVariant RFindTableModelBase::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    static const char *const kFindColumns[] = {"Address", "Size", "Value"};
    static const char *const kFilesColumns[] = {"File", "Address", "Size", "Value"};
    // Find in Files puts File before the three shared headings; other sections give no heading.
    if (m_kind == 2)
        return section >= 0 && section < 4 ? QVariant(QString::fromLatin1(kFilesColumns[section]))
                                           : QVariant();
    return section >= 0 && section < 3 ? QVariant(QString::fromLatin1(kFindColumns[section]))
                                       : QVariant();
}
