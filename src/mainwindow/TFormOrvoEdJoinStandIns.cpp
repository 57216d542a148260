// Stand-ins for operations whose pieces land in parallel: each is removed
// by the piece that builds the real one.
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"


// ----


// ----
