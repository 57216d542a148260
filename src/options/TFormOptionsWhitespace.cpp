// The whitespace symbols dialog.
#include "options/TFormOptionsWhitespace.h"
#include "options/ROptionsSubDialog.h"

#include "config/RConfig.h"
#include "options/TFormOptions.h"
#include "tools/TFormInsertSymbol.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RToolButton.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shared by every whitespace dialog. Being a QPointer, it becomes null if the chooser is
// destroyed, and SymbolChooser then builds a new one.
QPointer<TFormInsertSymbol> gWhitespaceChooser;

// Row i here is also index i into Symbols, SymbolButtons and the defaults from RConfig, so the
// order must match all three.
const char *const kWhitespaceRows[10] = {
    "Spaces",
    "Tabs",
    "Unix Linefeeds (LF)",
    "DOS Linefeeds (CRLF)",
    "Mac Linefeeds (CR)",
    "NEL (EBCDIC)",
    "Form Feed (U+000C)",
    "Line Separator (U+2028)",
    "Paragraph Separator (U+2029)",
    "Word Wrap Indicator",
};

} // namespace

TFormOptionsWhitespace::TFormOptionsWhitespace(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormOptionsWhitespace"));
    setWindowTitle(tr("Change Whitespace Symbols"));
    resize(467, 270);
    QVBoxLayout *top = nullptr;
    QVBoxLayout *inner = BeginOptionsSubDialog(this, top, Frame);
    TreeWhitespace = new QTreeWidget(Frame);
    TreeWhitespace->setObjectName(QStringLiteral("TreeWhitespace"));
    TreeWhitespace->setSortingEnabled(false);
    TreeWhitespace->setRootIsDecorated(false);
    TreeWhitespace->setHeaderLabels({tr("Whitespace Type"), tr("Symbol")});
    // The first column takes the spare width, and the symbol column stays 110 pixels wide so the
    // button (at most 100 wide) fits inside it.
    TreeWhitespace->header()->setStretchLastSection(false);
    TreeWhitespace->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    TreeWhitespace->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    TreeWhitespace->header()->resizeSection(1, 110);
    inner->addWidget(TreeWhitespace);
    // Every row's button is connected to one shared slot, which finds its row by comparing
    // sender() with SymbolButtons.
    for (int i = 0; i < 10; ++i) {
        auto *item = new QTreeWidgetItem(TreeWhitespace);
        item->setText(0, tr(kWhitespaceRows[i]));
        auto *button = new RToolButton(TreeWhitespace);
        button->setObjectName(QStringLiteral("ButtonSymbol%1").arg(i));
        button->setMaximumWidth(100);
        button->setMinimumWidth(60);
        TreeWhitespace->setItemWidget(item, 1, button);
        connect(button, &QToolButton::clicked, this,
                &TFormOptionsWhitespace::On_ButtonSymbol_clicked);
        SymbolButtons[i] = button;
    }
    EndOptionsSubDialog(this, top, Frame,
                        {ButtonBox, ButtonOk, ButtonCancel, ButtonHelp, ActionHelp});
}

TFormOptionsWhitespace::~TFormOptionsWhitespace() = default;

void TFormOptionsWhitespace::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The symbol buttons make the rows taller than text rows: grow the
    // dialog once so all ten show without scrolling.
    TreeWhitespace->doItemsLayout();
    // Adds up the real height of each row. For example, ten rows of 26 pixels against a 200 pixel
    // viewport leave 60 missing, so the dialog grows by 62.
    int rows = 0;
    for (int i = 0; i < TreeWhitespace->topLevelItemCount(); ++i)
        rows += TreeWhitespace->visualItemRect(TreeWhitespace->topLevelItem(i)).height();
    const int missing = rows - TreeWhitespace->viewport()->height();
    if (missing > 0)
        resize(width(), height() + missing + 2);
}

void TFormOptionsWhitespace::SetSymbols(const int32_t symbols[10], const QFont &chartFont,
                                        RList *charSets)
{
    // Copies exactly ten codes, so the caller's array must hold at least ten. The font and
    // character sets are kept only to pass to the chooser.
    std::copy(symbols, symbols + 10, Symbols);
    ChartFont = chartFont;
    CharSets = charSets;
    UpdateButtons();
}

// Returns Symbols as it stands. The symbol slot writes each chooser pick into Symbols at once, so
// the result is the same whether or not this dialog was accepted.
void TFormOptionsWhitespace::GetSymbols(int32_t symbols[10]) const
{
    std::copy(Symbols, Symbols + 10, symbols);
}

void TFormOptionsWhitespace::UpdateButtons()
{
    for (int i = 0; i < 10; ++i) {
        // The whole code point: one above U+FFFF needs its surrogate pair.
        const char32_t code = char32_t(Symbols[i]);
        // The code is passed as one UCS-4 unit, so a code above U+FFFF still shows as a single
        // character.
        SymbolButtons[i]->setText(QString::fromUcs4(&code, 1));
    }
}

TFormInsertSymbol *TFormOptionsWhitespace::SymbolChooser(QWidget *parent)
{
    // The parent passed on the first call is kept; later calls return the existing chooser and
    // ignore their parent.
    if (!gWhitespaceChooser)
        gWhitespaceChooser = new TFormInsertSymbol(
            parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
    return gWhitespaceChooser;
}

void TFormOptionsWhitespace::On_ButtonSymbol_clicked(bool)
{
    // If sender() is not one of the row buttons, for example when the slot is called directly,
    // index stays -1 and nothing happens.
    int index = -1;
    for (int i = 0; i < 10; ++i)
        if (SymbolButtons[i] == sender())
            index = i;
    if (index < 0)
        return;
    TFormInsertSymbol *chooser = SymbolChooser(this);
    // The chooser is shared, so it is set up again on every click. Its selection is cleared before
    // the row's current code is selected.
    chooser->Setup(101, ChartFont, CharSets);
    chooser->SetSelectedCell(-1);
    chooser->SelectCode(Symbols[index]);
    if (TFormOptions::ExecSubDialog(chooser) == QDialog::Accepted) {
        // A reset restores only this row's default and leaves the other nine codes alone.
        if (chooser->resetFlag) {
            int32_t defaults[10];
            RConfig::GetDefaultWhitespaceSymbols(defaults);
            Symbols[index] = defaults[index];
        } else {
            const int code = chooser->GetSelectedChar();
            // A code of 0 or less leaves the symbol unchanged.
            if (code > 0)
                Symbols[index] = code;
        }
    }
    // Runs even when the chooser was cancelled, which simply redraws the unchanged codes.
    UpdateButtons();
}

void TFormOptionsWhitespace::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonOk)
        accept();
    else if (button == ButtonCancel)
        reject();
    else if (button == ButtonHelp)
        on_ActionHelp_triggered();
}

void TFormOptionsWhitespace::on_ActionHelp_triggered()
{
    ShowWidgetHelpTopic("OptionsTextEditor");
}
