// The question about files modified outside the program.
#include "mainwindow/TFormOrvoEd.h"

#include "base/containers/RListUInt64.h"
#include "base/threads/RMessages.h"
#include "document/RFile.h"
#include "workspace/TFormModified.h"

#include <vector>

namespace {
enum ReloadPolicy { PolicyAsk = 0, PolicyReload = 1, PolicyIgnore = 2 };

QString ChangeNote()
{
    return QStringLiteral(" (Note that modifying files that were copied to other files within "
                          "Orvo Editor may cause corrupted data).");
}

// The documents the dialog listed, looked up again by name afterwards: a
// document closed while the dialog was open is skipped.
RFile *FindListedDocument(const TFormOrvoEd *w, const QString &name)
{
    const int slot = w->FindOpenFileIndex(name, RFile::KindDocument);
    return slot < 0 ? nullptr : RFile::FromId(slot);
}
} // namespace

bool TFormOrvoEd::IsFileModifiedOnDisk(RFile *doc)
{
    return doc && doc->Kind() == RFile::KindDocument && doc->ReloadPolicy() == PolicyAsk &&
           doc->CheckModifiedOnDisk() != 0;
}

int TFormOrvoEd::ReloadChangedFile(RFile *doc)
{
    // The list and the question say only that the file changed on disk, not
    // that the document holds edits of its own: those are dropped only when
    // the user agrees to it.
    return RevertFile(doc, false, false);
}

int TFormOrvoEd::AskReloadModifiedFile(RFile *doc, int force)
{
    if (!doc)
        return -1;
    // The check runs even when forced, so the change is taken as seen.
    bool ask = force != 0;
    if (doc->Kind() == RFile::KindDocument && doc->ReloadPolicy() == PolicyAsk)
        ask = doc->CheckModifiedOnDisk() != 0 || ask;
    // Without a question only a file set to reload always is reloaded.
    if (!ask) {
        if (doc->ReloadPolicy() == PolicyReload && doc->CheckModifiedOnDisk() != 0) {
            if (ReloadChangedFile(doc) == 0)
                doc->SetReloadPolicy(PolicyAsk);
            return 1;
        }
        return -1;
    }
    QString text =
        QStringLiteral("Warning: File '") + doc->Name() +
        QStringLiteral("' has been modified on disk.\n\nDo you wish to reload the file?");
    if (doc->IsReferencedByOtherFiles())
        text += ChangeNote();
    const int answer = AskReloadQuestion(text);
    switch (answer) {
    case 0:
        return ReloadChangedFile(doc) == 0 ? 0 : 1;
    case 0x1000:
        doc->SetReloadPolicy(PolicyReload);
        SetReloadWatch(true);
        if (ReloadChangedFile(doc) == 0) {
            doc->SetReloadPolicy(PolicyAsk);
            return 0;
        }
        return 1;
    case 6:
        doc->SetReloadPolicy(PolicyIgnore);
        SetReloadWatch(true);
        return 0;
    default:
        return 0;
    }
}

