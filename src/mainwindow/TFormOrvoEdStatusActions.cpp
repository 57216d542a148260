// Status-bar fields as controls, Set File Size, Convert and the progress bar.
#include "mainwindow/TFormOrvoEd.h"

// Stand-in until the conversion lands: converts nothing.
int TFormOrvoEd::ConvertDocument(TFormEdit *, Rint64, Rint64, int, int, int, int, int, int, int)
{
    return 0;
}
