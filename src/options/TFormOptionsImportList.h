#pragma once
// The Import List dialog: picks records of a script or template list file
// and brings them, their embedded files or both into the Options dialog's
// working list. The records reach the settings only with the Options
// dialog's OK; the files are written at once, into a folder the user chose.
// Created once and kept; check boxes and folder text persist between uses.
#include "options/RListFile.h"
#include "ui_TFormOptionsImportList.h"

#include <QDialog>
#include <QString>

class QAbstractButton;
class QPushButton;
class RList;
class TFormOptions;

class TFormOptionsImportList : public QDialog, public Ui::FormOptionsImportList
{
    Q_OBJECT

public:
    TFormOptionsImportList(QWidget *parent, Qt::WindowFlags flags);
    ~TFormOptionsImportList() override;

    // kind 17 scripts or 18 templates; target is the matching working list
    // (not owned). 0 when the dialog is ready to run, -1 after an error.
    int LoadListFile(int kind, RList *target, const QString &path);
    // 0 on success, -1 when nothing was imported.
    int ImportSelected();
    // Index in the target list of the first record whose name matches read
    // record `index` (ampersands ignored, case kept), or -1.
    int FindTargetRecord(int index) const;
    void UpdateControls();

    // The Options dialog's import and export of its Scripts (17) and
    // Templates (18) pages, once the file was chosen. Import runs this
    // dialog over the page's working list and returns 1 when anything was
    // imported; export writes the working list as it stands.
    static int ImportListFile(TFormOptions *options, int page, const QString &path);
    static void ExportListFile(TFormOptions *options, int page, const QString &path);
    // The one dialog, made on first use.
    static TFormOptionsImportList *Instance(QWidget *parent);

    int32_t Step = 0;
    int32_t Kind = R_LIST_FILE_TEMPLATES;
    RList *TargetList = nullptr;
    RListFileReader Reader;
    QString ListFilePath;
    QString HelpTopic;
    // Where files go without "Use Directory:": the kind's folder of the
    // Directories page, as the caller found it.
    QString DefaultDirectory;
    QPushButton *ButtonImport = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonHelp = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_ButtonDirectoryBrowse_clicked();
    void on_CheckRecords_clicked();
    void on_CheckFiles_clicked();
    void on_CheckDirectory_clicked();

private:
    int Ask(int icon, const QString &text, const QStringList &buttons);
    void ShowImportError(const QString &text);
    void *CopyReadRecord(int index, QString &note) const;
    void FreeTargetRecord(void *record) const;
    void SetTargetPath(int index, const QString &path) const;
    QString TargetName(int index) const;
};
