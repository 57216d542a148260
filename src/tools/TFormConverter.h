#pragma once
// Tools > Convert: the source and target character sets, the target line
// feeds, the byte-order mark, the range and the replacement character. It
// converts nothing itself; the window's command reads the choices.
#include <QDialog>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class RChoiceGroup;
class RCharSet;
class RGroupBox;
class TFormEdit;
struct RConvertDialogState;

class TFormConverter : public QDialog
{
    Q_OBJECT

public:
    explicit TFormConverter(QWidget *parent = nullptr);

    // Before every showing, for the page.
    void Prepare(TFormEdit *page);
    RCharSet *GetSourceCharSet() const;
    int GetSourceEndian() const;
    RCharSet *GetTargetCharSet() const;
    int GetTargetEndian() const;
    int GetLinefeedType() const;
    // -1 leave marks alone, 1 write, 0 remove.
    int GetMarkMode() const;
    // The stored range (0 entire file, 1 selection) and replacement.
    int GetRange() const;
    int GetReplacement() const;
    // Takes width, height and the options state into the state block.
    void StoreGeometry();
    static RConvertDialogState *State();

    QAction *ActionHelp;
    QFrame *Frame;
    QGroupBox *GroupConvertFrom;
    QLabel *LabelFromCharacterSet;
    QComboBox *ComboSourceCharSet;
    QGroupBox *GroupConvertTo;
    QLabel *LabelToCharacterSet;
    QListWidget *ListTargetCharSet;
    QLabel *LabelToLinefeeds;
    QListWidget *ListTargetLinefeeds;
    QCheckBox *CheckBOM;
    RGroupBox *GroupOptions;
    RChoiceGroup *GroupRange;
    QRadioButton *RadioFile;
    QRadioButton *RadioSelection;
    QGroupBox *GroupValue;
    QLabel *LabelChar;
    QLineEdit *EditValueChar;
    QLabel *LabelHex;
    QLineEdit *EditValueHex;
    QLabel *LabelDecimal;
    QLineEdit *EditValueDecimal;
    QDialogButtonBox *ButtonBox;
    QPushButton *ButtonConvert;
    QPushButton *ButtonCancel;
    QPushButton *ButtonHelp;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_EditValueChar_textEdited(const QString &text);
    void on_EditValueHex_textEdited(const QString &text);
    void on_EditValueDecimal_textEdited(const QString &text);
    void on_ListTargetCharSet_currentRowChanged(int row);
    void on_ListTargetCharSet_itemActivated(QListWidgetItem *item);
    void on_ListTargetLinefeeds_itemActivated(QListWidgetItem *item);
    void on_RadioFile_clicked();
    void on_RadioSelection_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    RCharSet *SetOfText(const QString &text, int *endian) const;
    void UpdateMarkBox();
    bool HasSomethingToDo() const;
    void TryConvert();

    TFormEdit *m_page = nullptr;
    bool m_rememberMark = false;
    bool m_documentHasMark = false;
};
