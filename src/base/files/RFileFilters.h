#pragma once
// File-dialog filter strings: "Description (*.a;*.b);;Other (*)".
#include <QString>

// The extension, with its dot, of the first pattern of entry n (from 0),
// such as ".csv"; empty when that pattern is not a plain "*.ext".
QString GetFilterExtension(const QString &filter, int n);
// The filter of the open and save dialogs for syntax-definition files.
QString GetSyntaxFileFilter();
// The filter as Qt's file dialog reads it: the stored texts join an entry's
// patterns with ";", the dialog separates them with spaces (a ";" there
// makes one pattern that matches no file).
QString DialogFileFilter(const QString &filter);
// The entry of the stored filter that stands where the dialog's entry
// stands; the dialog's entry itself when none does.
QString StoredFileFilterEntry(const QString &filter, const QString &dialogEntry);
