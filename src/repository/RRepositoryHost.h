#pragma once
// What the repository needs of the editor's open documents. The main window
// installs its implementation at start-up; the default (headless runs and
// engine tests) knows no open documents.
#include <QByteArray>
#include <QString>

class RRepositoryHost
{
public:
    virtual ~RRepositoryHost();

    // Whether a document of the path is open, and whether it has unsaved
    // changes.
    virtual bool IsOpen(const QString &path);
    virtual bool IsOpenAndModified(const QString &path);
    // The bytes of the open document of the path, unsaved edits included;
    // false when no document of the path is open or it cannot be read.
    virtual bool ReadOpenFile(const QString &path, QByteArray *bytes);
    // Before the file is replaced on disk: the document lets go of its file
    // handle and documents still reading its bytes take their own copies.
    virtual void SuspendFile(const QString &path);
    // After the file was replaced: reload it without asking and let its pages
    // look up their repository state again.
    virtual void ReloadFile(const QString &path);
    // The pages of the document apply their file interface again.
    virtual void ReapplyPageInterfaces(const QString &path);
    // Closes every page of the document.
    virtual void CloseFileViews(const QString &path);
    // Every page looks up its repository id again (after an index update).
    virtual void LocateRepositoryIds();
    // The Compare dialog filled with file A (a path, or the repository
    // version idA) and the repository version idB, and run modally: 0 when
    // the user accepted it, -1 otherwise (and without a window). Versions
    // are fetched only when the comparison runs. -1: no id.
    virtual int RunCompareDialog(const QString &fileA, int32_t idA, int32_t idB);
    // Runs the comparison the dialog holds and focuses its results.
    virtual void RunCompare();

    static RRepositoryHost *Get();
    // Installs a replacement (null restores the default); not owned.
    static void Install(RRepositoryHost *host);
};
