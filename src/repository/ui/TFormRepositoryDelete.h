#pragma once
// Asks the author of a repository file for a deletion request: who, why,
// which version (or all), and an e-mail address. Acceptance fills
// submitFields, which the caller sends with RRepository::SubmitDeletion.
#include <QDialog>

#include "repository/RRepository.h"
#include "ui_TFormRepositoryDelete.h"

class QAbstractButton;
class QPushButton;

class TFormRepositoryDelete : public QDialog, public Ui::FormRepositoryDelete
{
    Q_OBJECT

public:
    explicit TFormRepositoryDelete(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~TFormRepositoryDelete() override;

    // kind: 0 template, 1 script.
    void SetFile(int kind, const QString &fileName);
    void AcceptDeletion();

    SubmitFields submitFields;
    int fileKind = 0;
    QString fileName;
    QPushButton *buttonSubmit = nullptr;
    QPushButton *buttonCancel = nullptr;
    QPushButton *buttonHelp = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered(bool checked = false);
    void on_HintAuthor_clicked(bool checked = false);
    void on_HintReason_clicked(bool checked = false);
    void on_HintEmail_clicked(bool checked = false);

private:
    void ShowSenderTip();
};

// The one deletion dialog, created on first use and kept.
extern TFormRepositoryDelete *gFormRepositoryDelete;
TFormRepositoryDelete *EnsureRepositoryDeleteDialog(QWidget *parent);
