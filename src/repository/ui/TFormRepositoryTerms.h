#pragma once
// The repository's terms, asked once before installing from or submitting to
// it. The dialog stores nothing: callers record the agreement.
#include <QDialog>

#include "ui_TFormRepositoryTerms.h"

class QAbstractButton;
class QPushButton;

class TFormRepositoryTerms : public QDialog, public Ui::FormRepositoryTerms
{
    Q_OBJECT

public:
    explicit TFormRepositoryTerms(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // 0 installing files, 1 submitting files.
    void SetMode(int mode);

    QPushButton *buttonAgree = nullptr;
    QPushButton *buttonCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered(bool checked = false);
};

// The dialog while a question is open (tests answer it); null otherwise.
extern TFormRepositoryTerms *gFormRepositoryTerms;

// Shows the terms of the mode modally over parent; true when agreed.
bool AskRepositoryTerms(int mode, QWidget *parent);
