#pragma once
// The remembered Export Hex options of a type that the copy-as commands
// use (bytes per row, word addresses). The main window installs the
// dialog's; without it the page's own defaults apply.
#include <functional>

struct RCopyAsValues
{
    int bytesPerRow = 16;
    int wordAddresses = 0;
};

inline std::function<RCopyAsValues(int type)> gCopyAsValuesHook;
