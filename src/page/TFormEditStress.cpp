// Input-method edits of a page, the temporary copy of its document that
// scripts and templates run on, and the edit stress test ("-stress").
#include "page/TFormEdit.h"

#include "base/files/RSystemUtils.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "editor/REditOrvo.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

// Input-method removal. It cancels when there is no document, editing is blocked, or deletes are
// refused. The delete runs only when it starts before the view's file size and has a positive
// size. Otherwise nothing happens and cancel keeps its incoming value.
void TFormEdit::EditorInputMethodEditRemove(Rint64 position, Rint64 size, int undo, bool &cancel)
{
    RFile *doc = GetFile();
    if (!doc || doc->IsEditBlocked(0) || !doc->CanDeleteBytes(0)) {
        cancel = true;
        return;
    }
    if (position < CurrentView()->fileSize && size > 0)
        doc->DeleteBytes(position, size, undo);
}

void TFormEdit::EditorInputMethodEditInsert(Rint64 position, uchar *data, int size, int undo,
                                            bool &cancel)
{
    RFile *doc = GetFile();
    // An insert also cancels when InsertBytes reports zero or fewer bytes. An empty or null insert
    // passes without cancelling.
    if (!doc || doc->IsEditBlocked(0) || !doc->CanInsertBytes(0)) {
        cancel = true;
        return;
    }
    if (size > 0 && data && doc->InsertBytes(position, size, data, 0, undo) <= 0)
        cancel = true;
}

// Writes the whole document to a new temporary file. It returns 0 on success, -3 when no name
// could be made (no config or no document), and -4 when writing failed. fileName receives the name
// even when it is empty.
int TFormEdit::WriteTempCopy(bool report, QString *fileName)
{
    RFile *doc = GetFile();
    const Rint64 size = doc ? doc->Size() : 0;
    const QString name = gConfig && doc ? gConfig->MakeTempFileName(size) : QString();
    if (fileName)
        *fileName = name;
    const QString folder = gConfig ? gConfig->GetTempDirectory(true) : QString();
    if (name.isEmpty()) {
        if (report)
            ShowError(QStringLiteral("Could not create a temporary file. The directory '") +
                      folder + QStringLiteral("' might not exist, or the disk may be full."));
        return -3;
    }
    int result = 0;
    // The document is copied into a temporary RFile before saving. A short copy counts as a
    // failure, and no save is attempted.
    if (size > 0) {
        // A temporary document shares the blocks; the page's own document
        // keeps its name and state.
        std::unique_ptr<RFile> copy(NewFileObject(RFile::KindTemporary, 0));
        RProgress *progress = RProgress::Begin(size);
        if (doc->CopyRangeTo(0, size, copy.get()) != size)
            result = -1;
        else
            result = copy->SaveAs(name, progress);
        progress->End();
    } else {
        // An empty document still leaves an existing, truncated file under the name.
        QFile empty(name);
        result = empty.open(QIODevice::WriteOnly | QIODevice::Truncate) ? 0 : -1;
    }
    if (result == 0)
        return 0;
    // Any failed write removes the partial file before reporting.
    QFile::remove(name);
    if (report)
        ShowError(QStringLiteral("Could not write to a temporary file in the directory '%1'. "
                                 "Please choose a different Temp Directory in the "
                                 "'Directories' page of the '%2' dialog.")
                      .arg(folder, GetOptionsMenuText()));
    return -4;
}

int TFormEdit::RunStressTest()
{
    RFile *doc = GetFile();
    // Runs only on a text page that has a document and a line index; otherwise it returns -1
    // without editing.
    if (!doc || !lineIndex || !IsTextMode())
        return -1;
    std::srand(26);
    bool copied = false;
    uint8_t buffer[100];
    for (int round = 0; round < 5000; ++round) {
        const Rint64 size = doc->Size();
        // The length is capped at the document size. For example, size 40 with a draw of 70 gives
        // length 40 and start 0, covering the whole text. The INT32_MAX cap keeps RandomInt's
        // argument within int.
        const Rint64 length = std::min<Rint64>(RandomInt(99) + 1, size);
        const Rint64 start =
            length == size ? 0 : RandomInt(int(std::min<Rint64>(size - length, INT32_MAX)));
        // The fill is one lowercase letter, sometimes with a newline in the middle, and never a
        // zero byte; the final check depends on this.
        std::memset(buffer, 'a' + RandomInt(26), sizeof(buffer));
        if (RandomInt(3) == 0)
            buffer[length / 2] = 10;
        const int operation = RandomInt(7);
        // Cases 0 to 3 overwrite, insert at start, delete, or append at the end. Case 4 selects
        // and copies. Cases 5 and 6 paste at start or at the end, but only after a copy has
        // succeeded.
        switch (operation) {
        case 0:
            doc->OverwriteBytes(start, length, buffer, 0, RFile::UndoSingle);
            break;
        case 1:
            doc->InsertBytes(start, length, buffer, 0, RFile::UndoSingle);
            break;
        case 2:
            doc->DeleteBytes(start, length, RFile::UndoSingle);
            break;
        case 3:
            doc->InsertBytes(size, length, buffer, 0, RFile::UndoSingle);
            break;
        case 4:
            SetCursorPosition(start, RNavReason::Plain);
            SetSelection(start, length, 0);
            if (length > 0 && Copy(-1) == 0)
                copied = true;
            break;
        default: {
            if (!copied)
                break;
            const Rint64 at = operation == 5 ? start : size;
            SetCursorPosition(at, RNavReason::Plain);
            SetSelection(at, 0, 0);
            Paste(-1, RFile::UndoSingle, 0);
            break;
        }
        }
    }

    // The edits never write a zero byte: one found means the block list
    // lost or mixed up bytes.
    uint8_t chunk[100];
    const Rint64 size = doc->Size();
    // Reads the text back in 100-byte chunks. A short read or any zero byte fails the test.
    for (Rint64 p = 0; p < size; p += sizeof(chunk)) {
        const Rint64 n = std::min<Rint64>(sizeof(chunk), size - p);
        if (doc->ReadBytes(p, n, chunk) != n || std::memchr(chunk, 0, size_t(n))) {
            ShowError(QStringLiteral("Failed stress test."));
            return -1;
        }
    }
    ShowInfo(QStringLiteral("Passed stress test."));
    return 0;
}
