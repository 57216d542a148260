/*
 * Keeps the base clipboard's eleven slots, each a description plus the id of a memory document,
 * and prepares bytes for other programs and pastes. DetachClipboardData first marks the open
 * documents as closing, then asks each to detach the documents that still refer to its blocks,
 * with a progress bar. PrepareClipboardBytes reads a copy into one buffer. Along the way it may
 * export the copy to a temporary UTF-8 document or decode it through ImportClipboardText, and
 * otherwise it converts between character sets through Unicode. ImportClipboardText writes the
 * pasted bytes to a private temporary file and imports that file, leaving a warning per thread for
 * TakeClipboardImportWarning.
 */
#include "document/RClipboard.h"

#include "base/text/RCharSetIds.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RCharSet.h"
#include "document/RDocumentServices.h"
#include "document/RFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

RClipboardPage::~RClipboardPage() = default;

RClipboard::RClipboard() = default;

// Deletes every slot's document, so no memory document outlives the clipboard.
RClipboard::~RClipboard()
{
    ClearAll();
}

// An out-of-range slot is ignored and the current slot stays as it was.
void RClipboard::SetCurrentSlot(int slot)
{
    if (slot >= 0 && slot < SlotCount)
        m_current = slot;
}

// A negative id means the slot has no document; otherwise the result is whatever RFile::FromId
// finds for the stored id.
RFile *RClipboard::SlotFile(int slot) const
{
    if (slot < 0 || slot >= SlotCount || m_slots[slot].documentId < 0)
        return nullptr;
    return RFile::FromId(m_slots[slot].documentId);
}

RFile *RClipboard::GetCurrentFile()
{
    RClipboardSlot &s = m_slots[m_current];
    if (RFile *f = SlotFile(m_current))
        return f;
    RFile *f = NewFileObject(RFile::KindClipboard, 0);
    // When creation fails the id stays -1, so the next call tries again instead of keeping a dead
    // id.
    s.documentId = f ? f->FileId() : -1;
    return f;
}

void RClipboard::ClearAll()
{
    for (int i = 0; i < SlotCount; ++i) {
        delete SlotFile(i);
        // The id is reset after the delete so SlotFile returns null for the slot from then on.
        m_slots[i].documentId = -1;
    }
}

void RClipboard::ForgetPage(RClipboardPage *page)
{
    for (RClipboardSlot &s : m_slots)
        if (s.source == page)
            s.source = nullptr;
}

int RClipboard::SetData(int copyFormat, RClipboardPage *source, int charSet, int byteOrder,
                        int textMode, double column, int textExportFormat)
{
    // Only the description is stored; the slot's document is left alone, and this base version
    // never fails.
    RClipboardSlot &s = m_slots[m_current];
    s.copyFormat = copyFormat;
    s.source = source;
    s.charSet = charSet;
    s.byteOrder = byteOrder;
    s.textMode = textMode;
    s.column = column;
    s.textExportFormat = textExportFormat;
    return 0;
}

int RClipboard::GetData(uint8_t **data, RFile **document, Rint64 *size, int *charSet,
                        int *byteOrder, double *column, QString *type)
{
    // The base clipboard always delivers its document, never a byte buffer, so *data is null and
    // the format is not looked at.
    Q_UNUSED(type);
    const RClipboardSlot &s = m_slots[m_current];
    RFile *f = SlotFile(m_current);
    if (data)
        *data = nullptr;
    if (document)
        *document = f;
    if (size)
        *size = f ? f->Size() : 0;
    if (charSet)
        *charSet = s.charSet;
    if (byteOrder)
        *byteOrder = s.byteOrder;
    if (column)
        *column = s.column;
    // A slot without a document reports failure but still fills the other outputs from the
    // description.
    return f ? 0 : R_FAIL;
}

int RClipboard::FlushOnExit()
{
    RFile *f = SlotFile(SystemSlot);
    if (!f)
        return R_FAIL;
    // The option "Leave Large Blocks on Clipboard on Exit".
    const bool leaveLarge = gConfig && gConfig->UseSystemClipboard;
    // A block larger than 0x3FFFFF bytes is rendered only with the option on; nothing is rendered
    // unless the program still owns the system clipboard. The result is 0 either way.
    if ((leaveLarge || f->Size() <= 0x3FFFFF) && OwnsClipboard(SystemSlot) == 1)
        RenderData();
    return 0;
}

// ---- detaching

int DetachClipboardData()
{
    // Clipboard memory documents are skipped; every other live document is marked as closing
    // before any bytes are counted.
    std::vector<RFile *> marked;
    Rint64 total = 0;
    for (RFile *f : RFile::LiveFiles()) {
        if (f->Kind() == RFile::KindClipboard)
            continue;
        f->SetClosing(true);
        marked.push_back(f);
    }
    // The total of referenced bytes sizes the progress bar; when it is 0 no document is referred
    // to and nothing is detached.
    for (RFile *f : marked)
        total += f->GetReferencedBytes();
    int result = 0;
    if (total > 0) {
        ShowStatusMessage(QStringLiteral("Closing files..."));
        RProgress *progress = RProgress::Begin(total);
        for (RFile *f : marked) {
            // Stops at the first document that fails, leaving the rest attached, and reports -1.
            if (f->DetachReferencingFiles(true) == R_FAIL) {
                result = R_FAIL;
                break;
            }
        }
        ClearStatusMessage();
        progress->End();
    }
    // The closing mark is taken off every marked document, also after a failure.
    for (RFile *f : marked)
        f->SetClosing(false);
    return result;
}

