/*
 * Shows the text that scripts and templates print, lets the user jump from an error line to its
 * source, and offers copy, export and clear commands. Output enters through TakePiece. On the
 * panel's own thread a piece is shown at once; from another thread it is queued under m_queueLock,
 * and a single queued DrainQueue call is posted to insert the backlog. ShowPiece drains the queue
 * first, so text keeps its order. On both paths each piece passes through TakeShowDecision
 * (whether to raise the panel), then EchoHook, then InsertAtEnd. Error lines go to
 * On_ShowErrorLine, which moves an open page to the line and may offer debugging, or else offers
 * to load the file. Showing, hiding, loading and focusing go through an ROutputPanelHost, a
 * default one unless SetHost installs another.
 */
#include "results/TFormOutput.h"

#include "base/files/RAtomicFile.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "ui/RPaintHelpers.h"
#include "ui/RWidgetState.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/TFormAsk.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that panel;
// the default host's export dialog uses it as parent.
TFormOutput *gOutputPanel = nullptr;
ROutputPanelHost gDefaultOutputHost;
// Null means Host returns the default host.
ROutputPanelHost *gOutputHost = nullptr;

// Theme slots of the "Output" item.
constexpr int kOutputFgSlot = THEME_OUTPUT_FG;
constexpr int kOutputBgSlot = THEME_OUTPUT_BG;

// Answers of the load question; Ignore is the escape button.
constexpr int kAnswerLoad = 0;
constexpr int kAnswerIgnore = 1;
// These values only need to differ from each other; On_ShowErrorLine compares the box's answer
// against them.
constexpr int kAnswerDebug = 0x1000;

