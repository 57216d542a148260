#pragma once
// The range dialog: a start address and a size or end address, and for the
// commands that write bytes a fill byte. It checks what was typed against
// the document and records it in the start and size histories; the command
// that opened it does the work. One class serves seven modes.
#include "base/Types.h"

#include <QDialog>

class QAbstractButton;
class QAction;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class RFrame;
class RGroupBox;
struct RSelectDialogState;

class TFormSelect : public QDialog
{
    Q_OBJECT

public:
    enum {
        ModeSelectRange = 0,
        ModeInsertBytes = 1,
        ModeOverwriteBytes = 2,
        ModeSetFileSize = 3,
        ModeGoto = 4,
        ModeLimitFile = 5,
        ModeStartingAddress = 6
    };

    TFormSelect(int mode, QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    static RSelectDialogState &State();

    void SetType(int mode, Rint64 start, Rint64 size, Rint64 documentSize);
    void SetMethod(int method);
    // Runs the checks; accepts the dialog when they pass.
    bool CheckValues();
    Rint64 GetStart() const;
    Rint64 GetSize() const;
    int GetByteValue() const;
    int Mode() const { return m_mode; }
    int Format() const;
    int Method() const;
    QString HelpTopic() const { return m_helpTopic; }
    QString HelpAnchor() const { return m_helpAnchor; }

    RFrame *Frame;
    RGroupBox *GroupRange;
    QListWidget *ListType;
    QFrame *FrameStart, *FrameSize;
    QLabel *LabelStart, *LabelSize;
    QComboBox *ComboStart, *ComboSize;
    QRadioButton *RadioDecimal, *RadioHex;
    QGroupBox *GroupValue;
    QLabel *LabelChar, *LabelHex, *LabelDecimal;
    QLineEdit *EditValueChar, *EditValueHex, *EditValueDecimal;
    RGroupBox *GroupOptions;
    QFrame *FrameOptions;
    QGroupBox *GroupMethod;
    QRadioButton *RadioMethodSize, *RadioMethodEnd;
    QDialogButtonBox *ButtonBox;
    QPushButton *ButtonOk, *ButtonCancel, *ButtonHelp;
    QAction *ActionHelp;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_EditValueChar_textEdited(const QString &text);
    void on_EditValueHex_textEdited(const QString &text);
    void on_EditValueDecimal_textEdited(const QString &text);
    void on_RadioMethodSize_clicked();
    void on_RadioMethodEnd_clicked();
    void on_RadioDecimal_clicked();
    void on_RadioHex_clicked();
    void On_Form_rejected();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void StoreGeometry();
    bool Fail(const QString &text, QWidget *field);
    void ShowHelp();
    int32_t *ModeState() const;

    int m_mode = -1;
    Rint64 m_start = -1;
    Rint64 m_size = -1;
    Rint64 m_documentSize = 0;
    QString m_helpTopic;
    QString m_helpAnchor;
};
