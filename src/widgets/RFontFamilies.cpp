/*
 * Maps a configured font family to an installed one. It tries an exact case-insensitive match,
 * then an installed substitute, then a fallback. SubstituteMissingMonospace registers that mapping
 * with QFont, so later fonts of the family draw with it.
 */
#include "widgets/RFontFamilies.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

QString InstalledFamily(const QString &family, bool monospace)
{
    const QStringList families = QFontDatabase::families();
    for (const QString &f : families)
        if (f.compare(family, Qt::CaseInsensitive) == 0)
            return f;
    // Substitutes are tried in QFont's order, and the first installed one wins.
    for (const QString &s : QFont::substitutes(family))
        for (const QString &f : families)
            if (f.compare(s, Qt::CaseInsensitive) == 0)
                return f;
    // Only for a proportional setting does the font system's own match decide, through QFontInfo.
    if (!monospace)
        return QFontInfo(QFont(family)).family();
    return QStringLiteral("DejaVu Sans Mono");
}

void SubstituteMissingMonospace(const QFont &font)
{
    const QString family = font.family();
    // Generic names are the font system's to resolve.
    static const QStringList generic = {QStringLiteral("Sans Serif"), QStringLiteral("Serif"),
                                        QStringLiteral("Monospace"), QStringLiteral("sans-serif"),
                                        QStringLiteral("serif"), QStringLiteral("monospace")};
    if (family.isEmpty() || generic.contains(family, Qt::CaseInsensitive))
        return;
    const QString installed = InstalledFamily(family, true);
    // A substitution is added only when the family resolves to a different installed family not
    // already listed as its substitute, so repeated calls insert nothing new.
    if (installed.compare(family, Qt::CaseInsensitive) != 0 &&
        !QFont::substitutes(family).contains(installed))
        QFont::insertSubstitution(family, installed);
}
