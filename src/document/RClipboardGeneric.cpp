/*
 * Offers the base clipboards through Qt's QClipboard for slot 0 and the selection (slot 10). A
 * copy places a new RLazyMimeData whose text/plain is produced by SlotText only when asked for.
 * The program knows its own data by comparing the clipboard's current object with the one
 * remembered in m_offered. Pastes of other programs' data come back as new byte buffers with a
 * guessed character set. RenderData replaces the lazy object with plain text so the text survives
 * without the program.
 */
#include "document/RClipboardGeneric.h"

#include "base/text/RCharSetIds.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "document/RFile.h"

#include <QGuiApplication>

#include <cstring>
#include <memory>

// ---- RLazyMimeData

RLazyMimeData::RLazyMimeData(RClipboardGeneric *clipboard, int slot)
    : m_guard(clipboard), m_clipboard(clipboard), m_slot(slot)
{}

// Offers the program's marker type and plain text; only the text ever carries data.
QStringList RLazyMimeData::formats() const
{
    return {RClipboardGeneric::BinaryMimeType(), QStringLiteral("text/plain")};
}

bool RLazyMimeData::hasFormat(const QString &mimeType) const
{
    return mimeType == RClipboardGeneric::BinaryMimeType() ||
           mimeType == QLatin1String("text/plain");
}

QVariant RLazyMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    Q_UNUSED(type);
    // Produced only now, when someone asks; the marker carries no bytes.
    if (mimeType != QLatin1String("text/plain") || !m_guard)
        return QVariant();
    return m_clipboard->SlotText(m_slot);
}

// ---- RClipboardGeneric

RClipboardGeneric::RClipboardGeneric() = default;

// Only a lazy object still on the clipboard is cleared. Plain data placed by RenderData is not an
// RLazyMimeData, so it stays there.
RClipboardGeneric::~RClipboardGeneric()
{
    // Data still offered must not call back into a clipboard that is gone.
    if (QClipboard *c = System()) {
        for (int i = 0; i < 2; ++i) {
            const int slot = i ? SelectionSlot : SystemSlot;
            if (m_offered[i] && ModeAvailable(slot) && c->mimeData(ModeOf(slot)) == m_offered[i] &&
                qobject_cast<RLazyMimeData *>(m_offered[i].data()))
                c->clear(ModeOf(slot));
        }
    }
}