// Packs red into the low byte; for example red 0x12, green 0x34, blue 0x56 gives 0x563412.
int32_t ToBgr(const QColor &c)
{
    return int32_t(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// An error or warning line of the interpreter: "*ERROR (inc.bt) Line 12(3):
// text" and its sisters. False when the text is not one.
bool ParseErrorLine(const QString &text, const QString &runFile, QString *file, int *line)
{
    if (!text.startsWith(QLatin1Char('*')))
        return false;
    QString rest;
    // "*ERROR" is 6 characters and "*WARNING" is 8, so rest starts just after the keyword.
    if (text.mid(1).startsWith(QLatin1String("ERROR")))
        rest = text.mid(6);
    else if (text.mid(1).startsWith(QLatin1String("WARNING")))
        rest = text.mid(8);
    else
        return false;
    *file = runFile;
    rest = rest.trimmed();
    if (rest.startsWith(QLatin1Char('('))) {
        const int close = rest.indexOf(QLatin1Char(')'), 1);
        // An unclosed parenthesis rejects the line.
        if (close < 0)
            return false;
        *file = rest.mid(1, close - 1);
        rest = rest.mid(close + 1).trimmed();
    }
    if (!rest.startsWith(QLatin1String("Line")))
        return false;
    int i = 4;
    while (i < rest.size() && rest.at(i) == QLatin1Char(' '))
        ++i;
    const int digits = i;
    // At most nine digits are taken, which keeps toInt within int range.
    while (i < rest.size() && rest.at(i).isDigit() && i - digits < 9)
        ++i;
    // "Line" with no digit after it is not an error line.
    if (i == digits)
        return false;
    *line = rest.mid(digits, i - digits).toInt();
    return true;
}

// 1 script, 2 template, from the extension first.
int LoadTypeOf(const QString &path, int isScript)
{
    // The suffix is compared without regard to case, so "a.BT" gives 2; any other suffix falls
    // back to the flag.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("1sc"), Qt::CaseInsensitive) == 0)
        return 1;
    if (suffix.compare(QLatin1String("bt"), Qt::CaseInsensitive) == 0)
        return 2;
    return isScript ? 1 : 2;
}

} // namespace

// ---- the default host

ROutputPanelHost::~ROutputPanelHost() = default;

TFormEdit *ROutputPanelHost::LoadFile(const QString &, int)
{
    // The default host loads nothing, so On_ShowErrorLine stops after the load question.
    return nullptr;
}

void ROutputPanelHost::MakeCurrent(TFormEdit *page)
{
    RPageHost::Get()->SetCurrentFile(page);
}

void ROutputPanelHost::FocusPage(TFormEdit *page)
{
    if (page)
        page->FocusEditor();
}

QString ROutputPanelHost::GetExportFileName(const QString &proposed)
{
    // Returns an empty string on cancel, which the export command treats as nothing to do.
    return QFileDialog::getSaveFileName(gOutputPanel, QStringLiteral("Export Text File"), proposed,
                                        QStringLiteral("Text Files (*.txt);;All Files (*)"),
                                        nullptr, QFileDialog::DontUseNativeDialog);
}

// Returns 1 to debug and 0 to ignore; remember receives the checkbox state.
int ROutputPanelHost::AskToDebug(const QString &message, int *remember)
{
    // Without boxes the question is answered as its escape button would.
    if (IsNoWarningsMode())
        return 0;
    // Codes are the button box's roles: accept debugs, reject ignores.
    return ShowAskMessage(4, message, QStringLiteral("Always use this action"), remember,
                          QStringLiteral("&Debug"), 0, QStringLiteral("&Ignore"), 1) == 0
               ? 1
               : 0;
}

// ---- construction

TFormOutput::TFormOutput(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("FormOutput"));
    resize(724, 179);
    setWindowTitle(QStringLiteral("Output"));

    // Actions get object names so that connectSlotsByName, called below, binds their
    // on_<name>_triggered slots.
    auto makeAction = [this](const char *name, const QString &text, const QString &shortcut) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut));
        return action;
    };
    ActionCopy = makeAction("ActionCopy", QStringLiteral("&Copy"), QStringLiteral("Ctrl+C"));
    ActionCopyAll = makeAction("ActionCopyAll", QStringLiteral("Copy A&ll"), QString());
    ActionExportText =
        makeAction("ActionExportText", QStringLiteral("&Export Text..."), QString());
    ActionSelectAll =
        makeAction("ActionSelectAll", QStringLiteral("&Select All"), QStringLiteral("Ctrl+A"));
    ActionClearOutput = makeAction("ActionClearOutput", QStringLiteral("C&lear"), QString());
    ActionAllowDocking =
        makeAction("ActionAllowDocking", QStringLiteral("Allow &Docking"), QString());
    ActionAllowDocking->setCheckable(true);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    OutputEdit = new ROutputEdit(this);
    OutputEdit->setObjectName(QStringLiteral("OutputEdit"));
    OutputEdit->setFrameShape(QFrame::NoFrame);
    // Read-only but selectable, so copy and select-all work while the user cannot type.
    OutputEdit->setReadOnly(true);
    OutputEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    OutputEdit->setLineWrapMode(QTextEdit::NoWrap);
    // Pieces flagged as HTML are inserted as markup.
    OutputEdit->setAcceptRichText(true);
    OutputEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    verticalLayout->addWidget(OutputEdit);
    QMetaObject::connectSlotsByName(this);

    gOutputPanel = this;
    // The window colour is passed in packed BGR form.
    SetBoxShadowColors(ToBgr(palette().color(QPalette::Window)));
    // Clear installs the body style and the theme colours before the greeting is inserted.
    Clear();
    InsertAtEnd(QStringLiteral("(This panel displays the results from running a script or "
                               "template)<br>(Press Esc to hide this panel)<br>"),
                true);
}

TFormOutput::~TFormOutput()
{
    // Removes this panel from the output sink, but only if it is the installed one.
    if (ROutputSink::Get() == this)
        ROutputSink::Install(nullptr);
    if (gOutputPanel == this)
        gOutputPanel = nullptr;
}

TFormOutput *TFormOutput::Get()
{
    return gOutputPanel;
}

void TFormOutput::SetHost(ROutputPanelHost *host)
{
    gOutputHost = host;
}

ROutputPanelHost *TFormOutput::Host()
{
    return gOutputHost ? gOutputHost : &gDefaultOutputHost;
}

// ---- output

