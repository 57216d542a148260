#include "page/RNavigationHistory.h"

#include "base/text/RTypedValue.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"

#include <QDateTime>
#include <algorithm>
#include <utility>

namespace {

// Jumps of one reason closer than this keep updating one entry.
constexpr Rint64 kMergeMs = 500;
// An excerpt shows about this many characters of a line.
constexpr int kExcerptChars = 80;
constexpr int kExcerptReadLimit = 4096;

QString FileNamePart(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

RNavigationHistory::RNavigationHistory(int maximum) : m_maximum(std::max(maximum, 1)) {}

Rint64 RNavigationHistory::Now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void RNavigationHistory::Push(TFormEdit *page, Rint64 position, int reason, int row, int grid,
                              const QString &rowText)
{
    if (!page)
        return;
    RNavigationEntry n;
    n.page = page;
    n.fileName = page->GetFileName();
    n.position = position;
    n.reason = reason;
    n.row = row;
    n.grid = grid;
    n.rowText = rowText;
    n.time = Now();

    // The merge test asks the page for lines, which may lock the document:
    // it runs on a copy, outside the list's mutex.
    RNavigationEntry c;
    int tested = -1;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_current >= 0 && m_current < int(m_entries.size()) &&
            m_entries[size_t(m_current)].page == page) {
            tested = m_current;
            c = m_entries[size_t(m_current)];
        }
    }
    bool merge = false;
    if (tested >= 0) {
        if (c.IsRowKind()) {
            merge = c.position == n.position && (!n.IsRowKind() || c.row == n.row);
        } else if (c.position == n.position) {
            merge = true;
        } else if (!n.IsRowKind()) {
            const Rint64 line = page->GetLineOfAddress(c.position).first;
            if (line != -1 && line == page->GetLineOfAddress(n.position).first)
                merge = true;
            else if (c.reason > 0 && c.reason == n.reason && std::llabs(n.time - c.time) < kMergeMs)
                merge = true;
        }
    }

    std::lock_guard<std::mutex> guard(m_mutex);
    // An edit on another thread may have moved the list meanwhile: merge
    // only into the entry that was tested.
    if (merge && m_current == tested && m_current < int(m_entries.size()) &&
        m_entries[size_t(m_current)].page == page &&
        m_entries[size_t(m_current)].position == c.position) {
        RNavigationEntry &e = m_entries[size_t(m_current)];
        e.position = n.position;
        if (n.reason > 0) {
            e.reason = n.reason;
            if (n.IsRowKind()) {
                e.row = n.row;
                e.grid = n.grid;
                e.rowText = n.rowText;
            }
        }
        return;
    }
    const size_t keep =
        m_current < 0 ? 0 : std::min<size_t>(size_t(m_current) + 1, m_entries.size());
    m_entries.erase(m_entries.begin() + ptrdiff_t(keep), m_entries.end());
    m_entries.push_back(std::move(n));
    if (int(m_entries.size()) > m_maximum)
        m_entries.erase(m_entries.begin(),
                        m_entries.begin() + (ptrdiff_t(m_entries.size()) - m_maximum));
    m_current = int(m_entries.size()) - 1;
}

bool RNavigationHistory::CanGoBack() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_current > 0;
}

bool RNavigationHistory::CanGoForward() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_current >= 0 && m_current < int(m_entries.size()) - 1;
}

RNavigationEntry RNavigationHistory::GoBack()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_current <= 0 || m_current > int(m_entries.size()))
        return RNavigationEntry();
    --m_current;
    return m_entries[size_t(m_current)];
}

RNavigationEntry RNavigationHistory::GoForward()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_current < 0 || m_current >= int(m_entries.size()) - 1)
        return RNavigationEntry();
    ++m_current;
    return m_entries[size_t(m_current)];
}

RNavigationEntry RNavigationHistory::GetCurrentEntry() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_current < 0 || m_current >= int(m_entries.size()))
        return RNavigationEntry();
    return m_entries[size_t(m_current)];
}

int RNavigationHistory::GetCount() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return int(m_entries.size());
}

int RNavigationHistory::GetCurrentIndex() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_current;
}

bool RNavigationHistory::SetCurrentIndex(int index)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (index < 0 || index >= int(m_entries.size()))
        return false;
    m_current = index;
    return true;
}

RNavigationEntry *RNavigationHistory::GetEntry(int index)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (index < 0 || index >= int(m_entries.size()))
        return nullptr;
    return &m_entries[size_t(index)];
}

QString RNavigationHistory::GetReasonName(int kind)
{
    static const char *const kNames[] = {"",         "Find",     "Replace", "Mouse",     "PageUp",
                                         "PageDown", "Home",     "End",     "Bookmark",  "Goto",
                                         "Template", "Template", "Brace",   "Definition"};
    if (kind < 0 || kind >= int(sizeof(kNames) / sizeof(kNames[0])))
        return QString();
    return QLatin1String(kNames[kind]);
}

