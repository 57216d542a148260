// The command line of the running window: file names with wildcards and
// positions, and the options, each handed to the command that owns it.
#include "mainwindow/TFormOrvoEd.h"

#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "find/TFormGotoBar.h"
#include "page/TFormEdit.h"
#include "results/TFormOutput.h"
#include "search/RFind.h"
#include "search/RFindSettings.h"
#include "tools/TFormCompare.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// One row of the usage text; it is only read by CommandLineUsage.
struct CmdOption
{
    const char *name;
    const char *help;
};

// Every option, in the order the usage lists them.
const CmdOption kCmdOptions[] = {
    {"FILE[@POS[@SIZE]]", "open FILE (\"*\" and \"?\" in the name), caret at POS or POS..+SIZE "
                          "selected"},
    {"-h, -help, --help", "print this list and exit"},
    {"-debug[:LEVEL]", "print the start-up steps"},
    {"-safe", "start without the start-up files, scripts and templates"},
    {"-install", "accepted; the package manager installs the program"},
    {"-uninstall", "accepted; the package manager removes the program"},
    {"-noui", "run without a window; output goes to standard output and error"},
    {"-wait", "return only when the documents named are closed"},
    {"-nowarnings", "answer every message box without showing it"},
    {"-resetdocks", "put the panels back where they started"},
    {"-resetall", "start from the default settings"},
    {"-exit", "quit after the last argument"},
    {"-exitnoerrors", "quit after the last argument when no run failed"},
    {"-raise", "bring the window to the front"},
    {"-stress", "run the edit stress test on the current text page"},
    {"-import:FILE", "import a hex text file into a new page"},
    {"-script:FILE[(ARGS)]", "run a script on the current page"},
    {"-template:FILE[(ARGS)]", "run a template on the current page"},
    {"-drive:NAME", "open a drive"},
    {"-process:NAME|ID", "open a process"},
    {"-project:FILE", "open a project or workspace"},
    {"-finder:FILE", "open a file as if it was dropped on the window"},
    {"-opendrive", "show the Open Drive dialog"},
    {"-readonly", "make the current document read-only"},
    {"-readonlyall", "open every following file read-only"},
    {"-close", "close the current page"},
    {"-save", "save the current document"},
    {"-save:FILE", "save the current document as FILE"},
    {"-saveall", "save every modified document"},
    {"-replace:(FIND,REPLACE)", "replace all on the current page"},
    {"-compare:FILE", "compare the current document with FILE"},
    {"-cwd:DIR", "set the folder relative names start from"},
    {"-line:N", "move the caret to line N"},
    {"-goto:ADDR", "move the caret to an address"},
    {"-select:START,SIZE", "select SIZE bytes from START"},
    {"-startaddress:ADDR", "set the page's starting address"},
};

// Options whose work was done before the window existed or by the entry.
bool CmdIsEntryOption(const QString &a)
{
    // A prefix match, so "-debug:3" and "-safe" with anything after it are both taken here. The
    // second list must match exactly. "-noui" alone also matches ignoring case. All of these
    // return 0 from ProcessCommandLineArgument without doing anything.
    static const char *const prefixes[] = {"-debug", "-safe", "-install", "-uninstall"};
    for (const char *p : prefixes)
        if (a.startsWith(QLatin1String(p)))
            return true;
    static const char *const exact[] = {"-exit",      "-exitnoerrors", "-raise", "-wait",
                                        "-resetdocks", "-resetall",    "-h",     "-help",
                                        "--help"};
    for (const char *e : exact)
        if (a == QLatin1String(e))
            return true;
    return a.compare(QLatin1String("-noui"), Qt::CaseInsensitive) == 0;
}