void TFormOutput::LogOutput(const QString &text, int show, bool html, int fromScript, bool reset)
{
    // reset becomes keepAutoShow, which leaves auto-show open for the next piece.
    TakePiece(Piece{text, show, html ? 1 : 0, fromScript, reset ? 1 : 0});
}

void TFormOutput::LogLineBreak(int fromScript)
{
    // A show of -1 never raises the panel; the last field marks the piece as a line break for
    // EchoHook.
    TakePiece(Piece{QStringLiteral("\n"), -1, 0, fromScript, 0, 1});
}

void TFormOutput::TakePiece(const Piece &piece)
{
    if (QThread::currentThread() == thread()) {
        ShowPiece(piece);
        return;
    }
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.append(piece);
    // Queued pieces are counted here; ShowPiece counts the ones it shows directly, so each piece
    // is counted once.
    ++m_logged;
    // Only one drain is pending at a time. DrainQueue clears the flag under the lock, so a piece
    // queued after its swap posts a new call.
    if (!m_drainPosted) {
        m_drainPosted = true;
        QMetaObject::invokeMethod(this, &TFormOutput::DrainQueue, Qt::QueuedConnection);
    }
}

void TFormOutput::FlushOutput()
{
    // A worker's output is already on its way in order; on the GUI thread
    // write what waits now.
    if (QThread::currentThread() == thread())
        DrainQueue();
}

void TFormOutput::ShowErrorLine(int isInclude, int isScript, const QString &fileName, int noShow,
                                int askToLoad, int line, int column, int focus, int *debug,
                                int quiet)
{
    // On the panel's thread the error line is handled at once, with its questions.
    if (QThread::currentThread() == thread()) {
        On_ShowErrorLine(isInclude, isScript, fileName, noShow, askToLoad, line, column, focus,
                         debug, quiet);
        return;
    }
    // A worker without a bridge cannot wait for the answer: the line is
    // shown without questions.
    QMetaObject::invokeMethod(
        this,
        [=] {
            On_ShowErrorLine(isInclude, isScript, fileName, noShow, 0, line, column, focus,
                             nullptr, 1);
        },
        Qt::QueuedConnection);
}

qint64 TFormOutput::LoggedCount() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_logged;
}

bool TFormOutput::TakeShowDecision(int show, int script, int keepAutoShow)
{
    bool raise = false;
    // A show of -1 or suppressed auto-show never raises, and any other non-zero show always
    // raises. A show of 0 raises only for the first output since BeginRun, and only if the
    // configuration allows it for scripts or templates.
    if (show == -1 || m_autoShowSuppressed)
        raise = false;
    else if (show != 0)
        raise = true;
    else if (!m_outputWritten && gConfig)
        raise = (script ? gConfig->ShowOutputScript : gConfig->ShowOutputTemplate) != 0;
    // A piece with keepAutoShow leaves the next piece free to auto-show.
    m_outputWritten = keepAutoShow ? 0 : 1;
    return raise;
}

void TFormOutput::InsertAtEnd(const QString &text, bool html)
{
    // Empty text is skipped, so the final insertion of an empty batch does nothing.
    if (text.isEmpty())
        return;
    QTextCursor cursor = OutputEdit->textCursor();
    // Text is always appended at the end. Moving the edit's cursor there drops any selection the
    // user made.
    cursor.movePosition(QTextCursor::End);
    // Colours of an earlier error line must not run on into what follows.
    cursor.setCharFormat(QTextCharFormat());
    if (html)
        cursor.insertHtml(text);
    else
        cursor.insertText(text, QTextCharFormat());
    OutputEdit->setTextCursor(cursor);
    OutputEdit->ensureCursorVisible();
}

void TFormOutput::On_LogOutput(const QString &text, int show, int html, int script,
                               int keepAutoShow)
{
    ShowPiece(Piece{text, show, html, script, keepAutoShow});
}

void TFormOutput::ShowPiece(const Piece &piece)
{
    // Queued worker text goes in before this piece.
    DrainQueue();
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        ++m_logged;
    }
    if (TakeShowDecision(piece.show, piece.script, piece.keepAutoShow))
        Host()->ShowOutputPanel();
    if (EchoHook)
        EchoHook(piece.text, piece.html != 0, piece.lineBreak != 0);
    InsertAtEnd(piece.text, piece.html != 0);
}

