#pragma once
// Picks one character: from a chart of a chosen character set, or by
// typing a Unicode code point. The result is a code point, or a request to
// reset to the caller's default.
#include <QDialog>

class QAbstractButton;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RCharSetViewerArea;
class RList;

class TFormInsertSymbol : public QDialog
{
    Q_OBJECT

public:
    explicit TFormInsertSymbol(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Mode 100 inserts, any other value changes a symbol.
    void Setup(int mode, const QFont &font, RList *charSets);
    void SetSelectedCell(int cell);
    void SetSelectedChar(int code);
    void SelectCode(int code);
    int GetSelectedChar() const;

    int resetFlag = 0;

    QLabel *LabelCharSet;
    QComboBox *ComboCharSet;
    QLineEdit *EditCode;
    RCharSetViewerArea *CharSetViewer;
    QLabel *LabelDrag;
    QDialogButtonBox *ButtonBox;
    QPushButton *ButtonSelect;
    QPushButton *ButtonCancel;
    QPushButton *ButtonReset;
    QPushButton *ButtonHelp;
    QAction *ActionHelp;

public slots:
    void on_ComboCharSet_currentIndexChanged(int index);
    void on_CharSetViewer_CharClicked(int code);
    void on_EditCode_textEdited(const QString &text);
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();

protected:
    void showEvent(QShowEvent *) override {}
    void hideEvent(QHideEvent *) override {}

private:
    RList *m_charSets = nullptr;
};