// A relative name starts from the folder "-cwd:" set (the process's own
// folder until then). Drive and process names are no paths.
QString CmdAbsolute(const QString &name)
{
    // Empty names, absolute paths and names that GetDeviceTypeFromName does not see as files come
    // back unchanged. Any other name is joined to the start folder and cleaned: with start folder
    // "/work", "a/../b.bin" becomes "/work/b.bin".
    if (name.isEmpty() || QFileInfo(name).isAbsolute() ||
        GetDeviceTypeFromName(name) != RFile::DeviceFile)
        return name;
    return QDir::cleanPath(QDir(GetStartDir(false)).absoluteFilePath(name));
}

bool CmdParseNumber(const QString &text, Rint64 *value)
{
    // A blank or whitespace-only text fails. On a parse error *value is left untouched, so callers
    // keep their default.
    if (text.trimmed().isEmpty())
        return false;
    int error = 0;
    const Rint64 v = ParseInteger(text.trimmed(), 1, &error, false, false, nullptr);
    if (error != 0)
        return false;
    *value = v;
    return true;
}

void CmdWarnUnrecognized(const QString &argument)
{
    // Every refused argument is reported with this one wording, quoting the argument as typed.
    ShowWarning(QStringLiteral("Unrecognized command line argument: '") + argument +
                QStringLiteral("'."));
}

// ---- batch output

// The line being echoed, not written yet.
QString sCmdOutLine;
// Where the start of an unfinished line went when a message came before
// its end: the rest of the line follows it there.
FILE *sCmdOpenStream = nullptr;
// A message line was written after that start.
bool sCmdOpenInterrupted = false;
// The line break that ends open output before an error or warning line: it
// goes with that line, to its stream.
bool sCmdBreakPending = false;

