/*
 * Implements a colour button, its popup grid of swatches, and the helpers that run the colour
 * dialog. Pressing the button makes its popup once, then Setup rebuilds the 120-entry palette,
 * marks the cell matching the button's colour and sizes the window. The popup paints its cells
 * into PaintBox and maps hovers and presses onto cells itself. A press sends the choice back
 * through RColorPicker::SetColor, or for "More Colors..." runs RunColorDialog, whose preview
 * signal updates the button while the dialog is open. When a configuration exists, custom colours
 * are copied from gConfig->CustomColors into the dialog's custom-colour store and back on each
 * dialog run.
 */
#include "widgets/RColorPicker.h"
#include "widgets/RDialogFrame.h"

#include "base/streams/RColor.h"
#include "config/RConfig.h"
#include "ui/RPaintHelpers.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RSlider.h"
#include "widgets/RSmallWidgets.h"

#include <QColorDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The window that parentless colour dialogs belong to. It is null until SetColorDialogFrameHook
// runs, and then MakeColorDialog falls back to no parent and RunColorDialog to no centring.
QWidget *(*gFrameHook)() = nullptr;

const QColor kSwatchOutline(0x54, 0x7C, 0xA5);
const QColor kSelectedFrame(0x70, 0xA6, 0xDD);

QString NoneText()
{
    return QStringLiteral("None");
}

} // namespace

void SetColorDialogFrameHook(QWidget *(*hook)())
{
    gFrameHook = hook;
    // The shared dialogs belong to the same frame.
    SetDialogFrameHook(hook);
}

// ---- RColorPicker

RColorPicker::RColorPicker(QWidget *parent) : QToolButton(parent)
{
    Init();
}

RColorPicker::RColorPicker(int id) : QToolButton(nullptr), userId(id)
{
    Init();
}

RColorPicker::RColorPicker(const QString &name, int index)
    : QToolButton(nullptr), userName(name), userIndex(index)
{
    Init();
}

void RColorPicker::Init()
{
    const QFontMetrics metrics(font());
    // Wide enough for the "None" label drawn when the colour is -1, plus 12 pixels, and one line
    // of text plus 4 pixels high.
    setMinimumWidth(metrics.horizontalAdvance(NoneText()) + 12);
    setMinimumHeight(metrics.lineSpacing() + 4);
}

void RColorPicker::SetColor(int color, bool emitSignal, int kind, bool force)
{
    // Returns with no repaint and no signal for the current colour. Callers pass force when the
    // colour may already be set but the signal is still owed, as after a dialog preview.
    if (!force && color == colour)
        return;
    colour = color;
    if (emitSignal)
        emit ColorChanged(kind);
    update();
}

void RColorPicker::SetOpacity(int value, bool emitSignal)
{
    if (value == opacity)
        return;
    opacity = value;
    // An opacity change is always reported as a final choice (kind 1).
    if (emitSignal)
        emit ColorChanged(1);
    update();
}

void RColorPicker::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    // A native picker shows only a red "Native" label and no swatch, and a press on it opens
    // nothing.
    if (native) {
        painter.setPen(QColor(255, 0, 0));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Native"));
        return;
    }
    if (colour == -1) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, NoneText());
        return;
    }
    // The swatch is inset 4 pixels at the top left and 6 at the bottom right. The outline is drawn
    // one pixel in from its right and bottom edges, so it lands on the filled area.
    const QRect swatch(QPoint(4, 4), QPoint(width() - 6, height() - 6));
    const QColor fill = ColorToQColor(colour, 255);
    painter.fillRect(swatch, fill);
    painter.setPen(kSwatchOutline);
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    // Opacity -1 means the button has none. Otherwise 0 to 255 shows as a truncated percentage,
    // e.g. 128 → int(50.19) = 50%, in white on dark fills (HSV value below 97) and black
    // otherwise.
    if (opacity != -1) {
        painter.setPen(fill.value() < 97 ? Qt::white : Qt::black);
        painter.drawText(swatch, Qt::AlignCenter,
                         QString::number(int(opacity / 255.0 * 100)) + QLatin1Char('%'));
    }
}

