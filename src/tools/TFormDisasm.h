#pragma once
// Tools > Disassemble: the processor kind, its options, the operand syntax,
// the endian and the range. Disassemble turns the choices into the variable
// "op" of the page's disassembly compile.
#include "base/Types.h"

#include <QDialog>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class RChoiceGroup;
class QSplitter;
class RCompile;
class TFormEdit;

// Makes the variable "op" of the Opcode type over [start, start + length)
// in a cleared compile, builds its rows and opens the first. 0, or -1 for
// an empty range (the compile stays empty).
int BuildDisasmVariable(RCompile *compile, Rint64 start, Rint64 length, int32_t flags,
                        int bigEndian);

class TFormDisasm : public QDialog
{
    Q_OBJECT

public:
    explicit TFormDisasm(QWidget *parent = nullptr);

    void Prepare(TFormEdit *page);
    // On the current page; 0.
    int Disassemble(TFormEdit *page);
    // The processor flags the choices give.
    int32_t ProcessorFlags() const;
    int BigEndian() const;
    void StoreGeometry();

    // The stored values (row 43): width, height, range, kind, option bits,
    // syntax, the two splitter sizes.
    enum { StateWidth, StateHeight, StateRange, StateKind, StateOptions, StateSyntax,
           StateSplitLeft, StateSplitRight, StateCount };
    static int32_t &StateValue(int index);

    QAction *ActionHelp;
    QSplitter *Splitter;
    QListWidget *ListArch;
    QFrame *Line;
    QFrame *Frame;
    RChoiceGroup *GroupRange;
    QRadioButton *RadioFile;
    QRadioButton *RadioSelection;
    RChoiceGroup *GroupEndian;
    QRadioButton *RadioEndianLittle;
    QRadioButton *RadioEndianBig;
    QGroupBox *GroupOptions;
    QLabel *LabelSyntax;
    QComboBox *ComboSyntax;
    QCheckBox *Check1;
    QCheckBox *Check2;
    QCheckBox *Check3;
    QCheckBox *Check4;
    QCheckBox *Check5;
    QDialogButtonBox *ButtonBox;
    QPushButton *ButtonDisassemble;
    QPushButton *ButtonCancel;
    QPushButton *ButtonHelp;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_ListArch_currentRowChanged(int row);
    void on_Check1_clicked(bool checked);
    void on_Check2_clicked(bool checked);
    void on_Check3_clicked(bool checked);
    void on_Check4_clicked(bool checked);
    void on_Check5_clicked(bool checked);
    void on_RadioEndianLittle_clicked(bool checked);
    void on_RadioEndianBig_clicked(bool checked);
    void on_ComboSyntax_currentIndexChanged(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *) override {}

private:
    void MakeKindCurrent(int kind);
    void UpdateEndianButtons();
    void OptionClicked(int box, bool checked);

    QCheckBox *m_boxes[5];
    int32_t m_bits[5] = {};
    int m_boxCount = 0;
    bool m_exclusive = false;
    int m_endian = 0;
    bool m_firstShow = true;
    bool m_shown = false;
};
