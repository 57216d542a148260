/*
 * Adapts an RFind to the find threads' engine interface. Most calls turn a window into its
 * RFindPage through RFindHost and pass the job on to the matching RFind method. The Setup calls
 * load the pattern, the settings and the range into the RFind, which FindNext and ReplaceNext then
 * use. FindAll, ReplaceAll and FindInFiles store their hit count in m_hits, which GetHitCount
 * reads back.
 */
#include "search/RFindWorkerEngine.h"

#include "search/RFindRanges.h"

RFindWorkerEngine::RFindWorkerEngine() = default;
RFindWorkerEngine::~RFindWorkerEngine() = default;

// An empty array becomes null, so RFind gets a null pointer and a size of 0 rather than a pointer
// to nothing.
static const uint8_t *FindSetupBytes(const QByteArray &bytes)
{
    return bytes.isEmpty() ? nullptr : reinterpret_cast<const uint8_t *>(bytes.constData());
}

int RFindWorkerEngine::SetupFind(const RFindSetup &s)
{
    // A null Page gives a null page, and null Settings fall back to the global find settings.
    RFindPage *page = s.Page ? RFindHost::Get()->PageOfWindow(s.Page) : nullptr;
    const RFindSettingsData &settings =
        s.Settings ? *s.Settings : static_cast<const RFindSettingsData &>(*GetGlobalFindSettings());
    return m_find.SetupFind(page, settings, s.FindText, FindSetupBytes(s.FindBytes),
                            s.FindBytes.size(), s.FindType, s.BigEndian, s.CharSet, s.RangeStart,
                            s.RangeSize);
}

int RFindWorkerEngine::SetupReplace(const RFindSetup &s)
{
    RFindPage *page = s.Page ? RFindHost::Get()->PageOfWindow(s.Page) : nullptr;
    const RFindSettingsData &settings =
        s.Settings ? *s.Settings : static_cast<const RFindSettingsData &>(*GetGlobalFindSettings());
    return m_find.SetupReplace(page, settings, s.FindText, FindSetupBytes(s.FindBytes),
                               s.FindBytes.size(), s.FindType, s.BigEndian, s.CharSet, s.RangeStart,
                               s.RangeSize, s.ReplaceType, s.ReplaceText,
                               FindSetupBytes(s.ReplaceBytes), s.ReplaceBytes.size());
}

int RFindWorkerEngine::FindAll(TFormEdit *window, int secondRanges, Rint64 start)
{
    RFindPage *page = RFindHost::Get()->PageOfWindow(window);
    RFindRanges *set = page ? page->GetFindResults(secondRanges) : nullptr;
    // The count is cleared before the lookup check, so a window without a results set reports 0
    // hits and not the previous run's count.
    m_hits = 0;
    if (!set)
        return R_FAIL;
    const int r = m_find.FindAll(set, start);
    // The hit count is the total held by the results set after the search, not the value FindAll
    // returns.
    m_hits = set->GetTotalCount();
    return r;
}

int RFindWorkerEngine::FindNext(int direction, Rint64 &position, Rint64 &length)
{
    return m_find.FindNext(direction, position, length);
}

int RFindWorkerEngine::ReplaceAll(TFormEdit *window, Rint64 &position, Rint64 &length)
{
    RFindPage *page = RFindHost::Get()->PageOfWindow(window);
    // Replacements are recorded in the page's first results set only when ShowAllReplacements is
    // on; otherwise RFind gets null.
    RFindRanges *set =
        page && m_find.Settings.ShowAllReplacements ? page->GetFindResults(0) : nullptr;
    int limit = 0;
    int r = m_find.ReplaceAll(set, position, &length, false, &limit);
    // Negative results such as R_NOT_FOUND or errors count as zero hits.
    m_hits = r > 0 ? r : 0;
    // The position is the end of the last replacement: the selection that
    // follows covers that replacement, not the bytes after it.
    if (r > 0 && m_find.LastRefusal == 0)
        position -= length;
    // A refusal before any replacement is reported as itself, not as
    // nothing found.
    if (r == R_NOT_FOUND && m_find.LastRefusal)
        r = m_find.LastRefusal;
    return r;
}

int RFindWorkerEngine::ReplaceNext(int direction, Rint64 &position, Rint64 &length)
{
    return m_find.ReplaceNext(direction, position, length);
}

int RFindWorkerEngine::FindInFiles(RFindRanges *fileSet, const QString &folder, const QString &mask,
                                   bool replace)
{
    const int r = m_find.FindInFiles(fileSet, folder, mask, replace);
    // fileSet must not be null here, because its total is read after the search.
    m_hits = fileSet->GetTotalCount();
    return r;
}

void RFindWorkerEngine::ResetFileSet(RFindRanges *fileSet)
{
    if (fileSet)
        fileSet->FirstUpdateShown = 0;
}

int RFindWorkerEngine::CheckClosingWindow(QObject *window)
{
    RFindPage *page = RFindHost::Get()->PageOfWindow(window);
    // A window without a page returns 0 and leaves the engine untouched.
    return page ? m_find.MarkPageClosing(page) : 0;
}

void RFindWorkerEngine::TakeFind(const QString &text, int type)
{
    // Unlike SetupFind, this sets only the text and the type, and marks them as the last find.
    m_find.FindText = text;
    m_find.FindType = type;
    m_find.HasLastFind = 1;
}

void RFindWorkerEngine::TakeReplace(const QString &text, int type)
{
    m_find.ReplaceText = text;
    m_find.ReplaceType = type;
    m_find.HasLastReplace = 1;
}

void InstallFindWorkerEngine()
{
    // Each call of the factory makes a new engine.
    SetFindEngineFactory([]() -> RFindThreadEngine * { return new RFindWorkerEngine; });
}
