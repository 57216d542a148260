// The status bar: fifteen fields that describe the current page, and the
// message area's rules for messages, warnings, overrides and hold times.
#include "mainwindow/TFormOrvoEd.h"

#include "base/files/RSystemUtils.h"
#include "base/text/RFormat.h"
#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "widgets/RStatusLabel.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QMenu>
#include <QStatusBar>

namespace {
// Passes the value twice, so a format with two conversions such as "%lld [%llXh]" prints the same
// number in decimal and then in hex; a format with one conversion uses only the first.
QString Printf(const char *format, Rint64 a)
{
    char buffer[256];
    FormatPrintf(buffer, sizeof buffer, format, (long long)a, (long long)a);
    return QString::fromLocal8Bit(buffer);
}

// Passes a 64-bit number, then a field width for a "*" conversion, then b narrowed to int; this
// matches the "sector|offset" formats, where b is an offset inside a sector.
QString Printf2(const char *format, Rint64 a, int width, Rint64 b)
{
    char buffer[256];
    FormatPrintf(buffer, sizeof buffer, format, (long long)a, width, (int)b);
    return QString::fromLocal8Bit(buffer);
}

// Tool tips of fields 1 to 14 (field 0 has none).
const char *const kFieldTips[TFormOrvoEd::StatusFieldCount] = {
    nullptr,
    nullptr,
    nullptr,
    "File Size",
    "Starting Address",
    "Edit As\r\n(controls options on the View menu)",
    "Syntax",
    "Character Set",
    "Linefeed Type\r\n  CRLF=DOS (0D0A),\r\n  LF=Unix (0A),\r\n  CR=Mac (0D)",
    "Tab Size\r\n  TAB=Insert Tabs,\r\n  SPC=Insert Spaces",
    "Endian\r\n  LIT=Little Endian,\r\n  BIG=Big Endian",
    "Manage Reloading Modified Files",
    "Auto-Recovery",
    "Clipboard",
    "Insert/Overwrite Mode\r\n  INS=Insert\r\n  OVR=Overwrite"};

// Extra width per field (room for a menu arrow).
const int kExtraWidth[TFormOrvoEd::StatusFieldCount] = {0, 0, 0, 18, 0, 0, 0, 0,
                                                        0, 0, 18, 0, 2, 0, 0};

// Picks which icon set to use: the plain names are the dark-theme icons and the "Lt" names are the
// light-theme ones.
bool DarkLook()
{
    return RTheme::Current().IsDark();
}

// Truncates the millisecond count to int; the hold checks subtract in unsigned arithmetic, so the
// distance from a hold's start stays correct when the counter wraps.
int Elapsed()
{
    return int(GetElapsedMs());
}
} // namespace

// Turns a byte count or address into status text in the chosen number format. The sector formats
// split the value into sector and offset: 1000 with 512-byte sectors gives sector 1, offset 488,
// shown as "1|1E8h" or "1|488".
QString FormatStatusNumber(Rint64 value, int format, bool separators, Rint64 sectorSize)
{
    switch (format) {
    case R_FORMAT_HEX:
        return Printf("%llXh", value);
    case R_FORMAT_DECIMAL:
        return separators ? FormatWithThousands(value) : Printf("%lld", value);
    case R_FORMAT_BOTH:
        if (separators)
            return FormatWithThousands(value) + Printf(" [%llXh]", value);
        return Printf("%lld [%llXh]", value);
    case R_FORMAT_OCTAL:
        return Printf("%lloo", value);
    case R_FORMAT_SECTOR_HEX:
    case R_FORMAT_SECTOR_DECIMAL: {
        // A missing or non-positive sector size falls back to 512, so the division and remainder
        // below never divide by zero.
        if (sectorSize <= 0)
            sectorSize = 512;
        const Rint64 sector = value / sectorSize;
        const Rint64 offset = value % sectorSize;
        if (format == R_FORMAT_SECTOR_HEX) {
            // The offset is zero-padded to the digits the largest offset needs: a 512-byte sector
            // counts offsets to 1FFh, so hex uses width 3, and decimal also uses width 3 because
            // 512 is under 1000.
            const int width = sectorSize < 256 ? 2 : sectorSize < 4096 ? 3 : 4;
            return Printf2("%llX|%0*Xh", sector, width, offset);
        }
        const int width = sectorSize < 100 ? 2 : sectorSize < 1000 ? 3 : 4;
        return Printf2("%lld|%0*d", sector, width, offset);
    }
    case R_FORMAT_NONE:
        return QString();
    case R_FORMAT_SHORT_HEX:
        // Counts in two-byte units, with an odd byte shown as a half: 7 gives "3.5wh" and 8 gives
        // "4wh".
        return Printf((value & 1) ? "%llX.5wh" : "%llXwh", value / 2);
    case R_FORMAT_SHORT_DECIMAL:
        return Printf((value & 1) ? "%lld.5w" : "%lldw", value / 2);
    // Any format not listed, including the line format, shows decimal with hex in brackets.
    default:
        return Printf("%lld [%llXh]", value);
    }
}

