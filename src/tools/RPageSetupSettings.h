#pragma once
// The program-wide page-setup values (printer font, bytes per row, header
// and footer texts, margins in twips, units, orientation, separator lines)
// and the expansion of the header and footer codes. The values live in the
// configuration's page-setup block, so the reader and writer see them as
// they are.
#include <QFont>
#include <QString>

struct RPageSetupState;
class RFile;

// The values themselves.
RPageSetupState &PageSetupSettings();
// Gives every value its default.
void InitPageSetupDefaults();

// The printer font; a stored description that cannot be read keeps the
// default font.
QFont PageSetupPrinterFont();
void SetPageSetupPrinterFont(const QFont &font);
// Bytes per printed row, 16 when the stored value is outside 1..1024.
int PageSetupBytesPerRow();

// One header or footer text as printed on a page (pageIndex is 0-based).
// error receives 0, or -1 for an invalid code, which empties the result.
// The document is the current page's unless given.
QString ExpandHeaderFooter(const QString &text, int pageIndex, int pageCount, int *error = nullptr);
QString ExpandHeaderFooter(const QString &text, int pageIndex, int pageCount, int *error,
                           RFile *document);

constexpr int kTwipsPerInch = 1440;
constexpr int kTwipsPerCm = 567;
