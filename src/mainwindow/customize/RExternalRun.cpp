#include "mainwindow/customize/RExternalRun.h"

// Stand-in until external programs land: starts nothing.
int RunExternalProgram(RExternalProgram *)
{
    return -1;
}