// ---- bytes for other programs and pastes

namespace RClipboardImpl {

// Converts between character sets through Unicode; false when a set is
// missing (the bytes then stay as they are).
static bool ConvertClipboardCharSet(std::vector<uint8_t> &bytes, int fromSet, int fromOrder,
                                    int toSet, int toOrder)
{
    // noFallback makes an unknown id give null instead of the ANSI set, so the bytes are never
    // decoded with a guessed set.
    RCharSet *from = GetCharSet(fromSet, true);
    RCharSet *to = GetCharSet(toSet, true);
    if (!from || !to)
        return false;
    // The big-endian codec (slot 1) is used only when the set has a byte order and the order asked
    // for is nonzero.
    const int fromSlot = from->hasByteOrder && fromOrder ? 1 : 0;
    const int toSlot = to->hasByteOrder && toOrder ? 1 : 0;
    const QString text =
        from->ToUnicode(fromSlot, reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
    const QByteArray out = to->FromUnicode(toSlot, text.constData(), int(text.size()));
    // An empty result from non-empty input counts as a failed conversion and leaves the bytes
    // untouched.
    if (out.isEmpty() && !bytes.empty())
        return false;
    bytes.assign(out.begin(), out.end());
    return true;
}

static void WarnClipboard(const char *text)
{
    ShowStatusWarning(QString::fromLatin1(text), 0);
}

} // namespace RClipboardImpl

uint8_t *PrepareClipboardBytes(RClipboard *clipboard, int textExportFormat, RFile *sourceDocument,
                               const uint8_t *sourceBytes, Rint64 length, int importFormat,
                               Rint64 *lengthOut, int sourceCharSet, int sourceByteOrder,
                               int targetCharSet, int targetByteOrder, RClipboardPage *sourcePage)
{
    Q_UNUSED(clipboard);
    if (lengthOut)
        *lengthOut = 0;
    // A positive length smaller than the document trims the copy: a 5000-byte document with length
    // 1200 gives 1200, and with length 0 gives 5000.
    Rint64 n = sourceDocument ? sourceDocument->Size() : length;
    if (sourceDocument && length > 0 && length < n)
        n = length;
    // Capped so the size fits the int that later conversions and QByteArray use.
    if (n > 0x7FFFFFFF)
        n = 0x7FFFFFFF;
    if (n <= 0)
        return nullptr;

    std::unique_ptr<RFile> exported;
    std::unique_ptr<RFile> imported;
    RFile *source = sourceDocument;
    // An export needs a document. Without a page the document's bytes are used unexported.
    if (textExportFormat != -1) {
        if (!sourceDocument) {
            RClipboardImpl::WarnClipboard(
                "Unsupported operation on clipboard data. Operation failed.");
            return nullptr;
        }
        if (sourcePage) {
            exported.reset(NewFileObject(RFile::KindTemporary, 0));
            const int r = exported ? RImportExportService::Get()->ExportRangeForClipboard(
                                         sourcePage->GetClipboardView(), sourceDocument, 0, n,
                                         textExportFormat, exported.get())
                                   : R_FAIL;
            // A cancelled export stops quietly; any other failure says why.
            if (r != 0 && r != R_TOOL_CANCELLED)
                RClipboardImpl::WarnClipboard(
                    "Could not copy data to the clipboard. Data could not be exported with the "
                    "current options. Data to copy may be too large.");
            if (r != 0 || exported->Size() <= 0)
                return nullptr;
            source = exported.get();
            // The exported text is UTF-8, so any later character-set conversion starts from UTF-8.
            sourceCharSet = CHARSET_UTF8;
            n = std::min<Rint64>(source->Size(), 0x7FFFFFFF);
        }
    }
    if (importFormat != -1) {
        // A document source gives n bytes from itself; otherwise the raw buffer's full length is
        // decoded.
        imported.reset(ImportClipboardText(source, source ? nullptr : sourceBytes,
                                           source ? n : length, importFormat));
        if (!imported)
            return nullptr;
        source = imported.get();
        n = std::min<Rint64>(source->Size(), 0x7FFFFFFF);
        if (n <= 0)
            return nullptr;
    }

    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(n));
    } catch (const std::bad_alloc &) {
        RClipboardImpl::WarnClipboard("Out of memory on clipboard operation.");
        return nullptr;
    }
    if (source) {
        if (source->ReadBytes(0, n, bytes.data()) != n) {
            RClipboardImpl::WarnClipboard("Problem occurred reading data on clipboard operation.");
            return nullptr;
        }
    } else {
        std::memcpy(bytes.data(), sourceBytes, size_t(n));
    }
    // Decoded imports are never converted, and neither is a copy where either set is -1.
    if (importFormat == -1 && sourceCharSet != -1 && targetCharSet != -1 &&
        (sourceCharSet != targetCharSet || sourceByteOrder != targetByteOrder))
        RClipboardImpl::ConvertClipboardCharSet(bytes, sourceCharSet, sourceByteOrder,
                                                targetCharSet, targetByteOrder);
    if (bytes.empty())
        return nullptr;
    // A separate new[] buffer is returned because callers free the result with delete[].
    uint8_t *out = new (std::nothrow) uint8_t[bytes.size()];
    if (!out) {
        RClipboardImpl::WarnClipboard("Out of memory on clipboard operation.");
        return nullptr;
    }
    std::memcpy(out, bytes.data(), bytes.size());
    if (lengthOut)
        *lengthOut = Rint64(bytes.size());
    return out;
}