void TFormOutput::DrainQueue()
{
    QVector<Piece> pieces;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Only the swap happens under the lock; the insertion below runs unlocked, so queuing
        // threads do not wait on widget work.
        pieces.swap(m_queue);
        m_drainPosted = false;
    }
    if (pieces.isEmpty())
        return;
    bool raise = false;
    // Runs of pieces of one kind go in as one insertion.
    QString batch;
    bool batchHtml = false;
    for (const Piece &p : pieces) {
        // Every piece is decided, even after one has asked to raise, so m_outputWritten follows
        // the last piece; the panel is raised at most once.
        raise = TakeShowDecision(p.show, p.script, p.keepAutoShow) || raise;
        const bool html = p.html != 0;
        if (EchoHook)
            EchoHook(p.text, html, p.lineBreak != 0);
        // Consecutive pieces of the same kind are joined. For plain "a", plain "b", HTML "c",
        // plain "d", the inserts are "ab" as text, "c" as HTML, then "d" as text.
        if (html != batchHtml && !batch.isEmpty()) {
            InsertAtEnd(batch, batchHtml);
            batch.clear();
        }
        batchHtml = html;
        batch += p.text;
    }
    if (raise)
        Host()->ShowOutputPanel();
    InsertAtEnd(batch, batchHtml);
}

void TFormOutput::On_FlushOutput()
{
    DrainQueue();
}

QString TFormOutput::FlushedText()
{
    // Drains first so that queued text is part of the returned text.
    On_FlushOutput();
    return GetText();
}

QString TFormOutput::GetText() const
{
    return OutputEdit->toPlainText();
}

void TFormOutput::Clear()
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Pieces still waiting are discarded. A drain already posted then finds an empty queue.
        m_queue.clear();
    }
    OutputEdit->clear();
    // The pre-wrap body keeps runs of spaces in later HTML insertions.
    OutputEdit->setHtml(QStringLiteral("<body style=\"white-space: pre-wrap\">"));
    ApplyThemeColors();
}

void TFormOutput::BeginRun()
{
    // What an earlier run printed stays: it is written, not dropped.
    DrainQueue();
    // After this the first piece may auto-show again, and no error line counts as shown.
    m_outputWritten = 0;
    m_errorLineShown = 0;
}

void TFormOutput::SetRunFile(const QString &fileName, int isScript)
{
    m_runFileName = fileName;
    m_runFileIsScript = isScript;
}

void TFormOutput::ShowTextFile(const QString &title, const QString &path)
{
    Clear();
    // Suppressed auto-show leaves the panel as it is.
    if (!m_autoShowSuppressed)
        Host()->ShowOutputPanel();
    // Counts as written, so a following piece with show 0 will not raise the panel.
    m_outputWritten = 1;
    InsertAtEnd(title + QLatin1Char('\n'), false);
    QFile file(path);
    // If the file cannot be read, the panel holds only the title.
    if (!file.open(QIODevice::ReadOnly))
        return;
    RProgress *progress = RProgress::Begin(file.size());
    // A character split between two pieces is decoded whole.
    QStringDecoder decoder(QStringDecoder::Utf8);
    char buffer[4096];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        InsertAtEnd(decoder.decode(QByteArrayView(buffer, n)), false);
        progress->Update(n);
        // Cancelling stops reading; the text read so far stays.
        if (progress->IsCancelled())
            break;
    }
    progress->End();
}

// ---- errors

