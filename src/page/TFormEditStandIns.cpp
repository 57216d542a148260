// Stand-ins for the page's column editing, navigation history and syntax
// states, which land with their own parts: each does nothing (or refuses)
// until then. Delete this file when they land.
#include "page/TFormEdit.h"

void TFormEdit::NotifySyntaxOfEdit(int, Rint64, Rint64)
{
    // Stand-in: the page has no syntax parse state or highlighters until
    // the syntax binding lands.
}

void TFormEdit::AdjustNavigationHistory(int, Rint64, Rint64)
{
    // Stand-in: the navigation history of the main window shifts this
    // page's entries once it lands.
}

Rint64 TFormEdit::CopyColumns(RFile *)
{
    return 0;
}

void TFormEdit::EditorDeleteColumns(double, double, int, int) {}

void TFormEdit::InsertColumns(Rint64, Rint64, RFile *, const uchar *, int, double, double, int) {}

void TFormEdit::EditorEditColumns(Ruint64, int, QChar, int, int &, bool &cancel)
{
    cancel = true;
}