// Writes the text as UTF-8 and flushes right away, so lines on standard output and standard error
// keep their order when both go to one log.
void CmdWriteStream(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

bool CmdIsErrorLine(const QString &line)
{
    // Only these two prefixes send a line to standard error.
    return line.startsWith(QLatin1String("*ERROR")) || line.startsWith(QLatin1String("*WARNING"));
}

FILE *CmdLineStream(const QString &line)
{
    return CmdIsErrorLine(line) ? stderr : stdout;
}

// Writes the line in sCmdOutLine, which its line feed ends.
void CmdEndLine()
{
    // A pending break is put in front of this line and goes to this line's own stream; any open
    // unfinished line is then marked as interrupted. Otherwise the rest of an unfinished line
    // follows its start. For example, "abc" flushed to stdout then "def\n" goes to stdout too,
    // unless the rest reads as an error line. Only that case closes the open stream.
    QString text = sCmdOutLine;
    sCmdOutLine.clear();
    FILE *stream = CmdLineStream(text);
    if (sCmdBreakPending) {
        sCmdBreakPending = false;
        text.prepend(QLatin1Char('\n'));
        if (sCmdOpenStream)
            sCmdOpenInterrupted = true;
    } else if (sCmdOpenStream && !CmdIsErrorLine(text)) {
        stream = sCmdOpenStream;
        sCmdOpenStream = nullptr;
        sCmdOpenInterrupted = false;
    }
    CmdWriteStream(stream, text);
}

// Output panel text, line by line: error and warning lines of the
// interpreter go to standard error, the rest to standard output, each byte
// as the program printed it.
void CmdEchoOutput(const QString &text, bool html, bool lineBreak)
{
    // A break request flushes what is pending and defers the line feed. The next line then carries
    // it, so the break lands on the same stream as that line.
    if (lineBreak) {
        TFormOrvoEd::FlushBatchOutput();
        sCmdBreakPending = true;
        return;
    }
    // HTML is reduced to plain text. The paragraph and line separators the conversion can produce
    // become ordinary line feeds, so the line split below sees them.
    QString plain = html ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // A line break closing the HTML piece is lost by the conversion.
    if (html && !plain.endsWith(QLatin1Char('\n')) &&
        text.trimmed().endsWith(QLatin1String("<br>"), Qt::CaseInsensitive))
        plain += QLatin1Char('\n');
    // Characters build up until a line feed ends the line. Text after the last feed stays in
    // sCmdOutLine until more output arrives or a flush writes it.
    for (const QChar c : plain) {
        sCmdOutLine += c;
        if (c == QLatin1Char('\n'))
            CmdEndLine();
    }
}

void CmdEchoBox(int icon, const QString &text)
{
    // This must be worked out before the flush, which changes both the buffer and the open-stream
    // state. The line is open when flushed text was not yet interrupted, or when text is still
    // unwritten.
    const bool open = (sCmdOpenStream && !sCmdOpenInterrupted) || !sCmdOutLine.isEmpty();
    TFormOrvoEd::FlushBatchOutput();
    // Information on standard output; errors, warnings and questions on
    // standard error; one line each, as a batch log reads them, after a
    // line break of their own when output before them left a line open.
    QString line = text.trimmed();
    // The message becomes one line: "a\r\nb" turns into "a b".
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (open) {
        line.prepend(QLatin1Char('\n'));
        sCmdOpenInterrupted = true;
    }
    // Icon 1 goes to standard output; every other icon goes to standard error.
    CmdWriteStream(icon == 1 ? stdout : stderr, line + QLatin1Char('\n'));
}

// The last guard of a batch run: a modal dialog that some path still opens
// would wait for a person who is not there. It is reported and cancelled as
// Escape would, from its own event loop.
class CmdBatchDialogGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    // Acts only on Show events of modal top-level dialogs. It always returns false, so the dialog
    // still opens normally. The queued reject then runs inside the dialog's own loop and closes it
    // as cancelled. A message box is logged by its text, any other dialog by its title.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !dialog->isWindow() || dialog->windowModality() == Qt::NonModal)
            return false;
        QString text = dialog->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            text = box->text();
        CmdEchoBox(4, QStringLiteral("Cancelled a dialog that a batch run cannot show: ") + text);
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

// ---- static helpers

QString TFormOrvoEd::CommandLineUsage()
{
    // A field width of −26 pads each option name on the right, so the help texts line up in one
    // column.
    QString out = QStringLiteral("Usage: orvoeditor [options] [files]\n");
    for (const CmdOption &o : kCmdOptions)
        out += QStringLiteral("  %1  %2\n").arg(QString::fromLatin1(o.name), -26).arg(
            QString::fromLatin1(o.help));
    return out;
}

bool TFormOrvoEd::IsDocumentArgument(const QString &argument)
{
    // Any non-empty argument that does not start with "-" is a document, even one that only looks
    // like an option.
    return !argument.isEmpty() && !argument.startsWith(QLatin1Char('-'));
}

QStringList TFormOrvoEd::ExpandFileWildcards(const QString &pattern)
{
    const QFileInfo info(pattern);
    const QString name = info.fileName();
    // Only the name part: a wildcard in a folder name stays as written.
    if (!HasWildcards(name))
        return {pattern};
    QDir dir = info.dir();
    QStringList matches;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &e : entries)
        if (WildcardMatch(name, e.fileName(), false))
            matches << dir.filePath(e.fileName());
    if (matches.isEmpty())
        return {pattern};
    std::sort(matches.begin(), matches.end());
    return matches;
}

// Switches the program to batch mode and routes both silent message boxes and output-panel text to
// the standard streams. The static guard pointer installs the dialog filter only once. A new
// filter is installed only if the old one has been destroyed.
void TFormOrvoEd::InstallBatchOutput()
{
    SetNoWarningsMode(true);
    SetBatchMode(true);
    SetSilentBoxHook(&CmdEchoBox);
    TFormOutput::EchoHook = &CmdEchoOutput;
    if (QCoreApplication *app = QCoreApplication::instance()) {
        static QPointer<QObject> guard;
        if (!guard) {
            guard = new CmdBatchDialogGuard(app);
            app->installEventFilter(guard);
        }
    }
}