// Per thread, so an import on one thread cannot replace the warning another thread is about to
// take.
static thread_local QString tImportWarning;

QString TakeClipboardImportWarning()
{
    QString warning;
    // Swapping empties the stored warning, so each warning is taken once.
    warning.swap(tImportWarning);
    return warning;
}

RFile *ImportClipboardText(RFile *sourceDocument, const uint8_t *bytes, Rint64 length,
                           int importFormat)
{
    tImportWarning.clear();
    const QString name = gConfig ? gConfig->MakeTempFileName(length) : QString();
    // The name is of a file just created exclusively (mode 0600) in the
    // user's private folder; it must still be that regular file.
    int fd = -1;
    // No O_CREAT: the file must already exist. O_NOFOLLOW refuses a symbolic link put in its
    // place.
    if (!name.isEmpty())
        fd = open(QFile::encodeName(name).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    // The opened file must be a regular file owned by the effective user, otherwise it is refused
    // like a failed open.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        if (!name.isEmpty())
            QFile::remove(name);
        RClipboardImpl::WarnClipboard(
            "Could not create temporary file in clipboard operation. Operation failed.");
        return nullptr;
    }
    bool ok = true;
    if (sourceDocument) {
        const Rint64 total = std::min(length, sourceDocument->Size());
        // Chunks of at most 1 MiB plus one byte, and never empty. For 3 MiB this gives three reads
        // of 1048577, 1048577 and 1048574 bytes.
        std::vector<uint8_t> chunk(size_t(std::min<Rint64>(total, Rint64(1) << 20)) + 1);
        for (Rint64 p = 0; ok && p < total;) {
            const Rint64 want = std::min<Rint64>(total - p, Rint64(chunk.size()));
            const Rint64 got = sourceDocument->ReadBytes(p, want, chunk.data());
            // A short read or a short write ends the copy as a failure.
            ok = got == want && write(fd, chunk.data(), size_t(got)) == ssize_t(got);
            p += want;
        }
    } else {
        for (Rint64 p = 0; ok && p < length;) {
            // Loops over partial writes; a write of 0 or an error ends the loop as a failure.
            const ssize_t w = write(fd, bytes + p, size_t(length - p));
            ok = w > 0;
            p += w > 0 ? w : 0;
        }
    }
    if (close(fd) != 0)
        ok = false;
    if (!ok) {
        QFile::remove(name);
        RClipboardImpl::WarnClipboard(
            "Error writing to temporary file in clipboard operation. Operation failed.");
        return nullptr;
    }

    RFile *doc = NewFileObject(RFile::KindTemporary, 0);
    const int r = RImportExportService::Get()->ImportFile(importFormat, name, doc);
    // The temporary file is removed whatever the import returned.
    QFile::remove(name);
    // Negative results fail. Three known codes get their own warning and any other negative code
    // fails silently.
    if (r < 0) {
        delete doc;
        if (r == R_UNKNOWN_FORMAT)
            RClipboardImpl::WarnClipboard("Unknown data format for clipboard data.");
        else if (r == R_NO_DATA)
            RClipboardImpl::WarnClipboard("Clipboard did not contain any valid data to import.");
        else if (r == R_FAIL)
            RClipboardImpl::WarnClipboard(
                "Clipboard temporary file could not be opened. Error on clipboard operation.");
        return nullptr;
    }
    if (r == 0) {
        const QString word = QStringLiteral("Imported");
        ShowStatusMessage(RFile::FormatSizeText(&word, doc->Size(), 0));
        return doc;
    }
    if (r <= 10000000)
        tImportWarning =
            QStringLiteral("Invalid text bytes detected on line %1 of clipboard data.").arg(r);
    else if (r <= 20000000)
        tImportWarning = QStringLiteral("Invalid checksum detected on line %1 of clipboard data.")
                             .arg(r - 10000000);
    else
        tImportWarning = QStringLiteral("Line length was not divisible for 4 on line %1 of "
                                        "clipboard data. Data may be imported incorrectly.")
                             .arg(r - 20000000);
    ShowStatusWarning(tImportWarning, 0);
    return doc;
}