void TFormOutput::On_ShowErrorLine(int isInclude, int isScript, const QString &fileName,
                                   int noShow, int askToLoad, int line, int column, int focus,
                                   int *debug, int quiet)
{
    ROutputPanelHost *host = Host();
    // noShow keeps the panel where it is.
    if (!noShow)
        host->ShowOutputPanel();
    const QString message = (isInclude ? QStringLiteral("An error occurred in the include file '")
                                       : QStringLiteral("An error occurred in the file '")) +
                            fileName + QStringLiteral("'. ");
    // Debugging is offered only when the caller passes a debug pointer, the call is neither quiet
    // nor hidden, and the host enables debugging.
    const bool offerDebug = debug && !quiet && !noShow && host->IsDebuggingEnabled();
    // The file is already open in a page, so it only needs to be moved to the line; there is no
    // load question.
    if (TFormEdit *page = RPageHost::Get()->FindEditorForFile(fileName)) {
        host->MakeCurrent(page);
        page->GotoLine(line, column, false, RNavReason::Plain);
        m_errorLineShown = 1;
        if (focus)
            host->FocusPage(page);
        if (!offerDebug || !gConfig)
            return;
        // CompileErrorAction 1 always debugs, 0 asks, and any other value never debugs. A
        // remembered answer stores 1 or 2, so the question is not asked again.
        if (gConfig->CompileErrorAction == 1) {
            *debug = 1;
        } else if (gConfig->CompileErrorAction == 0) {
            int remember = 0;
            const int answer = host->AskToDebug(
                message + QStringLiteral("Would you like to debug this file?"), &remember);
            if (answer == 1) {
                *debug = 1;
                if (remember)
                    gConfig->CompileErrorAction = 1;
            } else if (remember) {
                gConfig->CompileErrorAction = 2;
            }
        }
        return;
    }
    // Without boxes the answer would be Ignore: nothing to ask or print.
    if (noShow || !askToLoad || IsNoWarningsMode())
        return;
    int answer;
    if (offerDebug)
        answer = ShowMessageBox(
            4, message + QStringLiteral("Would you like to load or debug this file?"),
            RMessageButton(QStringLiteral("&Load"), kAnswerLoad),
            RMessageButton(QStringLiteral("&Debug"), kAnswerDebug),
            RMessageButton(QStringLiteral("&Ignore"), kAnswerIgnore));
    else
        answer = ShowMessageBox(4, message + QStringLiteral("Would you like to load this file?"),
                                RMessageButton(QStringLiteral("&Load"), kAnswerLoad),
                                RMessageButton(QStringLiteral("&Ignore"), kAnswerIgnore));
    // Ignore, or closing the box, ends here.
    if (answer != kAnswerLoad && answer != kAnswerDebug)
        return;
    TFormEdit *before = RPageHost::Get()->CurrentPage();
    const QString beforeName = before ? before->GetFileName() : QString();
    // Checks, before loading, whether the current page had this file as its script or template.
    const bool ranHere =
        before && (before->scriptName == fileName || before->templateName == fileName);
    TFormEdit *loaded = host->LoadFile(fileName, LoadTypeOf(fileName, isScript));
    if (!loaded)
        return;
    loaded->GotoLine(line, column, false, RNavReason::Plain);
    m_errorLineShown = 1;
    // The page that ran the file stays its target. It may have gone while
    // the file was loading: look it up again.
    if (ranHere && before != loaded && RPageHost::Get()->OpenPages().contains(before))
        loaded->SetFileBarRunOnFile(beforeName, true, before);
    // The debug pointer may be null, as it is for a double-click.
    if (answer == kAnswerDebug && debug)
        *debug = 1;
}

void TFormOutput::on_OutputEdit_doubleClicked()
{
    QTextCursor cursor = OutputEdit->textCursor();
    cursor.clearSelection();
    cursor.movePosition(QTextCursor::StartOfLine);
    const QTextBlock block = cursor.block();
    // Takes the text from the start of the visual line within its block, not from the block's
    // start.
    QString text = block.text().mid(cursor.position() - block.position());
    // A line of an HTML paragraph ends at its line separator.
    const int separator = text.indexOf(QChar::LineSeparator);
    if (separator >= 0)
        text.truncate(separator);
    QString file;
    int line = 0;
    if (!ParseErrorLine(text, m_runFileName, &file, &line))
        return;
    // A double-clicked line is treated as a non-include error: it may ask to load the file, passes
    // column -1, focuses the page, and offers no debugging.
    On_ShowErrorLine(0, m_runFileIsScript, file, 0, 1, line, -1, 1, nullptr, 0);
}

// ---- commands

