// Text of table cells for the clipboard and CSV files.
#include "widgets/RTableView.h"

#include "base/files/RAtomicFile.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "search/RFindRanges.h"

#include <QApplication>
#include <QClipboard>

#include <cstdio>

namespace {

// A cell's text: the export text when asked for and present, else the
// display text; find results lose their run markers.
QString CellText(const QAbstractItemModel *model, const QModelIndex &index, bool preferExport)
{
    // Export text is looked up only when preferExport is set. An empty export string falls back to
    // the display text, so a cell without ExportTextRole data still yields its visible text.
    QString text;
    if (preferExport)
        text = model->data(index, ExportTextRole).toString();
    if (text.isEmpty())
        text = model->data(index, Qt::DisplayRole).toString();
    // Only a flag of exactly 1 strips the markers. Any other value leaves the text as it is,
    // including no data, which toInt turns into 0.
    if (model->data(index, MarkupFlagRole).toInt() == 1)
        text = StripMarkup(text);
    return text;
}

bool NeedsCsvQuotes(const QString &text)
{
    // The first comma, double quote, CR or LF found decides that the field needs quotes.
    for (QChar c : text)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n'))
            return true;
    return false;
}

// A CSV field: quoted when it holds a comma, quote or line break, since an
// unquoted one would break the record.
void AppendCsvField(QString &out, const QString &text)
{
    if (NeedsCsvQuotes(text))
        out += QuoteCsvField(text);
    else
        out += text;
}

// Appends one row of columnCount cells, starting at startColumn, with the separator between cells
// but not after the last. A cell is quoted only when it holds the separator: with a tab separator,
// a,b stays bare and a<tab>b is quoted. The caller adds the line end.
void AppendRangeRow(QString &out, const QAbstractItemModel *model, const QModelIndex &root,
                    int row, int startColumn, int columnCount, QChar separator,
                    bool preferExport)
{
    for (int c = 0; c < columnCount; ++c) {
        const QString text =
            CellText(model, model->index(row, startColumn + c, root), preferExport);
        if (text.contains(separator))
            out += QuoteCsvField(text);
        else
            out += text;
        if (c + 1 < columnCount)
            out += separator;
    }
}

// Writes the chunk as UTF-8; false on a short write.
bool WriteChunk(FILE *file, QString &chunk)
{
    // The chunk is encoded before it is emptied, so the bytes outlive the resize.
    const QByteArray bytes = chunk.toUtf8();
    chunk.resize(0); // keeps the buffer for the next chunk
    // An empty chunk counts as written without calling fwrite. Otherwise success means that every
    // byte went out.
    return bytes.isEmpty() || fwrite(bytes.constData(), 1, size_t(bytes.size()), file) == size_t(bytes.size());
}

} // namespace

