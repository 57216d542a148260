/*
 * Wrappers that turn each progress call into a no-op, or a false answer, on a null reporter, so
 * document code may pass null when nothing reports progress.
 */
#include "document/RDocumentProgress.h"

#include "base/threads/RProgress.h"

namespace RDocumentProgress {

void Update(RProgress *p, Rint64 units)
{
    if (p)
        p->Update(units);
}

bool IsCancelled(const RProgress *p)
{
    return p && p->IsCancelled();
}

void Cancel(RProgress *p)
{
    if (p)
        p->Cancel();
}

bool PollCancel(RProgress *p)
{
    return p && p->PollCancel();
}

void SetCancelAllowed(RProgress *p, bool allowed)
{
    if (p)
        p->SetCancelAllowed(allowed);
}

RProgress *Begin(Rint64 total)
{
    return RProgress::Begin(total, true, true, false);
}

void End(RProgress *p)
{
    // Passes false to End, as every caller here does.
    if (p)
        p->End(false);
}

} // namespace RDocumentProgress
