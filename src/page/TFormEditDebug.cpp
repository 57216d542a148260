// The page's side of the debugger's hover hints.
#include "page/TFormEdit.h"

void TFormEdit::EditorDebugHint(Rint64 pos, int digit, Rint64 selectionStart,
                                Rint64 selectionSize, QString &hint)
{
    Q_UNUSED(digit);
    if (DebugHintHook)
        hint = DebugHintHook(this, pos, selectionStart, selectionSize);
}