// Creates the status fields in index order, so m_statusFields[i] is field i. Field 0 is the
// stretching message area; the others stay hidden until SetStatusField gives them text or an icon.
// Then menus and click handlers are attached.
void TFormOrvoEd::CreateStatusFields()
{
    QStatusBar *bar = statusBar();
    for (int i = 0; i < StatusFieldCount; ++i) {
        auto *field = new RStatusLabel(bar);
        field->setObjectName(QStringLiteral("StatusField%1").arg(i));
        m_statusFields[i] = field;
        if (i == 0) {
            field->setIndent(2);
            // An ignored horizontal policy lets a long message be cut off instead of pushing the
            // fixed fields out of the bar.
            field->setSizePolicy(QSizePolicy::Ignored, field->sizePolicy().verticalPolicy());
            bar->addWidget(field, 1);
            continue;
        }
        field->SetHoverEnabled(1);
        // Keeps the same right-hand room as kExtraWidth for fields 3, 10 and 12.
        field->rightReserve = (i == 3 || i == 10) ? 18 : i == 12 ? 2 : 0;
        bar->addWidget(field, 0);
        field->hide();
    }
    // Attaches a drop-down menu to a field and, when a slot is given, refreshes the menu just
    // before it opens. Menu indices do not follow field numbers; for example field 8 uses
    // m_statusMenus[6].
    auto menuField = [this](int field, QMenu *menu, void (TFormOrvoEd::*slot)()) {
        m_statusFields[field]->menu = menu;
        if (slot)
            connect(m_statusFields[field], &RStatusLabel::aboutToShow, this, slot);
    };
    menuField(1, m_statusMenus[0], &TFormOrvoEd::On_StatusBar_PositionAboutToShow);
    menuField(2, m_statusMenus[1], &TFormOrvoEd::On_StatusBar_ValueAboutToShow);
    menuField(3, m_statusMenus[2], &TFormOrvoEd::On_StatusBar_SizeAboutToShow);
    menuField(4, m_statusMenus[3], &TFormOrvoEd::On_StatusBar_OffsetAboutToShow);
    menuField(5, m_statusMenus[5], &TFormOrvoEd::On_StatusBar_InterfacesAboutToShow);
    connect(m_statusFields[6], &RStatusLabel::clicked, this, &TFormOrvoEd::On_StatusBar_SyntaxClicked);
    m_statusFields[6]->showArrow = 1;
    menuField(7, m_statusMenus[7], &TFormOrvoEd::On_StatusBar_CharSetsAboutToShow);
    menuField(8, m_statusMenus[6], &TFormOrvoEd::On_StatusBar_LinefeedsAboutToShow);
    menuField(9, MenuViewTabs, nullptr);
    connect(m_statusFields[10], &RStatusLabel::clicked, this, &TFormOrvoEd::On_StatusBar_EndianClicked);
    connect(m_statusFields[11], &RStatusLabel::clicked, this, &TFormOrvoEd::On_StatusBar_ReloadClicked);
    m_statusFields[11]->showArrow = 1;
    menuField(12, m_statusMenus[4], nullptr);
    connect(m_statusFields[12], &RStatusLabel::toolTipAboutToShow, this,
            &TFormOrvoEd::On_StatusBar_RecoveryToolTipAboutToShow);
    menuField(13, MenuClipboard, nullptr);
    connect(m_statusFields[14], &RStatusLabel::clicked, this, &TFormOrvoEd::On_StatusBar_InsertClicked);
}

