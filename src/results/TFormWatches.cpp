/*
 * The Watch panel keeps its watches as the variables of a private RCompile. SetWatchExpressions
 * rebuilds that program in order whenever any watch text changes, EvaluateWatchProgram compiles it
 * and evaluates it against the paused program, and Rebind then points the grid at the result.
 * SetDebugContext and On_CallStackActivated drop the cached hover hint and evaluate again. Grid
 * edits, deletions and the Add and Remove actions all go through On_TemplateVariableNameChanged.
 * Hover hints take the identifier or selection under the pointer and refuse texts that could call
 * functions or assign; plain names are looked up directly, and anything else is evaluated in a
 * second program whose last expression and text are cached.
 */
#include "results/TFormWatches.h"

#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "document/RTextConvert.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "lang/interp/RWatches.h"
#include "page/TFormEdit.h"
#include "results/RDebugPanelHooks.h"
#include "results/RTemplateView.h"
#include "ui/RWidgetState.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// The panel the constructor registered last; the destructor clears it only while it still points
// at that panel, so Instance() is null once the panel is gone.
TFormWatches *gWatchesPanel = nullptr;

// Hover and selection texts are bounded so a long line costs nothing.
constexpr int kMaxHintSelection = 512;
// Bounds both the line text fetched and the pointer's byte offset within its line; a pointer
// farther than this from the line start gets no hint.
constexpr int kMaxHintLine = 4096;
// A name before "(" that is longer than this is refused at once, so the comparison with the
// allowed names never handles an unbounded string.
constexpr int kMaxCheckedName = 128;

// Unicode letters and digits plus underscore; the same test finds hover identifiers and the name
// before a call's parenthesis.
bool IsWatchNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Only space and tab count, so a hover expression never runs across a line break.
bool IsWatchBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Matches by pointer identity and gives -1 for a null program, a missing list or a variable that
// is not a watch (such as a member row's). The index lines up with WatchTexts because both walk
// the same list.
int IndexOfWatchVariable(RCompile *program, const RVariable *variable)
{
    RQuickList *list = program ? program->Variables : nullptr;
    for (int i = 0; list && i < list->Count; ++i)
        if (list->At<RVariable>(i) == variable)
            return i;
    return -1;
}

// A null name gives an empty string, so index i still matches the i-th variable.
QStringList WatchTexts(RCompile *program)
{
    QStringList texts;
    RQuickList *list = program ? program->Variables : nullptr;
    for (int i = 0; list && i < list->Count; ++i) {
        const RVariable *v = list->At<RVariable>(i);
        texts << QString::fromUtf8(v->Name ? v->Name : "");
    }
    return texts;
}

// Name with type, then " = " and the value when there is one: the texts
// the results grid shows for a single variable.
QString VariableHint(RCompile *program, RVariable *variable)
{
    // A one-row list built only for this variable, so the grid's own text functions can be used;
    // ClearRows runs after the try block and so also follows an exception.
    RList rows;
    rows.Append(RVariableRows::NewRow(variable));
    QString hint;
    try {
        hint = RRowTexts::GetRowName(program, &rows, 0, true);
        const QString value = RRowTexts::GetRowValue(program, &rows, 0, 0);
        if (!value.isEmpty())
            hint += QStringLiteral(" = ") + value;
    } catch (...) {
        // A throwing text conversion gives no hint rather than a partial one.
        hint.clear();
    }
    RVariableRows::ClearRows(&rows);
    return hint;
}

} // namespace

// Puts a new list of expressions into a watch program. The lookup table of
// the variables is keyed by the name texts, so a changed text is never
// renamed in place: the watches are made again, in order.
void SetWatchExpressions(RCompile *program, const QStringList &texts)
{
    // Saved before the rows are cleared, so the expansion can be restored once the list is
    // rebuilt.
    if (program->RowLists[0] && program->RowLists[0]->Count > 0)
        RVariableRows::SaveViewExpansion(program, 0);
    for (RList *rows : program->RowLists)
        if (rows)
            RVariableRows::ClearRows(rows);
    program->Clear(true);
    if (program->WatchResults)
        program->WatchResults->Clear();
    // Each text becomes a new watch in list order, so watch i comes from texts[i]; an empty list
    // leaves no watches.
    for (const QString &text : texts)
        RWatches::AddWatch(program, text);
}

