#pragma once
// Font families that may not be installed: the settings name the built-in
// monospace family, and a user's configuration may come from another
// system.
#include <QFont>
#include <QString>

// The installed family a family stands for: itself, an installed
// substitute, else for a monospace setting the bundled monospace family
// (never a proportional one) and for others what the font system picks.
QString InstalledFamily(const QString &family, bool monospace);
// Makes a monospace setting whose family is not installed draw with the
// bundled monospace family.
void SubstituteMissingMonospace(const QFont &font);
