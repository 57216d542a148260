/*
 * Builds and runs the Export Hex dialog, a single instance that ExportDialog creates on demand; it
 * collects the output file, export type, bytes per row, range, starting address and per-format
 * options, but writes nothing itself. A caller runs Setup to bind a page and a type, shows the
 * dialog, and after acceptance reads the choices back through GetFileName, GetType, GetRangeStart,
 * GetRangeSize, GetStartAddress, GetBytesPerRow and IsWordAddressFormat. SetType enables, checks
 * and fills the type-dependent controls from gConfig. AcceptExport validates the entries and
 * writes them back to gConfig and to the dialog's state block. That state block also holds the
 * window size, the Options expansion and the file history.
 */
#include "tools/TFormExport.h"

#include "base/files/RFileFilters.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "io/RExport.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "tools/RChoiceGroup.h"
#include "widgets/RGroupBox.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Holds the dialog that ExportDialog made; as a QPointer it turns null if that dialog is
// destroyed, so the next call builds a new one.
QPointer<TFormExport> gExportDialog;
constexpr int kExportDialogRow = 9;

// Returns the dialog's built-in state block, or null; every caller checks the result before
// reading the size, expansion or file history.
RExportDialogState *ExportDialogStateBlock()
{
    return RStateBlocks::BuiltIn<RExportDialogState>(kExportDialogRow);
}