// Shows text or an icon in one field, fits its width and hides it when it has nothing to show. An
// icon name takes precedence, and the text is still used for the width.
void TFormOrvoEd::SetStatusField(int index, const QString &text, const QString &icon)
{
    RStatusLabel *field = m_statusFields[index];
    if (!field)
        return;
    // Icons are loaded and scaled once: the recovery and reload fields
    // are set again on every edit and save. The same pixmap object also
    // lets the label skip an unchanged one.
    QPixmap pixmap;
    if (!icon.isEmpty()) {
        // Never destroyed: no pixmap may be freed after the application
        // object is gone.
        static auto *scaled = new QHash<QString, QPixmap>;
        auto it = scaled->find(icon);
        // The cache key is the resource file name; a new name is loaded from the resources and
        // scaled to 12 by 13 pixels on first use.
        if (it == scaled->end())
            it = scaled->insert(icon, QPixmap(QStringLiteral(":/Icons/resources/") + icon)
                                         .scaled(12, 13, Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation));
        pixmap = *it;
        field->setPixmap(pixmap);
    } else if (!field->pixmap().isNull()) {
        field->setPixmap(QPixmap());
    }
    // A field showing an icon keeps its text as it was; only fields without an icon take the new
    // text.
    if (pixmap.isNull())
        field->setText(text);
    // The message area stretches, so it skips both width fitting and hiding.
    if (index == 0)
        return;
    // Grow the field to fit; a shrink under 16 pixels is ignored so the bar does not jitter.
    const QFontMetrics fm(statusBar()->font());
    // Starts from the arrow room kept for this field: 18 pixels for fields 3 and 10, 2 for field
    // 12.
    int extra = kExtraWidth[index];
    // The tab field leaves room for its menu arrow on text pages without
    // an endian field after it.
    if (index == 9 && gCurrentEditor && gCurrentEditor->IsTextMode()) {
        const RCharSet *set = GetCharSet(gCurrentEditor->GetCharSetIndex());
        extra = set && set->hasByteOrder ? 0 : 18;
    }
    // For example, text 20 pixels wide on field 14 wants 20 + 3 + 0 = 23 pixels; an icon adds its
    // width in device-independent pixels.
    int wanted = fm.horizontalAdvance(text) + 3 + extra;
    if (!pixmap.isNull())
        wanted += int(pixmap.width() / pixmap.devicePixelRatio());
    // Fields 3 and above always take the exact width. Position and value only grow, or shrink by
    // more than 16: at a minimum of 80, a wanted 70 leaves 80 but a wanted 60 shrinks the field to
    // 60.
    if (index >= 3) {
        field->setMinimumWidth(wanted);
    } else if (wanted > field->minimumWidth() || wanted < field->minimumWidth() - 16) {
        field->setMinimumWidth(wanted);
    }
    // An empty field hides.
    bool shown = !text.isEmpty() || !pixmap.isNull();
    // The progress bar stands in for fields 3 to 5 while it shows.
    if (index >= 3 && index <= 5 && m_progressShown)
        shown = false;
    // Visibility is compared against the bar, so a field changes visibility only when its shown
    // state flips.
    if (field->isVisibleTo(statusBar()) != shown)
        field->setVisible(shown);
}