QString RNavigationHistory::LineExcerpt(TFormEdit *page, Rint64 position, Rint64 line)
{
    if (!page || !page->GetLineIndex())
        return QString();
    const Rint64 start = page->GetLineStart(line);
    if (start < 0)
        return QString();
    const Rint64 offset = position - start;
    int lineFeed = 0;
    const Rint64 content = std::max<Rint64>(page->GetLineLength(line, &lineFeed) - lineFeed, 0);
    const Rint64 n = std::min<Rint64>(offset + kExcerptChars, content);
    const bool more = offset + kExcerptChars < content;
    QString text;
    if (n > 0 && page->GetLineText(line, &text, int(std::min<Rint64>(n, kExcerptReadLimit))) < 0)
        text.clear();
    text = text.trimmed();
    if (more || n > kExcerptReadLimit)
        text += QStringLiteral("...");
    if (text.length() > kExcerptChars) {
        const Rint64 c = offset / std::max(page->GetCharWidth(), 1);
        const Rint64 length = text.length();
        if (c < length) {
            Rint64 t = c - 24;
            if (t <= 26)
                t = 26;
            if (length < t + 48) {
                t = length - 48;
                if (t <= 26)
                    t = 26;
            }
            QString cut = text.left(26) + QStringLiteral("...") + text.mid(int(t), 48);
            if (length > t + 48)
                cut += QStringLiteral("...");
            text = cut;
        }
        if (text.length() > kExcerptChars || c >= length)
            text = text.left(kExcerptChars) + QStringLiteral("...");
    }
    return text;
}

QString RNavigationHistory::ByteExcerpt(TFormEdit *page, Rint64 position)
{
    RFile *doc = page ? page->GetFile() : nullptr;
    const Rint64 size = page ? page->GetFileSize() : 0;
    if (!doc || position < 0 || position >= size)
        return QString();
    uint8_t bytes[16] = {};
    const Rint64 n = doc->ReadBytes(position, std::min<Rint64>(16, size - position), bytes);
    if (n <= 0)
        return QString();
    QString text = BytesToNumberText(bytes, int(n), 2);
    if (size - position > 16)
        text += QStringLiteral("...");
    return text;
}

QString RNavigationHistory::GetEntryText(const RNavigationEntry *e, bool withFileName) const
{
    if (!e)
        return QString();
    QString text;
    if (withFileName)
        text = FileNamePart(e->page ? e->page->GetFileName() : e->fileName);
    if (!e->page)
        return text + e->description;
    TFormEdit *page = e->page;
    if (page->IsTextMode() && page->GetLineIndex()) {
        const Rint64 line = page->GetLineOfAddress(e->position).first;
        if (line != -1)
            text += QStringLiteral("(%1)").arg(line + 1);
        text += QStringLiteral(":  ") + LineExcerpt(page, e->position, line);
    } else {
        text += QStringLiteral("(%1h)").arg(QString::number(qulonglong(e->position), 16).toUpper());
        text += QStringLiteral(":  ");
        text +=
            e->IsRowKind() && !e->rowText.isEmpty() ? e->rowText : ByteExcerpt(page, e->position);
    }
    const QString name = GetReasonName(e->reason);
    if (!name.isEmpty())
        text += QStringLiteral(" [") + name + QLatin1Char(']');
    return text;
}

void RNavigationHistory::DetachPage(TFormEdit *page)
{
    if (!page)
        return;
    // Texts are made outside the mutex (they read the document), then
    // matched back by everything that sets an entry's text apart: two
    // entries at one position keep their own reasons and rows.
    const auto same = [](const RNavigationEntry &a, const RNavigationEntry &b) {
        return a.position == b.position && a.reason == b.reason && a.row == b.row &&
               a.time == b.time && a.rowText == b.rowText;
    };
    std::vector<RNavigationEntry> mine;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const RNavigationEntry &e : m_entries)
            if (e.page == page)
                mine.push_back(e);
    }
    if (mine.empty())
        return;
    std::vector<QString> texts;
    for (const RNavigationEntry &e : mine)
        texts.push_back(GetEntryText(&e, false));
    const QString name = page->GetFileName();
    std::lock_guard<std::mutex> guard(m_mutex);
    for (RNavigationEntry &e : m_entries) {
        if (e.page != page)
            continue;
        e.fileName = name;
        e.description.clear();
        for (size_t i = 0; i < mine.size(); ++i)
            if (same(mine[i], e)) {
                e.description = texts[i];
                break;
            }
        e.page = nullptr;
    }
}

void RNavigationHistory::AdjustForEdit(TFormEdit *page, int kind, Rint64 position, Rint64 length)
{
    if (!page || (kind != 1 && kind != 2) || length <= 0)
        return;
    std::lock_guard<std::mutex> guard(m_mutex);
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        RNavigationEntry &e = m_entries[size_t(i)];
        if (e.page != page || e.position <= position)
            continue;
        if (kind == 2) {
            e.position += length;
        } else if (e.position <= position + length) {
            m_entries.erase(m_entries.begin() + i);
            if (i <= m_current)
                --m_current;
        } else {
            e.position -= length;
        }
    }
    // Removing the first entry while it was current would leave a list
    // without a current entry, and the next jump would then drop it all.
    if (m_current < 0 && !m_entries.empty())
        m_current = 0;
}

void RNavigationHistory::Clear()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_entries.clear();
    m_current = -1;
}