// The partial line goes where an earlier part went, or else by its own kind. That stream is then
// remembered as open, so CmdEndLine sends the rest of the line after it.
void TFormOrvoEd::FlushBatchOutput()
{
    // An unfinished line goes out as it stands; what follows may end it.
    if (sCmdOutLine.isEmpty())
        return;
    FILE *stream = sCmdOpenStream ? sCmdOpenStream : CmdLineStream(sCmdOutLine);
    CmdWriteStream(stream, sCmdOutLine);
    sCmdOutLine.clear();
    sCmdOpenStream = stream;
    sCmdOpenInterrupted = false;
}

// ---- runs and documents

bool TFormOrvoEd::HasPendingRuns() const
{
    // Counts both a program running now and runs still queued.
    return RunningProgram() != 0 || RunQueueCount() > 0;
}

// Waits in slices of at most 50 ms without blocking the event loop. It then flushes the output
// panel so the last lines are written. It returns false when the program started to quit during or
// before the wait.
bool TFormOrvoEd::WaitForPendingRuns()
{
    // Escape stops the run itself (its own progress), which ends the wait.
    while (HasPendingRuns() && !IsQuitting())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (TFormOutput *output = OutputPanel())
        output->On_FlushOutput();
    return !IsQuitting();
}

// Swapping empties the member, so each call returns only the names gathered since the previous
// call.
QStringList TFormOrvoEd::TakeCommandLineDocuments()
{
    QStringList out;
    out.swap(m_commandLineDocuments);
    return out;
}

// Polls every 100 ms, plus once as soon as the event loop runs. When none of the names is open as
// a document, or the program is quitting, the timer stops and deletes itself and done runs once.
// The lambda holds its own copies of the names and the callback.
void TFormOrvoEd::WatchDocumentsClosed(const QStringList &names, std::function<void()> done)
{
    auto *timer = new QTimer(this);
    auto check = [this, names, done, timer] {
        bool open = false;
        for (const QString &n : names)
            if (FindOpenFile(n, RFile::KindDocument))
                open = true;
        if (open && !IsQuitting())
            return;
        timer->stop();
        timer->deleteLater();
        if (done)
            done();
    };
    connect(timer, &QTimer::timeout, this, check);
    timer->start(100);
    QTimer::singleShot(0, this, check);
}

// ---- one argument

int TFormOrvoEd::OpenCommandLineFile(const QString &argument)
{
    // A name that exists as written is opened as is. Only a name that does not exist is split into
    // file and positions.
    QString name = CmdAbsolute(argument);
    Rint64 first = 0, second = 0;
    QString suffix;
    // A file whose own name holds "@" opens as named.
    if (!QFileInfo(name).exists())
        name = SplitFileNamePositions(name, true, &first, &second, &suffix);
    // Two '@' signs in the suffix mean a selection (POS and SIZE); one means a caret position.
    const bool select = suffix.count(QLatin1Char('@')) >= 2;
    // At the program's start a file already open came back with the last
    // session: it is shown as it is, not asked about. Files handed over by
    // a later start ask as any open does.
    const bool atStart = QThread::currentThread()->loopLevel() == 0;
    const int mode = atStart ? 0 : -1;
    int result = 0;
    // Each wildcard match opens on its own. A failed open sets the result to −1 but does not stop
    // the remaining matches.
    for (QString file : ExpandFileWildcards(name)) {
        TFormEdit *page = nullptr;
        RList recovery;
        const int r = OpenFile(true, file, &recovery, m_readOnlyAll, 0, true, true, nullptr, -1,
                               -1, mode, mode, true, -1, &page, true, true, false);
        // Any recovery entries gathered by the open are offered after each file, before its
        // position is applied.
        ShowRecoveryDialog(&recovery);
        if (r < 0) {
            result = -1;
            continue;
        }
        // Without a page handed back, the current page stands in; without either, the file gets no
        // position.
        if (!page)
            page = gCurrentEditor;
        if (!page)
            continue;
        // Recorded names are what TakeCommandLineDocuments hands out.
        if (RFile *doc = page->GetFile())
            m_commandLineDocuments << doc->Name();
        if (suffix.isEmpty())
            continue;
        // Positions are clipped to the file. In a 100-byte file, POS 90 with SIZE 20 selects from
        // 90 for 10 bytes, and POS 150 puts the caret at 100.
        const Rint64 size = page->GetFileSize();
        const Rint64 start = qBound<Rint64>(0, first, size);
        if (select)
            page->SetSelection(start, qBound<Rint64>(0, second, size - start), 1);
        else
            page->SetCursorPosition(start, RNavReason::Plain);
    }
    return result;
}