// Gives -1 for a null program or when compiling or evaluating throws; otherwise it gives the value
// of EvaluateDebugExpression.
int EvaluateWatchProgram(RCompile *watches, RCompile *paused, bool recompile, int showLocals)
{
    if (!watches)
        return -1;
    if (watches->RowLists[0] && watches->RowLists[0]->Count > 0)
        RVariableRows::SaveViewExpansion(watches, 0);
    // Rows point into the watch variables, which evaluation rewrites.
    for (RList *rows : watches->RowLists)
        if (rows)
            RVariableRows::ClearRows(rows);
    // Without a paused program there is no page, so endian 0 is passed.
    int result = 0;
    try {
        if (recompile) {
            TFormEdit *page = paused ? paused->Page : nullptr;
            watches->Compile(QString(), RUN_SCRIPT, QString(), page, paused,
                             page ? page->GetEndian() : 0, 0, 4, QStringList(), 0, 0, false, 0);
        }
        // This also runs when recompile is false: the last compiled watches are evaluated again at
        // the current frame, as On_CallStackActivated needs.
        result = watches->EvaluateDebugExpression(paused);
    } catch (...) {
        result = -1;
    }
    // The rows are rebuilt even after a failure, so the grid never reads the rows that were just
    // cleared.
    RVariableRows::BuildRowList(watches, 0, 1, showLocals, 1);
    return result;
}

TFormWatches::TFormWatches(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("FormWatches"));
    resize(285, 308);
    setWindowTitle(QStringLiteral("Watch"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    GridWatches = new RTemplateView(this);
    GridWatches->setObjectName(QStringLiteral("GridWatches"));
    GridWatches->setFrameShape(QFrame::NoFrame);
    GridWatches->setContextMenuPolicy(Qt::CustomContextMenu);
    verticalLayout->addWidget(GridWatches);

    auto action = [this](QAction *&a, const char *name, const QString &text) {
        a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
    };
    action(ActionAddWatch, "ActionAddWatch", QStringLiteral("Add &Watch"));
    action(ActionRemoveWatch, "ActionRemoveWatch", QStringLiteral("&Remove Watch"));
    action(ActionExportCSV, "ActionExportCSV", QStringLiteral("Export CS&V..."));
    action(ActionClearAllWatches, "ActionClearAllWatches", QStringLiteral("C&lear All Watches"));
    action(ActionAllowDocking, "ActionAllowDocking", QStringLiteral("&Allow Docking"));
    ActionAllowDocking->setCheckable(true);
    action(ActionExportXML, "ActionExportXML", QStringLiteral("Export X&ML..."));

    gWatchesPanel = this;
    RResultsPanelState &s = State();
    // The grid gets pointers into the record State() returns, so the widths, formats and modes it
    // changes are the ones WriteState saves.
    GridWatches->SetColumnState(7, s.columns.widths, s.columns.formats, &s.startMode,
                                &s.selectMode, &s.wheelSelects, &s.showLocals);
    GridWatches->watchMode = 1;
    GridWatches->watchNamesEditable = 1;
    // Return and Space type into the Name cell.
    GridWatches->checkColumn = 0;
    connect(GridWatches, &RTemplateView::OnTemplateVariableNameChanged, this,
            &TFormWatches::On_TemplateVariableNameChanged);
    connect(GridWatches, &RTemplateView::OnDeleteRow, this,
            &TFormWatches::On_TemplateVariableDeleted);
    QMetaObject::connectSlotsByName(this);
    Rebind();
}

TFormWatches::~TFormWatches()
{
    if (gWatchesPanel == this)
        gWatchesPanel = nullptr;
    // The grid is unbound before the programs are deleted, so it is never left holding a deleted
    // program.
    GridWatches->SetSource(nullptr, nullptr, 0);
    delete watchProgram;
    delete hintProgram;
}

TFormWatches *TFormWatches::Instance()
{
    return gWatchesPanel;
}

RResultsPanelState &TFormWatches::State()
{
    // Block 8 of the configuration when it exists; otherwise a record made once for the process,
    // with local variables shown.
    if (RResultsPanelState *s = RStateBlocks::BuiltIn<RResultsPanelState>(8))
        return *s;
    static RResultsPanelState fallback = [] {
        RResultsPanelState s = RResultsPanelState::Make(RResultsPanelState::Watches);
        s.showLocals = 1;
        return s;
    }();
    return fallback;
}

void TFormWatches::ReadState(FILE *stream, int version)
{
    RResultsPanelState &s = State();
    // The read goes into a copy: a read that gives non-zero leaves the stored state and the
    // docking unchanged.
    RResultsPanelState read = s;
    if (read.Read(stream, version) == 0) {
        s = read;
        SetDockable(this, s.dockable != 0);
    }
}

void TFormWatches::WriteState(FILE *stream, int version) const
{
    State().Write(stream, version);
}

void TFormWatches::SetDebugContext(RCompile *program)
{
    // The same program again does nothing, so repeated pause notices cause no recompile.
    if (program == debugged)
        return;
    // The cached hint belongs to the old program.
    lastHint.clear();
    lastHintExpression.clear();
    debugged = program;
    // A null program (running or ended) evaluates without recompiling; a new paused program
    // recompiles the watches against its page.
    Evaluate(program ? 1 : 0);
}

void TFormWatches::Evaluate(int recompile)
{
    if (watchProgram) {
        if (recompile)
            ++watchCompiles;
        EvaluateWatchProgram(watchProgram, debugged, recompile != 0, State().showLocals);
    }
    Rebind();
}

void TFormWatches::Rebind()
{
    TFormEdit *page = debugged ? debugged->Page : nullptr;
    // If the page and the program are unchanged and the grid already shows this program, the grid
    // only refreshes. After a pause on another page, page differs and SetSource points the grid at
    // the new page.
    if (page == boundPage && watchProgram == boundProgram && GridWatches->Results() == watchProgram) {
        GridWatches->Refresh();
        return;
    }
    boundPage = page;
    boundProgram = watchProgram;
    GridWatches->SetSource(page, watchProgram, 0);
}

void TFormWatches::Refresh()
{
    Rebind();
}

void TFormWatches::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A panel that was hidden while the watches changed shows the current rows when it appears.
    Rebind();
}

