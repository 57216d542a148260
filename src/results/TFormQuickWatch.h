#pragma once
// The debugger's Quick Watch dialog: one expression evaluated in the paused
// program and shown as a row that opens like template results; Add Watch
// hands the expression to the Watch panel. The expression box keeps a
// history stored with the dialog's settings.
#include <QDialog>

class QAbstractButton;
class QAction;
class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;
class RCompile;
class RFrame;
class RTemplateView;
struct RQuickWatchState;

class TFormQuickWatch : public QDialog
{
    Q_OBJECT

public:
    explicit TFormQuickWatch(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TFormQuickWatch() override;

    void ShowQuickWatch(RCompile *program, const QPalette &palette, const QFont &font,
                        int showGrid);
    void Evaluate(int recompile);
    // 1 when the current page's selection (1 to 1024 bytes) went into the box.
    int TakeSelection();
    void ReadState(FILE *stream, int version);
    void WriteState(FILE *stream, int version);
    static RQuickWatchState &State();
    QString Expression() const;
    RCompile *WatchProgram() const { return watchProgram; }

    QVBoxLayout *verticalLayout_2 = nullptr;
    RFrame *Frame = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *LabelExpression = nullptr;
    QComboBox *ComboExpression = nullptr;
    QPushButton *ButtonEvaluate = nullptr;
    QPushButton *ButtonAddWatch = nullptr;
    RTemplateView *GridWatches = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *ButtonClose = nullptr;
    QPushButton *ButtonHelp = nullptr;
    QAction *ActionHelp = nullptr;
    QAction *ActionExportCSV = nullptr;
    QAction *ActionShowLocalVariables = nullptr;

signals:
    void OnWatchAdded(const QString &text);

public slots:
    void on_ButtonEvaluate_clicked();
    void On_ComboExpression_returnPressed();
    void on_ButtonAddWatch_clicked();
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_ActionShowLocalVariables_triggered(bool checked);
    void on_GridWatches_customContextMenuRequested(const QPoint &pos);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool RequireExpression();
    void FillHistory();

    RCompile *watchProgram = nullptr;
    RCompile *debugged = nullptr;
    QMenu *contextMenu = nullptr;
};
