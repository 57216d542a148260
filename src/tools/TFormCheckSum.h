#pragma once
// The Check Sum dialog: picks algorithms, range, ignored byte ranges and
// custom CRC parameters, and runs the current page's checksum context on a
// worker of the page. It stays open, disabled, until the run ends.
#include <QDialog>

class QAbstractButton;
class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
struct RChecksumDialogState;
class RFrame;
class RGroupBox;
class RChoiceGroup;
class TFormEdit;

class TFormCheckSum : public QDialog
{
    Q_OBJECT

public:
    explicit TFormCheckSum(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The stored settings (configuration row 10).
    static RChecksumDialogState &Settings();

    void LoadControls(TFormEdit *page);
    // OK: validates, stores and starts the run; 0 when the run started.
    int Calculate();
    int ValidateCRCOptions();
    void UpdateCRCControls();
    // Takes size and the options group's state into the stored settings.
    void StoreLayout();
    // The run's result once it ended (1 none yet).
    int lastResult = 1;
    bool IsRunning() const { return m_running; }

    QAction *ActionHelp;
    RFrame *Frame;
    QCheckBox *CheckAlgorithms;
    QListWidget *ListAlgorithms;
    RGroupBox *GroupOptions;
    RChoiceGroup *GroupRange;
    QRadioButton *RadioFile;
    QRadioButton *RadioSelection;
    QGroupBox *GroupIgnore;
    QLineEdit *EditIgnore;
    QLabel *LabelIgnore;
    QGroupBox *GroupPolynomial;
    QCheckBox *CheckCRC[3];
    QLineEdit *EditCRCInit[3];
    QLineEdit *EditCRCPoly[3];
    QPushButton *ButtonCRCReset[3];
    QDialogButtonBox *ButtonBox;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;
    QPushButton *ButtonHelp;

signals:
    void ShowOutput(int index);

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_CheckAlgorithms_clicked(bool checked);
    void on_GroupIgnore_clicked(bool checked);
    void on_ListAlgorithms_itemClicked(QListWidgetItem *item);
    void ResetCRC(int which);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void RunEnded(TFormEdit *page, int result, qint64 size);
    TFormEdit *m_page = nullptr;
    bool m_running = false;
    QMetaObject::Connection m_pageGone;
};