QString QuoteCsvField(const QString &text)
{
    // Quotes are doubled before the outer quotes are added: a"b becomes "a""b".
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString GetTableRangeText(const QAbstractItemView *view, int startRow, int startColumn,
                          int rowCount, int columnCount, QChar separator, bool withProgress,
                          bool preferExportRole)
{
    QString result;
    // A null view, or a view without a model, gives an empty string, which the clipboard path
    // treats as nothing to copy.
    const QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return result;
    const QModelIndex root = view->rootIndex();
    RProgress *progress = withProgress ? RProgress::Begin(rowCount) : nullptr;
    for (int r = 0; r < rowCount; ++r) {
        AppendRangeRow(result, model, root, startRow + r, startColumn, columnCount, separator,
                       preferExportRole);
        // A single row gets no CR LF, so one cell or one row goes to the clipboard as bare text.
        // Two rows give row1 CR LF row2 CR LF.
        if (rowCount != 1)
            result += QLatin1String("\r\n");
        if (progress)
            progress->Update(1);
    }
    if (progress)
        progress->End();
    return result;
}

bool CopyTableRangeToClipboard(QAbstractItemView *view, int startRow, int startColumn,
                               int rowCount, int columnCount)
{
    const QString text = GetTableRangeText(view, startRow, startColumn, rowCount, columnCount,
                                           QLatin1Char('\t'), true, false);
    // Focus returns to the view before the empty check, so this happens whether or not anything is
    // copied.
    view->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
    if (text.isEmpty())
        return false;
    QApplication::clipboard()->setText(text);
    return true;
}

static int ModelRows(const QAbstractItemView *view)
{
    // Zero without a model, which makes the copy range empty, so nothing is copied.
    return view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
}

static int ModelColumns(const QAbstractItemView *view)
{
    return view->model() ? view->model()->columnCount(view->rootIndex()) : 0;
}

bool CopyTableCell(QAbstractItemView *view)
{
    const QModelIndex current = view->currentIndex();
    return CopyTableRangeToClipboard(view, current.row(), current.column(), 1, 1);
}

bool CopyTableRow(QAbstractItemView *view)
{
    // From column 0 across every column of the current row.
    return CopyTableRangeToClipboard(view, view->currentIndex().row(), 0, 1, ModelColumns(view));
}

bool CopyTableColumn(QAbstractItemView *view)
{
    return CopyTableRangeToClipboard(view, 0, view->currentIndex().column(), ModelRows(view), 1);
}

bool CopyTableAll(QAbstractItemView *view)
{
    return CopyTableRangeToClipboard(view, 0, 0, ModelRows(view), ModelColumns(view));
}

bool ExportTableCSV(const QAbstractItemView *view, const QString &fileName)
{
    const QAbstractItemModel *model = view ? view->model() : nullptr;
    const QModelIndex root = view ? view->rootIndex() : QModelIndex();
    // A null view or a missing model gives zero rows, so the warning appears before any file is
    // touched.
    const int rows = model ? model->rowCount(root) : 0;
    if (rows <= 0) {
        ShowWarning(QStringLiteral("No data was exported."));
        return false;
    }
    const QString writeError = QStringLiteral("Could not write to file '") + fileName + QStringLiteral("'.");
    // A failed or cancelled export leaves the old file whole: the new one is
    // committed only at the end.
    RAtomicFile target(fileName);
    FILE *file = target.Open() ? target.Stream() : nullptr;
    if (!file) {
        ShowError(writeError);
        return false;
    }
    const int columns = model->columnCount(root);
    QString chunk;
    // Room above the 32768-character flush threshold leaves space for the row that crosses it.
    chunk.reserve(40000);
    // The header row comes from the horizontal header's display text and is quoted by the same
    // rules as the cells.
    for (int c = 0; c < columns; ++c) {
        if (c)
            chunk += QLatin1Char(',');
        AppendCsvField(chunk, model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    chunk += QLatin1String("\r\n");
    bool ok = WriteChunk(file, chunk);
    bool cancelled = false;
    RProgress *progress = RProgress::Begin(rows);
    // The loop also stops at the first failed write, because ok is part of the condition.
    for (int r = 0; r < rows && ok; ++r) {
        if (progress->IsCancelled()) {
            cancelled = true;
            break;
        }
        for (int c = 0; c < columns; ++c) {
            // Cells prefer their export text here, unlike the clipboard copy.
            AppendCsvField(chunk, CellText(model, model->index(r, c, root), true));
            if (c + 1 < columns)
                chunk += QLatin1Char(',');
        }
        chunk += QLatin1String("\r\n");
        // Flushing at 32768 characters keeps memory bounded for large tables. Whatever is left
        // over goes out after the loop.
        if (chunk.size() >= 32768)
            ok = WriteChunk(file, chunk);
        progress->Update(1);
    }
    if (ok && !cancelled)
        ok = WriteChunk(file, chunk);
    progress->End();
    // Commit runs only after an uncancelled run with no failed write, because || short-circuits. A
    // cancel returns false without an error box.
    if (!ok || cancelled || !target.Commit()) {
        if (!cancelled)
            ShowError(writeError);
        return false;
    }
    return true;
}