void TFormWatches::UpdateFont()
{
    // The font is set only when it changed, because UpdateRowHeight then resizes every row.
    if (gConfig && GridWatches->font() != gConfig->FontInspector) {
        GridWatches->setFont(gConfig->FontInspector);
        GridWatches->UpdateRowHeight();
    }
}

void TFormWatches::ApplyColumnState()
{
    UpdateFont();
    GridWatches->ApplyColumnWidths(7);
}

// ---- Editing watches

void TFormWatches::On_TemplateVariableNameChanged(int row, const QString &text)
{
    // row indexes the grid's top-level list. An existing top-level row is renamed, or removed when
    // text is empty. The row one past the end with non-empty text adds a watch. Member rows, rows
    // farther out and an empty new row are ignored.
    RList *rows = watchProgram ? RVariableRows::GetRowList(watchProgram, 0) : nullptr;
    const int count = rows ? rows->Count : 0;
    if (row >= 0 && row < count) {
        const RVariableRow *r = rows->At<RVariableRow>(row);
        // Member rows belong to a watch and are not watches themselves, so their names are not
        // edited here.
        if (r->Depth() != 0)
            return;
        const int index = IndexOfWatchVariable(watchProgram, r->Variable);
        if (index < 0)
            return;
        QStringList texts = WatchTexts(watchProgram);
        if (text.isEmpty())
            texts.removeAt(index);
        else
            texts[index] = text;
        // Any change rebuilds every watch: renaming the second of "a","b","c" to "d" gives
        // "a","d","c" and recompiles all three.
        SetWatchExpressions(watchProgram, texts);
        Evaluate(1);
    } else if (row == count && !text.isEmpty()) {
        // The first added watch creates the watch program.
        if (!watchProgram)
            watchProgram = new RCompile;
        QStringList texts = WatchTexts(watchProgram);
        texts << text;
        SetWatchExpressions(watchProgram, texts);
        Evaluate(1);
    } else {
        return;
    }
    // The list is fetched again because the rebuild replaced it; the row now at the edited index
    // is expanded when possible, and a successful expansion needs a Rebind to show its children.
    rows = watchProgram ? RVariableRows::GetRowList(watchProgram, 0) : nullptr;
    if (rows && row >= 0 && row < rows->Count &&
        RVariableRows::ExpandRowIfPossible(watchProgram, rows, row, 0) > 0)
        Rebind();
}

