#pragma once
// The Find Strings dialog: minimum length, string type, range, the
// require-null option and the character classes with custom characters.
// Its settings live in the program-wide record that the configuration keeps.
#include <QDialog>

#include <array>
#include <cstdint>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class RFrame;
class RGroupBox;
struct RFindStringsState;

class TFormFindStrings : public QDialog
{
    Q_OBJECT

public:
    explicit TFormFindStrings(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    static RFindStringsState &State();
    void SetupFromState(bool hasSelection);
    // A new table (delete[]) of the stored classes and custom characters.
    static uint8_t *BuildCharTableFromState();

    RFrame *Frame;
    QGroupBox *GroupTarget, *GroupRange, *GroupMatchCharacters;
    QSpinBox *EditMatchLength;
    QComboBox *ComboType;
    QRadioButton *RadioFile, *RadioSelection;
    RGroupBox *GroupAdvancedOptions;
    QCheckBox *CheckNull, *CheckLetters, *CheckLettersAll, *CheckNumbers, *CheckNumbersAll,
        *CheckUnderscore, *CheckSpaces, *CheckSymbols, *CheckLinefeeds, *CheckCustom;
    QLineEdit *EditCustom;
    QDialogButtonBox *ButtonBox;
    QPushButton *ButtonFind, *ButtonCancel, *ButtonHelp;
    QAction *ActionHelp;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_CheckCustom_clicked(bool state);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FindPressed();
    std::array<QCheckBox *, 9> ClassBoxes() const;
};
