/*
 * Runs a script or template through RCompile on an RCompileThread worker while the test's thread
 * spins a QEventLoop, so each bridge request a built-in sends is answered by StandInBase on the
 * thread that created it. StandInBase adds each request's name to Seen and copies the answers a
 * test preset in its public fields into the result pointers. StandInAccess plays the main window
 * through RUiAccess, logging exports and undo steps against the number of requests seen so far.
 * UiRun ties them together: its constructor installs the access object, Run writes the program and
 * an optional document into a temporary folder, then compiles, runs and collects errors and return
 * text. Its destructor takes everything down in reverse order.
 */
#pragma once
// Runs a script or template on the worker thread with a GUI-side stand-in
// of the bridge answering on the test's thread, and keeps what was asked.
#include "TestUtil.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/builtins/RUiAccess.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RCompileThread.h"
#include "lang/interp/ROutputSink.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace uibuiltintest {

// Fake pages: only their addresses matter to the engine.
inline TFormEdit *FakePage(int n)
{
    // Page n becomes address 0x1000 * n, so page 1 is 0x1000 and page 2 is 0x2000; callers here
    // number from 1, because n of 0 would give a null page.
    return reinterpret_cast<TFormEdit *>(static_cast<quintptr>(0x1000 * n));
}

// The GUI side: records each request with the thread it ran on and gives
// the answers a test set.
class StandInBase : public RCompileConnectBase
{
public:
    // Request names in the order they arrived, such as "message" or "open <path>"; tests compare
    // the whole list to see which requests were sent and which the worker refused before sending.
    QStringList Seen;
    // Set by any request that runs off the thread this object has affinity with, which is the
    // test's thread; nothing clears it again.
    bool OnWrongThread = false;
    int MessageAnswer = 0;
    // Written to *error by all three typed inputs, so a single nonzero value fails number, float
    // and string input together.
    int InputError = 0;
    Rint64 NumberAnswer = 0;
    double FloatAnswer = 0;
    QString TextAnswer;
    QStringList FileAnswers;
    // Stays -1 unless a test sets it; RadioChoices keeps the list exactly as the worker sent it.
    int RadioAnswer = -1;
    QStringList RadioChoices;
    QString MessageButtons, MessageText;
    QString DialogPath, DialogFilter;
    // Start values that no real call gives, so a test can tell whether On_AddBookmark ran at all.
    int BookmarkType = -2;
    qlonglong BookmarkStart = -1;
    // Stands in for the Output panel's contents: On_OutputPanelSave writes it out and
    // On_OutputPanelClear empties it.
    QString OutputText;
    // Names in the order they were opened; a page's number is its index here plus one, and new
    // documents append "untitled" so they take numbers too.
    QStringList OpenNames;
    // Optional hook that gets the start and size of each save, for tests that check ranges.
    std::function<void(qlonglong, qlonglong)> OnSave;

    // Each handler here calls this first, so the request appears in Seen even when the handler's
    // answer is a failure.
    void Note(const QString &what)
    {
        Seen.append(what);
        if (QThread::currentThread() != thread())
            OnWrongThread = true;
    }

