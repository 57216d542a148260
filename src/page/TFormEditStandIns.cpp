// Stand-ins for what later work brings: the text tools' indentation
// command, the Export Hex dialog's values and the main window's clipboard.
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

void TFormEdit::IndentLines(bool backwards)
{
    // Stand-in until the text tools' indentation command lands: one indent
    // step at the caret, written like any tool's bytes.
    ++indentCalls;
    if (backwards || !fileInterface || currentView->selectionLength > 0)
        return;
    QByteArray step;
    if (fileInterface->insertSpaces)
        step.fill(' ', std::max(1, int(fileInterface->indentSize)));
    else
        step = QByteArray("\t");
    uchar bytes[64];
    int n = 0;
    for (char c : step) {
        int k = 0;
        if (!currentView->EncodeCharacter(QChar(c), bytes + n, &k) || n + k > 48)
            break;
        n += k;
    }
    if (n > 0)
        WriteBytesAtCursor(bytes, n, 29, 30);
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