// Rebuilds the tool tip of each field that has one in kFieldTips (fields 1 and 2 have none). Field
// 4 also gets the starting address, and fields 10 and 14 name the shortcut of their toggle action.
void TFormOrvoEd::UpdateStatusBarToolTips()
{
    for (int i = 1; i < StatusFieldCount; ++i) {
        if (!kFieldTips[i])
            continue;
        QString tip = QString::fromLatin1(kFieldTips[i]);
        if (i == 4 && gCurrentEditor && gCurrentEditor->GetStartingAddress() > 0)
            tip += QStringLiteral(": ") + Printf("%lld [%llXh]", gCurrentEditor->GetStartingAddress());
        QAction *toggle = i == 10 ? ActionViewEndianToggle : i == 14 ? ActionEditInsert : nullptr;
        if (toggle && !toggle->shortcut().isEmpty())
            tip += QStringLiteral("\r\nClick or press %1 to toggle")
                       .arg(toggle->shortcut().toString(QKeySequence::NativeText));
        // A tip is set only when it differs from the current one.
        if (m_statusFields[i]->toolTip() != tip)
            m_statusFields[i]->setToolTip(tip);
    }
}

// Gives the position, value and size fields a floor width of their label plus four digits and 7
// pixels; an existing larger minimum is never lowered.
void TFormOrvoEd::SetStatusMinimumWidths()
{
    const QFontMetrics fm(statusBar()->font());
    const int w = fm.horizontalAdvance(QLatin1Char('0'));
    const char *const labels[3] = {"Pos:", "Val:", "Size:"};
    for (int i = 0; i < 3; ++i) {
        const int width = fm.horizontalAdvance(QLatin1String(labels[i])) + 4 * w + 7;
        if (width > m_statusFields[i + 1]->minimumWidth())
            m_statusFields[i + 1]->setMinimumWidth(width);
    }
}

// ---- Field contents

QString TFormOrvoEd::FormatStatusPosition(QString *label)
{
    // Builds field 1's text and writes its label ("Start" or "Pos") into *label, which must not be
    // null. It is empty when there is no page or no interface.
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = page ? page->GetInterface() : nullptr;
    if (!page || !fi)
        return QString();
    const Rint64 selSize = page->GetSelectionSize();
    const bool selection = selSize > 0;
    *label = selection ? QStringLiteral("Start") : QStringLiteral("Pos");
    const Rint64 pos = selection ? page->GetSelectionStart() : page->GetCursorPosition();
    // Line format on a text page shows lines rather than an address; without a line index, or on
    // other pages, it falls back to the address in decimal and hex.
    if (fi->statusPositionFormat == R_FORMAT_LINE) {
        if (page->IsTextMode() && page->GetLineIndex()) {
            Rint64 line = 0;
            int column = 0;
            if (selection) {
                // A selection shows only its starting line, under the "Start" label.
                page->GetLineColumnOfAddress(pos, &line, &column);
                return Printf("%lld", line + 1);
            }
            line = page->GetCursorLine();
            column = page->GetCursorColumn();
            label->clear();
            if (column < 0)
                return Printf("Line %lld", line + 1);
            char buffer[256];
            FormatPrintf(buffer, sizeof buffer, "Line %lld, Col %lld", (long long)(line + 1),
                         (long long)(column + 1));
            return QString::fromLocal8Bit(buffer);
        }
        return Printf("%lld [%llXh]", page->PositionToAddress(pos));
    }
    return FormatStatusNumber(page->PositionToAddress(pos), fi->statusPositionFormat, false,
                              page->GetSectorSize());
}

// Joins the label and text as "Pos: 1A2Bh"; an empty label or empty text leaves the text as it is.
void TFormOrvoEd::UpdateStatusPosition()
{
    QString label;
    QString text = FormatStatusPosition(&label);
    if (!text.isEmpty() && !label.isEmpty())
        text = label + QStringLiteral(": ") + text;
    SetStatusField(1, text);
}

