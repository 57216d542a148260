#pragma once
// The few progress calls the document model makes, in one place.
#include "base/Types.h"

class RProgress;

namespace RDocumentProgress {

void Update(RProgress *p, Rint64 units);
bool IsCancelled(const RProgress *p);
// Cancels the operation (a failed swap write stops the caller's loop).
void Cancel(RProgress *p);
bool PollCancel(RProgress *p);
void SetCancelAllowed(RProgress *p, bool allowed);
// Begins an operation on the calling thread's reporter.
RProgress *Begin(Rint64 total);
void End(RProgress *p);

} // namespace RDocumentProgress
