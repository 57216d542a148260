#pragma once
// What the checksum, compare and histogram dialogs and panels ask of the
// main window. The window installs its own host at start-up; until then
// the default records the calls and does nothing.
#include <QString>
#include <QStringList>

class QAbstractItemView;
class TFormEdit;
class QWidget;

class RToolsHost
{
public:
    virtual ~RToolsHost();

    static RToolsHost *Get();
    // Installs a replacement (null restores the default); not owned.
    static void Install(RToolsHost *host);

    // Output panels by index (3 compare, 4 histogram, 5 checksum).
    virtual void ShowOutput(int index) { calls << QStringLiteral("ShowOutput %1").arg(index); }
    virtual void RefreshOutput(int index)
    {
        calls << QStringLiteral("RefreshOutput %1").arg(index);
    }
    // Escape in a panel: hides its dock and focuses the current page.
    virtual void HideDockPanelOf(QWidget *) { calls << QStringLiteral("HideDockPanelOf"); }
    virtual int ExportViewCSV(const QString &name, QAbstractItemView *)
    {
        calls << QStringLiteral("ExportViewCSV ") + name;
        return 0;
    }
    virtual void SetDockPanelTitle(QWidget *, const QString &title)
    {
        calls << QStringLiteral("SetDockPanelTitle ") + title;
    }
    virtual void FocusCurrentFile() { calls << QStringLiteral("FocusCurrentFile"); }
    // An error box of a tool dialog.
    virtual void ReportError(const QString &text);
    // An information box (the synchronized-scrolling hint).
    virtual void ReportInfo(const QString &text);
    // ---- what a comparison needs of the window
    virtual void MakeCurrent(TFormEdit *) { calls << QStringLiteral("MakeCurrent"); }
    // Opens a file through the window's open path; its page, or null.
    virtual TFormEdit *OpenFile(const QString &, bool) { return nullptr; }
    // Lays page A and page B out: 0 one above the other, 1 side by side,
    // 2 only makes A current unless A or B already is.
    virtual void ArrangeComparePages(TFormEdit *, TFormEdit *, int)
    {
        calls << QStringLiteral("ArrangeComparePages");
    }
    virtual bool IsSynchronize() { return false; }
    virtual void SetSynchronize(bool) {}
    virtual bool IsSynchronizeTemplate() { return false; }
    virtual void SetSynchronizeTemplate(bool) {}
    // The window's actions and menus follow a change.
    virtual void UpdateActions() {}
    // The parent of the tool dialogs (the main window's frame).
    virtual QWidget *DialogParent() { return nullptr; }

    QStringList calls;
};
