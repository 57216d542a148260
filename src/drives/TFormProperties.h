#pragma once
// Properties of the file, volume, disk or process behind a document. Only the
// file dialog changes anything: the file's nine permission bits on disk.
#include <QDialog>

class QAbstractButton;
class QAction;
class QCheckBox;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QPainter;
class QPushButton;
class QStackedWidget;
class RFile;
class RFrame;
class RPaintBox;

// The common frame: a raised frame above a box of push buttons, F1 help, OK
// as default and focused on showing.
class RPropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    QAction *ActionHelp = nullptr;
    RFrame *Frame = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *ButtonOk = nullptr;

protected:
    RPropertiesDialog(QWidget *parent, Qt::WindowFlags flags, const QString &objectName,
                      const QString &title, QSize size, bool withCancel);
    void showEvent(QShowEvent *event) override;
    // Called for OK; the default accepts.
    virtual void OnOk();

    // A caption of the given minimum width and its "(value)" label.
    QLabel *AddCaption(QGridLayout *grid, int row, int column, const char *name,
                       const QString &text, int minWidth);
    QLabel *AddValue(QGridLayout *grid, int row, int column, const char *name);
    void AddLine(QGridLayout *grid, int row, const char *name, int columns);
    // The frame's grid, 9 px margins and 6 px spacing.
    QGridLayout *MakeGrid();

    RFile *m_document = nullptr;
    QString m_name;

private slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
};

class TFormPropertiesFile : public RPropertiesDialog
{
    Q_OBJECT

public:
    explicit TFormPropertiesFile(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    void FillProperties(RFile *document);
    // Writes the permission boxes to the file, then accepts.
    void ApplyPermissions();

    QLabel *EditFile = nullptr;
    QLabel *EditLocation = nullptr;
    QLabel *EditSize = nullptr;
    QLabel *EditSizeShort = nullptr;
    QLabel *EditCreated = nullptr;
    QLabel *EditModified = nullptr;
    QLabel *EditAccessed = nullptr;
    QStackedWidget *StackAttributes = nullptr;
    QCheckBox *CheckReadOnly = nullptr;
    QCheckBox *CheckHidden = nullptr;
    QCheckBox *CheckArchive = nullptr;
    QCheckBox *CheckSystem = nullptr;
    // Rows user, group, others; columns read, write, execute.
    QCheckBox *CheckPermission[3][3] = {};

protected:
    void OnOk() override;

private:
    bool m_untitled = false;
};

class TFormPropertiesLogical : public RPropertiesDialog
{
    Q_OBJECT

public:
    explicit TFormPropertiesLogical(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    void FillProperties(RFile *document);
    // The fill for a volume named name mounted at mountPoint.
    void FillVolume(const QString &name, const QString &mountPoint);

    float FractionUsed = 0.0f;

    QLabel *EditLogicalDrive = nullptr;
    QLabel *EditFileSystem = nullptr;
    QLabel *EditSerialNumber = nullptr;
    QLabel *EditBytesPerSectorLogical = nullptr;
    QLabel *EditBytesPerCluster = nullptr;
    QLabel *EditFreeSectors = nullptr;
    QLabel *EditFreeClusters = nullptr;
    QLabel *EditTotalSectors = nullptr;
    QLabel *EditTotalClusters = nullptr;
    QLabel *EditUsedSpace = nullptr;
    QLabel *EditUsedSpaceShort = nullptr;
    QLabel *EditFreeBytes = nullptr;
    QLabel *EditFreeBytesShort = nullptr;
    QLabel *EditTotalBytes = nullptr;
    QLabel *EditTotalBytesShort = nullptr;
    QLabel *EditPercentFull = nullptr;
    RPaintBox *PaintBoxLogical = nullptr;

private slots:
    void on_PaintBoxLogical_paint(QWidget *box, QPainter *painter);
};

class TFormPropertiesPhysical : public RPropertiesDialog
{
    Q_OBJECT

public:
    explicit TFormPropertiesPhysical(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    void FillProperties(RFile *document);

    QLabel *EditPhysicalDrive = nullptr;
    QLabel *EditBytesPerSectorPhysical = nullptr;
    QLabel *EditTotalSectorsPhysical = nullptr;
    QLabel *EditSectorsPerTrack = nullptr;
    QLabel *EditTotalTracks = nullptr;
    QLabel *EditTracksPerCylinder = nullptr;
    QLabel *EditTotalCylinders = nullptr;
    QLabel *EditTotalBytesPhysical = nullptr;
    QLabel *EditTotalBytesPhysicalShort = nullptr;
};

class TFormPropertiesProcess : public RPropertiesDialog
{
    Q_OBJECT

public:
    explicit TFormPropertiesProcess(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // The name, counts and byte sums of the document's process; nothing
    // for another document.
    void FillProperties(RFile *file);

    QLabel *EditProcessName = nullptr;
    QLabel *EditHeaps = nullptr;
    QLabel *EditModules = nullptr;
    QLabel *EditUnallocatedBytes = nullptr;
    QLabel *EditNoAccessBytes = nullptr;
    QLabel *EditReadOnlyBytes = nullptr;
    QLabel *EditReadWriteBytes = nullptr;
    QLabel *EditTotalProcess = nullptr;
};
