#pragma once
// The Output dock panel: a read-only rich-text log of what scripts and
// templates print, their error and warning lines and the program's own run
// messages. A double click on an error or warning line opens the file it
// names at that line. There is one panel; Get() names it.
//
// Output of a running program arrives from its worker thread: it waits in
// a queue under a lock and is written on the GUI thread in one go, so a
// program printing many short lines costs one insertion per batch, not one
// per line.
#include "lang/interp/ROutputSink.h"
#include "results/ROutputPanelAccess.h"

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>
#include <mutex>

class QAction;
class QMenu;
class QVBoxLayout;
class ROutputEdit;
class TFormEdit;

// What the panel asks of the main window. The default answers as a window
// without docks, pages to load or a debugger would.
class ROutputPanelHost
{
public:
    virtual ~ROutputPanelHost();
    // Brings the Output dock into view / hides it (Escape).
    virtual void ShowOutputPanel() {}
    virtual void HideOutputPanel() {}
    // Opens a file as a script (1) or template (2); its page, or null.
    virtual TFormEdit *LoadFile(const QString &path, int fileType);
    // Whether debugging is switched on in the main window.
    virtual bool IsDebuggingEnabled() { return false; }
    // Makes the page current / activates its window and focuses it.
    virtual void MakeCurrent(TFormEdit *page);
    virtual void FocusPage(TFormEdit *page);
    // The save dialog for text exports; empty when cancelled.
    virtual QString GetExportFileName(const QString &proposed);
    // "&Debug" (1) or "&Ignore" (0); *remember in and out.
    virtual int AskToDebug(const QString &message, int *remember);
};

class TFormOutput : public QWidget, public ROutputSink, public ROutputPanelAccess
{
    Q_OBJECT

public:
    explicit TFormOutput(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TFormOutput() override;

    // The one panel, or null.
    static TFormOutput *Get();
    // Not owned; null restores the default.
    static void SetHost(ROutputPanelHost *host);
    static ROutputPanelHost *Host();
    // Hears every piece the panel shows (a batch run copies them to the
    // standard streams); null: none.
    // lineBreak: the piece is the line break that ends open output before
    // an error or warning line, and goes with that line.
    static inline void (*EchoHook)(const QString &text, bool html, bool lineBreak) = nullptr;

    // ---- the interpreter's sink (any thread)
    void LogOutput(const QString &text, int show, bool html, int fromScript, bool reset) override;
    void LogLineBreak(int fromScript) override;
    void FlushOutput() override;
    void ShowErrorLine(int isInclude, int isScript, const QString &fileName, int noShow,
                       int askToLoad, int line, int column, int focus, int *debug,
                       int quiet) override;

    // ---- the bridge's requests (GUI thread)
    void ClearOutput() override { Clear(); }
    QString FlushedText() override;

    // ---- GUI thread
    void Clear();
    void BeginRun();
    void SetRunFile(const QString &fileName, int isScript);
    QString RunFileName() const { return m_runFileName; }
    int RunFileIsScript() const { return m_runFileIsScript; }
    // Whether an error line of the run moved a page to the error; the main
    // window then leaves the focus there.
    int ErrorLineShown() const { return m_errorLineShown; }
    // Pieces of output taken so far, waiting ones included; the main
    // window compares it before and after a run to see whether it printed.
    qint64 LoggedCount() const;
    void SetAutoShowSuppressed(int on) { m_autoShowSuppressed = on; }
    int AutoShowSuppressed() const { return m_autoShowSuppressed; }
    void ShowTextFile(const QString &title, const QString &path);
    QString GetText() const;
    void UpdateFont();
    void ApplyState();
    void ApplyThemeColors();
    void Refresh() {}
    // The dock flag from / into the configuration record.
    void ReadState();
    void WriteState();

    ROutputEdit *Edit() const { return OutputEdit; }
    QMenu *ContextMenu() const { return m_contextMenu; }

    QVBoxLayout *verticalLayout;
    ROutputEdit *OutputEdit;
    QAction *ActionCopy;
    QAction *ActionCopyAll;
    QAction *ActionExportText;
    QAction *ActionSelectAll;
    QAction *ActionClearOutput;
    QAction *ActionAllowDocking;

public slots:
    void On_LogOutput(const QString &text, int show = 0, int html = 0, int script = 0,
                      int keepAutoShow = 0);
    void On_FlushOutput();
    void On_ShowErrorLine(int isInclude, int isScript, const QString &fileName, int noShow,
                          int askToLoad, int line, int column = -1, int focus = 1,
                          int *debug = nullptr, int quiet = 0);

    void on_OutputEdit_customContextMenuRequested(const QPoint &pos);
    void on_OutputEdit_doubleClicked();
    void on_ActionCopy_triggered(bool) { on_ActionCopy_triggered(); }
    void on_ActionCopyAll_triggered(bool) { on_ActionCopyAll_triggered(); }
    void on_ActionExportText_triggered(bool) { on_ActionExportText_triggered(); }
    void on_ActionSelectAll_triggered(bool) { on_ActionSelectAll_triggered(); }
    void on_ActionClearOutput_triggered(bool) { on_ActionClearOutput_triggered(); }
    void on_ActionAllowDocking_triggered(bool checked);

public:
    // The commands themselves; only the (bool) forms are slots, so that
    // connecting by name connects each action once.
    void on_ActionCopy_triggered();
    void on_ActionCopyAll_triggered();
    void on_ActionExportText_triggered();
    void on_ActionSelectAll_triggered();
    void on_ActionClearOutput_triggered();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Piece
    {
        QString text;
        int show;
        int html;
        int script;
        int keepAutoShow;
        int lineBreak = 0;
    };
    // From any thread: shown now on the GUI thread, else queued.
    void TakePiece(const Piece &piece);
    // GUI thread: into the panel (and to the echo).
    void ShowPiece(const Piece &piece);
    // Whether a piece of output brings the panel into view, and the
    // written flag after it.
    bool TakeShowDecision(int show, int script, int keepAutoShow);
    void InsertAtEnd(const QString &text, bool html);
    void DrainQueue();
    void PostDrain();
    // Writes the edit's text as UTF-8; false when the file cannot be written.
    bool WriteTextFile(const QString &path) const;

    QMenu *m_contextMenu = nullptr;
    int m_outputWritten = 0;
    QString m_runFileName;
    int m_runFileIsScript = 0;
    int m_errorLineShown = 0;
    int m_autoShowSuppressed = 0;

    // Output of any thread waiting for the GUI thread ("pending text").
    mutable std::mutex m_queueLock;
    QVector<Piece> m_queue;
    bool m_drainPosted = false;
    qint64 m_logged = 0;
};