void TFormWatches::On_TemplateVariableDeleted(int row)
{
    // Deleting is renaming to empty text, which removes the watch.
    On_TemplateVariableNameChanged(row, QString());
}

void TFormWatches::On_WatchAdded(const QString &text)
{
    // ListCount is one past the last watch, so this takes the adding branch.
    On_TemplateVariableNameChanged(GridWatches->ListCount(), text);
}

void TFormWatches::On_CallStackActivated()
{
    lastHint.clear();
    lastHintExpression.clear();
    // The frame changed but the texts did not, so the watches are evaluated there without
    // recompiling.
    Evaluate(0);
}

void TFormWatches::on_ActionAddWatch_triggered()
{
    // ListCount is the blank row after the watches. The editor opens there only if the model holds
    // that row, and committing it arrives as a name change for that row.
    const int row = GridWatches->ListCount();
    auto *model = GridWatches->TableModel();
    if (row >= model->rowCount())
        return;
    const QModelIndex index = model->index(row, 0);
    GridWatches->setCurrentIndex(index);
    GridWatches->edit(index);
}

void TFormWatches::on_ActionRemoveWatch_triggered()
{
    RList *rows = GridWatches->GetRows();
    int row = GridWatches->currentIndex().row();
    if (!rows || row < 0 || row >= rows->Count)
        return;
    const int current = row;
    // Steps up from a member row to the watch that holds it, so removing with a member selected
    // removes the whole watch.
    while (row >= 0 && rows->At<RVariableRow>(row)->Depth() != 0)
        --row;
    if (row < 0)
        return;
    On_TemplateVariableNameChanged(row, QString());
    auto *model = GridWatches->TableModel();
    // The selection stays at the same index while the model still has that many rows, so the
    // following watch becomes current.
    if (current < model->rowCount())
        GridWatches->setCurrentIndex(model->index(current, 0));
}

void TFormWatches::on_ActionClearAllWatches_triggered()
{
    if (!watchProgram)
        return;
    SetWatchExpressions(watchProgram, QStringList());
    Evaluate(0);
    // Evaluate(0) suffices because no watches are left to compile.
    GridWatches->setCurrentIndex(GridWatches->TableModel()->index(0, 0));
}

void TFormWatches::on_ActionExportCSV_triggered()
{
    if (RDebugPanelHooks::Export)
        RDebugPanelHooks::Export(GridWatches, QStringLiteral("Watch"), false);
}

void TFormWatches::on_ActionExportXML_triggered()
{
    if (RDebugPanelHooks::Export)
        RDebugPanelHooks::Export(GridWatches, QStringLiteral("Watch"), true);
}

void TFormWatches::on_ActionAllowDocking_triggered(bool checked)
{
    State().dockable = checked ? 1 : 0;
    SetDockable(this, checked);
}

void TFormWatches::on_GridWatches_customContextMenuRequested(const QPoint &pos)
{
    // The menu is built once on the first request; the visibility of its actions is updated on
    // every request.
    if (!contextMenu) {
        contextMenu = new QMenu(this);
        contextMenu->addAction(ActionAddWatch);
        contextMenu->addAction(ActionRemoveWatch);
        contextMenu->addSeparator();
        GridWatches->AddCopyMenu(contextMenu);
        contextMenu->addSeparator();
        contextMenu->addAction(ActionExportCSV);
        contextMenu->addSeparator();
        contextMenu->addMenu(GridWatches->GetDisplayFormatMenu());
        contextMenu->addAction(GridWatches->ActionShowLocalVariables);
        contextMenu->addSeparator();
        contextMenu->addAction(ActionClearAllWatches);
        contextMenu->addSeparator();
        contextMenu->addAction(ActionAllowDocking);
    }
    GridWatches->UpdateActions();
    const int row = GridWatches->currentIndex().row();
    // Remove is shown only on a watch row, not on the blank row after them.
    ActionRemoveWatch->setVisible(row >= 0 && row < GridWatches->ListCount());
    UpdateDockActions(this, ActionAllowDocking, nullptr);
    PopupMenuAtHeader(GridWatches, contextMenu, pos);
}