// Field 2 shows the selection size while something is selected, otherwise the byte under the
// cursor.
void TFormOrvoEd::UpdateStatusValue()
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = page ? page->GetInterface() : nullptr;
    if (!page || !fi) {
        SetStatusField(2, QString());
        return;
    }
    const Rint64 size = page->GetSelectionSize();
    QString text;
    if (size > 0) {
        text = QStringLiteral("Sel: ");
        const int format = fi->statusSelectionFormat;
        // Column selections are always shown as lines and columns, whatever the selection format.
        if (page->IsColumnSelection()) {
            char buffer[256];
            FormatPrintf(buffer, sizeof buffer, "%lld lines, %d cols",
                         (long long)page->GetSelectedLineCount(), page->GetColumnSelectionColumns());
            text += QString::fromLocal8Bit(buffer);
        } else if (format == R_FORMAT_LINE && page->IsTextMode() && page->GetLineIndex()) {
            const Rint64 lines = page->GetSelectedLineCount();
            // In line format, two or more selected lines show as a line count; a selection inside
            // one line shows its byte count instead.
            text += lines >= 2 ? Printf("%lld lines", lines)
                               : Printf("%lld [%llXh]", size) + QStringLiteral(" bytes");
        } else if (format == R_FORMAT_LINE) {
            text += Printf("%lld [%llXh]", size);
        } else {
            text += FormatStatusNumber(size, format, false, page->GetSectorSize());
        }
    } else {
        const Rint64 pos = page->GetCursorPosition();
        RFile *file = page->GetFile();
        // No value is shown when the value format is none, there is no file, or the cursor is at
        // the end of the file; the empty text hides the field.
        if (fi->statusValueFormat != R_FORMAT_NONE && file && pos < page->GetFileSize()) {
            uchar byte = 0;
            const bool read = file->ReadBytes(pos, 1, &byte) == 1;
            text = QStringLiteral("Val: ");
            // A byte that could not be read has no value to show.
            switch (read ? fi->statusValueFormat : R_FORMAT_NONE) {
            case R_FORMAT_NONE:
                text += QStringLiteral("??");
                break;
            case R_FORMAT_HEX:
                text += Printf("%Xh", byte);
                break;
            case R_FORMAT_DECIMAL:
                text += QString::number(byte);
                break;
            // The hex digits follow the number-format options, as everywhere.
            case R_FORMAT_BOTH:
                text += Printf("%lld %llXh", byte);
                break;
            // Shows decimal, hex and eight binary digits: 65 gives "Val: 65 41h 01000001b".
            case R_FORMAT_BINARY:
                text += Printf("%lld %llXh ", byte) +
                        QStringLiteral("%1b").arg(byte, 8, 2, QLatin1Char('0'));
                break;
            default:
                break;
            }
        }
    }
    SetStatusField(2, text);
}

// Builds the size text without its "Size: " prefix. Line format shows a line count on text pages
// with a line index, otherwise the plain decimal size; thousands separators apply only through
// FormatStatusNumber.
QString TFormOrvoEd::FormatStatusSize()
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = page ? page->GetInterface() : nullptr;
    if (!page || !fi)
        return QString();
    const Rint64 size = page->GetFileSize();
    if (fi->statusSizeFormat == R_FORMAT_LINE) {
        if (page->IsTextMode() && page->GetLineIndex())
            return Printf("%lld lines", page->GetLineCount());
        return Printf("%lld", size);
    }
    return FormatStatusNumber(size, fi->statusSizeFormat, fi->statusSizeCommas != 0,
                              page->GetSectorSize());
}

void TFormOrvoEd::UpdateStatusSize()
{
    TFormEdit *page = gCurrentEditor;
    QString text;
    if (page && page->GetInterface()) {
        text = QStringLiteral("Size: ") + FormatStatusSize();
        // An asterisk marks a file whose size in memory differs from its size on disk.
        if (RFile *file = page->GetFile())
            if (file->Size() != file->OnDiskSize())
                text += QLatin1Char('*');
    }
    SetStatusField(3, text);
}

