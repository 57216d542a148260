#pragma once
// Converter files: the tag "%CON", version 1 and one converter in its stored
// form. Loading checks every field against the file and changes the
// converter only when the whole record was read; saving goes through a
// synced ".tmp" file renamed over the target, so a failure leaves an
// existing file as it was.
#include <QString>

class RConverter;

// 0, or -1 after a warning: "Could not open file " + path, "File does not
// appear to be a converter.", "Macro was a different version than
// expected." or "The converter file is truncated or damaged.".
int LoadConverterFile(RConverter *converter, const QString &path);
// 0, or -1 after the warning "Could not write to file " + path.
int SaveConverterFile(const RConverter &converter, const QString &path);
