/*
 * Edits the mini map fields of an RFileInterface record in place, either as a modal dialog or as a
 * popup placed against an anchor button. ShowOptions copies the record's mini map settings into
 * backupSettings, then Load fills the controls from the record and stores the record and modes
 * that every slot uses. Most controls write their field straight back and emit miniMapUpdated, so
 * the map redraws while the user edits; the two typed counts apply only on Return or on accept.
 * reject copies the backup back over the record. In popup mode a deactivation accepts, and the
 * hide time keeps the closing click from reopening the popup.
 */
#include "editor/TFormMiniMapOptions.h"
#include "base/files/RSystemUtils.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "config/RFileInterface.h"
#include "editor/RMiniMap.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RColorPicker.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RSlider.h"
#include "widgets/RToolButton.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

namespace {

// Bytes per row and snap beyond this make no sense for a map pane.
constexpr int kMaxMapCount = 16384;
// A popup closed this recently is not opened again by the same click.
constexpr qint64 kReopenDelayMs = 500;

// Puts a named label in column 0 of the given grid row and returns it, so the caller can keep it
// as a member.
QLabel *AddGridLabel(QWidget *parent, QGridLayout *grid, const char *name, const QString &text,
                     int row)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    grid->addWidget(label, row, 0);
    return label;
}

// Reports a text that is no count and puts the focus on it.
RSlider *AddGridSlider(QWidget *parent, QGridLayout *grid, const char *name, int row)
{
    // Makes a named horizontal RSlider, at most 10 pixels high, that spans columns 1 and 2 of its
    // row, where the other rows put a combo or edit plus a row layout.
    auto *slider = new RSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setMaximumHeight(10);
    grid->addWidget(slider, row, 1, 1, 2);
    return slider;
}

} // namespace