void TFormOrvoEd::UpdateStatusStartAddress()
{
    // "OFFSET" appears only when a positive starting address is set; the tool tips are rebuilt
    // because field 4's tip shows that address.
    const bool shown = gCurrentEditor && gCurrentEditor->GetStartingAddress() > 0;
    SetStatusField(4, shown ? QStringLiteral("OFFSET") : QString());
    UpdateStatusBarToolTips();
}

void TFormOrvoEd::UpdateStatusInterface()
{
    RFileInterface *fi = gCurrentEditor ? gCurrentEditor->GetInterface() : nullptr;
    // The '&' mnemonic markers are removed from the interface name before it is shown.
    SetStatusField(5, fi ? QString(fi->name).remove(QLatin1Char('&')) : QString());
}

void TFormOrvoEd::UpdateStatusSyntax()
{
    TFormEdit *page = gCurrentEditor;
    QString text;
    // Syntax is shown only on text pages, so the field hides on other pages.
    if (page && page->IsTextMode()) {
        // A template on the file bar colours a page that has no syntax.
        if (!page->HasSyntax() && !page->templateName.isEmpty())
            text = QFileInfo(page->templateName).completeBaseName() +
                   QStringLiteral("(Template)");
        else
            page->GetSyntaxName(&text, false);
    }
    SetStatusField(6, text);
}

void TFormOrvoEd::UpdateStatusCharSet()
{
    TFormEdit *page = gCurrentEditor;
    QString text;
    // With no character set found, only "+B" can be shown, and only when the page has a byte-order
    // mark.
    if (page) {
        // The set's own status-bar indicator; its name when it has none.
        if (RCharSet *set = GetCharSet(page->GetCharSetIndex()))
            text = !set->status.isEmpty() ? set->status
                                          : QString(set->name).remove(QLatin1Char('&'));
        // A byte-order mark adds "+B", so a set whose indicator is "X" shows "X+B".
        if (page->GetBOMLength() > 0)
            text += QStringLiteral("+B");
    }
    SetStatusField(7, text);
}

void TFormOrvoEd::UpdateStatusLinefeeds()
{
    TFormEdit *page = gCurrentEditor;
    QString text;
    if (page && page->IsTextMode())
        if (RLineIndex *index = page->GetLineIndex()) {
            static const char *const names[] = {"",   "LF", "CRLF", "CR", "NEL", "LF", "CRLF",
                                                "LF", "CR", "CRLF", "NEL", "FF", "LS", "PS"};
            // The kind indexes names; kind 0 and any kind of 14 or more leave the text empty and
            // hide the field.
            const int kind = index->GetDefaultLinefeedKind();
            if (kind > 0 && kind < 14)
                text = QString::fromLatin1(names[kind]);
        }
    SetStatusField(8, text);
}

void TFormOrvoEd::UpdateStatusTabs()
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = page ? page->GetInterface() : nullptr;
    QString text;
    // Shows the tab size with how the tab key inserts, such as "SPC4" or "TAB8", only on text
    // pages with a line index.
    if (page && fi && page->IsTextMode() && page->GetLineIndex())
        text = (fi->insertSpaces ? QStringLiteral("SPC%1") : QStringLiteral("TAB%1"))
                   .arg(fi->tabSize);
    SetStatusField(9, text);
}

void TFormOrvoEd::UpdateStatusEndian()
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = page ? page->GetInterface() : nullptr;
    QString text;
    // Text pages show it only when their character set has a byte order.
    const RCharSet *set = page ? GetCharSet(page->GetCharSetIndex()) : nullptr;
    // Hex pages always show endianness; other pages show it only when their character set has a
    // byte order.
    if (page && fi && (page->IsHexMode() || (set && set->hasByteOrder))) {
        if (page->GetEndian())
            text = QStringLiteral("BIG");
        else
            text = page->IsHexMode() && fi->swapHexBytes && fi->groupSize > 1
                   ? QStringLiteral("LIT<>")
                   : QStringLiteral("LIT");
    }
    SetStatusField(10, text);
}

