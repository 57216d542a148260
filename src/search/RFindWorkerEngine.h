/*
 * The getters read the owned RFind directly, so they show the state left by the last Setup, Take
 * or run call. m_hits is the only count kept beside it, and only FindAll, ReplaceAll and
 * FindInFiles change it; FindNext and ReplaceNext leave it as it was.
 */
#pragma once
// The search engine as the find worker threads use it: an RFind behind the
// threads' job interface. InstallFindWorkerEngine puts its factory in place
// at start-up.
#include "base/threads/RThread.h"
#include "search/RFind.h"

class RFindWorkerEngine : public RFindThreadEngine
{
public:
    RFindWorkerEngine();
    ~RFindWorkerEngine() override;

    void SetRunsInThread(bool inThread) override { m_inThread = inThread; }
    int SetupFind(const RFindSetup &setup) override;
    int SetupReplace(const RFindSetup &setup) override;
    int FindAll(TFormEdit *page, int secondRanges, Rint64 start) override;
    int FindNext(int direction, Rint64 &position, Rint64 &length) override;
    int ReplaceAll(TFormEdit *page, Rint64 &position, Rint64 &length) override;
    int ReplaceNext(int direction, Rint64 &position, Rint64 &length) override;
    int FindInFiles(RFindRanges *fileSet, const QString &folder, const QString &mask,
                    bool replace) override;
    void ResetFileSet(RFindRanges *fileSet) override;
    QString GetPreparedFindText() const override { return m_find.FindText; }
    int GetPreparedFindType() const override { return m_find.FindType; }
    QString GetPreparedReplaceText() const override { return m_find.ReplaceText; }
    int GetPreparedReplaceType() const override { return m_find.ReplaceType; }
    Rint64 GetHitCount() const override { return m_hits; }
    Rint64 GetReadErrorPosition() const override { return m_find.ReadErrorPosition; }
    QString GetMissingCaptureGroup() const override { return m_find.GroupError; }
    // Points into m_find and lives as long as this engine; changes apply to later runs, for
    // example ShowAllReplacements in ReplaceAll.
    RFindSettings *GetSettings() override { return &m_find.Settings; }
    // A static lookup on RFind that uses no state of this engine.
    int GetScopeKind(const QString &folder) const override { return RFind::GetScopeIndex(folder); }
    int CheckClosingWindow(QObject *window) override;
    void TakeFind(const QString &text, int type) override;
    void TakeReplace(const QString &text, int type) override;

    // Gives direct access to the wrapped RFind, outside the thread interface.
    RFind *Engine() { return &m_find; }

private:
    RFind m_find;
    bool m_inThread = false;
    // Hits of the last FindAll, ReplaceAll or FindInFiles; 0 when FindAll had no results set or
    // ReplaceAll returned no positive count.
    Rint64 m_hits = 0;
};

void InstallFindWorkerEngine();
