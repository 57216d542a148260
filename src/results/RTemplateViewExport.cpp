// The results as an XML file, and the view's two export commands.
#include "results/RTemplateView.h"

#include "base/containers/RList.h"
#include "base/files/RAtomicFile.h"
#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"

#include <cstdio>
#include <vector>

namespace {

RTemplateView::ExportCommand gExportCommand = nullptr;

// Buffers the document and writes it in chunks; remembers a short write.
class RXmlOut
{
public:
    explicit RXmlOut(FILE *file) : file(file) { chunk.reserve(65536); }

    void Line(int indent, const char *open, const QString &text, const char *close)
    {
        chunk.append(QByteArray(indent, ' '));
        chunk.append(open);
        chunk.append(EscapeXml(text).toUtf8());
        chunk.append(close);
        chunk.append('\n');
        if (chunk.size() >= 32768)
            Flush();
    }
    void Tag(int indent, const char *tag)
    {
        chunk.append(QByteArray(indent, ' '));
        chunk.append(tag);
        chunk.append('\n');
    }
    void Raw(const char *text) { chunk.append(text); }
    bool Flush()
    {
        if (ok && !chunk.isEmpty() &&
            fwrite(chunk.constData(), 1, size_t(chunk.size()), file) != size_t(chunk.size()))
            ok = false;
        chunk.resize(0);
        return ok;
    }
    bool ok = true;

private:
    FILE *file;
    QByteArray chunk;
};

QString DefaultExportName()
{
    RPageHost *host = RPageHost::Get();
    TFormEdit *current = host ? host->CurrentPage() : nullptr;
    if (!current)
        return QStringLiteral("Variables");
    return ExtractFileBaseName(current->GetFileName());
}

} // namespace

void RTemplateView::InstallExportCommand(ExportCommand command)
{
    gExportCommand = command;
}

int RTemplateView::ExportXML(const QString &fileName)
{
    RList *rows = GetRows();
    if (!results || !rows || rows->Count == 0) {
        ShowWarning(QStringLiteral("No data was exported."));
        return 0;
    }
    const QString writeError =
        QStringLiteral("Could not write to file '") + fileName + QStringLiteral("'.");
    // A failed or cancelled export leaves no half document and the old file
    // whole: the new one is committed only at the end.
    RAtomicFile target(fileName);
    FILE *file = target.Open() ? target.Stream() : nullptr;
    if (!file) {
        ShowError(writeError);
        return 0;
    }
    RXmlOut out(file);
    out.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out.Raw("<template_results version=\"1.0\">\n");

    const int count = rows->Count;
    bool cancelled = false;
    std::vector<int> open; // depths of the elements still open
    RProgress *progress = RProgress::Begin(count);
    for (int row = 0; row < count && out.ok; ++row) {
        if (progress->IsCancelled()) {
            cancelled = true;
            break;
        }
        // Reading a value may run the program's functions; the row list is
        // read again each time in case it was rebuilt meanwhile.
        rows = GetRows();
        if (!rows || row >= rows->Count)
            break;
        const int depth = rows->At<RVariableRow>(row)->Depth();
        const QString name = GetCellText(0, row);
        const QString value = GetCellText(1, row);
        const QString start = GetCellText(2, row);
        const QString size = GetCellText(3, row);
        const QString type = GetCellText(4, row);
        const QString color = GetCellText(5, row);
        const QString comment = GetCellText(6, row);
        rows = GetRows();
        if (!rows)
            break;

        out.Tag(depth + 1, "<variable>");
        out.Line(depth + 2, "<name>", name, "</name>");
        out.Line(depth + 2, "<start>", start, "</start>");
        out.Line(depth + 2, "<size>", size, "</size>");
        out.Line(depth + 2, "<type>", type, "</type>");
        if (color != QLatin1String("Fg: Bg:"))
            out.Line(depth + 2, "<color>", color, "</color>");
        if (!value.isEmpty())
            out.Line(depth + 2, "<value>", value, "</value>");
        if (!comment.isEmpty())
            out.Line(depth + 2, "<comment>", comment, "</comment>");
        open.push_back(depth);

        const int next = row + 1 < rows->Count ? rows->At<RVariableRow>(row + 1)->Depth() : 0;
        while (!open.empty() && open.back() >= next) {
            out.Tag(open.back() + 1, "</variable>");
            open.pop_back();
        }
        progress->Update(1);
    }
    progress->End();
    // A list that shrank under the export still gives a whole document.
    while (!open.empty()) {
        out.Tag(open.back() + 1, "</variable>");
        open.pop_back();
    }
    out.Raw("</template_results>\n");
    const bool ok = !cancelled && out.Flush();
    if (!ok || !target.Commit()) {
        if (!cancelled)
            ShowError(writeError);
        return 0;
    }
    return 1;
}

void RTemplateView::on_ActionExportXML_triggered()
{
    if (ListCount() == 0) {
        ShowWarning(QStringLiteral("No data was exported."));
        return;
    }
    if (gExportCommand)
        gExportCommand(DefaultExportName(), this, true);
}

void RTemplateView::on_ActionExportCSV_triggered()
{
    // The model keeps one blank row when nothing is bound; that row is not
    // data.
    if (ListCount() == 0) {
        ShowWarning(QStringLiteral("No data was exported."));
        return;
    }
    if (gExportCommand)
        gExportCommand(DefaultExportName(), this, false);
}