// Expects exactly two values, a non-empty search text and a replacement that may be empty. Both
// are searched and written as UTF-8 bytes. The global find settings are copied with the direction
// forced downwards, and the whole document from 0 to its size is replaced. A count of −1 returns 0
// like success; any other negative count returns −1.
int TFormOrvoEd::ReplaceFromCommandLine(const QString &value)
{
    TFormEdit *page = gCurrentEditor;
    QStringList values;
    if (ParseRunArguments(value, values) < 0)
        return -1;
    if (values.size() != 2 || values[0].isEmpty()) {
        CmdWarnUnrecognized(QStringLiteral("-replace:") + value);
        return -1;
    }
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return -1;
    const QByteArray find = values[0].toUtf8();
    const QByteArray replace = values[1].toUtf8();
    RFindSettings settings;
    // Only the RFindSettingsData part of the copy is overwritten from the global settings.
    static_cast<RFindSettingsData &>(settings) = *GetGlobalFindSettings();
    settings.Down = 1;
    RFindFilePage target(doc, page->IsTextMode());
    RFind engine;
    engine.SetupReplace(&target, settings, QString(),
                        reinterpret_cast<const uint8_t *>(find.constData()), int(find.size()), 0,
                        page->GetEndian(), 1, 0, doc->Size(), 0, QString(),
                        reinterpret_cast<const uint8_t *>(replace.constData()),
                        int(replace.size()));
    Rint64 position = 0;
    const int count = engine.ReplaceAll(nullptr, position, nullptr, false, nullptr);
    page->SetColorsStale();
    page->Repaint();
    if (count > 0)
        ShowStatusMessage(QString::number(count) + QStringLiteral(" occurrences replaced."));
    return count < 0 && count != -1 ? -1 : 0;
}

// Starts a compare of the current document with the named file using the saved compare settings.
// It then runs the event loop until the completion callback reports. Any negative result, or
// quitting before the callback, returns −1.
int TFormOrvoEd::CompareFromCommandLine(const QString &file)
{
    TFormEdit *page = gCurrentEditor;
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return -1;
    auto *dialog = static_cast<TFormCompare *>(EnsureCompareDialog());
    const RCompareDialogState &s = TFormCompare::Settings();
    bool finished = false;
    int result = -1;
    dialog->RunCompare(s.comparisonType, doc->Name(), CmdAbsolute(file), 0, -1, 0, -1,
                       TFormCompare::GetSavedLookahead(), TFormCompare::GetSavedMatchLength(),
                       TFormCompare::GetSavedQuickMatch(), s.matchCase, s.syncScrolling,
                       s.syncResultsScrolling, TFormCompare::GetSavedMaxRows(),
                       [&finished, &result](int r) {
                           finished = true;
                           result = r;
                       });
    // Later arguments act on the compared pages.
    while (!finished && !IsQuitting())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return result < 0 ? -1 : 0;
}

