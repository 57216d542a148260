#pragma once
// Names shared by the folder, temporary-name and format parts of the settings
// record (the members themselves are declared with RConfig).
#include <QFont>

// File-dialog types, the index into DirectoryModes.
enum RDialogType {
    R_DIALOG_OPEN_FILE = 0,
    R_DIALOG_SAVE_FILE = 1,
    R_DIALOG_IMPORT_FILE = 2,
    R_DIALOG_EXPORT_FILE = 3,
    R_DIALOG_OPEN_TEMPLATE = 4,
    R_DIALOG_SAVE_TEMPLATE = 5,
    R_DIALOG_OPEN_SCRIPT = 6,
    R_DIALOG_SAVE_SCRIPT = 7,
    R_DIALOG_OPEN_PROJECT = 8,
    R_DIALOG_SAVE_PROJECT = 9
};

// The application's first or second remembered font, or a default font.
QFont GetStoredApplicationFont(bool second);
