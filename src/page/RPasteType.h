#pragma once
// The clipboard type the next paste reads (Paste Special's choice); empty
// for the clipboard's own preference. Taken, and so cleared, by the paste.
#include <QString>

void SetNextPasteType(const QString &type);
QString TakeNextPasteType();