// Builds the widgets by hand inside a zero-margin layout: a frame (whose shape ShowOptions
// switches for popups), a grid with the position, colorize, bytes per row and snap rows and the
// three sliders, and then the button box.
TFormMiniMapOptions::TFormMiniMapOptions(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormMiniMapOptions"));
    setWindowTitle(tr("Mini Map Options"));
    resize(382, 213);
    ActionHelp = AddHelpAction(this, tr("Help"));

    verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    Frame = new QFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setFrameShape(QFrame::NoFrame);
    Frame->setFrameShadow(QFrame::Plain);
    verticalLayout_2->addWidget(Frame);
    verticalLayout = new QVBoxLayout(Frame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(4);
    verticalLayout->setContentsMargins(4, 4, 4, 4);
    Widget = new QWidget(Frame);
    Widget->setObjectName(QStringLiteral("Widget"));
    verticalLayout->addWidget(Widget);
    gridLayout = new QGridLayout(Widget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    LabelPosition = AddGridLabel(Widget, gridLayout, "LabelPosition", tr("Mini Map Position:"), 0);
    ComboPosition = new QComboBox(Widget);
    ComboPosition->setObjectName(QStringLiteral("ComboPosition"));
    ComboPosition->addItems({tr("Left Side"), tr("Right Side")});
    gridLayout->addWidget(ComboPosition, 0, 1);
    auto *row0 = new QHBoxLayout;
    row0->setObjectName(QStringLiteral("horizontalLayout_2"));
    ButtonHide = new QToolButton(Widget);
    ButtonHide->setObjectName(QStringLiteral("ButtonHide"));
    ButtonHide->setText(tr("Hide"));
    ButtonReset = new QToolButton(Widget);
    ButtonReset->setObjectName(QStringLiteral("ButtonReset"));
    ButtonReset->setText(tr("Reset"));
    row0->addWidget(ButtonHide);
    row0->addWidget(ButtonReset);
    row0->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    gridLayout->addLayout(row0, 0, 2);

    CheckColorize = new QCheckBox(tr("Colorize:"), Widget);
    CheckColorize->setObjectName(QStringLiteral("CheckColorize"));
    gridLayout->addWidget(CheckColorize, 1, 0);
    ComboColorize = new QComboBox(Widget);
    ComboColorize->setObjectName(QStringLiteral("ComboColorize"));
    ComboColorize->addItems(
        {tr("ASCII Sections"), tr("Rainbow"), tr("Heat"), tr("Ocean"), tr("Gray"), tr("Custom")});
    gridLayout->addWidget(ComboColorize, 1, 1);
    auto *row1 = new QHBoxLayout;
    row1->setObjectName(QStringLiteral("horizontalLayout"));
    ColorPickerStart = new RColorPicker(Widget);
    ColorPickerStart->setObjectName(QStringLiteral("ColorPickerStart"));
    ColorPickerEnd = new RColorPicker(Widget);
    ColorPickerEnd->setObjectName(QStringLiteral("ColorPickerEnd"));
    CheckHighlightStruct = new QCheckBox(tr("Highlight Structs"), Widget);
    CheckHighlightStruct->setObjectName(QStringLiteral("CheckHighlightStruct"));
    row1->addWidget(ColorPickerStart);
    row1->addWidget(ColorPickerEnd);
    row1->addWidget(CheckHighlightStruct);
    row1->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    gridLayout->addLayout(row1, 1, 2);

    LabelBytesPerLine =
        AddGridLabel(Widget, gridLayout, "LabelBytesPerLine", tr("Bytes Per Line:"), 2);
    EditBytesPerLine = new QLineEdit(Widget);
    EditBytesPerLine->setObjectName(QStringLiteral("EditBytesPerLine"));
    gridLayout->addWidget(EditBytesPerLine, 2, 1);
    auto *row2 = new QHBoxLayout;
    row2->setObjectName(QStringLiteral("horizontalLayout_3"));
    CheckAuto = new QCheckBox(tr("Auto Snap:"), Widget);
    CheckAuto->setObjectName(QStringLiteral("CheckAuto"));
    EditSnap = new QLineEdit(Widget);
    EditSnap->setObjectName(QStringLiteral("EditSnap"));
    EditSnap->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row2->addWidget(CheckAuto);
    row2->addWidget(EditSnap);
    gridLayout->addLayout(row2, 2, 2);

    LabelBrightness = AddGridLabel(Widget, gridLayout, "LabelBrightness", tr("Brightness:"), 4);
    SliderBrightness = AddGridSlider(Widget, gridLayout, "SliderBrightness", 4);
    LabelContrast = AddGridLabel(Widget, gridLayout, "LabelContrast", tr("Contrast:"), 5);
    SliderContrast = AddGridSlider(Widget, gridLayout, "SliderContrast", 5);
    LabelZoom = AddGridLabel(Widget, gridLayout, "LabelZoom", tr("Zoom:"), 6);
    SliderZoom = AddGridSlider(Widget, gridLayout, "SliderZoom", 6);

    ButtonBox = new QDialogButtonBox(Frame);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    verticalLayout->addWidget(ButtonBox);
    QWidget *const tabOrder[] = {
        ComboPosition,    ButtonHide,       ButtonReset,          CheckColorize,    ComboColorize,
        ColorPickerStart, ColorPickerEnd,   CheckHighlightStruct, EditBytesPerLine, CheckAuto,
        EditSnap,         SliderBrightness, SliderContrast,       SliderZoom};
    // Links each widget to the next one in the array, so Tab walks the grid row by row; starting
    // at 1 lets each step pair element i-1 with element i.
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    SliderBrightness->percent = 1;
    SliderContrast->percent = 1;
    ColorPickerStart->showNone = 0;
    ColorPickerEnd->showNone = 0;
    // Owned by the dialog and deleted in the destructor; it holds the copy that ShowOptions takes
    // and reject restores.
    backupSettings = new RFileInterface;

    ButtonOk = new QPushButton(tr("&OK"), this);
    ButtonCancel = new QPushButton(tr("&Cancel"), this);
    ButtonHelp = new QPushButton(tr("&Help"), this);
    ButtonBox->addButton(ButtonOk, QDialogButtonBox::AcceptRole);
    ButtonBox->addButton(ButtonCancel, QDialogButtonBox::RejectRole);
    ButtonBox->addButton(ButtonHelp, QDialogButtonBox::HelpRole);
    ButtonOk->setDefault(true);
    // Wires each on_<objectName>_<signal> slot by name, so it must run after the object names
    // above are set: a renamed widget silently loses its slot.
    QMetaObject::connectSlotsByName(this);
    // Connected to toggled rather than clicked, so the setChecked in Load also updates the snap
    // edit.
    connect(CheckAuto, &QCheckBox::toggled, this, &TFormMiniMapOptions::UpdateEnabledStates);
    installEventFilter(this);
}

TFormMiniMapOptions::~TFormMiniMapOptions()
{
    delete backupSettings;
}

// Maps a colorize combo index to a scheme: indices 0 to 4 give modes 1 to 5, index 5 ("Custom")
// gives -1, and any other index, such as -1 for no selection, gives 0. For example, "Heat" at
// index 2 gives mode 3.
int TFormMiniMapOptions::ModeFromIndex(int index)
{
    if (index >= 0 && index <= 4)
        return index + 1;
    return index == 5 ? -1 : 0;
}

// The inverse of ModeFromIndex: -1 gives 5, modes 1 to 5 give 0 to 4, and anything else, including
// 0, gives -1, which leaves the combo with no current item.
int TFormMiniMapOptions::IndexFromMode(int mode)
{
    if (mode == -1)
        return 5;
    return mode >= 1 && mode <= 5 ? mode - 1 : -1;
}

// Returns a count from 1 to kMaxMapCount, or 0 when the text fails to parse or falls outside that
// range; every caller treats 0 as invalid. For example, "16384" gives 16384, while "16385" and "0"
// both give 0.
int TFormMiniMapOptions::ParseCount(const QString &text)
{
    // The whole 64-bit value is checked: a wide number is never taken for
    // its low 32 bits.
    int error = 0;
    const qint64 value = ParseInteger(text, 1, &error, false, false, nullptr);
    if (error != 0 || value < 1 || value > kMaxMapCount)
        return 0;
    return int(value);
}

// Returns 0 without showing anything when a popup was hidden less than kReopenDelayMs ago, and 1
// otherwise. In modal mode it returns only after exec ends. The backup is taken before Load, so
// Cancel restores the state at opening.
int TFormMiniMapOptions::ShowOptions(RFileInterface *record, QWidget *anchor, const QPoint *point,
                                     int popup, int panel, RMiniMap *map)
{
    if (lastHideTime != 0 && GetElapsedMs() - lastHideTime < kReopenDelayMs)
        return 0;
    RFileInterface::CopyMiniMap(record, backupSettings);
    Load(record, popup, panel, map);
    Frame->setFrameShape(popup ? QFrame::StyledPanel : QFrame::NoFrame);
    SetAnchorButton(anchor);
    // The layouts are activated from the innermost outward, so minimumSizeHint counts only the
    // controls that Load left visible; outside hex mode most of them are hidden.
    Widget->layout()->activate();
    Frame->layout()->activate();
    layout()->activate();
    const QSize s = minimumSizeHint();
    resize(s);
    // The popup's bottom-right corner is aligned just above the anchor's top-right corner, so it
    // opens above the button. For example, an anchor at global (100,300) that is 30 wide gives
    // bottomRight (128,299), and a 200x150 popup moves to (-71,150); KeepOnScreen then deals with
    // the negative x.
    if (anchor) {
        const QPoint topLeft = anchor->mapToGlobal(QPoint(0, 0));
        const QPoint bottomRight(topLeft.x() + anchor->width() - 2, topLeft.y() - 1);
        move(bottomRight.x() - s.width() + 1, bottomRight.y() - s.height() + 1);
    } else if (point) {
        move(*point);
    } else {
        CenterOnScreen(this);
    }
    KeepOnScreen(this, true, anchor);
    setEnabled(true);
    // A popup is shown modeless and ShowOptions returns at once; otherwise exec blocks until OK or
    // Cancel.
    if (popup)
        show();
    else
        exec();
    return 1;
}

// Assigns settings and the modes first, because setting the combo indices below fires their change
// slots; those slots write the same value back into the record and emit miniMapUpdated. The slider
// ranges are set before the values, so a value is not clamped to an older range.
void TFormMiniMapOptions::Load(RFileInterface *record, int popup, int panel, RMiniMap *map)
{
    settings = record;
    popupMode = popup;
    panelMode = panel;
    panelMap = map;
    ComboPosition->setCurrentIndex(settings->miniMapPosition);
    const bool hex = settings->IsHexMode();
    for (QWidget *w :
         {static_cast<QWidget *>(CheckColorize), static_cast<QWidget *>(ComboColorize),
          static_cast<QWidget *>(ColorPickerStart), static_cast<QWidget *>(ColorPickerEnd),
          static_cast<QWidget *>(LabelBytesPerLine), static_cast<QWidget *>(EditBytesPerLine),
          static_cast<QWidget *>(CheckAuto), static_cast<QWidget *>(CheckHighlightStruct),
          static_cast<QWidget *>(LabelBrightness), static_cast<QWidget *>(SliderBrightness),
          static_cast<QWidget *>(LabelContrast), static_cast<QWidget *>(SliderContrast),
          static_cast<QWidget *>(EditSnap)})
        w->setVisible(hex);
    // In panel mode the position and the Hide button are fixed by the panel, so they are disabled.
    ComboPosition->setEnabled(!panel);
    ButtonHide->setEnabled(!panel);
    SliderBrightness->setRange(-255, 255);
    SliderBrightness->setValue(settings->miniMapBrightness);
    SliderContrast->setRange(0, 255);
    SliderContrast->setValue(settings->miniMapContrast);
    SliderZoom->setRange(1, 10);
    SliderZoom->setValue(settings->miniMapZoom);
    EditBytesPerLine->setText(QString::number(settings->miniMapBytesPerRow));
    CheckAuto->setChecked(settings->miniMapAutoBytesPerRow != 0);
    EditSnap->setText(QString::number(settings->miniMapSnap));
    CheckHighlightStruct->setChecked(settings->miniMapHighlightStructs != 0);
    EditSnap->setEnabled(CheckAuto->isChecked());
    ButtonHide->setText(settings->miniMapShown ? tr("Hide") : tr("Show"));
    CheckColorize->setChecked(settings->miniMapColorize != 0);
    ComboColorize->setCurrentIndex(IndexFromMode(settings->miniMapScheme));
    UpdateColorControls();
    ColorPickerStart->SetColor(settings->miniMapStartColor, true, 1, false);
    ColorPickerEnd->SetColor(settings->miniMapEndColor, true, 1, false);
}

// Reads the record, not the widgets. The scheme combo is enabled only while colorize is on, the
// two pickers show only for the custom scheme (-1) with colorize on, and contrast is disabled
// while colorizing. With no record loaded, colorize counts as off.
void TFormMiniMapOptions::UpdateColorControls()
{
    const bool colorize = settings && settings->miniMapColorize;
    const bool custom = colorize && settings->miniMapScheme == -1;
    ComboColorize->setEnabled(colorize);
    ColorPickerStart->setVisible(custom);
    ColorPickerEnd->setVisible(custom);
    LabelBrightness->setEnabled(true);
    SliderBrightness->setEnabled(true);
    // Contrast acts on the uncolourized map only.
    LabelContrast->setEnabled(!colorize);
    SliderContrast->setEnabled(!colorize);
}

// Moves the popup-open mark from the previous anchor to the new one. The QPointer reads null if
// the old button is gone; an anchor that is not an RToolButton is stored but not marked, and
// nullptr just clears the mark.
void TFormMiniMapOptions::SetAnchorButton(QWidget *anchor)
{
    if (auto *old = qobject_cast<RToolButton *>(anchorButton.data()))
        old->SetPopupOpen(0);
    anchorButton = anchor;
    if (auto *now = qobject_cast<RToolButton *>(anchor))
        now->SetPopupOpen(1);
}

bool TFormMiniMapOptions::CheckSnap()
{
    return CheckField(EditSnap, tr("Invalid snap value."));
}

bool TFormMiniMapOptions::CheckField(QLineEdit *edit, const QString &error)
{
    if (ParseCount(edit->text()) > 0)
        return true;
    // The counter covers the message box: the WindowDeactivate it causes must not accept and close
    // the popup while the error is up.
    ++showingError;
    ShowError(error);
    --showingError;
    // The popup stays open with the bad text, ready for its correction.
    if (popupMode && isVisible()) {
        raise();
        activateWindow();
    }
    edit->setFocus(Qt::OtherFocusReason);
    return false;
}

void TFormMiniMapOptions::StoreSnap()
{
    // Invalid text is ignored silently and the old snap is kept, so callers validate with
    // CheckSnap first.
    if (const int snap = ParseCount(EditSnap->text()))
        settings->miniMapSnap = snap;
}

bool TFormMiniMapOptions::CheckBytesPerLine()
{
    return CheckField(EditBytesPerLine, tr("Invalid bytes per line."));
}

// Only a valid value that differs from the current one is written. The width follows as bytes ×
// zoom + margin; for example, 64 bytes at zoom 2 gives 128 plus the margin.
void TFormMiniMapOptions::StoreBytesPerLine()
{
    const int bytes = ParseCount(EditBytesPerLine->text());
    if (bytes <= 0 || bytes == settings->miniMapBytesPerRow)
        return;
    settings->miniMapBytesPerRow = bytes;
    settings->miniMapWidth = bytes * settings->miniMapZoom + RFileInterface::GetMiniMapMargin();
}

void TFormMiniMapOptions::on_SliderBrightness_sliderMoved(int value)
{
    settings->miniMapBrightness = value;
    emit miniMapUpdated();
}

void TFormMiniMapOptions::on_SliderContrast_sliderMoved(int value)
{
    settings->miniMapContrast = value;
    emit miniMapUpdated();
}

// The zoom is clamped to the slider's range of 1 to 10. Outside hex mode only the zoom changes.
void TFormMiniMapOptions::on_SliderZoom_sliderMoved(int value)
{
    settings->miniMapZoom = qBound(1, value, 10);
    if (settings->IsHexMode()) {
        if (panelMode) {
            // The panel's width is fixed: its bytes per row follow.
            settings->UpdateMiniMapBytesPerRow();
            // Reloads the controls so the bytes-per-line edit shows the recomputed count.
            Load(settings, popupMode, panelMode, panelMap);
        } else {
            settings->miniMapWidth = settings->miniMapZoom * settings->miniMapBytesPerRow +
                                     RFileInterface::GetMiniMapMargin();
        }
    }
    emit miniMapUpdated();
}

// Toggles whether the map is shown. Hiding the map also hides the dialog, and in popup mode the
// Hide event then records the hide time.
void TFormMiniMapOptions::on_ButtonHide_clicked(bool)
{
    settings->miniMapShown = settings->miniMapShown ? 0 : 1;
    emit miniMapUpdated();
    ButtonHide->setText(settings->miniMapShown ? tr("Hide") : tr("Show"));
    if (!settings->miniMapShown)
        hide();
}

void TFormMiniMapOptions::on_ButtonReset_clicked(bool)
{
    settings->ResetMiniMap(!settings->IsHexMode());
    // In panel mode the width of the real panel map is kept, and the bytes per row are derived
    // from that width rather than from the reset values.
    if (panelMode && settings->IsHexMode() && panelMap) {
        settings->miniMapWidth = panelMap->width();
        settings->UpdateMiniMapBytesPerRow();
    }
    // Refreshes every control from the reset record before the map is redrawn.
    Load(settings, popupMode, panelMode, panelMap);
    emit miniMapUpdated();
}

void TFormMiniMapOptions::on_CheckColorize_clicked(bool checked)
{
    settings->miniMapColorize = checked ? 1 : 0;
    UpdateColorControls();
    emit miniMapUpdated();
}

void TFormMiniMapOptions::on_ComboColorize_currentIndexChanged(int index)
{
    // Until Load has set a record, the slot does nothing.
    if (!settings)
        return;
    settings->miniMapScheme = ModeFromIndex(index);
    UpdateColorControls();
    emit miniMapUpdated();
}

void TFormMiniMapOptions::on_ComboPosition_currentIndexChanged(int index)
{
    if (!settings)
        return;
    settings->miniMapPosition = index;
    emit miniMapUpdated();
}

void TFormMiniMapOptions::on_ColorPickerStart_ColorChanged()
{
    if (!settings)
        return;
    settings->miniMapStartColor = ColorPickerStart->colour;
    emit miniMapUpdated();
}

void TFormMiniMapOptions::on_ColorPickerEnd_ColorChanged()
{
    if (!settings)
        return;
    settings->miniMapEndColor = ColorPickerEnd->colour;
    emit miniMapUpdated();
}

void TFormMiniMapOptions::on_CheckHighlightStruct_clicked(bool checked)
{
    settings->miniMapHighlightStructs = checked ? 1 : 0;
    emit miniMapUpdated();
}

// Unlike the other controls, this writes its flag without emitting miniMapUpdated.
void TFormMiniMapOptions::on_CheckAuto_clicked(bool checked)
{
    EditSnap->setEnabled(CheckAuto->isChecked());
    settings->miniMapAutoBytesPerRow = checked ? 1 : 0;
}

void TFormMiniMapOptions::UpdateEnabledStates()
{
    EditSnap->setEnabled(CheckAuto->isChecked());
}

void TFormMiniMapOptions::on_EditSnap_returnPressed()
{
    // Invalid text changes nothing; CheckField has already reported it and left the focus on the
    // edit.
    if (!CheckSnap())
        return;
    StoreSnap();
    emit miniMapUpdated();
}

void TFormMiniMapOptions::on_EditBytesPerLine_returnPressed()
{
    if (!CheckBytesPerLine())
        return;
    StoreBytesPerLine();
    emit miniMapUpdated();
}

void TFormMiniMapOptions::on_ActionHelp_triggered(bool)
{
    ShowWidgetHelpTopic("MiniMap");
}

// Help is reached both through this button and through ActionHelp, and both open the same topic.
void TFormMiniMapOptions::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonOk)
        accept();
    else if (button == ButtonCancel)
        reject();
    else if (button == ButtonHelp)
        ShowWidgetHelpTopic("MiniMap");
}

