#pragma once
// The program's clipboards. Slot 0 is the system clipboard shared with other
// programs, slots 1 to 9 stay inside the program and slot 10 holds the
// selection. Each slot keeps its bytes as a memory document (kind 1) whose
// blocks may still refer to the documents they were copied from, so copying
// gigabytes costs block references, not bytes. Other programs get text only
// when they ask for it.
#include "base/Types.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class RDocumentView;
class RFile;

// What the clipboards need of an editor page: its document, its selection,
// and its view for exports.
class RClipboardPage
{
public:
    virtual ~RClipboardPage();
    virtual RFile *GetClipboardDocument() = 0;
    virtual Rint64 GetSelectionStart() = 0;
    virtual Rint64 GetSelectionSize() = 0;
    virtual RDocumentView *GetClipboardView() { return nullptr; }
};

struct RClipboardSlot
{
    int32_t documentId = -1;       // open-file id of the slot's memory document
    int32_t copyFormat = 0;        // -1 plain copy, else the export format
    int32_t charSet = -1;          // CHARSET_ id of the bytes
    int32_t byteOrder = 0;         // 0 little-endian, 1 big-endian
    int32_t textMode = 0;          // the copying page showed text
    double column = 0;             // the copying view's column-selection value
    int32_t textExportFormat = -1; // export format offered to other programs as text
    RClipboardPage *source = nullptr;
};

class RClipboard
{
public:
    enum { SlotCount = 11, SystemSlot = 0, SelectionSlot = 10 };

    RClipboard();
    virtual ~RClipboard();
    RClipboard(const RClipboard &) = delete;
    RClipboard &operator=(const RClipboard &) = delete;

    // 1 when the program owns the system clipboard (the selection for slot
    // 10) with its own data, 0 otherwise, -1 when that cannot be told.
    virtual int OwnsClipboard(int slot) = 0;
    virtual void Synchronize() {}
    // The formats the system clipboard offers now (empty without data).
    virtual QStringList GetFormats() = 0;
    // Stores the copy's description in the current slot; 0, or -1 when the
    // system clipboard refused the data.
    virtual int SetData(int copyFormat, RClipboardPage *source, int charSet, int byteOrder,
                        int textMode, double column, int textExportFormat);
    // The current slot's data: either its document (data null) or, for data
    // of other programs, a new byte buffer (delete[]) of size bytes. type:
    // in, the format asked for (empty for the default); out, the format
    // delivered. 0, or -1 with no data.
    virtual int GetData(uint8_t **data, RFile **document, Rint64 *size, int *charSet,
                        int *byteOrder, double *column, QString *type);
    // Leaves slot 0's data on the system clipboard when the program ends.
    virtual int FlushOnExit();
    virtual void RenderData() {}
    virtual int Reserved() { return 0; }
    virtual RClipboardPage *GetSelectionSource() { return nullptr; }
    virtual void SetSelectionSource(RClipboardPage *page) {}
    virtual void UpdateSelectionClipboard() {}

    int CurrentSlot() const { return m_current; }
    void SetCurrentSlot(int slot);
    const RClipboardSlot &Slot(int slot) const { return m_slots[slot]; }
    // The slot's document, or null.
    RFile *SlotFile(int slot) const;
    // The current slot's memory document, created on first use.
    RFile *GetCurrentFile();
    // Destroys every slot's document ("&Clear Clipboards").
    void ClearAll();
    // Slots copied from this page forget it (the page closes).
    void ForgetPage(RClipboardPage *page);

protected:
    RClipboardSlot m_slots[SlotCount];
    int m_current = 0;
};

// Before all documents close without exiting: the clipboards take their own
// copies of the bytes they still take from those documents. 0 or -1.
int DetachClipboardData();

// The bytes of a copy as another program or a paste wants them: exported in
// a text format, decoded from an import format or converted between
// character sets (-1: no conversion). Returns a new buffer (delete[]) of
// *lengthOut bytes, or null.
uint8_t *PrepareClipboardBytes(RClipboard *clipboard, int textExportFormat, RFile *sourceDocument,
                               const uint8_t *sourceBytes, Rint64 length, int importFormat,
                               Rint64 *lengthOut, int sourceCharSet, int sourceByteOrder,
                               int targetCharSet, int targetByteOrder, RClipboardPage *sourcePage);

// Decodes pasted text of an import format into a new temporary document
// (kind 3), or null. The text goes through a private temporary file that is
// created exclusively and removed after the import.
RFile *ImportClipboardText(RFile *sourceDocument, const uint8_t *bytes, Rint64 length,
                           int importFormat);
// The warning of the last import that decoded with a fault (a bad checksum,
// invalid text), cleared by the call: a paste shows it again beside its own
// message, which would otherwise replace it at once.
QString TakeClipboardImportWarning();
