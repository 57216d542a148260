// The Page Setup dialog: printer font, bytes per row, header and footer
// texts with their code menu, margins in inches or centimetres, and the
// platform's printer set-up.
#include "tools/TFormPageSetup.h"

#include "base/text/RFormat.h"
#include "base/threads/RMessages.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "config/RStateBlocks.h"
#include "page/RPageHost.h"
#include "tools/RPageSetupSettings.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Turning off auto-default keeps Enter from pressing whichever button has focus, so only OK, made
// the default in BuildControls, answers Enter.
QPushButton *PageSetupButton(QWidget *parent, const char *name, const char *text)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// A status tip of "1" marks the edit as one that takes header and footer codes, and
// On_MenuInsert_triggered inserts only into edits marked this way. The margin edits get no mark
// and are capped at 50 pixels wide.
QLineEdit *PageSetupEdit(QWidget *parent, const char *name, bool codeTarget)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Only header and footer edits are code targets; the edit is widened so that a whole sample
    // code string fits.
    if (codeTarget) {
        e->setStatusTip(QStringLiteral("1"));
        // Room for a typical header code whole.
        FitLineEditToText(e, QStringLiteral("Page %p of %P"));
    }
    else
        e->setMaximumWidth(50);
    return e;
}

QLabel *PageSetupLabel(QWidget *parent, const char *name, const char *text)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Each row holds the menu action's object name, its menu text with its accelerator, and the code
// it inserts. BuildControls copies the code into the action's status tip, where
// On_MenuInsert_triggered reads it.
const char *const kPageSetupCodes[12][3] = {
    {"ActionInsertFileName", "&File Name (%f)", "%f"},
    {"ActionInsertFullPath", "F&ull Path (%F)", "%F"},
    {"ActionInsertCurrentPage", "&Current Page (%p)", "%p"},
    {"ActionInsertTotalPages", "&Total Pages (%P)", "%P"},
    {"ActionInsertFileTimeAM", "File Time - &AM/PM (%t)", "%t"},
    {"ActionInsertFileTime24", "File Time - &24 Hours (%T)", "%T"},
    {"ActionInsertFileDateS", "File &Date - Short (%d)", "%d"},
    {"ActionInsertFileDateL", "File Date - &Long (%D)", "%D"},
    {"ActionInsertCurrentTimeAM", "Current Ti&me - AM/PM (%ct)", "%ct"},
    {"ActionInsertCurrentTime24", "Current Time - 2&4 Hour (%cT)", "%cT"},
    {"ActionInsertCurrentDateS", "Current Date - &Short (%cd)", "%cd"},
    {"ActionInsertCurrentDateL", "Cu&rrent Date - Long (%cD)", "%cD"},
};

} // namespace

TFormPageSetup::TFormPageSetup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPageSetup"));
    setWindowTitle(QStringLiteral("Page Setup"));
    resize(531, 288);
    // The controls must exist before the filter installs and connections below, since every
    // control pointer stays null until BuildControls sets it.
    BuildControls();
    auto *help = AddHelpAction(this, QStringLiteral("Help"));
    connect(help, &QAction::triggered, this, &TFormPageSetup::on_ButtonHelp_clicked);
    CenterOnParent(this);
    ClearWindowIcon(this);
    // The filter records whichever of these edits last took focus as insertTarget. The margin
    // edits are listed too, but they lack the code mark, so the Insert menu does nothing while one
    // of them is the target.
    for (QLineEdit *e : {EditHeaderLeft, EditHeaderCenter, EditHeaderRight, EditFooterLeft,
                         EditFooterCenter, EditFooterRight, EditMarginTop, EditMarginLeft,
                         EditMarginRight, EditMarginBottom})
        e->installEventFilter(this);
    // The menu's triggered signal carries the chosen action, so one slot serves all twelve codes.
    connect(MenuInsert, &QMenu::triggered, this, &TFormPageSetup::On_MenuInsert_triggered);
    connect(ButtonFont, &QPushButton::clicked, this, &TFormPageSetup::on_ButtonFont_clicked);
    connect(RadioInches, &QRadioButton::clicked, this, &TFormPageSetup::on_RadioInches_clicked);
    connect(RadioCm, &QRadioButton::clicked, this, &TFormPageSetup::on_RadioCm_clicked);
    connect(ButtonOk, &QPushButton::clicked, this, &TFormPageSetup::on_ButtonOk_clicked);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormPageSetup::on_ButtonCancel_clicked);
    connect(ButtonPrint, &QPushButton::clicked, this, &TFormPageSetup::on_ButtonPrint_clicked);
    connect(ButtonPrintPreview, &QPushButton::clicked, this,
            &TFormPageSetup::on_ButtonPrintPreview_clicked);
    connect(ButtonPrinterSetup, &QPushButton::clicked, this,
            &TFormPageSetup::on_ButtonPrinterSetup_clicked);
    connect(ButtonHelp, &QPushButton::clicked, this, &TFormPageSetup::on_ButtonHelp_clicked);
}

