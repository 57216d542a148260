// Finding in template results and locating variables by position.
#include "mainwindow/TFormOrvoEd.h"

