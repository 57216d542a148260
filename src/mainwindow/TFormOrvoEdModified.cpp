// The question about files modified outside the program.
#include "mainwindow/TFormOrvoEd.h"

