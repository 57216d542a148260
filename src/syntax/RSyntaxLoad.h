#pragma once
// Grammar libraries of the syntax rows: entry names, loading and the
// restore of syntax files from the program's archive.
#include <QString>
#include <QStringList>

class RSyntax;

// The entry function names tried for a library file, in order.
QStringList GetGrammarSymbolNames(const QString &libraryPath);
// The library's path with variables expanded; a bare name lies in the
// grammar folder.
QString ExpandGrammarLibraryPath(const QString &libraryFile);
// 0 loaded; -99 not loadable; -100 no entry function; -101 - version for a
// grammar of an unsupported version.
int LoadGrammarLibrary(RSyntax *row);
bool ExtractFromTreeSitterZip(RSyntax *row);