    // Joins each button label with its role number, so one "&OK" button with role 0 and three
    // unused slots (empty label, role -1) becomes "&OK0,-1,-1,-1".
    void On_MessageBox(int, QString text, QString b1, int r1, QString b2, int r2, QString b3,
                       int r3, QString b4, int r4, QString, int *result) override
    {
        Note(QStringLiteral("message"));
        MessageText = text;
        MessageButtons = QStringList{b1 + QString::number(r1), b2 + QString::number(r2),
                                     b3 + QString::number(r3), b4 + QString::number(r4)}
                             .join(QLatin1Char(','));
        *result = MessageAnswer;
        // Called last, once every result pointer is filled, because the worker waits on this
        // request until the reply.
        Reply();
    }
    void On_InputNumber(QString, QString, QString, Rint64 *result, int *error) override
    {
        Note(QStringLiteral("number"));
        *result = NumberAnswer;
        *error = InputError;
        Reply();
    }
    void On_InputFloat(QString, QString, QString, double *result, int *error) override
    {
        Note(QStringLiteral("float"));
        *result = FloatAnswer;
        *error = InputError;
        Reply();
    }
    void On_InputString(QString, QString, QString, QString *result, int *error) override
    {
        Note(QStringLiteral("string"));
        *result = TextAnswer;
        *error = InputError;
        Reply();
    }
    // Only the start folder is kept; the returned folder comes from TextAnswer.
    void On_InputDirectory(QString, QString dir, QString *result) override
    {
        Note(QStringLiteral("directory"));
        DialogPath = dir;
        *result = TextAnswer;
        Reply();
    }
    void On_InputRadio(QString, QString, QStringList choices, int, int *result) override
    {
        Note(QStringLiteral("radio"));
        RadioChoices = choices;
        *result = RadioAnswer;
        Reply();
    }
    // Keeps the start path and filter as they arrive from the worker, so tests can check the
    // conversion of the script's filter text.
    void On_InputOpenFileName(QString, QString path, QString filter, QString *result) override
    {
        Note(QStringLiteral("open name"));
        DialogPath = path;
        DialogFilter = filter;
        *result = TextAnswer;
        Reply();
    }
    void On_InputOpenFileNames(QString, QString path, QString filter, QStringList *result) override
    {
        Note(QStringLiteral("open names"));
        DialogPath = path;
        DialogFilter = filter;
        *result = FileAnswers;
        Reply();
    }
    // The Output panel's least: a text that save writes as UTF-8.
    void On_OutputPanelClear() override
    {
        Note(QStringLiteral("output clear"));
        OutputText.clear();
        Reply();
    }
    // Truncates any earlier file; if the folder does not exist the open fails and the answer is
    // -1.
    void On_OutputPanelSave(QString filename, int *result) override
    {
        Note(QStringLiteral("output save"));
        QFile file(filename);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            *result = -1;
        } else {
            file.write(OutputText.toUtf8());
            *result = 0;
        }
        Reply();
    }
    // Pages: every name opens once as page n; a second open is answered 200.
    void On_OpenFile(bool, QString filename, TFormEdit **resultEdit, int *result, bool, int, bool,
                     bool, RProcess *, int, int, int, int) override
    {
        // Noted before any check, so even the missing-file answer shows in Seen.
        Note(QStringLiteral("open ") + filename);
        int index = OpenNames.indexOf(filename);
        // Existence is tested before the open list, so a name opened earlier and since deleted
        // answers -2, not 200.
        if (!QFile::exists(filename)) {
            *result = -2;
        } else if (index >= 0) {
            *resultEdit = FakePage(index + 1);
            *result = 200;
        } else {
            // Appending before taking the size makes the first name page 1, the second page 2, and
            // so on.
            OpenNames.append(filename);
            *resultEdit = FakePage(int(OpenNames.size()));
            *result = 0;
        }
        Reply();
    }
    // Shares numbering with opened files, so after one open a new document gets page 2.
    void On_CreateFileWithInterface(QString, int, TFormEdit **resultEdit) override
    {
        Note(QStringLiteral("new"));
        OpenNames.append(QStringLiteral("untitled"));
        *resultEdit = FakePage(int(OpenNames.size()));
        Reply();
    }
    void On_SaveFile(TFormEdit *, QString, int type, bool, qlonglong start, qlonglong size,
                     int *result) override
    {
        // The type goes into the request name, as "save 0" or "save 4", so tests can tell the
        // kinds of save apart; the answer is 0 every time.
        Note(QStringLiteral("save ") + QString::number(type));
        if (OnSave)
            OnSave(start, size);
        *result = 0;
        Reply();
    }
    void On_AddBookmark(TFormEdit *, qlonglong start, QString, int typeindex, qlonglong, int, int,
                        int, int, int *result) override
    {
        Note(QStringLiteral("bookmark"));
        // Only the type index and start are kept; a nonnegative index tells a test that the worker
        // found the type name.
        BookmarkType = typeindex;
        BookmarkStart = start;
        *result = 0;
        Reply();
    }
    void On_SetClipboardIndex(int index) override
    {
        // The index goes into the request name, so tests see exactly which values passed the
        // worker's range checks.
        Note(QStringLiteral("clipboard ") + QString::number(index));
        Reply();
    }
    void On_SetBytesPerLine(TFormEdit *, int bytes) override
    {
        Note(QStringLiteral("bytes per line ") + QString::number(bytes));
        Reply();
    }
};