void RColorPicker::mousePressEvent(QMouseEvent *)
{
    // The popup opens at the button's bottom-left corner, in screen coordinates.
    const QPoint at = mapToGlobal(QPoint(0, height()));
    // The popup is made once as the button's child and reused by later presses. A native picker
    // still gets one but never shows it.
    if (!popup)
        popup = new TFormColorPicker(this, Qt::Popup);
    if (native)
        return;
    // Setup reloads the palette and the selection on each opening, so changes to the colour or the
    // custom colours since the last press show up.
    popup->Setup(at, showNone, this);
    popup->show();
}

// ---- TFormColorPicker

TFormColorPicker::TFormColorPicker(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormColorPicker"));
    resize(180, 180);
    vboxLayout = new QVBoxLayout(this);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout->setContentsMargins(0, 0, 0, 0);
    Frame = new QFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    vboxLayout->addWidget(Frame);
    verticalLayout_2 = new QVBoxLayout(Frame);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    PaintBox = new RPaintBox(Frame);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    PaintBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The popup itself takes the presses.
    PaintBox->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    verticalLayout_2->addWidget(PaintBox);
    FrameOpacity = new QWidget(Frame);
    FrameOpacity->setObjectName(QStringLiteral("FrameOpacity"));
    verticalLayout_2->addWidget(FrameOpacity);
    verticalLayout = new QVBoxLayout(FrameOpacity);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(3);
    verticalLayout->setContentsMargins(3, 3, 3, 3);
    FrameOpacityBox = new QFrame(FrameOpacity);
    FrameOpacityBox->setObjectName(QStringLiteral("FrameOpacityBox"));
    FrameOpacityBox->setFrameShape(QFrame::Box);
    QPalette boxPalette = FrameOpacityBox->palette();
    boxPalette.setColor(QPalette::All, QPalette::WindowText, Qt::darkGray);
    FrameOpacityBox->setPalette(boxPalette);
    verticalLayout->addWidget(FrameOpacityBox);
    horizontalLayout = new QHBoxLayout(FrameOpacityBox);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(2, 1, 2, 1);
    LabelOpacity = new QLabel(QStringLiteral("Opacity:"), FrameOpacityBox);
    LabelOpacity->setObjectName(QStringLiteral("LabelOpacity"));
    QPalette labelPalette = LabelOpacity->palette();
    // QFrame:: is needed because the palette member array hides QWidget::palette() in this class.
    // The label takes the popup's own text colour, not the box's dark grey.
    labelPalette.setColor(QPalette::All, QPalette::WindowText, QFrame::palette().color(QPalette::WindowText));
    LabelOpacity->setPalette(labelPalette);
    horizontalLayout->addWidget(LabelOpacity);
    SliderOpacity = new RSlider(Qt::Horizontal, FrameOpacityBox);
    SliderOpacity->setObjectName(QStringLiteral("SliderOpacity"));
    SliderOpacity->setMaximumSize(16777215, 10);
    SliderOpacity->percent = 1;
    // The same 0 to 255 range as the button's opacity value.
    SliderOpacity->setMaximum(255);
    horizontalLayout->addWidget(SliderOpacity);
    // Without this no HoverMove events reach event(), and the hover cell would change only on
    // presses.
    setAttribute(Qt::WA_Hover, true);
    // Ties on_PaintBox_paint and on_SliderOpacity_sliderReleased to their children by the object
    // names set above, so renaming a child cuts its slot off. On_ColorDialog_currentColorChanged
    // does not match the on_ pattern and is connected in RunColorDialog.
    QMetaObject::connectSlotsByName(this);
}

