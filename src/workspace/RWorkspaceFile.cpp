/*
 * Reads and writes workspace layout files as XML. ReadWorkspaceFile walks the tags returned by
 * ReadXmlTag and ignores everything until the root element opens. It then rebuilds the layout
 * through AddWindow, AddWindowSize and AddFile, so each file lands in the last window and tab
 * group opened before it. WriteWorkspaceFile goes the other way, nesting window, tabgroup and file
 * elements, and takes files from one running cursor through the stored record. Both sides depend
 * on the same root name and attribute names, so these must stay in step. Numbers that fail to
 * parse read back as zero.
 */
#include "workspace/RWorkspaceFile.h"

#include "base/threads/RMessages.h"
#include "config/RStateBlocks.h"
#include "widgets/RWorkspaceLayout.h"
#include "base/files/RXmlTag.h"

#include <QByteArray>
#include <QRect>
#include <climits>

namespace {
const QString kWorkspaceRoot = QStringLiteral("_orvoeditor_workspace");

void WorkspaceReport(int messageMode, const QString &text)
{
    if (messageMode == 0)
        ShowStatusWarning(text);
    else
        ShowWarning(text);
}

// Anything that is not a base-10 integer within int, such as "abc", "" or "3000000000", reads as
// 0.
int WorkspaceInt32(const QString &text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    if (!ok || v < INT_MIN || v > INT_MAX)
        return 0;
    return int(v);
}

// QRect keeps its far corner, computed as left + width - 1 in int: a window
// whose edge lies past the int range would overflow and read back as a
// different size, so it gets no geometry.
QRect WorkspaceRect(int x, int y, int width, int height)
{
    // A width or height of INT_MIN is refused too. For example, x 2147483000 with width 1000 sums
    // past INT_MAX and yields an empty QRect.
    const auto fits = [](qint64 v) { return v > INT_MIN && v <= INT_MAX; };
    if (width == INT_MIN || height == INT_MIN || !fits(qint64(x) + width) ||
        !fits(qint64(y) + height))
        return QRect();
    return QRect(x, y, width, height);
}

// Unlike WorkspaceInt32, the full 64-bit range is kept; text that does not parse reads as 0.
qint64 WorkspaceInt64(const QString &text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    return ok ? v : 0;
}

double WorkspaceDouble(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0;
}

const char *WorkspaceFlag(bool on)
{
    return on ? "true" : "false";
}

QByteArray WorkspaceAttr(const QString &text)
{
    return XmlEscapeAttribute(text).toUtf8();
}
} // namespace