QClipboard *RClipboardGeneric::System()
{
    // Without a QGuiApplication, for example in a console run, there is no clipboard, and every
    // mode reports unavailable.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

bool RClipboardGeneric::ModeAvailable(int slot) const
{
    QClipboard *c = System();
    if (!c)
        return false;
    // The selection exists only where Qt supports it; slot 0 needs just a clipboard.
    return slot != SelectionSlot || c->supportsSelection();
}

int RClipboardGeneric::OwnsClipboard(int slot)
{
    // Internal slots 1 to 9 never belong to the system, so they report 0.
    if (slot != SystemSlot && slot != SelectionSlot)
        return 0;
    if (!ModeAvailable(slot))
        return 0;
    // Not every platform reports ownership: the data is ours when it is the
    // object we set.
    const QMimeData *current = System()->mimeData(ModeOf(slot));
    const QMimeData *ours = m_offered[slot == SelectionSlot ? 1 : 0];
    if (!current || current != ours)
        return 0;
    // Data placed by RenderData is plain text without the marker, so after a render the program no
    // longer counts as owner.
    return current->hasFormat(BinaryMimeType()) ? 1 : 0;
}

QStringList RClipboardGeneric::GetFormats()
{
    // Every slot other than the selection reads the system clipboard.
    const int slot = m_current == SelectionSlot ? SelectionSlot : SystemSlot;
    if (!ModeAvailable(slot))
        return {};
    const QMimeData *d = System()->mimeData(ModeOf(slot));
    if (!d)
        return {};
    // The selection protocol's own targets describe no data to paste.
    static const QStringList protocol{
        QStringLiteral("TARGETS"),     QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"),   QStringLiteral("SAVE_TARGETS"),
        QStringLiteral("DELETE"),      QStringLiteral("INCR"),
        QStringLiteral("INSERT_SELECTION"), QStringLiteral("INSERT_PROPERTY")};
    QStringList formats;
    for (const QString &f : d->formats())
        if (!protocol.contains(f))
            formats << f;
    return formats;
}

int RClipboardGeneric::SetData(int copyFormat, RClipboardPage *source, int charSet, int byteOrder,
                               int textMode, double column, int textExportFormat)
{
    RClipboard::SetData(copyFormat, source, charSet, byteOrder, textMode, column, textExportFormat);
    // Internal slots keep only the description. The two system slots also get a fresh lazy object
    // each copy.
    if (m_current != SystemSlot && m_current != SelectionSlot)
        return 0;
    if (!ModeAvailable(m_current))
        return R_FAIL;
    auto *mime = new RLazyMimeData(this, m_current);
    // Qt takes ownership on setMimeData, so the QPointer turns null when Qt deletes the object.
    m_offered[m_current == SelectionSlot ? 1 : 0] = mime;
    System()->setMimeData(mime, ModeOf(m_current));
    return 0;
}

int RClipboardGeneric::GetData(uint8_t **data, RFile **document, Rint64 *size, int *charSet,
                               int *byteOrder, double *column, QString *type)
{
    // Asking for the marker type is treated as asking for the default.
    if (type && *type == BinaryMimeType())
        type->clear();
    // Internal slots and owned data are answered from the slot's own document, reported as the
    // marker type.
    if ((m_current != SystemSlot && m_current != SelectionSlot) || OwnsClipboard(m_current) == 1) {
        const int r = RClipboard::GetData(data, document, size, charSet, byteOrder, column, type);
        if (type)
            *type = BinaryMimeType();
        return r;
    }
    if (data)
        *data = nullptr;
    if (document)
        *document = nullptr;
    if (size)
        *size = 0;
    if (byteOrder)
        *byteOrder = 0;
    if (column)
        *column = 0;
    if (!ModeAvailable(m_current))
        return R_FAIL;
    const QMimeData *d = System()->mimeData(ModeOf(m_current));
    // An empty or absent type asks for text/plain, and the type actually looked up is written
    // back.
    QString want = type && !type->isEmpty() ? *type : QStringLiteral("text/plain");
    if (type)
        *type = want;
    if (!d || !d->hasFormat(want))
        return R_FAIL;
    if (want.startsWith(QLatin1String("application/x-qt-windows-mime")))
        return R_FAIL;
    const QByteArray bytes = d->data(want);
    if (bytes.isEmpty())
        return R_FAIL;
    // The copy is freed at once when the caller passed no data pointer.
    auto *out = new uint8_t[size_t(bytes.size())];
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
    if (data)
        *data = out;
    else
        delete[] out;
    if (size)
        *size = bytes.size();
    // Only text types have a character set; other types paste byte for byte.
    if (charSet && !want.startsWith(QLatin1String("text/")))
        *charSet = -1;
    else if (charSet)
        *charSet =
            bytes.size() >= 3 && bytes[0] != 0 && bytes[1] == 0 ? CHARSET_UNICODE : CHARSET_UTF8;
    return 0;
}

void RClipboardGeneric::UpdateSelectionClipboard()
{
    // GetCurrentFile works on the current slot, so the slot is switched to the selection and
    // restored afterwards.
    const int saved = m_current;
    m_current = SelectionSlot;
    RFile *slotFile = GetCurrentFile();
    RClipboardPage *page = m_selectionSource;
    RFile *doc = page ? page->GetClipboardDocument() : nullptr;
    const Rint64 length = page ? page->GetSelectionSize() : 0;
    if (slotFile) {
        // Copies the page's selection into the slot's document, or empties the document when there
        // is no page or no selection.
        if (doc && length > 0)
            doc->CopyRangeTo(page->GetSelectionStart(), length, slotFile);
        else
            slotFile->ClearBlocks();
    }
    m_current = saved;
}

QVariant RClipboardGeneric::SlotText(int slot)
{
    const bool limited = gConfig && gConfig->LimitClipboard;
    const Rint64 limit = gConfig ? gConfig->ClipboardLimit : 0;
    if (slot == SelectionSlot) {
        // An over-limit selection answers -1 before any bytes are copied.
        if (limited && m_selectionSource && m_selectionSource->GetSelectionSize() > limit)
            return QVariant(int(-1));
        // The selection slot is refreshed from its page at request time, not when the selection
        // changes.
        UpdateSelectionClipboard();
    }
    RFile *f = SlotFile(slot);
    const Rint64 n = f ? f->Size() : 0;
    if (n <= 0)
        return QByteArray();
    if (limited && n > limit) {
        ShowStatusMessage(
            QStringLiteral("Clipboard operation cancelled since clipboard limit reached."));
        return QByteArray();
    }
    const RClipboardSlot &s = m_slots[slot];
    Rint64 length = 0;
    // The copy is converted to UTF-8 with byte order 0, through the slot's export format when it
    // has one.
    std::unique_ptr<uint8_t[]> bytes(PrepareClipboardBytes(this, s.textExportFormat, f, nullptr, n,
                                                           -1, &length, s.charSet, s.byteOrder,
                                                           CHARSET_UTF8, 0, s.source));
    if (!bytes)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(bytes.get()), int(length));
}

void RClipboardGeneric::RenderData()
{
    const QVariant text = SlotText(SystemSlot);
    // A -1 answer for the selection, or no text at all, gives an empty array, and nothing is
    // placed on the clipboard.
    const QByteArray bytes =
        text.typeId() == QMetaType::QByteArray ? text.toByteArray() : QByteArray();
    if (bytes.isEmpty() || !ModeAvailable(SystemSlot))
        return;
    auto *plain = new QMimeData;
    plain->setData(QStringLiteral("text/plain"), bytes);
    m_offered[0] = plain;
    System()->setMimeData(plain, QClipboard::Clipboard);
}
