#pragma once
// What the Find Results and Find in Files panels ask of the main window,
// which installs its own answers at start-up. The default answers as a
// window without docks or file opening would.
#include <QString>

class QAbstractItemView;
class QWidget;
class TFormAddBookmark;
class TFormEdit;

class RFindPanelHost
{
public:
    virtual ~RFindPanelHost();
    // Opens a file as a new current page; null when it could not be opened.
    virtual TFormEdit *OpenFile(const QString &path);
    // Makes the page current.
    virtual void MakeCurrent(TFormEdit *page);
    // Activates the page's window and gives the page the keyboard focus.
    virtual void FocusPage(TFormEdit *page);
    // The title of the dock that holds the panel.
    virtual void SetPanelTitle(QWidget *panel, const QString &title);
    // Hides the panel's dock (Escape) and returns the focus to the page.
    virtual void HidePanel(QWidget *panel);
    // A result table as CSV: -90 cancelled, else 0 or -1.
    virtual int ExportViewCSV(const QString &baseName, QAbstractItemView *view);
    // The file to import; empty when cancelled.
    virtual QString GetImportCSVFileName(const QString &defaultName);
    virtual void UpdateFindActions() {}
    virtual TFormAddBookmark *AddBookmarkDialog() { return nullptr; }
    // Stops a running find in files, empties the panel's set and makes the
    // pages forget the entries they loaded from it.
    virtual void ClearFindInFilesResults();

    static RFindPanelHost *Get();
    // Not owned; null restores the default.
    static void Install(RFindPanelHost *host);
};