int ReadWorkspaceFile(RWorkspaceLayout &layout, const QString &fileName, int messageMode)
{
    // A set reader handles the whole call, so the layout is not cleared here and no message is
    // shown.
    if (WorkspaceFileReader)
        return WorkspaceFileReader(layout, fileName);
    // The record is reset before the file is opened, so a failed open leaves an empty layout.
    RStoredLayout *record = layout.Record();
    *record = RStoredLayout();
    FILE *f = std::fopen(fileName.toUtf8().constData(), "rb");
    if (!f) {
        WorkspaceReport(messageMode, QStringLiteral("Could not open workspace file ") + fileName);
        return -1;
    }
    QStringList stack, attributes, fileAttributes;
    QString name, text;
    int kind = 0;
    bool rootFound = false, rootClosed = false;
    int window = -1, group = -1;
    // The order of fileKeys fixes the indexes into values that are used when a file element
    // closes.
    const QStringList fileKeys = {
        QStringLiteral("selected"),       QStringLiteral("active"),
        QStringLiteral("readonly"),       QStringLiteral("scrollX"),
        QStringLiteral("scrollY"),        QStringLiteral("cursorPos"),
        QStringLiteral("selStart"),       QStringLiteral("selSize"),
        QStringLiteral("selColumnStart"), QStringLiteral("selColumnSize"),
        QStringLiteral("startingAddress"), QStringLiteral("script"),
        QStringLiteral("template"),       QStringLiteral("target"),
        QStringLiteral("syntax"),         QStringLiteral("highlights")};
    QStringList values;
    for (int i = 0; i < fileKeys.size(); ++i)
        values.append(QString());
    while (ReadXmlTag(f, stack, name, text, kind, &attributes) == 0) {
        if (kind == XML_TAG_DECLARATION || kind == XML_TAG_NONE)
            continue;
        // The root counts only when it opens as the sole entry on the stack and closes with the
        // stack empty. Tags before it are skipped.
        if (name == kWorkspaceRoot) {
            if (kind == XML_TAG_OPEN && stack.size() == 1)
                rootFound = true;
            else if (kind == XML_TAG_CLOSE && stack.isEmpty())
                rootClosed = true;
        }
        if (!rootFound)
            continue;
        if (kind == XML_TAG_OPEN && name == QLatin1String("window")) {
            const QRect rect = WorkspaceRect(
                WorkspaceInt32(GetXmlAttribute(attributes, QStringLiteral("x"))),
                WorkspaceInt32(GetXmlAttribute(attributes, QStringLiteral("y"))),
                WorkspaceInt32(GetXmlAttribute(attributes, QStringLiteral("width"))),
                WorkspaceInt32(GetXmlAttribute(attributes, QStringLiteral("height"))));
            // Each new window starts with no tab group, so files are skipped until a tabgroup
            // opens inside it. A window written without x, y, width and height, as the writer does
            // for the first, reads them as 0.
            window = layout.AddWindow(
                GetXmlAttribute(attributes, QStringLiteral("layoutHorizontal")) ==
                    QLatin1String("true"),
                rect, GetXmlAttribute(attributes, QStringLiteral("visible")) == QLatin1String("true"));
            group = -1;
        } else if (kind == XML_TAG_OPEN && name == QLatin1String("tabgroup")) {
            if (window >= 0) {
                layout.AddWindowSize(
                    window, WorkspaceInt32(GetXmlAttribute(attributes, QStringLiteral("size"))));
                // The new tab group's index is the last entry of the window's sizes once its size
                // has been added.
                group = int(record->windows[size_t(window)].sizes.size()) - 1;
            }
        } else if (kind == XML_TAG_OPEN && name == QLatin1String("file")) {
            // Attributes are kept from the opening tag, because the element's text, the file name,
            // is only complete at the closing tag.
            for (int i = 0; i < fileKeys.size(); ++i)
                values[i] = GetXmlAttribute(attributes, fileKeys.at(i));
        } else if (kind == XML_TAG_CLOSE && name == QLatin1String("file")) {
            if (window < 0 || group < 0 || text.isEmpty())
                continue;
            // The writer puts the quoted name on its own indented line. Trimming and then dropping
            // one quote at each end turns the text between the tags back into the bare name.
            QString fileName = text.trimmed();
            if (fileName.startsWith(QLatin1Char('"')))
                fileName.remove(0, 1);
            if (fileName.endsWith(QLatin1Char('"')))
                fileName.chop(1);
            RLayoutFile file;
            file.name = fileName;
            file.window = window;
            file.group = group;
            file.active = values[1] == QLatin1String("true");
            file.readOnly = values[2] == QLatin1String("true");
            // Missing numeric attributes read as 0 and missing string attributes as empty.
            file.scrollX = WorkspaceInt64(values[3]);
            file.topLine = WorkspaceInt64(values[4]);
            file.cursorPos = WorkspaceInt64(values[5]);
            file.selStart = WorkspaceInt64(values[6]);
            file.selSize = WorkspaceInt64(values[7]);
            file.selColumnStart = WorkspaceDouble(values[8]);
            file.selColumnSize = WorkspaceDouble(values[9]);
            file.startingAddress = WorkspaceInt64(values[10]);
            file.script = values[11];
            file.templateName = values[12];
            file.target = values[13];
            file.syntax = values[14];
            file.highlights = values[15];
            layout.AddFile(file);
            // The selected file becomes current; it is the one just added, at index GetFileCount()
            // - 1.
            if (values[0] == QLatin1String("true"))
                layout.SetCurrentFileIndex(layout.GetFileCount() - 1);
        }
    }
    std::fclose(f);
    // If the root never opened, nothing was added and the read fails. A root that opened but never
    // closed keeps what was read and returns 203.
    if (!rootFound) {
        WorkspaceReport(messageMode, QStringLiteral("File '") + fileName +
                                         QStringLiteral("' does not contain a valid workspace."));
        return -1;
    }
    return rootClosed ? 0 : 203;
}