// ---- Hover hints

bool TFormWatches::FindIdentifier(const QString &line, int column, int *start, int *end)
{
    if (column < 0 || column > line.size())
        return false;
    int s = column, e = column;
    while (s > 0 && IsWatchNameChar(line.at(s - 1)))
        --s;
    while (e < line.size() && IsWatchNameChar(line.at(e)))
        ++e;
    // The pointer rests on the character at the column.
    if (e == s || column == e)
        return false;
    // A leading digit is a number, not an identifier.
    if (line.at(s).isDigit())
        return false;
    *start = s;
    *end = e;
    return true;
}

QString TFormWatches::FindExpressionAt(const QString &line, int column)
{
    int start = 0, end = 0;
    if (!FindIdentifier(line, column, &start, &end))
        return QString();
    int from = start;
    // Extends leftwards over ".name" or ".name[...]" steps: for "x = rec[i].len" with the pointer
    // on "len" the result is "rec[i].len". Text after the hovered identifier is not included, and
    // from >= 2 needs room for at least one character and a dot.
    while (from >= 2) {
        int i = from - 1;
        while (i >= 0 && IsWatchBlank(line.at(i)))
            --i;
        if (i < 0 || line.at(i) != QLatin1Char('.'))
            break;
        --i;
        while (i >= 0 && IsWatchBlank(line.at(i)))
            --i;
        if (i >= 0 && line.at(i) == QLatin1Char(']')) {
            // The nearest "[" before the "]" is taken as the opening of the index.
            const int open = line.lastIndexOf(QLatin1Char('['), i);
            if (open < 0)
                break;
            i = open - 1;
            while (i >= 0 && IsWatchBlank(line.at(i)))
                --i;
        }
        if (i < 0 || !IsWatchNameChar(line.at(i)))
            break;
        int s = 0, e = 0;
        if (!FindIdentifier(line, i, &s, &e))
            break;
        from = s;
    }
    return line.mid(from, end - from);
}

bool TFormWatches::IsWatchableExpression(const QString &text, bool fromSelection)
{
    if (text.isEmpty())
        return false;
    // Hovered text must begin like an identifier; a selection may begin with anything, e.g.
    // "(a+b)".
    if (!fromSelection && !(text.at(0).isLetter() || text.at(0) == QLatin1Char('_')))
        return false;
    static const char *const kAllowed[] = {"sizeof", "startof", "parentof", "exists", "FileSize"};
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Nothing unasked may change the paused program: no increment,
        // decrement or assignment of any kind.
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && i + 1 < n && text.at(i + 1) == c)
            return false;
        if (c == QLatin1Char('=')) {
            // "==" is passed over whole, so its second "=" is not read as an assignment.
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('=')) {
                ++i;
                continue;
            }
            const QChar before = i > 0 ? text.at(i - 1) : QChar();
            // "a<=b" and "a!=b" are comparisons. In "a<<=2" the "<" before the "=" has another "<"
            // before it, so it assigns; "+=" fails because "+" is not one of the three.
            const bool comparison =
                (before == QLatin1Char('!') || before == QLatin1Char('<') ||
                 before == QLatin1Char('>')) &&
                !(i > 1 && text.at(i - 2) == before); // "<<=" and ">>=" assign
            if (!comparison)
                return false;
        }
        // Every "(" with a name before it, blanks allowed between, is a call, and only the five
        // names in kAllowed pass. A "(" with no name, as in "(a+b)*2", is grouping.
        if (c != QLatin1Char('('))
            continue;
        int e = i;
        while (e > 0 && IsWatchBlank(text.at(e - 1)))
            --e;
        int s = e;
        while (s > 0 && IsWatchNameChar(text.at(s - 1)))
            --s;
        if (s == e)
            continue;
        if (e - s > kMaxCheckedName)
            return false;
        const QString name = text.mid(s, e - s);
        bool allowed = false;
        for (const char *a : kAllowed)
            allowed = allowed || name == QLatin1String(a);
        if (!allowed)
            return false;
    }
    return true;
}