void TFormOutput::on_OutputEdit_customContextMenuRequested(const QPoint &pos)
{
    if (!m_contextMenu) {
        m_contextMenu = new QMenu(this);
        m_contextMenu->addAction(ActionCopy);
        m_contextMenu->addAction(ActionCopyAll);
        m_contextMenu->addAction(ActionExportText);
        m_contextMenu->addSeparator();
        m_contextMenu->addAction(ActionSelectAll);
        m_contextMenu->addSeparator();
        m_contextMenu->addAction(ActionClearOutput);
        m_contextMenu->addSeparator();
        m_contextMenu->addAction(ActionAllowDocking);
    }
    UpdateDockActions(this, ActionAllowDocking, nullptr);
    m_contextMenu->popup(OutputEdit->mapToGlobal(pos));
}

void TFormOutput::on_ActionCopy_triggered()
{
    OutputEdit->copy();
}

void TFormOutput::on_ActionCopyAll_triggered()
{
    // The clipboard may be missing; FlushedText includes queued output.
    if (QClipboard *clipboard = QApplication::clipboard())
        clipboard->setText(FlushedText());
}

void TFormOutput::on_ActionSelectAll_triggered()
{
    OutputEdit->selectAll();
}

void TFormOutput::on_ActionClearOutput_triggered()
{
    // The edit only: waiting output and the body style stay.
    OutputEdit->clear();
}

bool TFormOutput::WriteTextFile(const QString &path) const
{
    RAtomicFile file(path);
    file.SetFollowTargetLink(true);
    // The chain stops at the first step that fails and returns false.
    return file.Open() && file.Write(GetText().toUtf8()) && file.Commit();
}

void TFormOutput::on_ActionExportText_triggered()
{
    const QString name = Host()->GetExportFileName(QStringLiteral("Output.txt"));
    if (name.isEmpty())
        return;
    // Queued output is flushed after a name is chosen, so the export includes it.
    On_FlushOutput();
    if (!WriteTextFile(name))
        ShowError(QStringLiteral("Could not write to file '") + name + QStringLiteral("'."));
}

void TFormOutput::on_ActionAllowDocking_triggered(bool checked)
{
    SetDockable(this, checked);
    // The choice goes into the state block at once.
    WriteState();
}

void TFormOutput::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        Host()->HideOutputPanel();
    // Every key is accepted, not only Escape, so no key press reaches the parent.
    event->accept();
}

// ---- fonts, colours and state

void TFormOutput::UpdateFont()
{
    if (!gConfig)
        return;
    // The panel font and the edit font are set separately from their own configuration entries.
    if (font() != gConfig->FontOutputPanel)
        setFont(gConfig->FontOutputPanel);
    if (OutputEdit->font() != gConfig->FontOutput)
        OutputEdit->setFont(gConfig->FontOutput);
}

void TFormOutput::ApplyState()
{
    UpdateFont();
    ReadState();
}

void TFormOutput::ApplyThemeColors()
{
    const QColor fg = RTheme::Current().GetColor(kOutputFgSlot);
    const QColor bg = RTheme::Current().GetColor(kOutputBgSlot);
    QPalette p = OutputEdit->palette();
    // All three colour groups get the colours, so the look does not change when the panel loses
    // focus or is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, fg);
        p.setColor(group, QPalette::Window, bg);
        // The viewport paints with Base: without it the background would not show.
        p.setColor(group, QPalette::Base, bg);
    }
    OutputEdit->setPalette(p);
}

void TFormOutput::ReadState()
{
    // Block 4 is used only if it holds this state type; otherwise nothing is applied.
    auto *block = dynamic_cast<RStateBlockOf<ROutputPanelState> *>(RStateBlocks::Get(4));
    if (block)
        SetDockable(this, block->Data.dockable != 0);
}

void TFormOutput::WriteState()
{
    auto *block = dynamic_cast<RStateBlockOf<ROutputPanelState> *>(RStateBlocks::Get(4));
    if (!block)
        return;
    QDockWidget *dock = qobject_cast<QDockWidget *>(parentWidget());
    // Without a dock parent the panel is recorded as dockable.
    block->Data.dockable = !dock || dock->allowedAreas() == Qt::AllDockWidgetAreas ? 1 : 0;
}
