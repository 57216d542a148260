// The headless answers of the interface built-ins, the GUI-thread runner
// and the result exports.
#include "lang/builtins/RUiAccess.h"
#include "base/RServiceSlot.h"
#include "base/threads/RProgress.h"
#include "document/RFile.h"
#include "lang/interp/RCompile.h"
#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QThread>
#include <QXmlStreamWriter>
#include <atomic>

RCompile *RUiAccess::PageTemplate(TFormEdit *)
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
void RUiAccess::SetRunErrorFlag(bool on)
{
    Asked.append(on ? QStringLiteral("error flag on") : QStringLiteral("error flag off"));
}
QList<RResultRow> RUiAccess::ResultRows(TFormEdit *)
{
    return {};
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
    RFile *PageDocument(TFormEdit *page) override
    {
        return RPageServices::Get()->PageDocument(page);
    }
    int PageEndian(TFormEdit *page) override { return RPageServices::Get()->PageEndian(page); }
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
    bool ThemeIsDark() override { return RPageServices::Get()->ThemeIsDark(); }
    int StyleColor(int style, bool back) override
    {
        return RPageServices::Get()->StyleColor(style, back);
    }
};

static RServiceSlot<RUiAccess, RUiAccessDefault> gUiAccess;

RUiAccess *RUiAccess::Get()
{
    return gUiAccess.Get();
}

void RUiAccess::Install(RUiAccess *access)
{
    RUiAccess *previous = gUiAccess.Installed();
    gUiAccess.Install(access);
    if (access)
        RPageServices::Install(access);
    else if (previous && RPageServices::Installed() == previous)
        RPageServices::Install(nullptr);
}

void RunOnGuiThread(const std::function<void()> &work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(
        app, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

// CSV fields are quoted when they hold a separator, a quote or a line break.
static QString CsvFieldOfResult(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool WriteResultsCSV(const QString &path, const QList<RResultRow> &rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QString text = QStringLiteral("Name,Value,Start,Size,Type,Comment\r\n");
    for (const RResultRow &row : rows) {
        QString name = QString(row.Depth * 2, QLatin1Char(' ')) + row.Name;
        const QString fields[] = {name, row.Value, row.Start, row.Size, row.Type, row.Comment};
        for (int i = 0; i < 6; ++i) {
            if (i)
                text += QLatin1Char(',');
            text += CsvFieldOfResult(fields[i]);
        }
        text += QLatin1String("\r\n");
    }
    QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size() && file.flush();
}

bool WriteResultsXML(const QString &path, const QList<RResultRow> &rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("template_results"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    int depth = 0;
    for (const RResultRow &row : rows) {
        int wanted = qMax(0, qMin(row.Depth, depth));
        while (depth > wanted) {
            xml.writeEndElement();
            --depth;
        }
        xml.writeStartElement(QStringLiteral("variable"));
        xml.writeAttribute(QStringLiteral("name"), row.Name);
        xml.writeAttribute(QStringLiteral("value"), row.Value);
        xml.writeAttribute(QStringLiteral("start"), row.Start);
        xml.writeAttribute(QStringLiteral("size"), row.Size);
        xml.writeAttribute(QStringLiteral("type"), row.Type);
        if (!row.Comment.isEmpty())
            xml.writeAttribute(QStringLiteral("comment"), row.Comment);
        ++depth;
    }
    while (depth-- > 0)
        xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError() && file.flush();
}

void RestartRunProgress(RCompile *c)
{
    RProgress *progress = c->RunProgress;
    if (!progress || progress->IsRunning())
        return;
    bool inTemplate = c->RunMode == RUN_TEMPLATE && c->File;
    progress->Start(inTemplate ? c->File->Size() : -1, false, false);
    if (inTemplate && c->Position > 0)
        progress->Update(c->Position);
}
