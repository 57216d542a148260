#pragma once
// The Hex Operations dialog behind the Operations menu: the operation, the
// element type, the operand and its base, range, endian, operand step and
// skip bytes. PerformOperation applies the accepted operation to the page.
#include "base/Types.h"

#include <QDialog>
#include <functional>

class QAbstractButton;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class RChoiceGroup;
class RGroupBox;
class TFormEdit;
struct ROperationDialogState;

class TFormOperation : public QDialog
{
    Q_OBJECT

public:
    explicit TFormOperation(QWidget *parent = nullptr);

    void Prepare(TFormEdit *page, int operation);
    void SelectOperation(int operation);
    // 0, or -1 when a field is invalid (the dialog stays open).
    int Validate();
    // Starts the accepted operation as a job on the page's worker; done (may
    // be empty) follows the outcome on the GUI thread. False when nothing
    // was started.
    bool PerformOperation(TFormEdit *page, std::function<void(Rint64 result)> done = {});
    void StoreGeometry();
    static ROperationDialogState *State();
    int CurrentOperation() const;

    QAction *ActionHelp;
    QListWidget *ListOps;
    QFrame *Line;
    QLabel *LabelCurrent;
    QGroupBox *GroupOperation;
    QLabel *LabelType;
    QComboBox *ComboType;
    QLabel *LabelOperand;
    QLineEdit *EditOperand;
    QRadioButton *RadioDecimal;
    QRadioButton *RadioHex;
    QGroupBox *GroupDescription;
    QLabel *LabelDescription;
    RGroupBox *GroupOptions;
    RChoiceGroup *GroupRange;
    QRadioButton *RadioFile;
    QRadioButton *RadioSelection;
    RChoiceGroup *GroupEndian;
    QRadioButton *RadioEndianLittle;
    QRadioButton *RadioEndianBig;
    QGroupBox *GroupAdvanced;
    QLabel *LabelStep;
    QLineEdit *EditStep;
    QLabel *LabelSkip;
    QLineEdit *EditSkip;
    QDialogButtonBox *ButtonBox;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;
    QPushButton *ButtonHelp;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_ListOps_currentRowChanged(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FillList();
    void ExpandOptions();

    TFormEdit *m_page = nullptr;
    int m_rowOfOperation[20] = {};
    int m_operationOfRow[22] = {};
};
