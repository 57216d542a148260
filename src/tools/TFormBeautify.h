#pragma once
// The Beautify dialog of the Format menu: mode, brace style, indent and the
// options of the mode's beautifier, with a live preview applied to the
// document itself and undone before every change, and option files.
#include "base/Types.h"

#include <QDialog>
#include <QMap>
#include <QPointer>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class RFrame;
class RGroupBox;
struct RBeautifyOption;
class TFormEdit;

// The current option text of a mode 0 to 7 (empty for any other).
QString GetBeautifyOptions(int mode);
// Shows the outcome of a run (-99 error box, 200 and 0 status messages).
void ReportBeautifyResult(int result);

class TFormBeautify : public QDialog
{
    Q_OBJECT

public:
    TFormBeautify(QWidget *parent, Qt::WindowFlags flags);
    ~TFormBeautify() override;

    static TFormBeautify *Instance(QWidget *parent);
    void Prepare(int mode, TFormEdit *page);
    // The run of Beautify and Beautify Again (preview: the dialog's own
    // mode and text, no report).
    int RunBeautify(TFormEdit *page, bool preview);
    // 1 when the user declines beautifying a large range, else 0.
    static int ConfirmLargeText(TFormEdit *page);
    QString GetOptionText();
    void SetOptionText(const QString &text);
    int ValidateOptions(bool messages);
    void SetMode(int mode);
    void RefreshPreview();
    void RevertPreview();
    int StoreModeOptions();
    void SaveWindowState();
    // Option files; 0 when done (errors shown).
    int ImportOptionFile(const QString &path);
    int ExportOptionFile(const QString &path);

    int CurrentMode() const { return currentMode; }
    bool WasShown() const { return !firstShowPending; }
    bool PreviewRunMade() const { return previewRunMade != 0; }
    int PreviewResult() const { return previewResult; }

    // The program's file dialog (save 0 open, 1 save); the main window
    // installs its own. Null: Qt's.
    static inline QString (*ChooseFileHook)(int save, const QString &title, const QString &path,
                                            const QString &filter) = nullptr;
    // Answers the large-text question in place of the box (tests): code
    // 0 beautify, 1 cancel; checked receives the "Always beautify" box.
    static inline int (*AskHook)(const QString &text, int *checked) = nullptr;
    // Whether the large-text question is still asked (not stored).
    static inline int askBeforeLarge = 1;

    QAction *ActionHelp = nullptr;
    QSplitter *Splitter = nullptr;
    QListWidget *ListMode = nullptr;
    RFrame *Frame = nullptr;
    QComboBox *ComboBrace = nullptr;
    QComboBox *ComboIndent = nullptr;
    QLineEdit *EditIndent = nullptr;
    QCheckBox *CheckPreview = nullptr;
    RGroupBox *GroupOptions = nullptr;
    QStackedWidget *StackOptions = nullptr;
    QTreeWidget *Trees[4] = {nullptr, nullptr, nullptr, nullptr};
    QPushButton *ButtonImport = nullptr;
    QPushButton *ButtonExport = nullptr;
    QPushButton *ButtonReset = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *buttonBeautify = nullptr;
    QPushButton *buttonCancel = nullptr;
    QPushButton *buttonHelp = nullptr;
    // The widgets of a catalogue option.
    struct OptionControls
    {
        QTreeWidgetItem *item = nullptr;
        QComboBox *choice = nullptr;
        QLineEdit *text = nullptr;
        QString defaultValue;
    };
    OptionControls *Controls(int page, const QString &name);

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_ListMode_currentRowChanged(int row);
    void on_ButtonImport_clicked();
    void on_ButtonExport_clicked();
    void on_ButtonReset_clicked();
    void on_CheckPreview_clicked(bool checked);
    void On_TreeOptions_itemChanged(QTreeWidgetItem *item, int column);
    void On_TreeOptions_sectionResized(int index, int oldSize, int newSize);
    void On_Edit_textEdited(const QString &text);
    void On_Combo_activated(int index);
    void On_Form_rejected();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    void BuildOptionTrees();
    void ResizeOptionColumns(QTreeWidget *tree);
    QString ChooseFile(int save, const QString &title);
    QString OptionFileStart() const;

    bool firstShowPending = true;
    int currentMode = -1;
    QStringList braceValues;
    QString workingTexts[8];
    int previewAllowed = 0;
    int previewRunMade = 0;
    int previewResult = 0;
    int hasSelection = 0;
    int savedScroll = 0;
    Rint64 savedTopLine = 0;
    Rint64 savedCaret = 0;
    QPointer<TFormEdit> page;
    bool filling = false;
    std::vector<std::pair<const RBeautifyOption *, OptionControls>> controls;
};
