#pragma once
// The symbols the text editor draws for whitespace, one button per kind;
// each opens the symbol chooser.
#include <QDialog>
#include <QFont>
#include <cstdint>

class QAbstractButton;
class QDialogButtonBox;
class QPushButton;
class QTreeWidget;
class RFrame;
class RList;
class RToolButton;
class TFormInsertSymbol;

class TFormOptionsWhitespace : public QDialog
{
    Q_OBJECT

public:
    TFormOptionsWhitespace(QWidget *parent, Qt::WindowFlags flags);
    ~TFormOptionsWhitespace() override;

    void SetSymbols(const int32_t symbols[10], const QFont &chartFont, RList *charSets);
    void GetSymbols(int32_t symbols[10]) const;
    void UpdateButtons();
    // The chooser shared with the rest of the dialog, made on first use.
    static TFormInsertSymbol *SymbolChooser(QWidget *parent);

    int32_t Symbols[10] = {};
    QFont ChartFont;
    RList *CharSets = nullptr;
    RToolButton *SymbolButtons[10] = {};

    QAction *ActionHelp = nullptr;
    RFrame *Frame = nullptr;
    QTreeWidget *TreeWhitespace = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonHelp = nullptr;

public slots:
    void On_ButtonSymbol_clicked(bool checked);
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();

protected:
    void showEvent(QShowEvent *event) override;
};