void TFormMiniMapOptions::accept()
{
    // With no record loaded there is nothing to validate, so the dialog just closes.
    if (!settings) {
        QDialog::accept();
        return;
    }
    // Both counts must pass before either one is stored. Bytes per line is checked first, so its
    // error shows first, and any failure keeps the dialog open with the focus on the bad field.
    if (!CheckBytesPerLine() || !CheckSnap())
        return;
    StoreBytesPerLine();
    StoreSnap();
    emit miniMapUpdated();
    QDialog::accept();
}

void TFormMiniMapOptions::reject()
{
    // Restores the copy taken in ShowOptions, undoing every live change, including slider moves
    // that were already applied.
    if (settings) {
        RFileInterface::CopyMiniMap(backupSettings, settings);
        emit miniMapUpdated();
    }
    // The deactivation that follows the close must not apply.
    popupMode = 0;
    QDialog::reject();
}

bool TFormMiniMapOptions::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        // A press that HidePopupOnWidgetClick reports as handled is consumed and does not reach
        // QDialog.
        if (anchorButton &&
            HidePopupOnWidgetClick(this, static_cast<QMouseEvent *>(e), anchorButton))
            return true;
        break;
    case QEvent::KeyPress: {
        // The edits apply their own Return; the default button stays out.
        const int key = static_cast<QKeyEvent *>(e)->key();
        QWidget *focus = focusWidget();
        // QLineEdit passes Return on to the dialog, which would press the default OK button; it is
        // swallowed here so only returnPressed applies the edit.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            (focus == EditBytesPerLine || focus == EditSnap))
            return true;
        break;
    }
    case QEvent::Hide:
        SetAnchorButton(nullptr);
        // The click that closed the popup through its button must not open
        // it again at once.
        // (0 stands for never: the clock may read 0 just after start-up.)
        if (popupMode)
            lastHideTime = qMax<qint64>(1, GetElapsedMs());
        break;
    case QEvent::WindowDeactivate:
        // A click elsewhere applies and closes the popup.
        if (popupMode && isVisible() && !showingError)
            accept();
        break;
    default:
        break;
    }
    return QDialog::event(e);
}

bool TFormMiniMapOptions::eventFilter(QObject *watched, QEvent *e)
{
    return QDialog::eventFilter(watched, e);
}

void TFormMiniMapOptions::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // The popup grows with its controls ("Custom" adds the two pickers):
    // it must stay on the screen whatever its size.
    if (isVisible())
        KeepOnScreen(this, true, anchorButton);
}

void TFormMiniMapOptions::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // OK gets the focus on every show, so a Return pressed before any field is touched accepts.
    ButtonOk->setFocus(Qt::OtherFocusReason);
}
