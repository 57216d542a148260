#pragma once
// The template warnings that can be switched off one by one: a check box
// per bit of the warning mask. Bits the dialog does not show stay set.
#include <QDialog>
#include <cstdint>

class QAbstractButton;
class QDialogButtonBox;
class QPushButton;
class QTreeWidget;
class RFrame;

class TFormOptionsWarnings : public QDialog
{
    Q_OBJECT

public:
    enum { ItemCount = 7 };

    TFormOptionsWarnings(QWidget *parent, Qt::WindowFlags flags);
    ~TFormOptionsWarnings() override;

    void SetMask(int32_t mask);
    int32_t GetMask() const;

    int32_t Mask = -1;
    QAction *ActionHelp = nullptr;
    RFrame *Frame = nullptr;
    QTreeWidget *TreeWarnings = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonHelp = nullptr;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();

protected:
    void showEvent(QShowEvent *) override {}
};
