/*
 * Keeps the program-wide page-setup values in a configuration state block, falling back to a
 * private copy when that block is missing, and expands header and footer codes into printed text.
 * The font and bytes-per-row readers check the stored values and fall back to defaults.
 * ExpandHeaderFooter scans the text once, and any unknown code empties the whole result.
 */
#include "tools/RPageSetupSettings.h"

#include "base/files/RPathUtils.h"
#include "base/files/RSystemUtils.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"

#include <QDateTime>

namespace {

constexpr int kPageSetupRow = 17;
// Expansions are collected in a buffer of this many units, the last for
// the terminator.
constexpr int kHeaderFooterLimit = 511;

QFont DefaultPrinterFont()
{
    return QFont(QStringLiteral("Droid Sans Mono"), 12);
}

} // namespace

// Callers always get a reference. It is the built-in block when the block list has it, otherwise a
// static copy that lasts for the whole run.
RPageSetupState &PageSetupSettings()
{
    if (RPageSetupState *s = RStateBlocks::BuiltIn<RPageSetupState>(kPageSetupRow))
        return *s;
    // Only when another owner took the row: keep working on our own copy.
    static RPageSetupState own;
    return own;
}

void InitPageSetupDefaults()
{
    // The reset replaces the whole block, so the printer font has to be filled in after it.
    PageSetupSettings() = RPageSetupState();
    PageSetupSettings().printerFont = DefaultPrinterFont().toString();
}

QFont PageSetupPrinterFont()
{
    QFont font = DefaultPrinterFont();
    QFont stored;
    const QString text = PageSetupSettings().printerFont;
    // A stored font is used only when its text is non-empty, parses, has a family and has a
    // positive point size. Anything else keeps Droid Sans Mono 12.
    if (!text.isEmpty() && stored.fromString(text) && !stored.family().isEmpty() &&
        stored.pointSizeF() > 0)
        font = stored;
    return font;
}

void SetPageSetupPrinterFont(const QFont &font)
{
    PageSetupSettings().printerFont = font.toString();
}

int PageSetupBytesPerRow()
{
    const int n = PageSetupSettings().bytesPerRow;
    // For example, a stored 0 or 2000 gives 16, and 1024 stays 1024.
    return n >= 1 && n <= 1024 ? n : 16;
}

QString ExpandHeaderFooter(const QString &text, int pageIndex, int pageCount, int *error)
{
    // The document is null when no page host or no current page exists, and the file-based codes
    // then add nothing.
    TFormEdit *page = RPageHost::Get() ? RPageHost::Get()->CurrentPage() : nullptr;
    return ExpandHeaderFooter(text, pageIndex, pageCount, error, page ? page->GetFile() : nullptr);
}

QString ExpandHeaderFooter(const QString &text, int pageIndex, int pageCount, int *error,
                           RFile *document)
{
    const QDateTime now = GetCurrentDateTime();
    // Only disk files give file times. For any other device, %t, %T, %d and %D expand to empty
    // text.
    const bool diskFile = document && document->DeviceType() == RFile::DeviceFile;
    auto fileTime = [&](const char *pattern) {
        return diskFile ? document->GetModifiedTimeText(QString::fromLatin1(pattern)) : QString();
    };
    QString out;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // A '%' at the very end reads a null code, which reaches the default branch and counts as
        // invalid.
        const QChar code = i + 1 < n ? text[i + 1] : QChar();
        ++i;
        switch (code.unicode()) {
        case '%':
            out += QLatin1Char('%');
            break;
        case 'f':
            out += document ? ExtractFileName(document->Name()) : QString();
            break;
        case 'F':
            out += document ? document->Name() : QString();
            break;
        case 'p':
            // The widening keeps the 1-based number from overflowing when pageIndex is INT_MAX.
            // For example, "Page %p of %P" with pageIndex 0 and pageCount 3 gives "Page 1 of 3".
            out += QString::number(qint64(pageIndex) + 1);
            break;
        case 'P':
            out += QString::number(pageCount);
            break;
        case 't':
            out += fileTime("h:mm:ss ap");
            break;
        case 'T':
            out += fileTime("h:mm:ss");
            break;
        case 'd':
            out += fileTime("MM/dd/yyyy");
            break;
        case 'D':
            out += fileTime("dddd, MMMM d, yyyy");
            break;
        case 'c': {
            // %c needs one more letter (t, T, d or D) that picks a pattern for the current time
            // rather than the file's time. For example, "%cd" formats now as MM/dd/yyyy, and "%cx"
            // is invalid.
            const QChar which = i + 1 < n ? text[i + 1] : QChar();
            const char *pattern = which == QLatin1Char('t')   ? "h:mm:ss ap"
                                  : which == QLatin1Char('T') ? "h:mm:ss"
                                  : which == QLatin1Char('d') ? "MM/dd/yyyy"
                                  : which == QLatin1Char('D') ? "dddd, MMMM d, yyyy"
                                                              : nullptr;
            if (!pattern) {
                if (error)
                    *error = -1;
                return QString();
            }
            ++i;
            out += now.toString(QString::fromLatin1(pattern));
            break;
        }
        default:
            // Any unknown code discards the text already expanded and reports -1.
            if (error)
                *error = -1;
            return QString();
        }
    }
    if (error)
        *error = 0;
    // The result is cut to 511 UTF-16 units.
    out.truncate(kHeaderFooterLimit);
    return out;
}
