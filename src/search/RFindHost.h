#pragma once
// What the search engine needs of the editor around it: the page that shows
// a document (text mode, byte-order mark, line index, repaints), the open
// documents, the current project and the theme's find colour. The main
// window installs its own host at start-up; without one, documents have no
// page, no project is open and hits get the installed theme's find colour
// (a fixed colour while no theme is installed).
#include "base/Types.h"
#include "base/streams/RColor.h"

#include <QString>
#include <QStringList>
#include <vector>

class RFile;
class RFindRanges;
class RLineIndex;

class RFindPage
{
public:
    virtual ~RFindPage();
    virtual RFile *GetFile() const = 0;
    // The bytes the page shows (the document's size unless a page says other).
    virtual Rint64 GetDataSize() const;
    virtual bool IsTextMode() const { return false; }
    // Length of the byte-order mark the document begins with (text mode).
    virtual int GetBOMLength() const { return 0; }
    virtual RLineIndex *GetLineIndex() const { return nullptr; }
    virtual void SuspendRepaint(bool suspend) { (void)suspend; }
    virtual void FlushRepaint() {}
    virtual void SetColorsStale() {}
    virtual void Repaint() {}
    virtual void UpdateMainWindow() {}
    // The page's find-results set (second: its count-only set), or null.
    virtual RFindRanges *GetFindResults(int second)
    {
        (void)second;
        return nullptr;
    }
};

// One item of a project level: a folder (path, masks, recursion), a group
// (the next level) or a file.
struct RFindProjectItem
{
    enum Kind { Folder = 0, Group = 1, File = 2 };
    int kind = File;
    QString path;
    QString masks;
    bool recursive = true;
    std::vector<RFindProjectItem> children; // a group's level
};

class RFindHost
{
public:
    virtual ~RFindHost();
    // The document of a path that is open in the editor, or null.
    virtual RFile *FindOpenFile(const QString &path);
    // The page that shows a document, or null.
    virtual RFindPage *PageOfFile(RFile *file);
    // The page behind an editor window (the worker threads name pages by
    // their window), or null.
    virtual RFindPage *PageOfWindow(const void *window);
    // The current project's top level, or null when none is open.
    virtual const std::vector<RFindProjectItem> *CurrentProject();
    // The theme's Find Results colour pair.
    virtual RColor FindColor();
    // The current page (imports convert line numbers through it), or null.
    virtual RFindPage *CurrentPage();
    // The kind of file interface for a name: 0 none, 1 text, 2 hex.
    virtual int InterfaceKindForName(const QString &path);

    static RFindHost *Get();
    // Installs a host (null restores the default); the caller keeps ownership.
    static void Install(RFindHost *host);
};
