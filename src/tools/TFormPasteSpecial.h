#pragma once
// The Paste Special dialog: the user picks which of the clipboard's types
// to paste.
#include <QDialog>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QPushButton;
class RClipboard;
class RFrame;

class TFormPasteSpecial : public QDialog
{
    Q_OBJECT

public:
    explicit TFormPasteSpecial(QWidget *parent = nullptr);

    // Lists the clipboard's types, selects the first; their number.
    int FillFormats(RClipboard *clipboard);

    QString selectedFormat;
    QStringList formatIds;

    RFrame *Frame = nullptr;
    QLabel *LabelPasteAs = nullptr;
    QListWidget *ListSpecial = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *ButtonPaste = nullptr, *ButtonCancel = nullptr, *ButtonHelp = nullptr;

public slots:
    void On_PasteSelected();
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
};