QString TFormWatches::GetDebugHint(TFormEdit *page, Rint64 position, Rint64 selectionStart,
                                   Rint64 selectionSize)
{
    // Hints exist only while a program is paused and the page is in text mode.
    if (!debugged || !page || !page->IsTextMode())
        return QString();
    RFile *document = page->GetFile();
    if (!document)
        return QString();
    const bool fromSelection = selectionSize >= 1;
    QString expression;
    if (!fromSelection) {
        // The bytes from the line start to the position are decoded in the page's character set,
        // and the length of that text is the column. In UTF-8, "é" is two bytes but one column.
        const Rint64 line = page->GetLineOfAddress(position).first;
        const Rint64 lineStart = page->GetLineStartOfAddress(position);
        QString text;
        if (line < 0 || page->GetLineText(line, &text, kMaxHintLine) < 0)
            return QString();
        const Rint64 before = position - lineStart;
        if (before < 0 || before > kMaxHintLine)
            return QString();
        QByteArray bytes(int(before), '\0');
        if (before > 0 && document->ReadBytes(lineStart, before, bytes.data()) != before)
            return QString();
        const int column = int(CharsetBytesToString(bytes.constData(), page->GetCharSetIndex(),
                                                    int(before), page->GetEndian())
                                   .size());
        expression = FindExpressionAt(text, column);
    } else {
        // A selection gives a hint only while the pointer lies in [start, start + size); at most
        // 512 bytes are read, then trimmed.
        if (position < selectionStart || position >= selectionStart + selectionSize)
            return QString();
        const Rint64 n = std::min<Rint64>(selectionSize, kMaxHintSelection);
        QByteArray bytes(int(n), '\0');
        if (document->ReadBytes(selectionStart, n, bytes.data()) != n)
            return QString();
        expression = CharsetBytesToString(bytes.constData(), page->GetCharSetIndex(), int(n),
                                          page->GetEndian())
                         .trimmed();
    }
    if (expression.isEmpty())
        return QString();
    // The same expression returns the cached text, even an empty one, without evaluating again.
    if (expression == lastHintExpression)
        return lastHint;
    if (!IsWatchableExpression(expression, fromSelection))
        return QString();
    int s = 0, e = 0;
    // "count" is looked up by name; "rec.len" or "a+1" is evaluated as an expression.
    const bool plainName =
        FindIdentifier(expression, 0, &s, &e) && s == 0 && e == expression.size();
    const QString hint = plainName ? HintForIdentifier(expression)
                                   : HintForExpression(page, expression);
    lastHintExpression = expression;
    lastHint = hint;
    return hint;
}

QString TFormWatches::HintForIdentifier(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    // When no frame is selected, the call-stack scope is switched on only for the lookup and then
    // off again.
    const bool switched = !debugged->FrameSelected;
    if (switched)
        debugged->SetCallStackScope(true);
    RVariable *found = RWatches::LookupVariableByName(debugged, utf8.constData());
    QString hint;
    if (found)
        hint = VariableHint(debugged, found);
    // A temporary variable the lookup made is freed once its text has been taken.
    if (found && found->IsTemporary())
        FreeVariable(found);
    if (switched)
        debugged->SetCallStackScope(false);
    return hint;
}

QString TFormWatches::HintForExpression(TFormEdit *page, const QString &text)
{
    Q_UNUSED(page);
    if (!hintProgram)
        hintProgram = new RCompile;
    // One single-watch program serves every hint and is recompiled each time, which hintCompiles
    // counts.
    SetWatchExpressions(hintProgram, QStringList{text});
    ++hintCompiles;
    if (EvaluateWatchProgram(hintProgram, debugged, true, 1) < 0)
        return QString();
    RList *rows = RVariableRows::GetRowList(hintProgram, 0);
    if (!rows || rows->Count < 1)
        return QString();
    QString hint = RRowTexts::GetRowName(hintProgram, rows, 0, true);
    const QString value = RRowTexts::GetRowValue(hintProgram, rows, 0, 0);
    if (!value.isEmpty())
        hint += QStringLiteral(" = ") + value;
    return hint;
}
