#pragma once
// File-dialog filter strings: "Description (*.a;*.b);;Other (*)".
#include <QString>

// The extension, with its dot, of the first pattern of entry n (from 0),
// such as ".csv"; empty when that pattern is not a plain "*.ext".
QString GetFilterExtension(const QString &filter, int n);
// The filter of the open and save dialogs for syntax-definition files.
QString GetSyntaxFileFilter();
