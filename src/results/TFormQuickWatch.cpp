/*
 * Builds the Quick Watch dialog in code and evaluates a single expression in a debugged program
 * through a watch program the dialog owns. ShowQuickWatch must run first on each opening: it
 * stores the debugged program, clears the previous expression and may copy the page selection into
 * the box. Evaluate and the Evaluate button then compile the expression into the watch program and
 * bind the results grid to it and to the debugged program's page. Column layout, window size, the
 * Show Local Variables flag and the expression history live in one shared state record, which
 * ReadState and WriteState move to and from the configuration stream.
 */
#include "results/TFormQuickWatch.h"

#include "base/containers/RList.h"
#include "base/containers/RStringList.h"
#include "base/threads/RMessages.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "document/RTextConvert.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariableRows.h"
#include "page/TFormEdit.h"
#include "results/RDebugPanelHooks.h"
#include "results/RTemplateView.h"
#include "results/TFormWatches.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Largest selection, in bytes, that TakeSelection copies into the box; a 2000-byte selection, for
// instance, leaves the box as it was.
constexpr int kMaxQuickWatchSelection = 1024;

// Built once on first use and returned by reference, so every empty-expression error shows the
// same text.
const QString &EmptyExpressionText()
{
    static const QString text = QStringLiteral("Please enter an expression.");
    return text;
}

} // namespace