// The main window's side that is no bridge request.
class StandInAccess : public RUiAccess
{
public:
    // The exports asked for, as "xml <path>" or "csv <path>", and the
    // answer the window gives them.
    QStringList Exports;
    // Returned from each ExportResults call; tests set 0 to model a failed write.
    int ExportAnswer = 1;
    // Last value SetRunErrorFlag gave, left false if it was never called.
    bool ErrorFlag = false;
    // Cleared for good by any export that arrives off the application's main thread.
    bool OnGuiThread = true;
    bool Dark = false;
    bool Modified = false;
    // What PageDocument returns for any page; Run points it at the document it creates.
    RFile *Document = nullptr;
    // The page's undo bookkeeping, each with the number of bridge requests
    // seen before it.
    const QStringList *Requests = nullptr;
    QStringList UndoSteps;

    RFile *PageDocument(TFormEdit *) override { return Document; }
    void ReportScriptModifications(TFormEdit *) override { NoteUndo(QStringLiteral("report")); }
    void RememberUndoState(TFormEdit *) override { NoteUndo(QStringLiteral("remember")); }
    void NoteUndo(const QString &what)
    {
        // Logged as "<step> <requests so far>", so "remember 1" means one bridge request had been
        // seen by then.
        UndoSteps.append(what + QLatin1Char(' ') + QString::number(Requests ? Requests->size() : 0));
    }
    void SetRunErrorFlag(RCompile *, bool on) override { ErrorFlag = on; }
    int StyleColor(int style, bool back) override
    {
        // Styles 1 to 20 map to 0x200 + style in front and 0x100 + style behind, so style 1 gives
        // 0x201 and 0x101; any other style gives -1.
        return style >= 1 && style <= 20 ? (back ? 0x100 : 0x200) + style : -1;
    }
    bool ThemeIsDark() override { return Dark; }
    bool PageModified(TFormEdit *) override { return Modified; }
    int ExportResults(TFormEdit *, const QString &path, bool xml) override
    {
        // Compared with the application's thread rather than this object's, because exports are
        // direct calls and not bridge requests.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            OnGuiThread = false;
        Exports.append((xml ? QStringLiteral("xml ") : QStringLiteral("csv ")) + path);
        return ExportAnswer;
    }
};

// Keeps each logged line and drops error-line notices, so tests can read what reached the Output
// panel.
struct Sink : ROutputSink
{
    QStringList Lines;
    void LogOutput(const QString &text, int, bool, int, bool) override { Lines.append(text); }
    void ShowErrorLine(int, int, const QString &, int, int, int, int, int, int *, int) override {}
};

// One run's environment; each test builds a fresh UiRun, so answers and records do not carry over
// between runs.
struct UiRun
{
    orvotest::TempDir Dir;
    // A raw pointer deleted last in the destructor, after the thread built with it is gone.
    StandInBase *Base = new StandInBase;
    StandInAccess Access;
    std::unique_ptr<RCompileThread> Thread{new RCompileThread(Base)};
    std::unique_ptr<RFile> Document;
    Sink Output;
    // -100 until Run finishes; then it holds the run's result, or the compile's if compiling
    // failed.
    int Result = -100;
    QString ReturnText;
    QString Errors;
    bool TemplateOnItsPage = true; // a template's TemplatePage is its page