void TFormOrvoEd::UpdateStatusReload()
{
    // The reload field has no text and shows its icon only while the reload watch is on.
    if (m_reloadWatch)
        SetStatusField(11, QString(),
                       DarkLook() ? QStringLiteral("ManageReload.png")
                                  : QStringLiteral("ManageReloadLt.png"));
    else
        SetStatusField(11, QString());
}

// Maps the page's recovery state to an icon: 1 pending, 2 and 3 the same icon, 4 an error icon
// with one look for both themes, anything else hides the field. The state stays 0 when recovery is
// off in the config.
void TFormOrvoEd::UpdateStatusRecovery()
{
    int state = 0;
    if (gCurrentEditor && gConfig && gConfig->Recovery)
        state = gCurrentEditor->GetRecoveryState();
    // The last shown state is cached, so an unchanged state skips the icon work on the many calls
    // made while editing.
    if (state == m_lastRecoveryShown)
        return;
    m_lastRecoveryShown = state;
    const bool dark = DarkLook();
    switch (state) {
    case 1:
        SetStatusField(12, QString(),
                       dark ? QStringLiteral("RecoveryPend.png") : QStringLiteral("RecoveryPendLt.png"));
        break;
    case 2:
    case 3:
        SetStatusField(12, QString(),
                       dark ? QStringLiteral("Recovery.png") : QStringLiteral("RecoveryLt.png"));
        break;
    case 4:
        SetStatusField(12, QString(), QStringLiteral("RecoveryError.png"));
        break;
    default:
        SetStatusField(12, QString());
        break;
    }
}

void TFormOrvoEd::UpdateStatusClipboard()
{
    // Slots 1 to 9 show their number; any other slot shows the clipboard icon.
    if (m_clipboardSlot >= 1 && m_clipboardSlot <= 9)
        SetStatusField(13, QString::number(m_clipboardSlot));
    else
        SetStatusField(13, QString(),
                       DarkLook() ? QStringLiteral("Clipboard.png")
                                  : QStringLiteral("ClipboardLt.png"));
}

void TFormOrvoEd::UpdateStatusInsertMode()
{
    // Text and hex pages keep separate insert modes; with no page the text mode is shown.
    const bool hex = gCurrentEditor ? gCurrentEditor->IsHexMode() : false;
    SetStatusField(14, GetInsertMode(hex) ? QStringLiteral("INS") : QStringLiteral("OVR"));
}

// Refreshes every field from the current page; the tool tips are rebuilt as part of the
// start-address update.
void TFormOrvoEd::UpdateAllStatusFields()
{
    UpdateStatusPosition();
    UpdateStatusValue();
    UpdateStatusSize();
    UpdateStatusStartAddress();
    UpdateStatusInterface();
    UpdateStatusSyntax();
    UpdateStatusCharSet();
    UpdateStatusLinefeeds();
    UpdateStatusTabs();
    UpdateStatusReload();
    UpdateStatusRecovery();
    UpdateStatusClipboard();
    UpdateStatusEndian();
    UpdateStatusInsertMode();
}

void TFormOrvoEd::SetInsertMode(int mode, bool hex)
{
    // Writes the text or hex flag, chosen by hex; setting the mode it already has does nothing.
    int &flag = hex ? m_insertHex : m_insertText;
    if (flag == mode)
        return;
    flag = mode;
    UpdateStatusInsertMode();
    // Every other page is told first and the current page last.
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i) {
        auto *page = gEditorList->At<TFormEdit>(i);
        if (page && page != gCurrentEditor)
            page->UpdateInsertMode();
    }
    if (gCurrentEditor)
        gCurrentEditor->UpdateInsertMode();
}