// Every widget gets its object name before connectSlotsByName runs near the end, because that call
// connects each on_<objectName>_<signal> slot by those names; a widget created after it would
// leave its slot unconnected.
TFormQuickWatch::TFormQuickWatch(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormQuickWatch"));
    resize(469, 297);
    setWindowTitle(QStringLiteral("Quick Watch"));
    verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(4, 4, 4, 4);
    Frame = new RFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setFrameShape(QFrame::StyledPanel);
    Frame->setFrameShadow(QFrame::Raised);
    verticalLayout = new QVBoxLayout(Frame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(4, 4, 4, 4);
    gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    LabelExpression = new QLabel(QStringLiteral("Expression:"), Frame);
    LabelExpression->setObjectName(QStringLiteral("LabelExpression"));
    ComboExpression = new QComboBox(Frame);
    ComboExpression->setObjectName(QStringLiteral("ComboExpression"));
    ComboExpression->setEditable(true);
    ComboExpression->setInsertPolicy(QComboBox::NoInsert);
    ComboExpression->setMinimumContentsLength(10);
    ComboExpression->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ButtonEvaluate = new QPushButton(QStringLiteral("&Evaluate"), Frame);
    ButtonEvaluate->setObjectName(QStringLiteral("ButtonEvaluate"));
    ButtonEvaluate->setDefault(true);
    ButtonAddWatch = new QPushButton(QStringLiteral("Add Watch"), Frame);
    ButtonAddWatch->setObjectName(QStringLiteral("ButtonAddWatch"));
    gridLayout->addWidget(LabelExpression, 0, 0);
    gridLayout->addWidget(ComboExpression, 0, 1);
    gridLayout->addWidget(ButtonEvaluate, 0, 2);
    gridLayout->addWidget(ButtonAddWatch, 0, 3);
    verticalLayout->addLayout(gridLayout);
    GridWatches = new RTemplateView(Frame);
    GridWatches->setObjectName(QStringLiteral("GridWatches"));
    GridWatches->setContextMenuPolicy(Qt::CustomContextMenu);
    verticalLayout->addWidget(GridWatches);
    verticalLayout_2->addWidget(Frame);
    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    verticalLayout_2->addWidget(ButtonBox);
    setTabOrder(ComboExpression, ButtonEvaluate);
    setTabOrder(ButtonEvaluate, ButtonAddWatch);
    setTabOrder(ButtonAddWatch, GridWatches);

    ActionHelp = AddHelpAction(this, QStringLiteral("Help"));
    ActionExportCSV = new QAction(QStringLiteral("Export CS&V..."), this);
    ActionExportCSV->setObjectName(QStringLiteral("ActionExportCSV"));
    ActionShowLocalVariables = new QAction(QStringLiteral("&Show Local Variables"), this);
    ActionShowLocalVariables->setObjectName(QStringLiteral("ActionShowLocalVariables"));
    ActionShowLocalVariables->setCheckable(true);

    ClearWindowIcon(this);
    ButtonClose = SetDialogButtons(this, ButtonBox, QStringLiteral("&Close"), QString(),
                                   QStringLiteral("&Help"), nullptr, &ButtonHelp);
    // Return in the expression box evaluates; it must not close the dialog.
    ButtonClose->setDefault(false);
    ButtonClose->setAutoDefault(false);
    ButtonHelp->setAutoDefault(false);
    // Owned by the dialog and deleted in the destructor; it holds the Quick Watch expression,
    // apart from the debugged program.
    watchProgram = new RCompile;

    // The grid is handed the addresses of the state record's fields, so it works on the shared
    // record directly rather than on a copy.
    RQuickWatchState &s = State();
    GridWatches->SetColumnState(7, s.columns.widths, s.columns.formats, &s.startMode,
                                &s.selectMode, &s.wheelSelects, &s.showLocals);
    GridWatches->watchMode = 1;
    GridWatches->watchNamesEditable = 0;
    ActionShowLocalVariables->setChecked(s.showLocals != 0);
    // Connected by hand because a slot whose name starts with On_ is not matched by
    // connectSlotsByName.
    connect(ComboExpression->lineEdit(), &QLineEdit::returnPressed, this,
            &TFormQuickWatch::On_ComboExpression_returnPressed);
    // A fresh record with zero width or height keeps the 469 by 297 size set above.
    if (s.width > 0 && s.height > 0)
        resize(s.width, s.height);
    CenterOnParent(this);
    QMetaObject::connectSlotsByName(this);
    // Only the box's clicked() reacts to its buttons.
    disconnect(ButtonBox, &QDialogButtonBox::accepted, nullptr, nullptr);
}

// The grid lets go of the watch program before the program is deleted, so it never holds a freed
// program.
TFormQuickWatch::~TFormQuickWatch()
{
    GridWatches->SetSource(nullptr, nullptr, 0);
    delete watchProgram;
}

// State block 40 when it is registered, else a static record that lives as long as the process;
// callers always get a usable reference.
RQuickWatchState &TFormQuickWatch::State()
{
    if (RQuickWatchState *s = RStateBlocks::BuiltIn<RQuickWatchState>(40))
        return *s;
    static RQuickWatchState fallback;
    return fallback;
}

void TFormQuickWatch::ReadState(FILE *stream, int version)
{
    // Read into a copy and committed only when Read returns 0, so a failed read leaves the current
    // settings and history untouched.
    RQuickWatchState read = State();
    if (read.Read(stream, version) == 0)
        State() = read;
}

void TFormQuickWatch::WriteState(FILE *stream, int version)
{
    // The current window size goes into the record first, so the next constructor resizes to it.
    RQuickWatchState &s = State();
    s.width = width();
    s.height = height();
    s.Write(stream, version);
}

QString TFormQuickWatch::Expression() const
{
    return ComboExpression->currentText();
}

void TFormQuickWatch::FillHistory()
{
    RQuickWatchState &s = State();
    // A maximum of zero or less falls back to 64 entries. Adding the stored entries from last to
    // first rebuilds the list in its stored order, newest at index 0, which ShowQuickWatch offers
    // as the last expression.
    RHistoryList history(s.historyMaximum > 0 ? s.historyMaximum : 64);
    for (int i = s.history.size() - 1; i >= 0; --i)
        history.Add(s.history.at(i));
    FillComboBox(ComboExpression, history, true);
}

void TFormQuickWatch::ShowQuickWatch(RCompile *program, const QPalette &palette, const QFont &font,
                                     int showGrid)
{
    GridWatches->setPalette(palette);
    GridWatches->SetShowGrid(showGrid != 0);
    // The row height is recomputed only when the font really changed.
    if (GridWatches->font() != font) {
        GridWatches->setFont(font);
        GridWatches->UpdateRowHeight();
    }
    // The last expression is offered when the box is empty.
    FillHistory();
    if (ComboExpression->currentText().isEmpty() && !State().history.isEmpty())
        ComboExpression->setEditText(State().history.first());
    // The debugged program is stored before Evaluate, which passes it on; the watch program is
    // emptied and evaluated without recompiling, so no row from an earlier opening remains.
    debugged = program;
    SetWatchExpressions(watchProgram, QStringList());
    Evaluate(0);
    // A selection runs at once only when it cannot change the program;
    // otherwise it waits in the box for Evaluate.
    if (TakeSelection() && TFormWatches::IsWatchableExpression(Expression(), true))
        on_ButtonEvaluate_clicked();
    FixInputPalettes(this);
}

int TFormQuickWatch::TakeSelection()
{
    // Works only on the current page with a file behind it; the selected bytes are read from that
    // file.
    TFormEdit *page = RDebugPanelHooks::Page();
    RFile *document = page ? page->GetFile() : nullptr;
    if (!document)
        return 0;
    const Rint64 size = page->GetSelectionSize();
    // Empty selections and ones over the cap give 0 before any read; the cap also keeps the size
    // within int for the buffer.
    if (size < 1 || size > kMaxQuickWatchSelection)
        return 0;
    QByteArray bytes(int(size), '\0');
    // A short read gives 0 and leaves the box unchanged.
    if (document->ReadBytes(page->GetSelectionStart(), size, bytes.data()) != size)
        return 0;
    // The bytes become text through the page's character set and byte order.
    ComboExpression->setEditText(CharsetBytesToString(bytes.constData(), page->GetCharSetIndex(),
                                                      int(size), page->GetEndian()));
    return 1;
}

void TFormQuickWatch::Evaluate(int recompile)
{
    // Recompiles only when asked; the Show Local Variables flag comes from the shared state.
    // Without a debugged program the grid gets no page.
    EvaluateWatchProgram(watchProgram, debugged, recompile != 0, State().showLocals);
    GridWatches->SetSource(debugged ? debugged->Page : nullptr, watchProgram, 0);
}

bool TFormQuickWatch::RequireExpression()
{
    // Only an empty string is refused; a lone space counts as an expression.
    if (!Expression().isEmpty())
        return true;
    ShowError(EmptyExpressionText());
    ComboExpression->setFocus();
    return false;
}

void TFormQuickWatch::on_ButtonEvaluate_clicked()
{
    if (!RequireExpression())
        return;
    // The expression goes to the top of the history.
    const QString text = Expression();
    RQuickWatchState &s = State();
    // The new expression is added after all stored entries, so it lands at the top of the history.
    RHistoryList history(s.historyMaximum > 0 ? s.historyMaximum : 64);
    for (int i = s.history.size() - 1; i >= 0; --i)
        history.Add(s.history.at(i));
    history.Add(text);
    s.history = history.ToStringList();
    FillComboBox(ComboExpression, history, false);
    // Selecting item 0 replaces the edit text; setting the typed text again keeps exactly what the
    // user entered.
    ComboExpression->setCurrentIndex(0);
    ComboExpression->setEditText(text);
    // Only this one expression goes into the watch program, and it is recompiled.
    SetWatchExpressions(watchProgram, QStringList{text});
    Evaluate(1);
    // A single result opens its members.
    RList *rows = GridWatches->GetRows();
    // Row 0 is expanded only when the grid has rows, and the grid is refreshed only when the
    // expansion reports a result above zero.
    if (rows && rows->Count > 0 && RVariableRows::ExpandRowIfPossible(watchProgram, rows, 0, 0) > 0)
        GridWatches->Refresh();
}

void TFormQuickWatch::On_ComboExpression_returnPressed()
{
    on_ButtonEvaluate_clicked();
}

void TFormQuickWatch::on_ButtonAddWatch_clicked()
{
    if (!RequireExpression())
        return;
    // The dialog adds no watch itself; the text goes to whatever is connected to OnWatchAdded.
    emit OnWatchAdded(Expression());
}

void TFormQuickWatch::on_ButtonBox_clicked(QAbstractButton *button)
{
    // Close rejects the dialog and Help opens the debugging topic; any other button does nothing.
    if (button == ButtonClose)
        reject();
    else if (button == ButtonHelp)
        ShowWidgetHelpTopic("Debug");
}

void TFormQuickWatch::on_ActionHelp_triggered()
{
    ShowWidgetHelpTopic("Debug");
}

void TFormQuickWatch::on_ActionShowLocalVariables_triggered(bool checked)
{
    // The flag is stored in the shared state and the grid is evaluated again without recompiling.
    State().showLocals = checked ? 1 : 0;
    Evaluate(0);
}

void TFormQuickWatch::on_GridWatches_customContextMenuRequested(const QPoint &pos)
{
    // The menu is built once and kept; the copy, format and local-variable actions are brought up
    // to date each time it opens.
    if (!contextMenu) {
        contextMenu = new QMenu(this);
        GridWatches->AddCopyMenu(contextMenu);
        contextMenu->addSeparator();
        contextMenu->addMenu(GridWatches->GetDisplayFormatMenu());
        contextMenu->addAction(ActionShowLocalVariables);
    }
    GridWatches->UpdateCopyActions();
    GridWatches->UpdateFormatActions();
    ActionShowLocalVariables->setChecked(State().showLocals != 0);
    PopupMenuAtHeader(GridWatches, contextMenu, pos);
}

void TFormQuickWatch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the expression box with its text selected, so typing replaces the last
    // expression.
    ComboExpression->setFocus();
    ComboExpression->lineEdit()->selectAll();
}