void TFormColorPicker::LoadCustomRow()
{
    // Slots 108 to 119 hold the first 12 of the 16 custom colours, and are white without a
    // configuration.
    for (int i = 0; i < 12; ++i)
        palette[108 + i] = gConfig ? gConfig->CustomColors[i] : 0xFFFFFF;
}

void TFormColorPicker::BuildPalette()
{
    // Row one: eleven greys from light to dark, each value repeated in all three bytes, then black
    // in slot 11.
    static const int greys[11] = {255, 234, 213, 192, 171, 150, 129, 108, 87, 66, 45};
    for (int i = 0; i < 11; ++i)
        palette[i] = greys[i] | (greys[i] << 8) | (greys[i] << 16);
    palette[11] = 0;
    // Rows two to nine: for each saturation/value pair, 12 hues in 30-degree steps (0 to 330), so
    // slot 12 + row*12 + c holds hue c*30.
    static const int sv[8][2] = {{51, 255},  {102, 255}, {153, 255}, {204, 255},
                                 {255, 255}, {255, 191}, {255, 127}, {255, 63}};
    for (int row = 0; row < 8; ++row)
        for (int c = 0; c < 12; ++c)
            palette[12 + row * 12 + c] = ColorFromQColor(QColor::fromHsv(c * 30, sv[row][0], sv[row][1]));
    LoadCustomRow();
}

void TFormColorPicker::Setup(const QPoint &globalPos, int none, RColorPicker *pickerOwner)
{
    owner = pickerOwner;
    showNone = none;
    BuildPalette();
    // Cell numbers are palette index + 1. Cell 0 marks None when the button has no colour, and -1
    // marks no cell. The first palette entry equal to the colour wins, so a colour found in
    // several slots marks the earliest.
    selected = owner->colour == -1 ? 0 : -1;
    for (int i = 0; i < PaletteSize; ++i)
        if (palette[i] == owner->colour) {
            selected = i + 1;
            break;
        }
    // 208 pixels fit the None row, ten rows of cells and the More row. The opacity box adds its
    // own height and dropping the None row takes 18 off, e.g. 190 with neither.
    int height = 208;
    if (owner->opacityId == -1) {
        FrameOpacity->hide();
    } else {
        FrameOpacity->show();
        SliderOpacity->setMaximum(255);
        SliderOpacity->setValue(owner->opacity);
        height += FrameOpacity->sizeHint().height();
    }
    if (!showNone)
        height -= 18;
    move(globalPos);
    resize(208, height);
    PaintBox->setFocus(Qt::OtherFocusReason);
}

QRect TFormColorPicker::GetCellRect(int cell) const
{
    // Cells start below the None row when it shows (top 20), otherwise at the top margin (top 3).
    const int top = showNone ? 20 : 3;
    if (cell == NoneCell)
        return QRect(QPoint(3, 3), QPoint(204, 17));
    if (cell == MoreCell)
        return QRect(QPoint(3, top + 170), QPoint(204, top + 184));
    // Palette cells are 15-pixel squares on a 17-pixel pitch, 12 per row. For example, cell 14 is
    // c 1, r 1, so x 20 to 34 and y top+17 to top+31. The More row starts at top+170, just past
    // the tenth row.
    const int c = (cell - 1) % 12, r = (cell - 1) / 12;
    return QRect(QPoint(3 + 17 * c, top + 17 * r), QPoint(17 + 17 * c, top + 17 * r + 14));
}

int TFormColorPicker::CellAt(const QPoint &pos) const
{
    // Growing each rectangle by a pixel closes the two-pixel gaps between cells, so a point in a
    // gap still hits a cell. Cell 0 is skipped when the None row is hidden.
    for (int cell = showNone ? 0 : 1; cell <= MoreCell; ++cell)
        if (GetCellRect(cell).adjusted(-1, -1, 1, 1).contains(pos))
            return cell;
    return -1;
}

