#pragma once
// The Sort dialog of Tools > Sort: text lines or binary records, direction,
// range and key options over the saved sort settings, with a preview of the
// first line's fields. The sort itself runs on a worker of the page.
#include "texttools/RSort.h"

#include <QBasicTimer>
#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;
class RChoiceGroup;
class RGroupBox;
class TFormEdit;

class TFormSort : public QDialog
{
    Q_OBJECT

public:
    TFormSort(QWidget *parent, Qt::WindowFlags flags);
    ~TFormSort() override;

    void Prepare(TFormEdit *page);
    void StoreOptions(RSortSettings *settings);
    void GetRunSettings(RSortSettings *settings);
    void SaveWindowState();
    // The first failure as an error box (focus on its control): -1; else 0.
    int ValidateOptions();
    void UpdateControls();
    void UpdateFieldList();

    // The one dialog of the program (created on first use).
    static TFormSort *Instance(QWidget *parent);
    // Tools > Sort after the running-sort check: the dialog, then the sort.
    // 1 when a sort was started.
    static int ShowAndStart(TFormEdit *page, QWidget *parent);
    // Starts a sort of the page with these settings on a worker.
    static void StartPageSort(TFormEdit *page, const RSortSettings &settings);

    QAction *ActionHelp = nullptr;
    QFrame *Frame = nullptr;
    RChoiceGroup *GroupType = nullptr;
    QRadioButton *RadioText = nullptr;
    QRadioButton *RadioBinary = nullptr;
    RChoiceGroup *GroupDirection = nullptr;
    QRadioButton *RadioUp = nullptr;
    QRadioButton *RadioDown = nullptr;
    RChoiceGroup *GroupRange = nullptr;
    QRadioButton *RadioFile = nullptr;
    QRadioButton *RadioSelection = nullptr;
    QStackedWidget *StackOptions = nullptr;
    QWidget *PageText = nullptr;
    QWidget *PageBinary = nullptr;
    QGroupBox *GroupBasicOptions = nullptr;
    QCheckBox *CheckMatchCase = nullptr;
    QCheckBox *CheckRemoveDuplicate = nullptr;
    QCheckBox *CheckRemoveEmpty = nullptr;
    QGroupBox *GroupOptionsBinary = nullptr;
    QLabel *LabelRecordSize = nullptr;
    QComboBox *ComboRecordSize = nullptr;
    QLabel *LabelDataType = nullptr;
    QComboBox *ComboDataType = nullptr;
    QLabel *LabelKeyOffset = nullptr;
    QComboBox *ComboKeyOffset = nullptr;
    QLineEdit *EditDataTypeSize = nullptr;
    QLabel *LabelDataTypeSize = nullptr;
    RGroupBox *GroupOptions = nullptr;
    QGroupBox *GroupAdvancedTextOptions = nullptr;
    QCheckBox *CheckIgnoreWhitespace = nullptr;
    QCheckBox *CheckNumericSort = nullptr;
    QCheckBox *CheckColumn = nullptr;
    QComboBox *ComboColumn = nullptr;
    QCheckBox *CheckDelimiter = nullptr;
    QComboBox *ComboDelimiter = nullptr;
    QLineEdit *EditDelimiter = nullptr;
    QLabel *LabelKey = nullptr;
    QComboBox *ComboKey = nullptr;
    QCheckBox *CheckQuotes = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *buttonSort = nullptr;
    QPushButton *buttonCancel = nullptr;
    QPushButton *buttonHelp = nullptr;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_RadioText_clicked();
    void on_RadioBinary_clicked();
    void on_CheckColumn_clicked();
    void on_CheckDelimiter_clicked();
    void on_ComboDelimiter_currentIndexChanged(int index);
    void on_ComboDataType_currentIndexChanged(int index);
    void on_EditDelimiter_textEdited(const QString &text);
    void on_ComboColumn_editTextChanged(const QString &text);

protected:
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    bool PageHasSelection() const;

    QPointer<TFormEdit> page;
    QBasicTimer layoutTimer;
    bool firstShow = true;
    bool loading = false;
};
