#pragma once
// The two project dialogs: a project's options ("Project Options") and a
// live folder's directory, filter and subdirectory flag ("Folder Options").
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QPushButton;
class QAbstractButton;
class QToolButton;
class RProject;
struct RProjectItem;

class TFormProject : public QDialog
{
    Q_OBJECT

public:
    enum { ModeNew = 100, ModeOptions = 101 };
    explicit TFormProject(QWidget *parent = nullptr,
                          Qt::WindowFlags flags = Qt::WindowFlags(0x8003000));

    void SetMode(int mode, RProject *project);
    void Apply();
    // The project's includeWorkspace when the dialog was set up.
    int32_t OldIncludeWorkspace() const { return m_oldIncludeWorkspace; }
    bool WasShown() const { return !m_firstShow; }
    void SaveWindowState();

    QCheckBox *CheckStoreWorkspace = nullptr;
    QCheckBox *CheckRelative = nullptr;
    QCheckBox *CheckAutoSave = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *AcceptButton = nullptr;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_mode = ModeOptions;
    RProject *m_project = nullptr;
    int32_t m_oldIncludeWorkspace = 0;
    bool m_firstShow = true;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
};

class TFormProjectFolder : public QDialog
{
    Q_OBJECT

public:
    explicit TFormProjectFolder(QWidget *parent = nullptr,
                                Qt::WindowFlags flags = Qt::WindowFlags(0x8003000));

    // Mode 0 a new live folder, 1 an existing one.
    void Setup(int mode, RProjectItem *item);
    void Apply();
    bool Changed() const { return m_changed; }
    bool WasShown() const { return !m_firstShow; }
    void SaveWindowState();

    QComboBox *ComboDirectory = nullptr;
    QToolButton *ButtonBrowse = nullptr;
    QComboBox *ComboFilter = nullptr;
    QCheckBox *CheckIncludeSubdirs = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *AcceptButton = nullptr;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_ButtonBrowse_clicked();

public:
    // Asks for a directory (caption, start); the window installs its own
    // file dialog. Empty when cancelled.
    static inline QString (*BrowseHook)(QWidget *parent, const QString &caption,
                                        const QString &start) = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    RProjectItem *m_item = nullptr;
    bool m_changed = false;
    bool m_firstShow = true;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
};

// The dialogs of the run, made on first use with the given parent.
TFormProject *GetProjectDialog(QWidget *parent);
TFormProjectFolder *GetProjectFolderDialog(QWidget *parent);
// Installs the state blocks that store a shown dialog's size before the
// configuration is written.
void RegisterProjectDialogStates();