// Makes a radio button with a UTF-8 label and an object name. Radios sharing a parent are
// auto-exclusive in Qt, which SetType relies on when it checks one of the starting-address
// choices.
QRadioButton *ExportRadio(QWidget *parent, const char *name, const char *text)
{
    auto *r = new QRadioButton(QString::fromUtf8(text), parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

// The first extension of a type's filter text, with its dot.
QString ExportExtension(int type)
{
    const QString filter = RExport::FilterText(type);
    const int star = int(filter.indexOf(QStringLiteral("*.")));
    if (star < 0)
        return QString();
    // Scans from the dot after the star to the first ';' or ')'. For a filter text such as "Text
    // (*.txt;*.log)" the result is ".txt"; a filter without "*." gives an empty string.
    int end = star + 1;
    while (end < filter.size() && filter[end] != QLatin1Char(';') && filter[end] != QLatin1Char(')'))
        ++end;
    return filter.mid(star + 1, end - star - 1);
}

} // namespace

// Returns the single dialog, creating it on first use, or after it was destroyed. Its parent is
// the current page's window, or the active window when there is no page host or page.
TFormExport *ExportDialog()
{
    if (!gExportDialog) {
        TFormEdit *page = RPageHost::Get() ? RPageHost::Get()->CurrentPage() : nullptr;
        gExportDialog = new TFormExport(page ? page->window() : QApplication::activeWindow());
    }
    return gExportDialog;
}

TFormExport::TFormExport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormExport"));
    setWindowTitle(QStringLiteral("Export Hex"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(505, 344);
    auto *column = new QVBoxLayout(this);
    frame = new RFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *fl = new QVBoxLayout(frame);
    auto *top = new QGridLayout;
    auto *labelFile = new QLabel(QStringLiteral("Export &File:"), frame);
    labelFile->setObjectName(QStringLiteral("LabelFileName"));
    ComboFileName = new QComboBox(frame);
    ComboFileName->setObjectName(QStringLiteral("ComboFileName"));
    ComboFileName->setEditable(true);
    ComboFileName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    labelFile->setBuddy(ComboFileName);
    ButtonBrowse = new QToolButton(frame);
    ButtonBrowse->setObjectName(QStringLiteral("ButtonBrowse"));
    ButtonBrowse->setText(QStringLiteral("..."));
    ButtonBrowse->setIcon(QIcon(QStringLiteral(":/Icons/resources/browse_16.png")));
    ButtonBrowse->setIconSize(QSize(16, 16));
    auto *labelType = new QLabel(QStringLiteral("Export &Type:"), frame);
    labelType->setObjectName(QStringLiteral("LabelExportType"));
    ComboExportType = new QComboBox(frame);
    ComboExportType->setObjectName(QStringLiteral("ComboExportType"));
    ComboExportType->setMaxVisibleItems(17);
    labelType->setBuddy(ComboExportType);
    // Adds one entry per type in type order, so a combo index equals an export type; GetType,
    // SetType and the browse filter lookup all depend on this.
    for (int t = 0; t <= EXPORT_UUENCODE; ++t)
        ComboExportType->addItem(RExport::FilterText(t));
    auto *labelWidth = new QLabel(QStringLiteral("&Bytes Per Row:"), frame);
    labelWidth->setObjectName(QStringLiteral("LabelBytesPerRow"));
    EditWidth = new QSpinBox(frame);
    EditWidth->setObjectName(QStringLiteral("EditWidth"));
    // The spin box accepts zero; AcceptExport is what rejects values below one.
    EditWidth->setRange(0, 2147483647);
    EditWidth->setValue(16);
    labelWidth->setBuddy(EditWidth);
    top->addWidget(labelFile, 0, 0);
    top->addWidget(ComboFileName, 0, 1);
    top->addWidget(ButtonBrowse, 0, 2);
    top->addWidget(labelType, 1, 0);
    top->addWidget(ComboExportType, 1, 1);
    top->addWidget(labelWidth, 2, 0);
    top->addWidget(EditWidth, 2, 1, Qt::AlignLeft);
    fl->addLayout(top);

    GroupOptions = new RGroupBox(frame);
    GroupOptions->setObjectName(QStringLiteral("GroupOptions"));
    GroupOptions->SetTitle(QStringLiteral("&Options"));
    auto *og = new QGridLayout(GroupOptions);
    GroupRange = RChoiceGroup::Range(GroupOptions, &RadioFile, &RadioSelection);
    GroupAddress = new QGroupBox(QStringLiteral("Starting Address"), GroupOptions);
    GroupAddress->setObjectName(QStringLiteral("GroupAddress"));
    auto *al = new QGridLayout(GroupAddress);
    RadioZero = ExportRadio(GroupAddress, "RadioZero", "&Always Zero");
    RadioStart = ExportRadio(GroupAddress, "RadioStart", "Start of &Range");
    RadioCustom = ExportRadio(GroupAddress, "RadioCustom", "C&ustom:");
    EditCustom = new QLineEdit(GroupAddress);
    EditCustom->setObjectName(QStringLiteral("EditCustom"));
    al->addWidget(RadioZero, 0, 0, 1, 2);
    al->addWidget(RadioStart, 1, 0, 1, 2);
    al->addWidget(RadioCustom, 2, 0);
    al->addWidget(EditCustom, 2, 1);
    GroupHexText = new QGroupBox(QStringLiteral("Export Hex Text"), GroupOptions);
    GroupHexText->setObjectName(QStringLiteral("GroupHexText"));
    auto *hl = new QVBoxLayout(GroupHexText);
    CheckHexTextSpaces = new QCheckBox(QStringLiteral("Include Spaces"), GroupHexText);
    CheckHexTextSpaces->setObjectName(QStringLiteral("CheckHexTextSpaces"));
    CheckHexTextLinefeeds = new QCheckBox(QStringLiteral("Include Linefeeds"), GroupHexText);
    CheckHexTextLinefeeds->setObjectName(QStringLiteral("CheckHexTextLinefeeds"));
    hl->addWidget(CheckHexTextSpaces);
    hl->addWidget(CheckHexTextLinefeeds);
    GroupHexAddresses = new QGroupBox(QStringLiteral("Hex Addresses"), GroupOptions);
    GroupHexAddresses->setObjectName(QStringLiteral("GroupHexAddresses"));
    auto *xl = new QGridLayout(GroupHexAddresses);
    LabelIntelHexAddressFormat =
        new QLabel(QStringLiteral("Intel Hex Address Format:"), GroupHexAddresses);
    LabelIntelHexAddressFormat->setObjectName(QStringLiteral("LabelIntelHexAddressFormat"));
    LabelIntelHexAddressFormat_2 =
        new QLabel(QStringLiteral("Motorola Hex Address Format:"), GroupHexAddresses);
    LabelIntelHexAddressFormat_2->setObjectName(QStringLiteral("LabelIntelHexAddressFormat_2"));
    RadioIntelHexAddressBytes = ExportRadio(GroupHexAddresses, "RadioIntelHexAddressBytes", "B&ytes");
    RadioIntelHexAddressShorts = ExportRadio(GroupHexAddresses, "RadioIntelHexAddressShorts", "&Words");
    RadioMotorolaHexAddressBytes =
        ExportRadio(GroupHexAddresses, "RadioMotorolaHexAddressBytes", "B&ytes");
    RadioMotorolaHexAddressShorts =
        ExportRadio(GroupHexAddresses, "RadioMotorolaHexAddressShorts", "&Words");
    // All four record radios share one parent box, so each pair gets its own button group to keep
    // the Intel and Motorola choices independent of each other.
    ButtonGroupIntel = new QButtonGroup(this);
    ButtonGroupIntel->addButton(RadioIntelHexAddressBytes);
    ButtonGroupIntel->addButton(RadioIntelHexAddressShorts);
    ButtonGroupMotorola = new QButtonGroup(this);
    ButtonGroupMotorola->addButton(RadioMotorolaHexAddressBytes);
    ButtonGroupMotorola->addButton(RadioMotorolaHexAddressShorts);
    xl->addWidget(LabelIntelHexAddressFormat, 0, 0, 1, 2);
    xl->addWidget(RadioIntelHexAddressBytes, 1, 0);
    xl->addWidget(RadioIntelHexAddressShorts, 1, 1);
    xl->addWidget(LabelIntelHexAddressFormat_2, 2, 0, 1, 2);
    xl->addWidget(RadioMotorolaHexAddressBytes, 3, 0);
    xl->addWidget(RadioMotorolaHexAddressShorts, 3, 1);
    og->addWidget(GroupRange, 0, 0);
    og->addWidget(GroupAddress, 0, 1);
    og->addWidget(GroupHexText, 1, 0);
    og->addWidget(GroupHexAddresses, 1, 1);
    fl->addWidget(GroupOptions, 1);
    column->addWidget(frame, 1);

    ButtonBox = new QDialogButtonBox(this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    // The box's clicked signal is connected below instead of its accepted signal, so a failed
    // AcceptExport leaves the dialog open.
    ButtonExport = ButtonBox->addButton(QStringLiteral("&Export"), QDialogButtonBox::AcceptRole);
    ButtonCancel = ButtonBox->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ButtonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    ButtonExport->setDefault(true);
    column->addWidget(ButtonBox);

    QWidget *order[] = {ComboFileName, ButtonBrowse, ComboExportType, EditWidth, RadioFile,
                        RadioSelection, RadioZero, RadioStart, RadioCustom, EditCustom,
                        CheckHexTextSpaces, CheckHexTextLinefeeds, RadioIntelHexAddressBytes,
                        RadioIntelHexAddressShorts, ButtonBox};
    // Chains setTabOrder over each consecutive pair of the array, ending at the button box.
    for (size_t i = 1; i < sizeof order / sizeof order[0]; ++i)
        setTabOrder(order[i - 1], order[i]);

    auto *help = AddHelpAction(this, QStringLiteral("ActionHelp"));
    ClearWindowIcon(this);
    GroupOptions->SetCollapsible(1);
    // The stored size is applied only when both sides are positive, and before CenterOnParent, so
    // centering uses the restored size.
    if (RExportDialogState *s = ExportDialogStateBlock()) {
        GroupOptions->SetExpanded(s->optionsExpanded ? 1 : 0, 1);
        if (s->width > 0 && s->height > 0)
            resize(s->width, s->height);
    }
    CenterOnParent(this);
    connect(help, &QAction::triggered, this, &TFormExport::on_ActionHelp_triggered);
    connect(ButtonBox, &QDialogButtonBox::clicked, this, &TFormExport::on_ButtonBox_clicked);
    connect(ButtonBrowse, &QToolButton::clicked, this, &TFormExport::on_ButtonBrowse_clicked);
    connect(ComboExportType, QOverload<int>::of(&QComboBox::activated), this,
            &TFormExport::on_ComboExportType_activated);
}

// Maps an export type to its index in gConfig->ExportBytesPerRow, so several types share one
// remembered width. Type 7, for example, reads rowSlots[7] = 2, the same slot as types 6 and 8. A
// type outside 0..EXPORT_UUENCODE falls back to slot 0.
int TFormExport::RowSlot(int type)
{
    static const int rowSlots[17] = {0, 0, 0, 1, 1, 0, 2, 2, 2, 3, 3, 3, 4, 5, 6, 7, 8};
    return type >= 0 && type <= EXPORT_UUENCODE ? rowSlots[type] : 0;
}

// Trims the text, then strips a 0x prefix or a trailing h (either case) to switch to base 16, and
// parses the rest with QString::toLongLong. "0x1F" and "1Fh" both give 31, "42" gives 42, and an
// empty remainder such as "0x" fails. On failure *value is left unchanged.
bool TFormExport::ParseAddress(const QString &input, Rint64 *value)
{
    QString t = input.trimmed();
    int base = 10;
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        t = t.mid(2);
        base = 16;
    } else if (t.endsWith(QLatin1Char('h'), Qt::CaseInsensitive)) {
        t.chop(1);
        base = 16;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok || t.isEmpty())
        return false;
    *value = v;
    return true;
}

// Binds the dialog to a page and offers the selection range only when that page has a non-empty
// selection. It then reloads the file history and the hex text options before SetType sets up the
// rest.
void TFormExport::Setup(int type, const QString &name, TFormEdit *forPage)
{
    page = forPage ? forPage : (RPageHost::Get() ? RPageHost::Get()->CurrentPage() : nullptr);
    setWindowTitle(QStringLiteral("Export Hex - ") + name);
    GroupRange->OfferSelection(page && page->GetSelectionSize() > 0,
                               gConfig && gConfig->ExportUseSelection == 1, false);
    // clear() also empties the edit text, so the typed name is saved first and put back after the
    // history is reloaded.
    const QString text = ComboFileName->currentText();
    ComboFileName->clear();
    if (RExportDialogState *s = ExportDialogStateBlock())
        ComboFileName->addItems(s->fileHistory);
    ComboFileName->setEditText(text);
    // Without gConfig, both hex text options start checked.
    CheckHexTextSpaces->setChecked(!gConfig || gConfig->HexTextSpaces);
    CheckHexTextLinefeeds->setChecked(!gConfig || gConfig->HexTextLinefeeds);
    SetType(type);
    FixInputPalettes(this);
}

void TFormExport::SetType(int type)
{
    // Clamps the type into the combo's range, so -1 becomes 0.
    type = qBound(0, type, int(EXPORT_UUENCODE));
    currentType = type;
    ComboExportType->setCurrentIndex(type);
    // Only the address-record types let the user pick a starting address. The mode stored in
    // gConfig is 2 for Custom, 1 for Start of Range, and anything else for Always Zero.
    const bool address = type >= EXPORT_CCODE && type <= EXPORT_S37;
    GroupAddress->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{RadioZero, RadioStart, RadioCustom, EditCustom})
        w->setEnabled(address);
    if (address) {
        const int mode = gConfig ? gConfig->ExportAddressMode : 0;
        (mode == 2 ? RadioCustom : mode == 1 ? RadioStart : RadioZero)->setChecked(true);
        EditCustom->setText(gConfig ? gConfig->ExportCustomAddress : QString());
    } else if (type >= EXPORT_HEX_EDITOR_AREAS && type <= EXPORT_RTF) {
        // The editor-area types keep the radios disabled but check Start. That clears Zero, so
        // GetStartAddress gets past its Zero test and returns the range start for these types.
        RadioStart->setChecked(true);
    } else {
        RadioZero->setChecked(true);
    }
    // A stored width of zero, or no gConfig, leaves the spin box at the value it showed before.
    const int width = gConfig ? gConfig->ExportBytesPerRow[RowSlot(type)] : 0;
    if (width > 0)
        EditWidth->setValue(width);
    const bool records = type >= EXPORT_INTEL8 && type <= EXPORT_S37;
    GroupHexAddresses->setEnabled(records);
    for (QWidget *w : std::initializer_list<QWidget *>{
             LabelIntelHexAddressFormat, LabelIntelHexAddressFormat_2, RadioIntelHexAddressBytes,
             RadioIntelHexAddressShorts, RadioMotorolaHexAddressBytes, RadioMotorolaHexAddressShorts})
        w->setEnabled(records);
    // Exclusivity is turned off for non-record types before the radios are unchecked below,
    // because an exclusive QButtonGroup will not let its checked button be cleared.
    for (QButtonGroup *g : {ButtonGroupIntel, ButtonGroupMotorola})
        g->setExclusive(records);
    if (records) {
        const bool intelWords = gConfig && gConfig->ExportIntelHexAddressMode;
        const bool motorolaWords = gConfig && gConfig->ExportMotorolaHexAddressMode;
        (intelWords ? RadioIntelHexAddressShorts : RadioIntelHexAddressBytes)->setChecked(true);
        (motorolaWords ? RadioMotorolaHexAddressShorts : RadioMotorolaHexAddressBytes)->setChecked(true);
    } else {
        for (QRadioButton *r : {RadioIntelHexAddressBytes, RadioIntelHexAddressShorts,
                                RadioMotorolaHexAddressBytes, RadioMotorolaHexAddressShorts})
            r->setChecked(false);
    }
    GroupHexText->setEnabled(type == EXPORT_HEXTEXT);
}

QString TFormExport::GetFileName() const
{
    return ComboFileName->currentText();
}

void TFormExport::SetFileName(const QString &name)
{
    ComboFileName->setEditText(name);
}

int TFormExport::GetType() const
{
    return ComboExportType->currentIndex();
}

// Returns 0 when the whole file is the range or no page is bound.
Rint64 TFormExport::GetRangeStart() const
{
    return RadioSelection->isChecked() && page ? page->GetSelectionStart() : 0;
}

Rint64 TFormExport::GetRangeSize() const
{
    if (!page)
        return 0;
    return RadioSelection->isChecked() ? page->GetSelectionSize() : page->GetFileSize();
}

Rint64 TFormExport::GetStartAddress() const
{
    const int type = GetType();
    // Types up to EXPORT_BINARYTEXT never carry an address, and Always Zero forces 0 for the
    // others.
    if (type <= EXPORT_BINARYTEXT || RadioZero->isChecked())
        return 0;
    // The rows of the editor-row types are file positions: the export
    // applies the document's starting address once, as the page shows it.
    if (type >= EXPORT_HEX_EDITOR_AREAS && type <= EXPORT_RTF)
        return GetRangeStart();
    // Start of Range uses the selection's start address only when the selection is both chosen and
    // non-empty; otherwise it uses the address of file position 0.
    if (RadioStart->isChecked()) {
        if (!page)
            return 0;
        if (RadioSelection->isChecked() && page->GetSelectionSize() > 0)
            return page->GetSelectionStartAddress();
        return page->PositionToAddress(0);
    }
    // An unparsable custom address yields 0; AcceptExport already refuses one while the Custom
    // radio is checked and enabled.
    Rint64 v = 0;
    return ParseAddress(EditCustom->text(), &v) ? v : 0;
}

int TFormExport::GetBytesPerRow() const
{
    return EditWidth->value();
}

// Returns 1 when the record family of the type has its Words radio checked. Any type outside
// EXPORT_INTEL8..EXPORT_INTEL32 and EXPORT_S19..EXPORT_S37 gives 0.
int TFormExport::IsWordAddressFormat(int type) const
{
    if (type >= EXPORT_INTEL8 && type <= EXPORT_INTEL32)
        return RadioIntelHexAddressShorts->isChecked() ? 1 : 0;
    if (type >= EXPORT_S19 && type <= EXPORT_S37)
        return RadioMotorolaHexAddressShorts->isChecked() ? 1 : 0;
    return 0;
}

// Runs only on the user's choice, since setCurrentIndex in SetType does not emit activated. After
// resetting the controls, it swaps the file name's last suffix for the type's first extension. For
// example, "dump.bin" becomes "dump.hex" when the new filter begins with "*.hex", and a name
// without a suffix just gets the extension appended.
void TFormExport::on_ComboExportType_activated(int index)
{
    SetType(index);
    const QString name = GetFileName();
    if (name.isEmpty())
        return;
    const QFileInfo info(name);
    // QFileInfo::suffix is the part after the last dot, so the cut removes only that part and its
    // dot: "a.tar.gz" keeps "a.tar".
    const QString base = info.suffix().isEmpty() ? name : name.left(name.size() - info.suffix().size() - 1);
    SetFileName(base + ExportExtension(index));
}

void TFormExport::on_ButtonBrowse_clicked()
{
    QStringList filters;
    for (int t = 0; t <= EXPORT_UUENCODE; ++t)
        filters << RExport::FilterText(t);
    // The current type's filter is preselected. The filter list is in type order, so its index
    // maps the chosen filter back to a type.
    QString selected = RExport::FilterText(GetType());
    QString chosen;
    const QString all = filters.join(QStringLiteral(";;"));
    // An installed BrowseHook gets the raw ';;'-joined filter texts and returns the chosen filter
    // through selected.
    if (BrowseHook) {
        chosen = BrowseHook(this, QStringLiteral("Export File"), GetFileName(), all, &selected);
    } else {
        // The built-in dialog gets filters converted by DialogFileFilter. StoredFileFilterEntry
        // maps the shown entry back to an entry of all, so the indexOf lookup below can find it.
        // Overwrite confirmation is left to AcceptExport.
        QString shown = DialogFileFilter(selected);
        chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Export File"), GetFileName(),
                                              DialogFileFilter(all), &shown,
                                              QFileDialog::DontUseNativeDialog |
                                                  QFileDialog::DontConfirmOverwrite);
        selected = StoredFileFilterEntry(all, shown);
    }
    // An empty result means the browse was cancelled, and nothing changes.
    if (chosen.isEmpty())
        return;
    SetFileName(chosen);
    const int type = int(filters.indexOf(selected));
    // A selected filter that is not in the list leaves the type as it was.
    if (type >= 0)
        SetType(type);
}

