#pragma once
// Long checksum, histogram and compare runs on a worker of the page: the
// document is busy for the run, Escape (or the status bar's Cancel)
// cancels it, and what follows the run happens on the GUI thread when the
// job's end arrives there. Closing the page stops the worker first.
#include <QString>
#include <functional>

class RThreadWorker;
class TFormEdit;

// Operation kinds the busy message names.
enum RToolJobKind { ToolJobChecksum = 1, ToolJobCompare = 2, ToolJobHistogram = 3 };

// work runs on the worker and returns the engine's result; done gets it on
// the GUI thread unless the page went first. extraPage (may be null) is
// kept busy too (the other document of a comparison).
RThreadWorker *StartToolJob(TFormEdit *page, TFormEdit *extraPage, int kind,
                            const QString &status, std::function<int()> work,
                            std::function<void(int)> done);
// A job of the kind runs on the page.
bool IsToolJobRunning(TFormEdit *page, int kind);
