#pragma once
// Submits the current page's template or script to the repository: reads its
// comment header, reports what is missing or wrong, can add a category or a
// history line to the file, and asks for the e-mail address. Acceptance
// tells the page's command to send submitFields.
#include <QDialog>
#include <cstdint>

#include "repository/RCommentHeader.h"
#include "ui_TFormRepositorySubmit.h"

class QAbstractButton;
class QPushButton;
class TFormEdit;

class TFormRepositorySubmit : public QDialog, public Ui::FormRepositorySubmit
{
    Q_OBJECT

public:
    explicit TFormRepositorySubmit(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~TFormRepositorySubmit() override;

    // kind: 0 template, 1 script.
    void CheckFile(int kind, TFormEdit *page);
    void AcceptSubmission();

    // The page's lines as the header reader wants them: UTF-8 for reading
    // the header, the page's character set for finding lines to edit.
    static RHeaderLines PageLines(TFormEdit *page, bool utf8);

    SubmitFields submitFields;
    int32_t submitKind = 0;
    TFormEdit *submitPage = nullptr;
    QPushButton *buttonSubmit = nullptr;
    QPushButton *buttonCancel = nullptr;
    QPushButton *buttonHelp = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered(bool checked = false);
    void on_ButtonAddCategory_clicked(bool checked = false);
    void on_ButtonAddHistory_clicked(bool checked = false);
    void on_HintAuthor_clicked(bool checked = false);
    void on_HintChanges_clicked(bool checked = false);
    void on_HintEmail_clicked(bool checked = false);

private:
    void ShowSenderTip();
    // Saves the page and checks it again; the report follows the saved file.
    void SaveAndRecheck();
};

// The one submission dialog, created on first use and kept.
extern TFormRepositorySubmit *gFormRepositorySubmit;
TFormRepositorySubmit *EnsureRepositorySubmitDialog(QWidget *parent);
