#pragma once
// The Compare Files dialog: names file A and file B, the comparison type
// and options, optional limits of either file and how the two pages are
// laid out afterwards. Compare runs the comparison on a worker of page A
// with both documents busy and shows the result in the Compare panel.
#include "base/Types.h"

#include <QDialog>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class RGroupBox;
class RRepositoryEntry;
class TFormEdit;
struct RCompareDialogState;

class TFormCompare : public QDialog
{
    Q_OBJECT

public:
    explicit TFormCompare(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Configuration row 15.
    static RCompareDialogState &Settings();

    void LoadFiles(const QString &fileA, const QString &fileB, int repositoryA, int repositoryB);
    // The open and recent files, after the repository's versions of the
    // entry with the given id (-1: none) when it names one.
    void FillFileCombo(QComboBox *combo, int repositoryId = -1);
    // "Repository: NAME (vVERSION)" for the entry with the id; empty when
    // the repository has no such entry.
    static QString GetRepositoryText(int repositoryId);
    void EnableLimits();
    // Validates and stores the settings: 0, or -1 after the error.
    int Validate();
    // Runs the stored settings; done gets the engine's result (or -1 when
    // nothing ran) on the GUI thread.
    void Compare(std::function<void(int)> done = {});
    void RunCompare(int type, const QString &fileA, const QString &fileB, Rint64 startA,
                    Rint64 sizeA, Rint64 startB, Rint64 sizeB, Rint64 lookAhead,
                    Rint64 minimumMatch, Rint64 quickMatch, int matchCase, int syncScrolling,
                    int syncTemplateScrolling, Rint64 maxRows, std::function<void(int)> done);
    // The page a text names ("name:k" the k-th page), opening it when
    // allowed; null when there is none.
    TFormEdit *FindOrOpenFile(const QString &text, bool open);
    // The entry "Repository: NAME (vVERSION)" names; null for none.
    static const RRepositoryEntry *RepositoryVersionEntry(const QString &text);
    // The temporary copy of the version "Repository: NAME (vVERSION)"
    // names, fetched when missing; empty when there is none.
    static QString RepositoryVersionFile(const QString &text);
    void GetSelection(int side);
    static int GetSavedLookahead();
    static int GetSavedMatchLength();
    static int GetSavedQuickMatch();
    static Rint64 GetSavedMaxRows();
    void StoreLayout();

    QComboBox *ComboFileA;
    QComboBox *ComboFileB;
    QToolButton *ButtonBrowseA;
    QToolButton *ButtonBrowseB;
    QRadioButton *RadioText;
    QRadioButton *RadioBinary;
    QRadioButton *RadioByteByByte;
    QCheckBox *CheckMatchCase;
    QCheckBox *CheckIgnoreWhitespace;
    QCheckBox *CheckSynchronizedScrolling;
    RGroupBox *GroupOptions;
    QRadioButton *RadioTileHoriz;
    QRadioButton *RadioTileVert;
    QRadioButton *RadioNoTile;
    QLineEdit *EditQuickMatch;
    QLineEdit *EditLookahead;
    QLineEdit *EditMatchLength;
    QLineEdit *EditMaxOutputRows;
    QCheckBox *CheckLimitA;
    QLineEdit *EditStartA;
    QLineEdit *EditSizeA;
    QToolButton *ButtonSelectionA;
    QCheckBox *CheckLimitB;
    QLineEdit *EditStartB;
    QLineEdit *EditSizeB;
    QToolButton *ButtonSelectionB;
    QCheckBox *CheckSynchronizedScrollingTemplate;
    QDialogButtonBox *ButtonBox;
    QPushButton *ButtonCompare;
    QPushButton *ButtonCancel;
    QPushButton *ButtonHelp;

signals:
    void ShowOutput(int index);
    void RefreshOutput(int index, int arg);

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_ButtonBrowseA_clicked() { Browse(0); }
    void on_ButtonBrowseB_clicked() { Browse(1); }
    void on_CheckLimitA_clicked() { EnableLimits(); }
    void on_CheckLimitB_clicked() { EnableLimits(); }
    void on_ButtonSelectionA_clicked() { GetSelection(0); }
    void on_ButtonSelectionB_clicked() { GetSelection(1); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Browse(int side);
    void Fail(const QString &text, QWidget *focus);
    QWidget *m_limitWidgets[2][5];
};