// The checks run in order: width, custom address, file already open in the editor, overwrite. The
// first failure shows its message, focuses the field concerned and returns false, with the dialog
// still open.
bool TFormExport::AcceptExport()
{
    if (EditWidth->value() < 1) {
        ShowError(QStringLiteral("Bytes per row cannot be zero."));
        EditWidth->setFocus();
        return false;
    }
    Rint64 custom = 0;
    // The custom text is checked only when Custom is both chosen and enabled, which is only for
    // the address-record types.
    if (RadioCustom->isChecked() && RadioCustom->isEnabled() &&
        !ParseAddress(EditCustom->text(), &custom)) {
        ShowError(QStringLiteral("Invalid custom address value."));
        EditCustom->setFocus();
        return false;
    }
    const QString name = GetFileName();
    RPageHost *host = RPageHost::Get();
    if (host && !name.isEmpty() && host->FindEditorForFile(name)) {
        ShowError(QStringLiteral(
            "Could not export to file because the file is already open in the editor."));
        ComboFileName->setFocus();
        return false;
    }
    // ShowMessageBox returns the index of the pressed button; anything other than 0, the Yes
    // button, abandons the export.
    if (QFileInfo::exists(name) &&
        ShowMessageBox(4,
                       QStringLiteral("'") + name +
                           QStringLiteral("' already exists.\nWould you like to replace it?"),
                       RMessageButton(QStringLiteral("&Yes"), 0),
                       RMessageButton(QStringLiteral("&No"), 1)) != 0)
        return false;

    // Moves the name to the front of the history without duplicates and trims the list to
    // fileHistoryMaximum entries, at least one. With [a, b, c] and a maximum of 3, exporting b
    // gives [b, a, c], while exporting d instead gives [d, a, b].
    if (RExportDialogState *s = ExportDialogStateBlock()) {
        s->fileHistory.removeAll(name);
        s->fileHistory.prepend(name);
        while (s->fileHistory.size() > std::max(1, int(s->fileHistoryMaximum)))
            s->fileHistory.removeLast();
    }
    if (gConfig) {
        const int type = GetType();
        // The range preference is stored only when a selection existed, since otherwise the File
        // choice was forced, not picked.
        if (page && page->GetSelectionSize() > 0)
            gConfig->ExportUseSelection = RadioSelection->isChecked() ? 1 : 0;
        // The address mode is stored only while its radios are enabled, so types that grey them
        // out leave the saved mode untouched.
        if (type > EXPORT_BINARYTEXT && RadioZero->isEnabled())
            gConfig->ExportAddressMode = RadioCustom->isChecked() ? 2 : RadioStart->isChecked() ? 1 : 0;
        // Bytes per row go to the slot that RowSlot assigns to this type's group.
        gConfig->ExportBytesPerRow[RowSlot(type)] = EditWidth->value();
        gConfig->ExportCustomAddress = EditCustom->text();
        if (type >= EXPORT_INTEL8 && type <= EXPORT_S37) {
            gConfig->ExportIntelHexAddressMode = RadioIntelHexAddressBytes->isChecked() ? 0 : 1;
            gConfig->ExportMotorolaHexAddressMode = RadioMotorolaHexAddressBytes->isChecked() ? 0 : 1;
        }
        gConfig->HexTextSpaces = CheckHexTextSpaces->isChecked() ? 1 : 0;
        gConfig->HexTextLinefeeds = CheckHexTextLinefeeds->isChecked() ? 1 : 0;
    }
    // accept() ends in done, which saves the window size and the Options expansion.
    accept();
    return true;
}

void TFormExport::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonExport)
        AcceptExport();
    else if (button == ButtonCancel)
        reject();
    else if (button == ButtonHelp)
        on_ActionHelp_triggered();
}

void TFormExport::on_ActionHelp_triggered()
{
    if (RPageHost::Get())
        RPageHost::Get()->ShowHelpTopic(QStringLiteral("ImportExport"));
}

void TFormExport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ComboFileName->setFocus();
}

void TFormExport::closeEvent(QCloseEvent *event)
{
    // No closing under an export in progress.
    RProgress *gui = RProgress::GetGui();
    if (gui && gui->IsRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormExport::done(int result)
{
    // Export, Cancel, Escape and the close button all end here, so the size
    // and the Options group are kept however the dialog was left.
    if (RExportDialogState *s = ExportDialogStateBlock()) {
        s->width = width();
        s->height = height();
        s->optionsExpanded = GroupOptions->expanded ? 1 : 0;
    }
    QDialog::done(result);
}