void TFormOrvoEd::SetReloadWatch(bool on)
{
    // Starting the timer again when the state is unchanged is avoided by this early return; while
    // on, the timer fires every 2000 ms.
    if (m_reloadWatch == (on ? 1 : 0))
        return;
    m_reloadWatch = on ? 1 : 0;
    if (on)
        m_changeTimer->start(2000);
    else
        m_changeTimer->stop();
    UpdateStatusReload();
}

void TFormOrvoEd::SetClipboardSlot(int slot)
{
    // The field is refreshed even when the slot is unchanged.
    m_clipboardSlot = slot;
    UpdateStatusClipboard();
}

// ---- Message area

void TFormOrvoEd::ShowStatusMessageThrottled(const QString &text, int startHold)
{
    // Sets the normal message unless a hold is running. With a hold started at 10000 ms and
    // lasting 2000, a call at 11500 is dropped and one at 12500 is shown. An override keeps the
    // new message stored but not shown.
    const int now = Elapsed();
    if (unsigned(now - m_holdStart) < unsigned(m_holdLength))
        return;
    m_statusMessage = text;
    m_statusWarning = 0;
    if (m_statusOverride.isEmpty()) {
        m_statusFields[0]->SetHighlighted(0);
        m_statusFields[0]->setText(text);
    }
    // startHold blocks further throttled messages and clears for 2000 ms.
    if (startHold) {
        m_holdStart = now;
        m_holdLength = 2000;
    }
}

void TFormOrvoEd::ShowStatusWarning(const QString &text, int holdMs, int checkHold)
{
    // Shows a highlighted message and always starts a hold; a negative holdMs means 2000 ms and 0
    // means no hold. With checkHold set, the warning is dropped while an earlier hold runs.
    const int now = Elapsed();
    if (checkHold && unsigned(now - m_holdStart) < unsigned(m_holdLength))
        return;
    m_statusMessage = text;
    m_statusWarning = 1;
    if (m_statusOverride.isEmpty()) {
        m_statusFields[0]->SetHighlighted(1);
        m_statusFields[0]->setText(text);
    }
    m_holdStart = now;
    m_holdLength = holdMs < 0 ? 2000 : holdMs;
}

void TFormOrvoEd::ShowStatusOverride(const QString &text)
{
    // Override text shows unhighlighted in place of the message. An empty override brings back the
    // stored message with its warning highlight; an unchanged override does nothing.
    if (text == m_statusOverride)
        return;
    m_statusOverride = text;
    if (!text.isEmpty()) {
        m_statusFields[0]->SetHighlighted(0);
        m_statusFields[0]->setText(text);
    } else {
        m_statusFields[0]->SetHighlighted(m_statusWarning);
        m_statusFields[0]->setText(m_statusMessage);
    }
}

void TFormOrvoEd::ReplaceStatusMessage(const QString &text, int startHold)
{
    // Replaces the text without checking a hold and without changing the warning flag or
    // highlight, so a replaced warning stays highlighted.
    m_statusMessage = text;
    if (m_statusOverride.isEmpty())
        m_statusFields[0]->setText(text);
    if (startHold) {
        m_holdStart = Elapsed();
        m_holdLength = 2000;
    }
}

// Empties the message and warning flag once no hold is running; an override, if set, stays on
// screen.
void TFormOrvoEd::ClearStatusMessage()
{
    // A held message (a warning's hold) stays until its time is up.
    if (unsigned(Elapsed() - m_holdStart) < unsigned(m_holdLength))
        return;
    m_statusMessage.clear();
    m_statusWarning = 0;
    // An empty area stays as it is: clearing it again would still relayout
    // the status bar (every save ends here).
    if (m_statusOverride.isEmpty()) {
        m_statusFields[0]->SetHighlighted(0);
        if (!m_statusFields[0]->text().isEmpty() || !m_statusFields[0]->pixmap().isNull())
            m_statusFields[0]->clear();
    }
}

QString TFormOrvoEd::GetStatusMessage() const
{
    // Before the fields exist the stored message is not reported, so this returns an empty string.
    return m_statusFields[0] ? m_statusMessage : QString();
}
