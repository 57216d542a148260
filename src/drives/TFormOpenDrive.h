#pragma once
// The Open Drive dialog: picks a mounted volume or a whole disk to open as a
// document. Volumes are listed at once; their sizes arrive from workers, so
// a dead mount never holds the window.
#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QAbstractButton;
class QAction;
class RFrame;
struct ROpenDriveState;

class TFormOpenDrive : public QDialog
{
    Q_OBJECT

public:
    TFormOpenDrive(QWidget *parent, Qt::WindowFlags flags, bool runningAsAdministrator);

    // Rebuilds the tree from the drive layer; called before every showing.
    void FillDriveList();
    // Accepts the current drive, or says it is no drive.
    void AcceptSelection();

    // Set by the restart button, cleared by FillDriveList.
    bool RestartRequested = false;

    // The remembered choice (the configuration's Open Drive block).
    static ROpenDriveState &State();
    // The text of a volume's row.
    static QString VolumeText(const QString &mountPoint, const QString &device, qint64 total);

    QAction *ActionHelp = nullptr;
    RFrame *Frame = nullptr;
    QLabel *LabelSelectDrive = nullptr;
    QCheckBox *CheckOpenReadOnly = nullptr;
    QTreeWidget *TreeDrives = nullptr;
    QLabel *LabelAdmin = nullptr;
    QLabel *LabelAdminStatus = nullptr;
    QPushButton *ButtonRestart = nullptr;
    QLabel *LabelWarning = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;

private slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_TreeDrives_itemActivated(QTreeWidgetItem *item, int column);
    void on_ActionHelp_triggered();
    void on_ButtonRestart_clicked();

private:
    void SetVolumeSize(int generation, const QString &mountPoint, qint64 total);

    QPushButton *m_open = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
    // Answers of an earlier filling are dropped.
    int m_generation = 0;
};
