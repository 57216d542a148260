#pragma once
// Asks which documents changed on disk are reloaded, and whether that
// choice is kept for each; in its manage mode it lists the kept choices so
// the user can drop them.
#include <QDialog>
#include <QStringList>

class QAbstractButton;
class QAction;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class RListUInt64;

class TFormModified : public QDialog
{
    Q_OBJECT

public:
    enum Mode { ReloadMode = 100, ManageMode = 101 };
    // One value per row from GetChoices.
    enum Choice {
        ReloadAlways = 1, // reload, and reload automatically from now on
        IgnoreAlways = 2, // ignore, and ignore automatically from now on
        ReloadOnce = 3,
        IgnoreOnce = 4,
    };

    explicit TFormModified(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // choices is the caller's and must outlive the dialog's use; in the
    // manage mode it gives each row's kept choice (1 or 2).
    void SetMode(int mode, const QStringList &paths, RListUInt64 *choices,
                 const QString &warning);
    // Sets the list's count to the number of rows and fills one value each.
    void GetChoices(RListUInt64 *choices, bool rejected) const;
    QStringList GetCheckedFiles() const;
    void UpdateAlwaysTexts();
    int GetMode() const { return m_mode; }

    QAction *ActionHelp = nullptr;
    QCheckBox *CheckAll = nullptr;
    QLabel *LabelMessage = nullptr;
    QCheckBox *CheckAlways = nullptr;
    QTreeWidget *TreeFiles = nullptr;
    QLabel *LabelWarning = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *ButtonFirst = nullptr;
    QPushButton *ButtonDiscard = nullptr;
    QPushButton *ButtonLast = nullptr;
    QPushButton *ButtonHelp = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_CheckAll_clicked(bool checked);
    void on_CheckAlways_clicked(bool checked);
    void on_TreeFiles_itemDoubleClicked(QTreeWidgetItem *item, int column);
    void on_TreeFiles_itemClicked(QTreeWidgetItem *item, int column);
    void on_TreeFiles_itemChanged(QTreeWidgetItem *item, int column);

private:
    int m_mode = 0;
    QStringList m_paths;
    RListUInt64 *m_choices = nullptr;
    bool m_firstShow = true;
    bool m_updatingTexts = false;
};
