#pragma once
// The Clear History dialog of the find bar: four check boxes choosing which
// history lists to empty. The dialog only collects the choices; the caller
// clears. One dialog serves the whole run, so the choices carry over.
#include <QDialog>
#include <functional>

class QAbstractButton;
class QAction;
class QCheckBox;
class QDialogButtonBox;
class QFrame;
class QPushButton;
class RHistoryList;

class TFormFindClearHistory : public QDialog
{
    Q_OBJECT

public:
    explicit TFormFindClearHistory(QWidget *parent = nullptr,
                                   Qt::WindowFlags flags = Qt::WindowFlags());

    bool ClearFind() const;
    bool ClearReplace() const;
    bool ClearDirectories() const;
    bool ClearFileTypes() const;

    // The find bar's entry point: runs the one dialog (made on first use
    // with the parent) and, when accepted, clears the checked lists in the
    // order find, replace, directories, file types. Null lists are skipped.
    // Returns whether it was accepted.
    static bool ClearHistories(QWidget *parent, RHistoryList *find, RHistoryList *replace,
                               RHistoryList *directories, RHistoryList *fileTypes);
    static TFormFindClearHistory *Instance();
    // Tests answer the modal run (QDialog::Accepted or Rejected) instead of
    // showing the dialog; the dialog is passed so its boxes can be set.
    static inline std::function<int(TFormFindClearHistory *)> ExecHook;

    QFrame *Frame;
    QCheckBox *CheckClearFindHistory;
    QCheckBox *CheckClearReplaceHistory;
    QCheckBox *CheckClearDirectories;
    QCheckBox *CheckFileTypes;
    QDialogButtonBox *ButtonBox;
    QPushButton *ButtonClear;
    QPushButton *ButtonCancel;
    QPushButton *ButtonHelp;
    QAction *ActionHelp;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered(bool);

protected:
    void showEvent(QShowEvent *event) override;
};
