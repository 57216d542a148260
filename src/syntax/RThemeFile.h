#pragma once
// Theme files (".1tm", tag "%THM" version 4): a theme as a delta from a
// built-in theme, imported on another installation as the custom theme.
#include <QString>

class RTheme;

constexpr int R_THEME_FILE_VERSION = 4;

// Writes the theme: its custom overrides (when it is custom) and modified
// slots, flag words, base theme name and styles. 0, or -1 after an error box.
int WriteThemeFile(const RTheme &theme, const QString &path);
// Reads a theme file into the custom fields of the theme (overrides, flag
// words, base name, file name, styles); slots, name and flags stay. A file
// that is not whole changes nothing. 0, or -1 after an error box.
int ReadThemeFile(RTheme &theme, const QString &path);
