#pragma once
// The debugger's Watch panel: expressions typed into the grid are watches
// of a program of their own, evaluated against the paused program at the
// call-stack frame the Call Stack panel chose. The panel also makes the
// hover hints a page shows while a program is paused.
#include "base/Types.h"

#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QVBoxLayout;
class RCompile;
class RTemplateView;
class TFormEdit;
struct RResultsPanelState;

class TFormWatches : public QWidget
{
    Q_OBJECT

public:
    explicit TFormWatches(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TFormWatches() override;

    // The one panel (null while none exists).
    static TFormWatches *Instance();

    // The paused program, or null when it continues or ends.
    void SetDebugContext(RCompile *program);
    void Evaluate(int recompile);
    void Refresh();
    // The hover text for a page position or selection; empty for none.
    QString GetDebugHint(TFormEdit *page, Rint64 position, Rint64 selectionStart,
                         Rint64 selectionSize);
    void ApplyColumnState();
    void UpdateFont();
    void ReadState(FILE *stream, int version);
    void WriteState(FILE *stream, int version) const;
    // The stored record (the configuration's block, or a process-wide one).
    static RResultsPanelState &State();

    // The expression a hover at a column of a line stands for: the
    // identifier there, extended backwards over members and indexes.
    static QString FindExpressionAt(const QString &line, int column);
    // [start, end) of the identifier holding the column; false for none.
    static bool FindIdentifier(const QString &line, int column, int *start, int *end);
    // Whether an expression may be evaluated unasked: it calls no function
    // but the five inspecting ones and changes nothing.
    static bool IsWatchableExpression(const QString &text, bool fromSelection);

    RCompile *WatchProgram() const { return watchProgram; }

    QVBoxLayout *verticalLayout = nullptr;
    RTemplateView *GridWatches = nullptr;
    QAction *ActionAddWatch = nullptr;
    QAction *ActionRemoveWatch = nullptr;
    QAction *ActionExportCSV = nullptr;
    QAction *ActionClearAllWatches = nullptr;
    QAction *ActionAllowDocking = nullptr;
    QAction *ActionExportXML = nullptr;

    // Compiles of the watch and hint programs so far.
    int watchCompiles = 0;
    int hintCompiles = 0;

public slots:
    void on_GridWatches_customContextMenuRequested(const QPoint &pos);
    void on_ActionAddWatch_triggered();
    void on_ActionRemoveWatch_triggered();
    void on_ActionClearAllWatches_triggered();
    void on_ActionExportCSV_triggered();
    void on_ActionExportXML_triggered();
    void on_ActionAllowDocking_triggered(bool checked);
    void On_TemplateVariableNameChanged(int row, const QString &text);
    void On_TemplateVariableDeleted(int row);
    void On_WatchAdded(const QString &text);
    void On_CallStackActivated();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Rebind();
    QString HintForIdentifier(const QString &name);
    QString HintForExpression(TFormEdit *page, const QString &text);

    RCompile *watchProgram = nullptr;
    RCompile *debugged = nullptr;
    RCompile *hintProgram = nullptr;
    QString lastHintExpression;
    QString lastHint;
    QMenu *contextMenu = nullptr;
    TFormEdit *boundPage = nullptr;
    RCompile *boundProgram = nullptr;
};

// Compiles a watch program against a paused program (none: little endian,
// no page) and evaluates its watches; shared by the panel, the hover hint
// and Quick Watch. Returns the evaluation's result.
int EvaluateWatchProgram(RCompile *watches, RCompile *paused, bool recompile, int showLocals);

// Replaces the expressions of a watch program (its expansion is kept by name).
void SetWatchExpressions(RCompile *watches, const QStringList &texts);