int WriteWorkspaceFile(RWorkspaceLayout &layout, const QString &fileName)
{
    const RStoredLayout &record = *layout.Record();
    QByteArray out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<_orvoeditor_workspace version=\"1.0\">\n";
    // A single cursor walks record.files across all windows and groups, and a file is written only
    // while it matches the window and group being written. The files must therefore be ordered by
    // window and then by tab group.
    size_t cursor = 0;
    for (size_t w = 0; w < record.windows.size(); ++w) {
        const RStoredLayout::Window &win = record.windows[w];
        // The first window is written without geometry or visibility; only later windows carry x,
        // y, width, height and visible.
        if (w == 0)
            out += QByteArray(" <window layoutHorizontal=\"") +
                   WorkspaceFlag(win.layoutHorizontal) + "\">\n";
        else
            out += QByteArray(" <window layoutHorizontal=\"") +
                   WorkspaceFlag(win.layoutHorizontal) + "\" x=\"" + QByteArray::number(win.x) +
                   "\" y=\"" + QByteArray::number(win.y) + "\" width=\"" +
                   QByteArray::number(win.width) + "\" height=\"" + QByteArray::number(win.height) +
                   "\" visible=\"" + WorkspaceFlag(win.visible) + "\">\n";
        for (size_t g = 0; g < win.sizes.size(); ++g) {
            out += "  <tabgroup size=\"" + QByteArray::number(win.sizes[g]) + "\">\n";
            while (cursor < record.files.size() && record.files[cursor].window == int(w) &&
                   record.files[cursor].tabGroup == int(g)) {
                const RStoredLayout::File &f = record.files[cursor];
                out += QByteArray("   <file selected=\"") +
                       WorkspaceFlag(int(cursor) == record.currentFile) + "\" active=\"" +
                       WorkspaceFlag(f.active) + "\" readonly=\"" + WorkspaceFlag(f.readOnly) +
                       "\" scrollX=\"" + QByteArray::number(f.scrollX) + "\" scrollY=\"" +
                       QByteArray::number(f.scrollY) + "\" cursorPos=\"" +
                       QByteArray::number(f.cursorPos) + "\" selStart=\"" +
                       QByteArray::number(f.selStart) + "\" selSize=\"" +
                       QByteArray::number(f.selSize) + "\" selColumnStart=\"" +
                       QByteArray::number(f.selColumnStart, 'g', 6) + "\" selColumnSize=\"" +
                       QByteArray::number(f.selColumnSize, 'g', 6) + "\"";
                // startingAddress is written only when above 0, and each string attribute only
                // when non-empty. The reader turns the omitted ones back into 0 and empty strings.
                if (f.startingAddress > 0)
                    out += " startingAddress=\"" + QByteArray::number(f.startingAddress) + "\"";
                const std::pair<const char *, const QString *> strings[] = {
                    {"script", &f.script},
                    {"template", &f.templateName},
                    {"target", &f.target},
                    {"syntax", &f.syntax},
                    {"highlights", &f.highlights}};
                for (const auto &s : strings)
                    if (!s.second->isEmpty())
                        out += QByteArray(" ") + s.first + "=\"" + WorkspaceAttr(*s.second) + "\"";
                // The file name is escaped as element text and written in quotes on its own line.
                out += ">\n    \"" + XmlEscapeText(f.fileName).toUtf8() + "\"\n   </file>\n";
                ++cursor;
            }
            out += "  </tabgroup>\n";
        }
        out += " </window>\n";
    }
    out += "</_orvoeditor_workspace>\n";
    return WriteXmlFileSafely(fileName, out) ? 0 : -1;
}
