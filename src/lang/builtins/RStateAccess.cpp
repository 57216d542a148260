/*
 * Supplies the default state access for runs without a main window. It reports no open pages, null
 * documents and compiles, empty names, a saved position of 0 and a default view state. The wheel
 * speed lives in one process-wide atomic that starts at 3. The clipboard calls share one headless
 * clipboard, built lazily, and every use of it is serialized by a single mutex. Get and Install go
 * through a service slot, so an access the main window installs answers every call made through
 * Get.
 */
#include "lang/builtins/RStateAccess.h"
#include "base/RServiceSlot.h"
#include "document/RClipboard.h"
#include "document/RFile.h"
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

RStateAccess::~RStateAccess() = default;

int RStateAccess::OpenPageCount()
{
    return 0;
}

TFormEdit *RStateAccess::CurrentPage()
{
    return nullptr;
}

RFile *RStateAccess::PageFile(TFormEdit *)
{
    return nullptr;
}

QString RStateAccess::PageFileName(TFormEdit *)
{
    return QString();
}

RCompile *RStateAccess::PageTemplateCompile(TFormEdit *)
{
    return nullptr;
}

QString RStateAccess::PageTemplateFileName(TFormEdit *)
{
    return QString();
}

Rint64 RStateAccess::SavedPosition(TFormEdit *)
{
    return 0;
}

// Discards the position, so SavedPosition keeps answering 0 no matter what was stored.
void RStateAccess::SetSavedPosition(TFormEdit *, Rint64) {}

RPageViewState RStateAccess::ViewState(TFormEdit *)
{
    return RPageViewState();
}

// One value shared by every default access. It is atomic so the worker and GUI threads can read
// and store it without a lock. No range check happens here; the built-in caller only stores
// positive values.
static std::atomic<int> gStateAccessWheelSpeed{3};

int RStateAccess::MouseWheelScrollSpeed()
{
    return gStateAccessWheelSpeed.load();
}

void RStateAccess::SetMouseWheelScrollSpeed(int speed)
{
    gStateAccessWheelSpeed.store(speed);
}

RCompile *RStateAccess::PageBookmarkCompile(TFormEdit *)
{
    return nullptr;
}

// Slots of a run without a main window: nothing reaches the system.
class RStateHeadlessClipboard : public RClipboard
{
public:
    int OwnsClipboard(int) override { return 1; }
    QStringList GetFormats() override { return QStringList(); }
    // Records the format arguments in the current slot and never reaches the system clipboard. The
    // slot's file must already hold the bytes, as ClipboardPut arranges before calling this.
    int SetData(int copyFormat, RClipboardPage *source, int charSet, int byteOrder, int textMode,
                double column, int textExportFormat) override
    {
        RClipboardSlot &slot = m_slots[m_current];
        slot.copyFormat = copyFormat;
        slot.charSet = charSet;
        slot.byteOrder = byteOrder;
        slot.textMode = textMode;
        slot.column = column;
        slot.textExportFormat = textExportFormat;
        slot.source = source;
        return 0;
    }
};

// Taken for the whole body of each clipboard method below, so a read of a slot never interleaves
// with a write to it.
static std::mutex gStateClipboardLock;

static RStateHeadlessClipboard &StateHeadlessClipboard()
{
    // Function-local static, built on first use, so a run that never touches the clipboard never
    // creates one.
    static RStateHeadlessClipboard clipboard;
    return clipboard;
}

int RStateAccess::ClipboardSlot()
{
    std::lock_guard<std::mutex> hold(gStateClipboardLock);
    return StateHeadlessClipboard().CurrentSlot();
}

bool RStateAccess::ClipboardData(QByteArray *bytes)
{
    std::lock_guard<std::mutex> hold(gStateClipboardLock);
    RFile *document = StateHeadlessClipboard().SlotFile(StateHeadlessClipboard().CurrentSlot());
    bytes->clear();
    if (!document)
        return false;
    Rint64 size = document->Size();
    // A negative size, or one larger than an int-sized byte array can hold, is refused before the
    // resize.
    if (size < 0 || size > 0x7FFFFFFE)
        return false;
    bytes->resize(int(size));
    // A short read empties the output, so a false return never leaves partial bytes behind.
    if (size > 0 && document->ReadBytes(0, size, bytes->data()) != size) {
        bytes->clear();
        return false;
    }
    return true;
}

int RStateAccess::ClipboardPut(const QByteArray &bytes, int charSet, int byteOrder)
{
    std::lock_guard<std::mutex> hold(gStateClipboardLock);
    RClipboard &clipboard = StateHeadlessClipboard();
    RFile *document = clipboard.GetCurrentFile();
    if (!document)
        return R_FAIL;
    // The old contents are dropped first, so the slot ends up with exactly the new bytes. An empty
    // array leaves the slot empty but is still published.
    document->ClearBlocks();
    if (!bytes.isEmpty() &&
        document->InsertBytes(0, bytes.size(), bytes.constData(), 0, 0) != bytes.size())
        return R_FAIL;
    // Publishes with no source page and with the caller's character set and byte order. SetData's
    // result, 0 for the headless clipboard, becomes the return value.
    return clipboard.SetData(-1, nullptr, charSet, byteOrder, 0, 0, -1);
}

static RServiceSlot<RStateAccess> gStateAccess;

RStateAccess *RStateAccess::Get()
{
    return gStateAccess.Get();
}

void RStateAccess::Install(RStateAccess *access)
{
    gStateAccess.Install(access);
}