    UiRun()
    {
        // Hooks the undo log to the request list before any run, so its counts follow the live
        // list.
        Access.Requests = &Base->Seen;
        RUiAccess::Install(&Access);
    }
    ~UiRun()
    {
        // Reverse order of setup: the access object is uninstalled first, then the connect object
        // and thread are freed, and Base last.
        RUiAccess::Install(nullptr);
        delete Thread->connect;
        Thread.reset();
        delete Base;
    }

    // Writes bytes into the temporary folder, replacing any file of that name, and returns the
    // full path.
    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        QString path = Dir.file(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Runs source on the worker; with bytes the run has a document on page 1.
    int Run(const QString &source, const QByteArray *bytes = nullptr, bool asTemplate = false,
            int permissions = 0)
    {
        // Done on every run, before compiling, so the builtin table is in place for each test.
        InstallLanguageBuiltins();
        if (bytes) {
            // Owned by UiRun so it outlives the RCompile that points at it.
            Document.reset(NewFileObject(RFile::KindDocument, 0));
            Document->Open(WriteFile(QStringLiteral("document.bin"), *bytes), false);
            Access.Document = Document.get();
        }
        // The extension follows the kind of run: .bt for templates, .1sc for scripts.
        QString program = WriteFile(asTemplate ? QStringLiteral("p.bt") : QStringLiteral("p.1sc"),
                                    source.toUtf8());
        // Installed only around this run and removed after it, so Output holds this run's lines
        // alone.
        ROutputSink::Install(&Output);
        {
            // On the heap: a freed block starts afresh for the sanitizer, a
            // reused stack slot would carry the last test's worker accesses.
            std::unique_ptr<RCompile> owned(new RCompile);
            RCompile &compile = *owned;
            int compiled = compile.Compile(program, asTemplate ? RUN_TEMPLATE : RUN_SCRIPT, program,
                                           nullptr, nullptr, 0, permissions, 0, {}, 0, 0, false, 0);
            // Set after compiling; without bytes Document is null and the run has no file.
            compile.File = Document.get();
            if (bytes) {
                compile.Page = FakePage(1);
                // With TemplateOnItsPage false the template's page stays unset, as after selecting
                // another document.
                if (asTemplate && TemplateOnItsPage)
                    compile.TemplatePage = compile.Page;
            }
            compile.Connect = Thread->connect;
            // A nonzero compile result skips the run and becomes Result, so compile errors also
            // make Run return nonzero.
            if (compiled == 0) {
                // Handed over through an atomic on the heap: the sanitizer
                // cannot see the thread join inside Qt, and a stack slot
                // would carry the worker's write into a later test's frame.
                auto result = std::make_unique<std::atomic<int>>(-100);
                // compile and result are captured by reference; they stay alive because this scope
                // waits below until the thread has ended.
                Thread->body = [&] { result->store(compile.Run()); };
                // The local loop lets the test's thread serve the bridge requests while the worker
                // runs; finished is queued so that quit arrives through this loop.
                QEventLoop loop;
                QObject::connect(Thread.get(), &QThread::finished, &loop, &QEventLoop::quit,
                                 Qt::QueuedConnection);
                Thread->start();
                loop.exec();
                // Waiting makes sure the worker has ended before result is read and compile is
                // destroyed.
                Thread->wait();
                Result = result->load();
            } else {
                Result = compiled;
            }
            // Only Error reports are gathered, one per line, so warnings never show in Errors.
            for (const RCompileReport &report : compile.Reports)
                if (report.ReportKind == RCompileReport::Error)
                    Errors += report.Text + QLatin1Char('\n');
            // Read into a zeroed 512-byte buffer and decoded as UTF-8, whether or not the run
            // succeeded.
            char text[512] = {};
            compile.GetReturnText(text, sizeof text);
            ReturnText = QString::fromUtf8(text);
        }
        ROutputSink::Install(nullptr);
        return Result;
    }
};

} // namespace uibuiltintest
