#pragma once
// The clipboards over Qt's QClipboard. Slot 0 reaches the system clipboard,
// slot 10 the selection; both are offered through an RLazyMimeData whose text
// is produced only when another program asks. The program recognises its own
// data by comparing the clipboard's data with the object it set.
#include "document/RClipboard.h"

#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QVariant>

class RClipboardGeneric;

class RLazyMimeData : public QMimeData
{
    Q_OBJECT

public:
    RLazyMimeData(RClipboardGeneric *clipboard, int slot);
    int Slot() const { return m_slot; }

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QPointer<QObject> m_guard;
    RClipboardGeneric *m_clipboard;
    int m_slot;
};

class RClipboardGeneric : public QObject, public RClipboard
{
    Q_OBJECT

public:
    RClipboardGeneric();
    ~RClipboardGeneric() override;

    static QString BinaryMimeType() { return QStringLiteral("application/orvoeditor-binary"); }

    int OwnsClipboard(int slot) override;
    QStringList GetFormats() override;
    int SetData(int copyFormat, RClipboardPage *source, int charSet, int byteOrder, int textMode,
                double column, int textExportFormat) override;
    int GetData(uint8_t **data, RFile **document, Rint64 *size, int *charSet, int *byteOrder,
                double *column, QString *type) override;
    void RenderData() override;
    RClipboardPage *GetSelectionSource() override { return m_selectionSource; }
    void SetSelectionSource(RClipboardPage *page) override { m_selectionSource = page; }
    void UpdateSelectionClipboard() override;

    // The text another program receives for the slot: UTF-8 bytes, an empty
    // array when there is none, or the integer -1 when the selection is over
    // the limit.
    QVariant SlotText(int slot);

    // The system clipboard, null without a GUI application.
    static QClipboard *System();

private:
    static QClipboard::Mode ModeOf(int slot)
    {
        return slot == SelectionSlot ? QClipboard::Selection : QClipboard::Clipboard;
    }
    bool ModeAvailable(int slot) const;

    RClipboardPage *m_selectionSource = nullptr;
    // What the program last put on the clipboard and the selection.
    QPointer<QMimeData> m_offered[2];
};
