#pragma once
// The mini-map settings of one file interface, written into the record at
// once and announced, so the maps follow while a slider moves; Cancel puts
// back what the record held at opening. Opens as a popup above a page's
// mini-map button or at a point, or as a modal dialog.
#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class RColorPicker;
class RFileInterface;
class RMiniMap;
class RSlider;

class TFormMiniMapOptions : public QDialog
{
    Q_OBJECT

public:
    explicit TFormMiniMapOptions(QWidget *parent = nullptr,
                                 Qt::WindowFlags flags = Qt::WindowFlags());
    ~TFormMiniMapOptions() override;

    // 0 when declined (the popup closed a moment ago), else 1. anchor places
    // the popup right-aligned above it; else point is its top-left; else it
    // is centred on the screen. popup: shown without a modal loop.
    int ShowOptions(RFileInterface *settings, QWidget *anchor, const QPoint *point, int popup,
                    int panel, RMiniMap *panelMap);
    void Load(RFileInterface *settings, int popup, int panel, RMiniMap *panelMap);
    void UpdateColorControls();
    void SetAnchorButton(QWidget *anchor);
    bool CheckSnap();
    void StoreSnap();
    bool CheckBytesPerLine();
    void StoreBytesPerLine();

    // Combo index and colour mode: 0..4 are modes 1..5, 5 is -1 ("Custom").
    static int ModeFromIndex(int index);
    static int IndexFromMode(int mode);
    // The decimal text as a count of 1 to 16384, or 0 when it is none.
    static int ParseCount(const QString &text);

    QAction *ActionHelp;
    QVBoxLayout *verticalLayout_2;
    QFrame *Frame;
    QVBoxLayout *verticalLayout;
    QWidget *Widget;
    QGridLayout *gridLayout;
    QLabel *LabelPosition;
    QComboBox *ComboPosition;
    QToolButton *ButtonHide;
    QToolButton *ButtonReset;
    QCheckBox *CheckColorize;
    QComboBox *ComboColorize;
    RColorPicker *ColorPickerStart;
    RColorPicker *ColorPickerEnd;
    QCheckBox *CheckHighlightStruct;
    QLabel *LabelBytesPerLine;
    QLineEdit *EditBytesPerLine;
    QCheckBox *CheckAuto;
    QLineEdit *EditSnap;
    QLabel *LabelBrightness;
    RSlider *SliderBrightness;
    QLabel *LabelContrast;
    RSlider *SliderContrast;
    QLabel *LabelZoom;
    RSlider *SliderZoom;
    QDialogButtonBox *ButtonBox;

    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;
    QPushButton *ButtonHelp;
    RFileInterface *settings = nullptr;
    RFileInterface *backupSettings;
    int popupMode = 0;
    int panelMode = 0;
    RMiniMap *panelMap = nullptr;
    QPointer<QWidget> anchorButton;
    qint64 lastHideTime = 0;
    // Set while an error box is up: the box takes the activation, and that
    // deactivation must not accept (and check) a second time.
    int showingError = 0;

signals:
    void miniMapUpdated();

public slots:
    void on_SliderBrightness_sliderMoved(int value);
    void on_SliderContrast_sliderMoved(int value);
    void on_SliderZoom_sliderMoved(int value);
    void on_ButtonHide_clicked(bool checked);
    void on_ButtonReset_clicked(bool checked);
    void on_CheckColorize_clicked(bool checked);
    void on_ComboColorize_currentIndexChanged(int index);
    void on_ComboPosition_currentIndexChanged(int index);
    void on_ColorPickerStart_ColorChanged();
    void on_ColorPickerEnd_ColorChanged();
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered(bool checked);
    void on_EditSnap_returnPressed();
    void on_EditBytesPerLine_returnPressed();
    void on_CheckAuto_clicked(bool checked);
    void on_CheckHighlightStruct_clicked(bool checked);
    void UpdateEnabledStates();
    void accept() override;
    void reject() override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool CheckField(QLineEdit *edit, const QString &error);
};