TFormPageSetup::~TFormPageSetup() = default;

void TFormPageSetup::BuildControls()
{
    auto *outer = new QHBoxLayout(this);
    Frame = new RFrame(this);
    Frame->setFrameShape(QFrame::StyledPanel);
    Frame->setFrameShadow(QFrame::Raised);
    auto *left = new QVBoxLayout(Frame);

    auto *general = new QGroupBox(QStringLiteral("General"), Frame);
    general->setObjectName(QStringLiteral("GroupGeneral"));
    auto *gl = new QHBoxLayout(general);
    gl->addWidget(PageSetupLabel(general, "LabelFont", "Font:"));
    ButtonFont = PageSetupButton(general, "ButtonFont", "Courier 10");
    gl->addWidget(ButtonFont);
    gl->addSpacing(12);
    gl->addWidget(PageSetupLabel(general, "LabelWidth", "Bytes Per Row:"));
    SpinWidth = new QSpinBox(general);
    SpinWidth->setObjectName(QStringLiteral("SpinWidth"));
    // The spin box clamps typed values to 1..255 before StoreValues reads them.
    SpinWidth->setRange(1, 255);
    gl->addWidget(SpinWidth);
    gl->addStretch(1);
    left->addWidget(general);

    auto *header = new QGroupBox(QStringLiteral("Header and Footer"), Frame);
    header->setObjectName(QStringLiteral("GroupHeader"));
    auto *hl = new QHBoxLayout(header);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(1);
    // Each pair is a column label's object name and its text; the labels go in row 0, columns 1 to
    // 3, above the edits.
    const char *heads[3][2] = {{"LabelLeft", "Left"}, {"LabelCenter", "Center"},
                               {"LabelRight", "Right"}};
    for (int i = 0; i < 3; ++i) {
        QLabel *l = PageSetupLabel(header, heads[i][0], heads[i][1]);
        QFont f = l->font();
        f.setItalic(true);
        l->setFont(f);
        grid->addWidget(l, 0, i + 1);
    }
    QLabel *lh = PageSetupLabel(header, "LabelHeader", "Header:");
    grid->addWidget(lh, 1, 0);
    EditHeaderLeft = PageSetupEdit(header, "EditHeaderLeft", true);
    EditHeaderCenter = PageSetupEdit(header, "EditHeaderCenter", true);
    EditHeaderRight = PageSetupEdit(header, "EditHeaderRight", true);
    CheckHeaderLine = new QCheckBox(QStringLiteral("Show Line"), header);
    CheckHeaderLine->setObjectName(QStringLiteral("CheckHeaderLine"));
    QLabel *lf = PageSetupLabel(header, "LabelFooter", "Footer:");
    EditFooterLeft = PageSetupEdit(header, "EditFooterLeft", true);
    EditFooterCenter = PageSetupEdit(header, "EditFooterCenter", true);
    EditFooterRight = PageSetupEdit(header, "EditFooterRight", true);
    CheckFooterLine = new QCheckBox(QStringLiteral("Show Line"), header);
    CheckFooterLine->setObjectName(QStringLiteral("CheckFooterLine"));
    grid->addWidget(EditHeaderLeft, 1, 1);
    grid->addWidget(EditHeaderCenter, 1, 2);
    grid->addWidget(EditHeaderRight, 1, 3);
    grid->addWidget(CheckHeaderLine, 1, 4);
    grid->addWidget(lf, 2, 0);
    grid->addWidget(EditFooterLeft, 2, 1);
    grid->addWidget(EditFooterCenter, 2, 2);
    grid->addWidget(EditFooterRight, 2, 3);
    grid->addWidget(CheckFooterLine, 2, 4);
    hl->addLayout(grid, 1);
    ButtonInsert = PageSetupButton(header, "ButtonInsert", "&Insert");
    // The menu belongs to the dialog and is only attached to the Insert button, so the button pops
    // it up without owning it.
    MenuInsert = new QMenu(this);
    for (const auto &code : kPageSetupCodes) {
        QAction *a = MenuInsert->addAction(QString::fromUtf8(code[1]));
        a->setObjectName(QString::fromLatin1(code[0]));
        a->setStatusTip(QString::fromLatin1(code[2]));
    }
    ButtonInsert->setMenu(MenuInsert);
    hl->addWidget(ButtonInsert, 0, Qt::AlignVCenter);
    left->addWidget(header);

    auto *margins = new QGroupBox(QStringLiteral("Margins"), Frame);
    margins->setObjectName(QStringLiteral("GroupMargins"));
    auto *ml = new QGridLayout(margins);
    EditMarginTop = PageSetupEdit(margins, "EditMarginTop", false);
    EditMarginLeft = PageSetupEdit(margins, "EditMarginLeft", false);
    EditMarginRight = PageSetupEdit(margins, "EditMarginRight", false);
    EditMarginBottom = PageSetupEdit(margins, "EditMarginBottom", false);
    ml->addWidget(PageSetupLabel(margins, "LabelMarginTop", "Top:"), 0, 2, Qt::AlignRight);
    ml->addWidget(EditMarginTop, 0, 3);
    ml->addWidget(PageSetupLabel(margins, "LabelMarginLeft", "Left:"), 1, 0, Qt::AlignRight);
    ml->addWidget(EditMarginLeft, 1, 1);
    ml->addWidget(PageSetupLabel(margins, "LabelMarginRight", "Right:"), 1, 4, Qt::AlignRight);
    ml->addWidget(EditMarginRight, 1, 5);
    ml->addWidget(PageSetupLabel(margins, "LabelMarginBottom", "Bottom:"), 2, 2, Qt::AlignRight);
    ml->addWidget(EditMarginBottom, 2, 3);
    // Column 6 is an empty gap of at least 16 pixels between the margin edits and the Units
    // column.
    ml->setColumnMinimumWidth(6, 16);
    ml->addWidget(PageSetupLabel(margins, "LabelUnits", "Units:"), 0, 7);
    RadioInches = new QRadioButton(QStringLiteral("inches"), margins);
    RadioInches->setObjectName(QStringLiteral("RadioInches"));
    RadioCm = new QRadioButton(QStringLiteral("cm"), margins);
    RadioCm->setObjectName(QStringLiteral("RadioCm"));
    ml->addWidget(RadioInches, 1, 7);
    ml->addWidget(RadioCm, 2, 7);
    ml->setColumnStretch(8, 1);
    left->addWidget(margins);
    outer->addWidget(Frame, 1);

    auto *buttons = new QVBoxLayout;
    ButtonOk = PageSetupButton(this, "ButtonOk", "&OK");
    ButtonOk->setDefault(true);
    ButtonCancel = PageSetupButton(this, "ButtonCancel", "&Cancel");
    ButtonPrinterSetup = PageSetupButton(this, "ButtonPrinterSetup", "&Print Setup...");
    ButtonHelp = PageSetupButton(this, "ButtonHelp", "&Help");
    ButtonPrintPreview = PageSetupButton(this, "ButtonPrintPreview", "Print Previe&w...");
    ButtonPrint = PageSetupButton(this, "ButtonPrint", "P&rint...");
    for (QPushButton *b : {ButtonOk, ButtonCancel, ButtonPrinterSetup, ButtonHelp})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(ButtonPrintPreview);
    buttons->addWidget(ButtonPrint);
    outer->addLayout(buttons);

    // The tab chain follows this list from the font button to Print.
    QWidget *order[] = {ButtonFont,     SpinWidth,        EditHeaderLeft,     EditHeaderCenter,
                        EditHeaderRight, CheckHeaderLine, EditFooterLeft,     EditFooterCenter,
                        EditFooterRight, CheckFooterLine, ButtonInsert,       EditMarginTop,
                        EditMarginLeft, EditMarginRight,  EditMarginBottom,   RadioInches,
                        RadioCm,        ButtonOk,         ButtonCancel,       ButtonPrinterSetup,
                        ButtonHelp,     ButtonPrintPreview, ButtonPrint};
    // Starting at 1 links each widget to the one before it, so the 23 widgets give 22 setTabOrder
    // calls.
    for (size_t i = 1; i < sizeof order / sizeof order[0]; ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Units 1 divides the twips by the per-centimetre constant; any other value divides by the
// per-inch one. The result is printed with two decimals, and a comma is turned into a period so
// the text always uses a period.
QString TFormPageSetup::FormatMargin(int twips, int units)
{
    const float value = float(twips) / (units == 1 ? float(kTwipsPerCm) : float(kTwipsPerInch));
    QString text = QString::asprintf("%.2f", double(value));
    const int comma = int(text.indexOf(QLatin1Char(',')));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    return text;
}

// An empty or blank text means a margin of 0, while a text that is not a valid number gives -1,
// which StoreValues treats as a refusal.
int TFormPageSetup::ParseMargin(const QString &text, int units)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    if (!IsValidDouble(t))
        return -1;
    // The number is scaled from the chosen units to twips and then truncated toward zero by the
    // int conversion below. Negative values pass as long as they stay in range.
    const double twips = StringToDouble(t) * (units == 1 ? kTwipsPerCm : kTwipsPerInch);
    // Beyond the stored range a margin is no usable value either.
    if (!std::isfinite(twips) || twips > 2147483647.0 || twips < -2147483648.0)
        return -1;
    return int(twips);
}

void TFormPageSetup::LoadValues()
{
    // The settings store margins in the order top, right, bottom, left at indices 0 to 3. The
    // edits below are filled in that order, and StoreValues and ConvertUnits use the same order.
    const RPageSetupState &s = PageSetupSettings();
    const QFont font = PageSetupPrinterFont();
    ButtonFont->setText(font.family() + QLatin1Char(' ') + QString::number(font.pointSize()));
    SpinWidth->setValue(PageSetupBytesPerRow());
    QLineEdit *texts[6] = {EditHeaderLeft, EditHeaderCenter, EditHeaderRight,
                           EditFooterLeft, EditFooterCenter, EditFooterRight};
    for (int i = 0; i < 6; ++i)
        texts[i]->setText(s.texts[i]);
    EditMarginTop->setText(FormatMargin(s.margins[0], s.units));
    EditMarginRight->setText(FormatMargin(s.margins[1], s.units));
    EditMarginBottom->setText(FormatMargin(s.margins[2], s.units));
    EditMarginLeft->setText(FormatMargin(s.margins[3], s.units));
    RadioInches->setChecked(s.units == 0);
    RadioCm->setChecked(s.units == 1);
    CheckHeaderLine->setChecked(s.headerLine != 0);
    CheckFooterLine->setChecked(s.footerLine != 0);
    // Input palettes are fixed only after every control has its value.
    FixInputPalettes(this);
}

// Every control is checked before anything is written, so a refusal leaves the settings as they
// were. The checks run in order: width, then the six texts, then the four margins, and the first
// failure stops the rest.
int TFormPageSetup::StoreValues()
{
    RPageSetupState &s = PageSetupSettings();
    // The helper shows the message, moves focus to the offending control and returns 0, the
    // refused result.
    auto refuse = [this](QWidget *control, const char *text) {
        ShowError(QString::fromLatin1(text));
        control->setFocus();
        return 0;
    };
    const int width = SpinWidth->value();
    if (width < 1 || width > 1024)
        return refuse(SpinWidth, "Bytes per row out of range.");
    QLineEdit *texts[6] = {EditHeaderLeft, EditHeaderCenter, EditHeaderRight,
                           EditFooterLeft, EditFooterCenter, EditFooterRight};
    static const char *const textErrors[6] = {
        "Header left contains invalid character codes.",
        "Header center contains invalid character codes.",
        "Header right contains invalid character codes.",
        "Footer left contains invalid character codes.",
        "Footer center contains invalid character codes.",
        "Footer right contains invalid character codes."};
    for (int i = 0; i < 6; ++i) {
        int error = 0;
        // The text is expanded only to get its error flag; the expanded result is thrown away.
        ExpandHeaderFooter(texts[i]->text(), 0, 0, &error);
        if (error)
            return refuse(texts[i], textErrors[i]);
    }
    QLineEdit *margins[4] = {EditMarginTop, EditMarginRight, EditMarginBottom, EditMarginLeft};
    static const char *const marginErrors[4] = {
        "Margin top contains invalid value.", "Margin right contains invalid value.",
        "Margin bottom contains invalid value.", "Margin left contains invalid value."};
    int values[4];
    for (int i = 0; i < 4; ++i) {
        // Margins are parsed in the units already held in the settings; ConvertUnits keeps those
        // units in step with what the edits show.
        values[i] = ParseMargin(margins[i]->text(), s.units);
        if (values[i] == -1)
            return refuse(margins[i], marginErrors[i]);
    }
    s.bytesPerRow = width;
    for (int i = 0; i < 6; ++i)
        s.texts[i] = texts[i]->text();
    for (int i = 0; i < 4; ++i)
        s.margins[i] = values[i];
    s.headerLine = CheckHeaderLine->isChecked() ? 1 : 0;
    s.footerLine = CheckFooterLine->isChecked() ? 1 : 0;
    return 1;
}

// The chosen font goes into the settings at once, so Cancel does not undo it. A dismissed font
// dialog changes nothing.
void TFormPageSetup::on_ButtonFont_clicked()
{
    bool ok = false;
    const QFont font =
        GetFont(&ok, PageSetupPrinterFont(), this, QStringLiteral("Change Printer Font"));
    if (!ok)
        return;
    SetPageSetupPrinterFont(font);
    ButtonFont->setText(font.family() + QLatin1Char(' ') + QString::number(font.pointSize()));
}

// Each edit is parsed in the old units before s.units changes, then reformatted in the new ones. A
// margin that fails to parse comes back as 0. The unit change stays in the settings even if the
// dialog is later cancelled.
void TFormPageSetup::ConvertUnits(int units)
{
    RPageSetupState &s = PageSetupSettings();
    QLineEdit *margins[4] = {EditMarginTop, EditMarginRight, EditMarginBottom, EditMarginLeft};
    int values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = ParseMargin(margins[i]->text(), s.units);
    s.units = units;
    for (int i = 0; i < 4; ++i)
        margins[i]->setText(FormatMargin(values[i] == -1 ? 0 : values[i], units));
}

void TFormPageSetup::on_RadioInches_clicked()
{
    ConvertUnits(0);
}

void TFormPageSetup::on_RadioCm_clicked()
{
    ConvertUnits(1);
}

void TFormPageSetup::Accept(int code)
{
    // The result code is set only after the values are stored, so a refused control keeps the
    // dialog open and leaves resultCode unchanged.
    if (StoreValues() != 1)
        return;
    // ShowPageSetup reads this value: 0 for OK, 1 to print and 2 to preview.
    resultCode = code;
    accept();
}

void TFormPageSetup::on_ButtonOk_clicked()
{
    Accept(0);
}

void TFormPageSetup::on_ButtonCancel_clicked()
{
    reject();
}

void TFormPageSetup::on_ButtonPrint_clicked()
{
    Accept(1);
}

void TFormPageSetup::on_ButtonPrintPreview_clicked()
{
    Accept(2);
}

void TFormPageSetup::on_ButtonPrinterSetup_clicked()
{
    QPrinter *printer = GetPrinter();
    RPageSetupState &s = PageSetupSettings();
    // QMarginsF takes left, top, right, bottom, so the stored indices 3, 0, 1, 2 are passed in
    // that order. Each value is twips divided by 1440 to give inches; for example, 720 becomes
    // 0.5. The stored settings are passed, not the current text of the edits.
    printer->setPageMargins(QMarginsF(s.margins[3] / 1440.0, s.margins[0] / 1440.0,
                                      s.margins[1] / 1440.0, s.margins[2] / 1440.0),
                            QPageLayout::Inch);
    // The platform dialog is parented to the dialog's parent when there is one, and to this dialog
    // otherwise.
    QPageSetupDialog dialog(printer, parentWidget() ? parentWidget() : this);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // After an accepted set-up, the orientation and margins are read back from the printer, and
    // the margins are converted to whole twips with any fraction dropped.
    const QPageLayout layout = printer->pageLayout();
    s.orientation = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
    const QMarginsF m = layout.margins(QPageLayout::Inch);
    s.margins[0] = int(m.top() * 1440);
    s.margins[1] = int(m.right() * 1440);
    s.margins[2] = int(m.bottom() * 1440);
    s.margins[3] = int(m.left() * 1440);
    // Reloading fills every control from the settings again, so any unstored edits in the dialog,
    // header texts included, are replaced.
    LoadValues();
}

void TFormPageSetup::on_ButtonHelp_clicked()
{
    if (RPageHost::Get())
        RPageHost::Get()->ShowHelpTopic(QStringLiteral("PageSetup"));
}

void TFormPageSetup::On_MenuInsert_triggered(QAction *action)
{
    // Codes go only into the last focused edit, and only if it carries the code mark.
    if (!action || !insertTarget || insertTarget->statusTip() != QLatin1String("1"))
        return;
    // The code is placed at the cursor and replaces any selected text, and focus returns to the
    // edit so typing can go on.
    insertTarget->insert(action->statusTip());
    insertTarget->setFocus();
}

bool TFormPageSetup::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus arrival is recorded. Moving focus on to the Insert button leaves insertTarget on
    // the last edit, which lets the menu still find its target. The event is never consumed.
    if (event->type() == QEvent::FocusIn)
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            insertTarget = edit;
    return QDialog::eventFilter(watched, event);
}

void TFormPageSetup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set after the base show, so OK rather than the first tab stop starts with focus
    // each time the dialog opens.
    ButtonOk->setFocus();
}

void ShowPageSetup()
{
    // The one dialog object is reused, and it is reloaded from the settings on each run so that it
    // shows what was last stored.
    TFormPageSetup *dialog = EnsurePageSetup();
    dialog->LoadValues();
    // The test hook, when set, runs in place of the modal exec.
    const int result = TFormPageSetup::ExecHook ? TFormPageSetup::ExecHook(dialog) : dialog->exec();
    if (result != QDialog::Accepted)
        return;
    // Only an accepted run reaches this point. A code of 1 prints through the dialog's own print
    // state, 2 opens the preview, and 0 (OK) only keeps the stored values.
    if (dialog->resultCode == 1)
        PrintDocument(dialog);
    else if (dialog->resultCode == 2)
        ShowPrintPreview();
}
