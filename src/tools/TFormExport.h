#pragma once
// The Export Hex dialog: output file, export type, bytes per row, range,
// starting address and the options of hex text and address records. It
// does not export; it keeps the remembered options per type for the
// Export Hex command and the copy-as commands.
#include "base/Types.h"

#include <QDialog>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class RFrame;
class RGroupBox;
class RChoiceGroup;
class TFormEdit;

class TFormExport : public QDialog
{
    Q_OBJECT

public:
    explicit TFormExport(QWidget *parent = nullptr);

    // Prepares a showing for the page (the current page unless given).
    void Setup(int type, const QString &name, TFormEdit *page = nullptr);
    void SetType(int type);
    QString GetFileName() const;
    void SetFileName(const QString &name);
    int GetType() const;
    Rint64 GetStartAddress() const;
    Rint64 GetRangeStart() const;
    Rint64 GetRangeSize() const;
    int GetBytesPerRow() const;
    int IsWordAddressFormat(int type) const;
    // Checks and stores the choices; false keeps the dialog open.
    bool AcceptExport();

    // An integer as typed: decimal, or hexadecimal with 0x or a final h.
    static bool ParseAddress(const QString &text, Rint64 *value);
    // The settings slot of a type's bytes per row.
    static int RowSlot(int type);

    // The save-file dialog (the window installs the program's own).
    static inline std::function<QString(QWidget *parent, const QString &caption,
                                        const QString &dir, const QString &filter,
                                        QString *selectedFilter)>
        BrowseHook;

    TFormEdit *page = nullptr;
    int currentType = -1;

    RFrame *frame = nullptr;
    QComboBox *ComboFileName = nullptr;
    QToolButton *ButtonBrowse = nullptr;
    QComboBox *ComboExportType = nullptr;
    QSpinBox *EditWidth = nullptr;
    RGroupBox *GroupOptions = nullptr;
    RChoiceGroup *GroupRange = nullptr;
    QGroupBox *GroupAddress = nullptr, *GroupHexText = nullptr, *GroupHexAddresses = nullptr;
    QRadioButton *RadioFile = nullptr, *RadioSelection = nullptr;
    QRadioButton *RadioZero = nullptr, *RadioStart = nullptr, *RadioCustom = nullptr;
    QLineEdit *EditCustom = nullptr;
    QCheckBox *CheckHexTextSpaces = nullptr, *CheckHexTextLinefeeds = nullptr;
    QLabel *LabelIntelHexAddressFormat = nullptr, *LabelIntelHexAddressFormat_2 = nullptr;
    QRadioButton *RadioIntelHexAddressBytes = nullptr, *RadioIntelHexAddressShorts = nullptr;
    QRadioButton *RadioMotorolaHexAddressBytes = nullptr, *RadioMotorolaHexAddressShorts = nullptr;
    QButtonGroup *ButtonGroupIntel = nullptr, *ButtonGroupMotorola = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *ButtonExport = nullptr, *ButtonCancel = nullptr, *ButtonHelp = nullptr;

public slots:
    void on_ComboExportType_activated(int index);
    void on_ButtonBrowse_clicked();
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

public:
    void done(int result) override;
};

// The one Export Hex dialog, created on first use.
TFormExport *ExportDialog();
