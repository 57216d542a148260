#pragma once
// What the data-tool dialogs share: their message boxes (a test may take
// them instead), the help topics, and the worker job that edits a page's
// document while the window stays responsive.
#include "base/Types.h"

#include <QString>
#include <functional>

class QDialog;
class RDataPage;
class RThreadWorker;
class TFormEdit;

// icon: 1 information, 3 error. Tests record the boxes through the hook.
void DataToolsMessage(int icon, const QString &text);
inline void (*DataToolsMessageHook)(int icon, const QString &text) = nullptr;

void DataToolsHelp(const QString &topic);
// Clears the window icon and centres the dialog on its parent.
void DataToolsCentre(QDialog *dialog);

// Runs work on a worker of the page with the page's document busy for every
// other thread (operationKind names it in the refusal), then done on the GUI
// thread with work's result, unless the page has gone. The worker's progress
// drives the status bar's bar and Cancel button.
RThreadWorker *StartDataToolJob(TFormEdit *page, int operationKind,
                                std::function<Rint64(RDataPage *data)> work,
                                std::function<void(TFormEdit *page, Rint64 result)> done);
// Document-operation kinds of the jobs.
enum : int {
    DATATOOL_OP_CONVERT = 1,
    DATATOOL_OP_HEX = 2,
    DATATOOL_OP_CHECKSUM = 3,
    DATATOOL_OP_COMPARE = 4,
    DATATOOL_OP_HISTOGRAM = 5
};
