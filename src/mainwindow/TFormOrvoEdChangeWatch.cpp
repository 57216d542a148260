// The watch for documents whose files were deleted on disk: one gets a
// question, several the Deleted Files list. (Changed files are asked about
// in TFormOrvoEdModified.cpp.)
#include "mainwindow/TFormOrvoEd.h"

#include "base/threads/RMessages.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"
#include "workspace/TFormFileList.h"

namespace {
QString DeletionNote()
{
    return QStringLiteral(" (Note that deleting files that were copied to other files within "
                          "Orvo Editor may cause corrupted data).");
}

// Clears the busy flag on every way out.
struct BusyGuard
{
    bool &flag;
    explicit BusyGuard(bool &f) : flag(f) { flag = true; }
    ~BusyGuard() { flag = false; }
};
} // namespace

bool TFormOrvoEd::IsDeletedOnDisk(RFile *doc)
{
    if (!doc || (doc->Kind() != RFile::KindDocument && doc->Kind() != RFile::KindTemporary))
        return false;
    // A document whose handle is open (or reopens) is never deleted.
    if (doc->ResumeHandle() >= 0)
        return false;
    return !doc->IsUntitled() && !doc->Name().isEmpty() && !doc->AbsenceReported();
}

void TFormOrvoEd::CloseDeletedFile(RFile *doc)
{
    // Last page first; unlinking copies the bytes other documents still
    // take from the file before the document goes.
    for (TFormEdit *page : PagesOfDocument(doc))
        CloseFile(page, true, false, 1);
}

int TFormOrvoEd::AskCloseDeletedFile(RFile *doc)
{
    // One question at a time, and none for a file that is still there.
    if (m_deletionCheckBusy)
        return -1;
    BusyGuard busy(m_deletionCheckBusy);
    if (!IsDeletedOnDisk(doc))
        return -1;
    QString text = QStringLiteral("Warning: File '") + doc->Name() +
                   QStringLiteral("' has been deleted on disk.\n\nDo you wish to close the file?");
    if (doc->IsReferencedByOtherFiles())
        text += DeletionNote();
    const int answer = QuestionHook ? QuestionHook(text, nullptr)
                                    : ShowMessageBox(4, text,
                                                     RMessageButton(QStringLiteral("&Close"), 0),
                                                     RMessageButton(QStringLiteral("&Ignore"), 1));
    // Ignored once, the deletion is not asked about again.
    if (answer == 0) {
        CloseDeletedFile(doc);
        return 1;
    }
    doc->SetAbsenceReported(true);
    return 0;
}

int TFormOrvoEd::CheckDeletedFiles()
{
    QStringList names;
    RFile *single = nullptr;
    bool referenced = false;
    for (int i = 1; i < RFile::IdLimit(); ++i) {
        RFile *doc = RFile::FromId(i);
        if (!IsDeletedOnDisk(doc))
            continue;
        names << doc->Name();
        single = doc;
        if (!referenced)
            referenced = doc->IsReferencedByOtherFiles();
    }
    // A single file gets the single question.
    if (names.size() == 1)
        return AskCloseDeletedFile(single);
    if (m_deletionCheckBusy)
        return -1;
    if (names.isEmpty())
        return 0;
    BusyGuard busy(m_deletionCheckBusy);
    // Without warnings every deletion is ignored, as the single question's
    // escape button does.
    QStringList toClose;
    if (!IsNoWarningsMode()) {
        TFormFileList *dialog = FileListDialog();
        dialog->SetMode(TFormFileList::DeletedFiles, names,
                        referenced ? DeletionNote() : QString());
        if (dialog->exec() == QDialog::Accepted)
            toClose = dialog->GetCheckedFiles();
    }
    // A document closed while the list was open is skipped.
    for (const QString &name : names) {
        const int slot = FindOpenFileIndex(name, RFile::KindDocument);
        RFile *doc = slot < 0 ? nullptr : RFile::FromId(slot);
        if (!doc)
            continue;
        if (toClose.contains(name, Qt::CaseSensitive))
            CloseDeletedFile(doc);
        else
            doc->SetAbsenceReported(true);
    }
    return 0;
}

// The open project's file, after the documents' check.
void TFormOrvoEd::CheckProjectModifiedOnDisk()
{
    CheckProjectModifiedOnDisk(m_project);
}