int TFormOrvoEd::CheckModifiedFiles()
{
    QStringList names;
    RListUInt64 choices;
    bool referenced = false;
    RFile *single = nullptr;
    for (int i = 1; i < RFile::IdLimit(); ++i) {
        RFile *doc = RFile::FromId(i);
        if (!IsFileModifiedOnDisk(doc))
            continue;
        names << doc->Name();
        choices.Append(TFormModified::ReloadOnce);
        single = doc;
        if (!referenced)
            referenced = doc->IsReferencedByOtherFiles();
    }
    // A single file gets the single question.
    if (names.size() == 1)
        return AskReloadModifiedFile(single, 1);
    // Several files are asked about together in one list.
    if (names.size() >= 2) {
        bool rejected = true;
        if (!IsNoWarningsMode()) {
            if (!m_modifiedDialog) {
                QWidget *parent = gMainFrame ? static_cast<QWidget *>(gMainFrame) : this;
                m_modifiedDialog = new TFormModified(parent, Qt::Dialog | Qt::WindowTitleHint |
                                                                 Qt::WindowSystemMenuHint |
                                                                 Qt::WindowCloseButtonHint);
            }
            m_modifiedDialog->SetMode(TFormModified::ReloadMode, names, &choices,
                                      referenced ? ChangeNote() : QString());
            rejected = m_modifiedDialog->exec() != QDialog::Accepted;
            m_modifiedDialog->GetChoices(&choices, rejected);
        } else {
            // Without boxes every change is ignored once, as the single
            // question's escape button does.
            for (int i = 0; i < choices.GetCount(); ++i)
                choices.Items[i] = TFormModified::IgnoreOnce;
        }
        for (int i = 0; i < names.size() && i < choices.GetCount(); ++i) {
            RFile *doc = FindListedDocument(this, names[i]);
            if (!doc)
                continue;
            const uint64_t choice = choices.Items[i];
            if (choice == TFormModified::ReloadAlways || choice == TFormModified::IgnoreAlways) {
                doc->SetReloadPolicy(int(choice));
                SetReloadWatch(true);
            }
            if (choice == TFormModified::ReloadAlways || choice == TFormModified::ReloadOnce) {
                if (ReloadChangedFile(doc) == 0 && choice == TFormModified::ReloadAlways)
                    doc->SetReloadPolicy(PolicyAsk);
            }
        }
    }
    CheckProjectModifiedOnDisk();
    return 0;
}

void TFormOrvoEd::ManageReloadChoices()
{
    // Only the files with a kept choice are listed.
    QStringList names;
    RListUInt64 choices;
    for (int i = 1; i < RFile::IdLimit(); ++i) {
        RFile *doc = RFile::FromId(i);
        if (!doc || (doc->ReloadPolicy() != PolicyReload && doc->ReloadPolicy() != PolicyIgnore))
            continue;
        names << doc->Name();
        choices.Append(uint64_t(doc->ReloadPolicy()));
    }
    if (names.isEmpty())
        return;
    if (!m_modifiedDialog) {
        QWidget *parent = gMainFrame ? static_cast<QWidget *>(gMainFrame) : this;
        m_modifiedDialog =
            new TFormModified(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowCloseButtonHint);
    }
    m_modifiedDialog->SetMode(TFormModified::ManageMode, names, &choices, QString());
    if (m_modifiedDialog->exec() != QDialog::Accepted)
        return;
    // Kept choices are only dropped here, never added.
    m_modifiedDialog->GetChoices(&choices, true);
    for (int i = 0; i < names.size() && i < choices.GetCount(); ++i) {
        RFile *doc = FindListedDocument(this, names[i]);
        if (doc && choices.Items[i] != TFormModified::ReloadAlways &&
            choices.Items[i] != TFormModified::IgnoreAlways)
            doc->SetReloadPolicy(PolicyAsk);
    }
}

void TFormOrvoEd::CheckAlwaysReloadFiles()
{
    if (IsLongOperationRunning())
        return;
    // A reload may close a document whose file went away: the list is
    // walked by slot and each slot read again.
    bool kept = false;
    for (int i = 1; i < RFile::IdLimit(); ++i) {
        RFile *doc = RFile::FromId(i);
        if (!doc || doc->Kind() != RFile::KindDocument)
            continue;
        if (doc->ReloadPolicy() == PolicyReload) {
            AskReloadModifiedFile(doc, 0);
            kept = true;
        } else if (doc->ReloadPolicy() == PolicyIgnore) {
            kept = true;
        }
    }
    // The watch stops once no file keeps a choice.
    if (!kept)
        SetReloadWatch(false);
}

// The four-button question of a file or project changed on disk: 0 Reload,
// 0x1000 Always Reload, 1 Ignore, 6 Always Ignore.
int TFormOrvoEd::AskReloadQuestion(const QString &text)
{
    if (QuestionHook)
        return QuestionHook(text, nullptr);
    return ShowMessageBox(4, text, RMessageButton(QStringLiteral("&Reload"), 0),
                          RMessageButton(QStringLiteral(" &Always Reload "), 0x1000),
                          RMessageButton(QStringLiteral("&Ignore"), 1),
                          RMessageButton(QStringLiteral(" A&lways Ignore "), 6));
}
