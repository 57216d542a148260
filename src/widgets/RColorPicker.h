#pragma once
// The colour button of the program and its popup palette: 120 fixed
// colours (the last row the user's custom colours), an optional "None" row,
// "More Colors..." for the colour dialog and an optional opacity slider.
// The choice goes back into the button, which reports it as ColorChanged:
// 1 for a final choice, 0 for a colour previewed while the dialog is open
// (and for the restore after it was cancelled).
#include <QColor>
#include <QFrame>
#include <QToolButton>

class QColorDialog;
class QLabel;
class QVBoxLayout;
class QHBoxLayout;
class RPaintBox;
class RSlider;
class TFormColorPicker;

class RColorPicker : public QToolButton
{
    Q_OBJECT

public:
    explicit RColorPicker(QWidget *parent = nullptr);
    explicit RColorPicker(int userId);
    RColorPicker(const QString &userName, int userIndex);

    // Nothing happens for the same colour unless forced.
    void SetColor(int color, bool emitSignal, int kind, bool force);
    void SetOpacity(int value, bool emitSignal);

    // Read and written by the owners after construction.
    int32_t colour = 0;
    int32_t showNone = 1;
    int32_t native = 0;
    int32_t userId = -1;
    int32_t userSlot = 0;
    QString userName;
    int32_t userIndex = -1;
    TFormColorPicker *popup = nullptr;
    int32_t opacityId = -1;
    int32_t opacity = -1;

signals:
    void ColorChanged(int kind = 1);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void Init();
};

class TFormColorPicker : public QFrame
{
    Q_OBJECT

public:
    enum { NoneCell = 0, MoreCell = 121, PaletteSize = 120 };

    explicit TFormColorPicker(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void Setup(const QPoint &globalPos, int showNone, RColorPicker *owner);
    // Inclusive pixel rectangle of a cell inside PaintBox.
    QRect GetCellRect(int cell) const;
    // The cell whose rectangle, grown by a pixel, holds the PaintBox point;
    // -1 for none.
    int CellAt(const QPoint &pos) const;

    QVBoxLayout *vboxLayout;
    QFrame *Frame;
    QVBoxLayout *verticalLayout_2;
    RPaintBox *PaintBox;
    QWidget *FrameOpacity;
    QVBoxLayout *verticalLayout;
    QFrame *FrameOpacityBox;
    QHBoxLayout *horizontalLayout;
    QLabel *LabelOpacity;
    RSlider *SliderOpacity;

    RColorPicker *owner = nullptr;
    int32_t palette[PaletteSize] = {};
    int32_t selected = -1;
    int32_t hover = -1;
    int32_t showNone = 1;

public slots:
    void on_PaintBox_paint(QWidget *box, QPainter *painter);
    void on_SliderOpacity_sliderReleased();
    void On_ColorDialog_currentColorChanged(const QColor &color);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void BuildPalette();
    void LoadCustomRow();
};

// A new colour dialog with the user's custom colours, a child of the
// parent's window (the main window frame without a parent).
QColorDialog *MakeColorDialog(const QColor &color, QWidget *parent, bool alpha);
// Runs the dialog; the chosen colour, or -1 when cancelled. While it is open
// the popup hears every colour the user moves to.
int RunColorDialog(int color, TFormColorPicker *popup);
// The dialog's 16 custom colours into the settings, row by row.
void StoreCustomColors();
// The settings entry (0 to 15) that a custom-colour index of the dialog is
// kept in: its first row of eight, then its second.
int CustomColorDialogIndex(int entry);

// The window that colour dialogs without a parent belong to; the main
// window installs it.
void SetColorDialogFrameHook(QWidget *(*hook)());