void TFormColorPicker::on_PaintBox_paint(QWidget *, QPainter *painter)
{
    // QFrame:: again reaches the widget palette past the palette array.
    const QColor window = QFrame::palette().color(QPalette::Window);
    const QColor text = QFrame::palette().color(QPalette::ButtonText);
    for (int cell = showNone ? 0 : 1; cell <= MoreCell; ++cell) {
        const QRect r = GetCellRect(cell);
        if (cell == NoneCell || cell == MoreCell)
            painter->fillRect(r, window);
        else
            painter->fillRect(r, ColorToQColor(palette[cell - 1], 255));
        painter->setPen(Qt::darkGray);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        // The selection is a two-pixel frame in kSelectedFrame, inside the cell's outline.
        if (cell == selected) {
            painter->fillRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.right(), r.top() + 2)), kSelectedFrame);
            painter->fillRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.left() + 2, r.bottom())), kSelectedFrame);
            painter->fillRect(QRect(QPoint(r.left() + 1, r.bottom() - 1), QPoint(r.right(), r.bottom())), kSelectedFrame);
            painter->fillRect(QRect(QPoint(r.right() - 1, r.top() + 1), QPoint(r.right(), r.bottom())), kSelectedFrame);
        }
        // Hover gets a dark grey rectangle just outside the cell's outline.
        if (cell == hover) {
            painter->setPen(Qt::darkGray);
            painter->drawRect(r.adjusted(-2, -2, 1, 1));
        }
        if (cell == NoneCell || cell == MoreCell) {
            painter->setPen(text);
            painter->drawText(r, Qt::AlignHCenter | Qt::AlignTop,
                              cell == NoneCell ? NoneText() : QStringLiteral("More Colors..."));
        }
    }
}

bool TFormColorPicker::event(QEvent *event)
{
    if (event->type() == QEvent::HoverMove) {
        // Hover positions come in popup coordinates, and PaintBox ignores the mouse, so they are
        // mapped into PaintBox before hit-testing. A repaint happens only when the hovered cell
        // changes.
        const QPointF p = static_cast<QHoverEvent *>(event)->position();
        const QPoint local = PaintBox->mapFrom(this, QPoint(int(std::lround(p.x())), int(std::lround(p.y()))));
        const int cell = CellAt(local);
        if (cell != hover) {
            hover = cell;
            PaintBox->update();
        }
    } else if (event->type() == QEvent::WindowDeactivate) {
        hide();
    }
    return QFrame::event(event);
}

void TFormColorPicker::mousePressEvent(QMouseEvent *event)
{
    // A press without a hover before it (a tablet, a first click) still
    // chooses the cell under it.
    const int pressed = CellAt(PaintBox->mapFrom(this, event->position().toPoint()));
    // A press outside every cell leaves hover as the last hover move set it. If that is -1, the
    // popup closes with no choice.
    if (pressed != -1)
        hover = pressed;
    if (!owner || hover == -1) {
        hide();
        return;
    }
    if (hover == MoreCell) {
        // The colour the dialog starts from and returns to on cancel: the selected palette entry,
        // or the button's colour when None or nothing is selected.
        const int before = selected >= 1 ? palette[selected - 1] : owner->colour;
        // RunColorDialog runs a nested event loop in which the popup can be deleted, and the guard
        // stops any use of it afterwards.
        QPointer<TFormColorPicker> self(this);
        const int chosen = RunColorDialog(before, this);
        if (!self)
            return;
        // The dialog may have changed the custom colours, which StoreCustomColors has written
        // back, so the custom row is reloaded.
        LoadCustomRow();
        // On cancel the previews have already changed the button, so the start colour goes back
        // with kind 0 and the popup stays open.
        if (chosen == -1) {
            owner->SetColor(before, true, 0, false);
            return;
        }
        // Forced because the previews already set this colour; without force SetColor would return
        // before sending the final kind-1 signal.
        owner->SetColor(chosen, true, 1, true);
        hide();
        return;
    }
    // Picking the button's current colour sends nothing, since SetColor is not forced here.
    owner->SetColor(hover == NoneCell ? -1 : palette[hover - 1], true, 1, false);
    hide();
}

