#pragma once
// Long checksum, histogram and compare runs as data-tool jobs of the page:
// the documents are busy for the run, Escape (or the status bar's Cancel)
// cancels it, and what follows the run happens on the GUI thread when the
// job's end arrives there. Closing either page stops the worker first.
#include "tools/RDataToolsSupport.h"

#include <QString>
#include <functional>

class RThreadWorker;
class TFormEdit;

// Operation kinds the busy message names.
enum RToolJobKind {
    ToolJobChecksum = DATATOOL_OP_CHECKSUM,
    ToolJobCompare = DATATOOL_OP_COMPARE,
    ToolJobHistogram = DATATOOL_OP_HISTOGRAM
};

// work runs on the worker and returns the engine's result; done gets it on
// the GUI thread unless the page went first. extraPage (may be null) is
// kept busy too (the other document of a comparison).
RThreadWorker *StartToolJob(TFormEdit *page, TFormEdit *extraPage, int kind,
                            const QString &status, std::function<int()> work,
                            std::function<void(int)> done);
// A job of the kind runs on the page.
bool IsToolJobRunning(TFormEdit *page, int kind);
