/*
 * Declares the file list dialog that serves several file prompts, chosen by Mode. A caller sets
 * the mode and paths with SetMode, runs the dialog, then reads the result code (QDialog's accepted
 * or rejected, Discard or KeepForLater) together with GetCheckedFiles and IsAlwaysKeepForLater.
 */
#pragma once
// A list of files with a message; in the choosing modes the user ticks the
// files to save, reload or close.
#include <QDialog>
#include <QStringList>

class QAbstractButton;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormFileList : public QDialog
{
    Q_OBJECT

public:
    // Numbered 100 to 105 in order; the source's table of modes is indexed by value minus
    // RestoreOpen, so a new mode needs a matching table entry in the same place.
    enum Mode {
        RestoreOpen = 100,
        SaveChanges = 101,
        ReloadFiles = 102,
        RepositoryMoves = 103,
        OldHighlighters = 104,
        DeletedFiles = 105,
    };
    enum Result { Discard = 50, KeepForLater = 51 };

    explicit TFormFileList(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    void SetMode(int mode, const QStringList &paths, const QString &warning);
    QStringList GetCheckedFiles() const;
    bool IsAlwaysKeepForLater() const;
    int GetMode() const { return m_mode; }
    // The icon the Workspace panel shows for the file.
    static QIcon GetFileIcon(const QString &path);

    QCheckBox *CheckAll = nullptr;
    QLabel *LabelMessage = nullptr;
    QTreeWidget *TreeFiles = nullptr;
    QLabel *LabelWarning = nullptr;
    QCheckBox *CheckOption = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *ButtonFirst = nullptr;
    QPushButton *ButtonKeep = nullptr;
    QPushButton *ButtonDiscard = nullptr;
    QPushButton *ButtonLast = nullptr;

signals:
    void fileSelected(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_CheckAll_clicked(bool checked);
    void on_TreeFiles_itemDoubleClicked(QTreeWidgetItem *item, int column);
    void on_TreeFiles_itemClicked(QTreeWidgetItem *item, int column);

private:
    bool IsChoosing() const;
    // Zero until SetMode runs, which matches no mode.
    int m_mode = 0;
    QStringList m_paths;
    // Cleared at the first show, so the stored column widths are applied once.
    bool m_firstShow = true;
};
