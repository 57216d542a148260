// Stand-ins for what later work brings: the Export Hex dialog's values and
// the main window's clipboard; and the Tab key's hook into the text tools.
// Each is small and goes when the real one lands.
#include "page/TFormEdit.h"

#include "config/RFileInterface.h"
#include "document/RClipboardGeneric.h"
#include "editor/REditOrvo.h"
#include "io/RIoServices.h"

#include <QByteArray>
#include <algorithm>

namespace {

RClipboard *gInstalledClipboard = nullptr;

} // namespace

int (*TFormEdit::IndentLinesHook)(TFormEdit *, int, int) = nullptr;

void TFormEdit::IndentLines(bool backwards)
{
    ++indentCalls;
    if (IndentLinesHook)
        IndentLinesHook(this, backwards ? 1 : 0, 1);
}

TFormEdit::ExportDialogValues &TFormEdit::ExportDialog()
{
    static ExportDialogValues values;
    return values;
}

RClipboard *TFormEdit::Clipboard()
{
    if (gInstalledClipboard)
        return gInstalledClipboard;
    // Until the main window installs its clipboard: one for the program,
    // with the io library converting pastes and exports.
    static RClipboardGeneric *clipboard = [] {
        static RIoImportExportService io;
        RImportExportService::Install(&io);
        return new RClipboardGeneric;
    }();
    return clipboard;
}

void TFormEdit::SetClipboard(RClipboard *clipboard)
{
    gInstalledClipboard = clipboard;
}