void TFormColorPicker::on_SliderOpacity_sliderReleased()
{
    // Opacity is committed on release, not while dragging, and then the popup closes.
    if (owner)
        owner->SetOpacity(SliderOpacity->value(), true);
    hide();
}

void TFormColorPicker::On_ColorDialog_currentColorChanged(const QColor &color)
{
    // Each colour the user moves to in the open dialog reaches the button as kind 0.
    if (owner)
        owner->SetColor(ColorFromQColor(color), true, 0, false);
}

// ---- Colour dialog

int CustomColorDialogIndex(int entry)
{
    // Settings entries 0 to 7 go to the dialog's even indices and 8 to 15 to its odd ones, e.g.
    // entry 3 → 6 and entry 9 → 18 − 15 = 3.
    return entry < 8 ? 2 * entry : 2 * entry - 15;
}

QColorDialog *MakeColorDialog(const QColor &color, QWidget *parent, bool alpha)
{
    // Without a configuration the dialog keeps whatever custom colours it already holds.
    if (gConfig)
        for (int i = 0; i < 16; ++i)
            QColorDialog::setCustomColor(CustomColorDialogIndex(i),
                                         ColorToQColor(gConfig->CustomColors[i], 255));
    // Parented to the window that contains parent, else to the frame hook's window, else to
    // nothing.
    QWidget *owner = parent ? parent->window() : (gFrameHook ? gFrameHook() : nullptr);
    auto *dialog = new QColorDialog(owner);
    dialog->setOption(QColorDialog::DontUseNativeDialog, true);
    if (alpha)
        dialog->setOption(QColorDialog::ShowAlphaChannel, true);
    dialog->setCurrentColor(color);
    FixInputPalettes(dialog);
    dialog->resize(dialog->sizeHint());
    return dialog;
}

void StoreCustomColors()
{
    if (!gConfig)
        return;
    // Reads back through the same index mapping, so entry i gets what MakeColorDialog put there.
    for (int i = 0; i < 16; ++i)
        gConfig->CustomColors[i] = ColorFromQColor(QColorDialog::customColor(CustomColorDialogIndex(i)));
}

int RunColorDialog(int color, TFormColorPicker *popup)
{
    // The dialog belongs to the picker's window: under a modal dialog (the
    // bookmark or options dialog) it must stack over that dialog and take
    // the keys, so Escape cancels it and not the dialog below.
    QWidget *picker = popup ? (popup->owner ? static_cast<QWidget *>(popup->owner)
                                            : popup->parentWidget())
                            : nullptr;
    QColorDialog *dialog = MakeColorDialog(ColorToQColor(color, 255), picker, false);
    // The preview connection lasts as long as the dialog, which is deleted below.
    if (popup)
        QObject::connect(dialog, &QColorDialog::currentColorChanged, popup,
                         &TFormColorPicker::On_ColorDialog_currentColorChanged);
    // Modal from its first showing: a window shown first and made modal by
    // exec() afterwards would leave the dialog below taking the keys.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    // Centred over the popup's window, or else the main frame. With neither it stays where the
    // window system placed it.
    QWidget *reference = popup ? popup->window() : (gFrameHook ? gFrameHook() : nullptr);
    if (reference)
        CenterOverWidget(dialog, reference);
    dialog->exec();
    // selectedColor is invalid when the dialog was rejected, and that becomes -1.
    const QColor chosen = dialog->selectedColor();
    // Custom colours are saved even on cancel, before the dialog is deleted.
    StoreCustomColors();
    delete dialog;
    return chosen.isValid() ? ColorFromQColor(chosen) : -1;
}
