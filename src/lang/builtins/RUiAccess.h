#pragma once
// What the interface built-ins need from the main window beyond the bridge's
// requests: the page's template compile, the results view and the
// program-wide run flags, on top of the page and theme facts the
// interpreter asks for too (RPageServices). The main window installs its
// own; the headless default answers as a run without a window.
#include "base/Types.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RPageServices.h"
#include <QString>
#include <QStringList>
#include <functional>

class RCompile;
class RCompileConnect;
class RFile;
struct RNode;
class TFormEdit;

// The page and theme facts (PageDocument, OpenPages, ThemeIsDark,
// StyleColor and the rest of RPageServices) are answered once, by the page
// services: installing an access installs it as the page services too, and
// the default access asks whatever page services are installed.
class RUiAccess : public RPageServices
{
public:
    ~RUiAccess() override = default;
    // The compile of the template last run on a page; null for none.
    virtual RCompile *PageTemplate(TFormEdit *page);
    // The compile of the scripts run on a page; null for none.
    virtual RCompile *PageScript(TFormEdit *page);
    // Path of the template associated with a page; empty for none.
    virtual QString AssociatedTemplate(TFormEdit *page);
    virtual Rint64 SavedPosition(TFormEdit *page);
    virtual void SetSavedPosition(TFormEdit *page, Rint64 position);
    virtual int BytesPerLine(TFormEdit *page);
    // Whether the page holds edits not yet saved.
    virtual bool PageModified(TFormEdit *page);
    // Whether a read-only document may switch to write mode.
    virtual bool CanWrite(RFile *document);
    virtual bool IsReadOnly(RFile *document);
    // The shared last folder of the file dialogs.
    virtual QString LastFolder();
    virtual void SetLastFolder(const QString &folder);
    virtual bool IsNoUIMode();
    // The program-wide error flag; run is the program that asked.
    virtual void SetRunErrorFlag(RCompile *run, bool on);
    // Writes the page's template results view to a file as XML or as CSV
    // (GUI thread only); 1 when written, 0 otherwise after telling the user.
    virtual int ExportResults(TFormEdit *page, const QString &path, bool xml);
    // Expands every row of the page's results view (GUI thread only).
    virtual void ExpandAll(TFormEdit *page);
    // A box of the GUI: 1 information, 3 error.
    virtual void ShowBox(int icon, const QString &text);

    static RUiAccess *Get();
    // Installs a replacement (null restores the default); not owned. The
    // access becomes the page services as well; removing it removes it
    // there too.
    static void Install(RUiAccess *access);
};

// Runs work on the GUI thread and waits for it; runs it at once when the
// caller is the GUI thread or there is no application object.
void RunOnGuiThread(const std::function<void()> &work);

// Asks the user from a built-in; raises the interactive-call error inside a
// read, name or comment function (suffix added to the message).
void CheckInteractiveCall(RCompile *c, RNode *call, const char *suffix);

// A waiting request through the run's bridge. Without a bridge (headless
// runs and tests of the engine alone) nothing is asked and the answers keep
// their preset values.
template<typename Emit> inline void UiRequest(RCompileConnect *connect, Emit emitRequest)
{
    if (connect)
        connect->Request([&] { emitRequest(connect); });
}