// Returns 0 on success and −1 on failure. Empty arguments, documents and options handled at entry
// are sorted out first. Next come the switches that take no value. Last comes "-name:value", which
// is taken apart at its first colon.
int TFormOrvoEd::ProcessCommandLineArgument(const QString &argument)
{
    if (argument.isEmpty())
        return 0;
    if (IsDocumentArgument(argument))
        return OpenCommandLineFile(argument);
    if (CmdIsEntryOption(argument))
        return 0;

    // The option keeps its colon: "-save:C:/x.bin" gives option "-save:" and value "C:/x.bin".
    const int colon = argument.indexOf(QLatin1Char(':'));
    const QString option = colon < 0 ? argument : argument.left(colon + 1);
    const QString value = colon < 0 ? QString() : argument.mid(colon + 1);
    TFormEdit *page = gCurrentEditor;
    RFile *doc = page ? page->GetFile() : nullptr;

    if (argument == QLatin1String("-nowarnings")) {
        SetNoWarningsMode(true);
        return 0;
    }
    // A prefix match: anything starting with "-stress" runs the test, and the test's own result is
    // returned.
    if (argument.startsWith(QLatin1String("-stress"))) {
        return page ? page->RunStressTest() : -1;
    }
    if (argument == QLatin1String("-opendrive")) {
        QTimer::singleShot(10, this, &TFormOrvoEd::On_ShowOpenDriveDialog);
        return 0;
    }
    if (argument == QLatin1String("-readonlyall")) {
        m_readOnlyAll = true;
        return 0;
    }
    if (argument == QLatin1String("-readonly")) {
        if (!doc)
            return -1;
        if (!doc->IsReadOnly()) {
            doc->SetReadOnly(true);
            doc->RetitleViews();
            UpdateFileActions();
        }
        return 0;
    }
    if (argument == QLatin1String("-close")) {
        if (!gCurrentTabPage)
            return -1;
        on_ActionFileClose_triggered();
        return 0;
    }
    if (argument == QLatin1String("-save")) {
        if (!page || !doc)
            return -1;
        // The name dialog would wait for a user who is not there.
        if (IsNoUserInterface() && doc->IsUntitled()) {
            ReportError(QStringLiteral("Could not save '") + doc->Name() +
                        QStringLiteral("' without a file name. Use -save:FILE instead."));
            return -1;
        }
        return SaveFileAs(page, 0, 0, 0) < 0 ? -1 : 0;
    }
    if (argument == QLatin1String("-saveall"))
        return on_ActionFileSaveAll_triggered() < 0 ? -1 : 0;
    // From here on every option needs "name:value". A switch not matched above, or an empty value,
    // is refused.
    if (colon < 0 || value.isEmpty()) {
        CmdWarnUnrecognized(argument);
        return -1;
    }

    if (option == QLatin1String("-script:") || option == QLatin1String("-template:")) {
        const int kind = option == QLatin1String("-script:") ? 1 : 2;
        // The arguments keep their parentheses: "-script:run.txt(1,2)" runs run.txt with "(1,2)".
        const int paren = value.indexOf(QLatin1Char('('));
        const QString file = CmdAbsolute(paren < 0 ? value : value.left(paren));
        const QString arguments = paren < 0 ? QString() : value.mid(paren);
        const int r = RunScriptOrTemplate(kind, page, file, 0, arguments, 1, nullptr);
        // A failed run also sets m_runError on the window, beside the −1 returned for this
        // argument.
        if (r < 0)
            m_runError = true;
        return r < 0 ? -1 : 0;
    }
    if (option == QLatin1String("-import:")) {
        const QString file = CmdAbsolute(value);
        TFormEdit *imported = nullptr;
        const int r = ImportHexFile(file, DetectImportType(file), true, &imported);
        if (imported && imported->GetFile())
            m_commandLineDocuments << imported->GetFile()->Name();
        // A file whose records were refused opened nothing: a failed step.
        return r < 0 || !imported ? -1 : 0;
    }
    if (option == QLatin1String("-drive:")) {
        QString name = value;
        return OpenFile(true, name, nullptr, m_readOnlyAll) < 0 ? -1 : 0;
    }
    if (option == QLatin1String("-process:")) {
        bool isId = false;
        // A value that parses as a whole decimal number is a process id ("-process:1234");
        // anything else is a process name.
        const int id = value.toInt(&isId, 10);
        return OpenProcess(true, isId ? QString() : value, isId ? id : -1, QString(),
                           m_readOnlyAll, true, true, -1, -1, -1, -1, true, nullptr) < 0
                   ? -1
                   : 0;
    }
    if (option == QLatin1String("-project:"))
        return OpenProjectOrWorkspace(CmdAbsolute(value)) < 0 ? -1 : 0;
    if (option == QLatin1String("-finder:"))
        return OpenDroppedFile(CmdAbsolute(value), nullptr) < 0 ? -1 : 0;
    if (option == QLatin1String("-save:")) {
        if (!page)
            return -1;
        return SaveFile(page, CmdAbsolute(value), 1, 0, 0) < 0 ? -1 : 0;
    }
    if (option == QLatin1String("-replace:"))
        return ReplaceFromCommandLine(value);
    if (option == QLatin1String("-compare:"))
        return CompareFromCommandLine(value);
    if (option == QLatin1String("-cwd:")) {
        // A relative folder starts from the current start folder. So "-cwd:a" followed by "-cwd:b"
        // ends in a/b, and the folder must exist.
        const QString dir = CmdAbsolute(value);
        if (!QFileInfo(dir).isDir()) {
            ShowWarning(QStringLiteral("Could not find folder '") + value + QStringLiteral("'."));
            return -1;
        }
        SetStartDir(dir);
        return 0;
    }
    if (option == QLatin1String("-line:") || option == QLatin1String("-goto:")) {
        Rint64 line = 0;
        // Only "-line:" checks its value as a number here; "-goto:" passes its address text to
        // GotoQuietly unchecked.
        if (option == QLatin1String("-line:") && !CmdParseNumber(value, &line)) {
            CmdWarnUnrecognized(argument);
            return -1;
        }
        return GotoQuietly(value, option == QLatin1String("-line:") ? TFormGotoBar::GotoLine
                                                                     : TFormGotoBar::GotoByte);
    }
    if (option == QLatin1String("-select:")) {
        // Needs two non-negative numbers. Both are clipped to the page: with 100 bytes,
        // "-select:90,20" selects 10 bytes from 90, and "-select:150,5" selects nothing at 100.
        const QStringList parts = value.split(QLatin1Char(','));
        Rint64 start = 0, size = 0;
        if (parts.size() != 2 || !CmdParseNumber(parts[0], &start) ||
            !CmdParseNumber(parts[1], &size) || start < 0 || size < 0) {
            CmdWarnUnrecognized(argument);
            return -1;
        }
        if (!page)
            return -1;
        const Rint64 total = page->GetFileSize();
        start = qMin(start, total);
        size = qMin(size, total - start);
        // Shown like a goto: the caret at the start scrolls it into view.
        page->SetSelection(start, size, 1);
        page->SetCursorPosition(start, 0, page->GetCursorArea(), RCaretScroll::Centre,
                                RNavReason::Goto);
        // Moving the caret can change the selection, so it is set again when its size no longer
        // matches.
        if (page->GetSelectionSize() != size)
            page->SetSelection(start, size, 1);
        return 0;
    }
    if (option == QLatin1String("-startaddress:")) {
        Rint64 address = 0;
        if (!CmdParseNumber(value, &address)) {
            CmdWarnUnrecognized(argument);
            return -1;
        }
        if (!page)
            return -1;
        // The address must parse as a number; the status fields are refreshed so they show
        // addresses from the new start.
        page->SetStartingAddress(address, false);
        UpdateAllStatusFields();
        return 0;
    }
    // Reached by any "name:value" option not matched above.
    CmdWarnUnrecognized(argument);
    return -1;
}
