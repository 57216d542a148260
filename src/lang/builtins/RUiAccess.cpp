// The headless answers of the interface built-ins, the GUI-thread runner
// and the headless answer to the result exports.
#include "lang/builtins/RUiAccess.h"
#include "base/RServiceSlot.h"
#include "base/threads/RProgress.h"
#include "document/RFile.h"
#include "lang/interp/RCompile.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>

// The base class answers as a run without a window: no template or script compile, no associated
// template and saved position 0.
RCompile *RUiAccess::PageTemplate(TFormEdit *)
{
    return nullptr;
}
RCompile *RUiAccess::PageScript(TFormEdit *)
{
    return nullptr;
}
QString RUiAccess::AssociatedTemplate(TFormEdit *)
{
    return QString();
}
Rint64 RUiAccess::SavedPosition(TFormEdit *)
{
    return 0;
}
void RUiAccess::SetSavedPosition(TFormEdit *, Rint64) {}
// Headless runs report 16 bytes per line, an unmodified page, a writable document and no-UI mode.
int RUiAccess::BytesPerLine(TFormEdit *)
{
    return 16;
}
bool RUiAccess::PageModified(TFormEdit *)
{
    return false;
}
bool RUiAccess::CanWrite(RFile *)
{
    return true;
}
bool RUiAccess::IsReadOnly(RFile *)
{
    return false;
}
QString RUiAccess::LastFolder()
{
    return QString();
}
void RUiAccess::SetLastFolder(const QString &) {}
bool RUiAccess::IsNoUIMode()
{
    return true;
}
// Requests that would reach the GUI are recorded as text in Asked instead, such as "error flag
// on".
void RUiAccess::SetRunErrorFlag(RCompile *, bool on)
{
    Asked.append(on ? QStringLiteral("error flag on") : QStringLiteral("error flag off"));
}
// Without a window there is no results view to write.
int RUiAccess::ExportResults(TFormEdit *, const QString &, bool)
{
    // Reports through ShowBox with icon 1, so Asked gets "1 No data was exported.", and returns 0
    // for an export not written.
    ShowBox(1, QStringLiteral("No data was exported."));
    return 0;
}
void RUiAccess::ExpandAll(TFormEdit *)
{
    Asked.append(QStringLiteral("expand all"));
}
void RUiAccess::ShowBox(int icon, const QString &text)
{
    Asked.append(QString::number(icon) + QLatin1Char(' ') + text);
}

// The default access takes the page and theme facts from the installed
// page services, so that one installed object answers both the built-ins
// and the interpreter.
class RUiAccessDefault : public RUiAccess
{
public:
    // Each page and theme fact is forwarded to whatever page services are installed at the time of
    // the call.
    RFile *PageDocument(TFormEdit *page) override
    {
        return RPageServices::Get()->PageDocument(page);
    }
    int PageEndian(TFormEdit *page) override { return RPageServices::Get()->PageEndian(page); }
    int PageCharSet(TFormEdit *page) override { return RPageServices::Get()->PageCharSet(page); }
    RRangeList *TemplateColorRanges(TFormEdit *page, bool create) override
    {
        return RPageServices::Get()->TemplateColorRanges(page, create);
    }
    QList<TFormEdit *> OpenPages() override { return RPageServices::Get()->OpenPages(); }
    void RememberUndoState(TFormEdit *page) override
    {
        RPageServices::Get()->RememberUndoState(page);
    }
    void ReportScriptModifications(TFormEdit *page) override
    {
        RPageServices::Get()->ReportScriptModifications(page);
    }
    void ResetSavedPosition(TFormEdit *page) override
    {
        RPageServices::Get()->ResetSavedPosition(page);
    }
    bool ThemeIsDark() override { return RPageServices::Get()->ThemeIsDark(); }
    int StyleColor(int style, bool back) override
    {
        return RPageServices::Get()->StyleColor(style, back);
    }
};

// Holds the installed access and falls back to an RUiAccessDefault when none is installed.
static RServiceSlot<RUiAccess, RUiAccessDefault> gUiAccess;

RUiAccess *RUiAccess::Get()
{
    return gUiAccess.Get();
}

void RUiAccess::Install(RUiAccess *access)
{
    // The previous access is read before it is replaced, so removal can tell whether the page
    // services still point at it.
    RUiAccess *previous = gUiAccess.Installed();
    gUiAccess.Install(access);
    // Removing clears the page services only when they still hold the removed access; page
    // services installed separately stay in place.
    if (access)
        RPageServices::Install(access);
    else if (previous && RPageServices::Installed() == previous)
        RPageServices::Install(nullptr);
}

void RunOnGuiThread(const std::function<void()> &work)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application, or on the GUI thread, the work runs directly, since a blocking
    // queued call to the caller's own thread would never return.
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // BlockingQueuedConnection waits until the lambda has run, which keeps the reference to work
    // valid for its whole use.
    QMetaObject::invokeMethod(
        app, [&work] { work(); }, Qt::BlockingQueuedConnection);
}
