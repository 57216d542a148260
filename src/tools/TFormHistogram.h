#pragma once
// The Histogram/Entropy dialog: what to calculate, how to read the data,
// the range, buckets and value range, and the entropy blocks. It keeps its
// settings between runs; the run itself goes to a worker of the page.
#include <QDialog>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RChoiceGroup;
class RFrame;
class RGroupBox;
class TFormEdit;
struct RHistogramDialogState;

class TFormHistogram : public QDialog
{
    Q_OBJECT

public:
    explicit TFormHistogram(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Configuration row 13.
    static RHistogramDialogState &Settings();
    static QString DefaultBucketsText() { return QStringLiteral("256"); }
    static QString DefaultMinText(int type);
    static QString DefaultMaxText(int type);
    QString GetBucketsText() const;
    QString GetMinText() const;
    QString GetMaxText() const;

    void LoadControls(TFormEdit *page);
    void SetDataType(int type);
    // OK: 0 and accepted, or -1 after the error.
    int Validate();
    // Runs the calculation with the stored settings on a worker of the
    // page; done gets the engine's result on the GUI thread.
    void StartCalculation(TFormEdit *page, std::function<void(int)> done);
    void StoreLayout();

    QAction *ActionHelp;
    RFrame *Frame;
    QCheckBox *CheckHistogram;
    QCheckBox *CheckEntropy;
    QLabel *LabelType;
    QComboBox *ComboType;
    QFrame *FrameEndian;
    QRadioButton *RadioEndianLittle;
    QRadioButton *RadioEndianBig;
    RGroupBox *GroupOptions;
    RChoiceGroup *GroupRange;
    QRadioButton *RadioFile;
    QRadioButton *RadioSelection;
    QGroupBox *GroupAdvanced;
    QLineEdit *EditNumBuckets;
    QLineEdit *EditMaxValue;
    QLineEdit *EditMinValue;
    QGroupBox *GroupEntropy;
    QLineEdit *EditBlockSize;
    QLineEdit *EditMaxBlocks;
    QDialogButtonBox *ButtonBox;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;
    QPushButton *ButtonHelp;

public slots:
    void on_ComboType_currentIndexChanged(int index);
    void on_EditNumBuckets_textEdited(const QString &text);
    void on_EditMinValue_textEdited(const QString &text);
    void on_EditMaxValue_textEdited(const QString &text);
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Fail(const QString &text, QLineEdit *field);
    TFormEdit *m_page = nullptr;
    bool m_loading = false;
};
