// The Add/Edit Bookmark dialog and the bookmark operations of a page.
#include "results/TFormAddBookmark.h"
#include "ui/RWidgetText.h"

#include "base/containers/RQuickList.h"
#include "base/text/RFormat.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RBookmarksFile.h"
#include "config/RStateBlocks.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RType.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "results/TFormBookmarks.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RColorPicker.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RGroupBox.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
// When set by SetProvider and it returns a dialog, Get hands out that dialog instead of the one it
// owns.
TFormAddBookmark *(*sProvider)() = nullptr;

// Bit in RVariable::Flags for a bookmark that follows the caret; PlaceBookmark keeps such
// bookmarks after all fixed ones, and FindBookmarkAt, GotoNextBookmark and MoveFloatingBookmarks
// rely on that split.
constexpr uint64_t kMoves = RBookmarkCompile::FlagMovesWithCursor;
// The flag StoreBookmark sets for a big-endian bookmark and Prepare reads back to choose between
// the Endian radios.
constexpr uint64_t kBigEndian = 0x80000000ull;
// Both tables below hold this many entries in the same order, and RefillTypeList adds their names
// first, so a combo item below this count is itself the base kind used by KindSize.
constexpr int kBuiltinKinds = 18;

const char *const kKindNames[kBuiltinKinds] = {
    "Signed Byte", "Unsigned Byte",  "Signed Short", "Unsigned Short", "Signed Int",
    "Unsigned Int", "Signed Int64",  "Unsigned Int64", "Float",        "Double",
    "DOSDATE",     "DOSTIME",        "FILETIME",     "OLETIME",        "time_t",
    "Half Float",  "time64_t",       "Opcode"};
// Byte size of each kind, indexed like kKindNames: for example kind 9, "Double", is 8 bytes and
// kind 15, "Half Float", is 2.
const int kKindSizes[kBuiltinKinds] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 2, 2, 8, 8, 4, 2, 8, 4};

int KindSize(int kind)
{
    // Any kind outside the table, including a negative one, gives 0, so a product with it is 0;
    // the callers that divide by it first keep the kind below kBuiltinKinds or test the size.
    return kind >= 0 && kind < kBuiltinKinds ? kKindSizes[kind] : 0;
}

bool Moves(const RVariable *v)
{
    // True for a bookmark that follows the caret rather than a fixed offset.
    return (v->Flags & kMoves) != 0;
}

int BookmarkCount(const RCompile *c)
{
    // A page without a bookmark compile counts as having no bookmarks, so callers need no separate
    // null test.
    return c ? RBookmarkCompile::GetVariableCount(c) : 0;
}

RVariable *BookmarkAt(const RCompile *c, int i)
{
    // No bounds check: every caller keeps i in [0, BookmarkCount).
    return RBookmarkCompile::GetVariable(c, i);
}

bool Holds(const RVariable *v, Rint64 position)
{
    // The position lies in [Start, Start + Size), written as a difference so Start + Size cannot
    // overflow; e.g. Start 10 and Size 4 hold 10 to 13 but not 14, and a zero-size bookmark at 10
    // holds only 10.
    return (v->Start <= position && position - v->Start < v->Size) ||
           (v->Start == position && v->Size == 0);
}

// A type index the compile can answer for: a built-in row or one of its
// user types.
bool TypeKnown(const RCompile *c, int type)
{
    // Built-in rows answer with any compile, even null; a user type needs a compile and an index
    // below USER_TYPE_BASE plus its user type count, so with two user types USER_TYPE_BASE + 2 is
    // unknown.
    if (type >= 0 && type < BUILTIN_TYPE_COUNT)
        return true;
    return c && type >= USER_TYPE_BASE && type - USER_TYPE_BASE < c->UserTypeCount();
}

void ShiftBookmark(RVariable *v, Rint64 by)
{
    // Member bookmarks move by the same amount, recursively, so a struct's members keep their
    // offsets from it.
    v->Start += by;
    if (const RQuickList *members = MembersOf(v))
        for (int i = 0; i < members->Count; ++i)
            ShiftBookmark(members->At<RVariable>(i), by);
}

// The name table of the list keys on the names' own text: after a name
// changed or a shadowed entry went, the table is made again from the list.
void ReindexBookmarks(RCompile *c)
{
    // Without a name table there is nothing to rebuild; otherwise every entry is added again in
    // its list order to a fresh list, which takes the old one's place before the old list is
    // deleted.
    RQuickList *old = c->Variables;
    if (!old || !old->GetTable())
        return;
    RQuickList *fresh = nullptr;
    for (int i = 0; i < old->Count; ++i)
        AddToList(fresh, old->At<RVariable>(i), true);
    c->Variables = fresh;
    delete old;
}

void RenameBookmark(RCompile *c, RVariable *v, const QString &name)
{
    // Two paths: a quick swap of the key when the table finds this very bookmark under its old
    // name, or a rebuild of the whole table otherwise.
    RQuickList *list = c->Variables;
    const bool indexed = list && list->GetTable();
    // The quick path applies only when the lookup for the old name returns this bookmark; a
    // bookmark shadowed by another with the same name takes the slower path below.
    if (indexed && v->Name && list->Find(v->Name) == v) {
        list->Remove(v->Name, -1);
        delete[] v->Name;
        v->Name = StrDup(name.toUtf8().constData());
        // The new name joins the table without a second list slot.
        list->Add(v->Name, v, false);
        list->Delete(list->Count - 1);
        return;
    }
    // Reaching here with a table means its lookup for the old name did not lead to this bookmark,
    // so the table is rebuilt from the list once the name is replaced.
    const bool shadowed = indexed;
    // A name flagged as shared is not this bookmark's to free; the new copy is, so the flag is
    // cleared.
    if (!(v->Flags & VF_SHARED_NAME))
        delete[] v->Name;
    v->Flags &= ~uint64_t(VF_SHARED_NAME);
    v->Name = StrDup(name.toUtf8().constData());
    if (shadowed)
        ReindexBookmarks(c);
}

// Takes one bookmark out of the list and frees it; the rows must not point
// at it any more when it goes.
void DeleteBookmark(RCompile *c, int index)
{
    RBookmarkCompile::DeleteVariableAt(c, index);
}

QString RangeText(Rint64 value)
{
    // Decimal, then hex with an h suffix: 255 gives "255 [FFh]".
    return FormatString("%lld [%llXh]", (long long)value, (unsigned long long)value);
}

TFormEdit *CurrentPage()
{
    // Null when no page is open; every caller here checks before using the page.
    return RPageHost::Get()->CurrentPage();
}

// Per compile while a batch runs: whether the list is in its order, how
// many bookmarks lead before the caret-following ones and the largest size
// among those, so a lookup need not scan the whole list.
struct RBatchIndex
{
    // True when the leading bookmarks rise in Start and none of them moves; only then may
    // FindBookmarkAt use the binary search.
    bool sorted = false;
    // Index where the trailing caret-following bookmarks begin.
    int fixedCount = 0;
    // Largest Size among the leading bookmarks: a bookmark starting this far or farther before a
    // position cannot hold it.
    Rint64 maxSize = 0;
};
// Filled on demand by BatchIndexOf, erased per compile when a change breaks its counts, and
// cleared when the outermost batch ends.
std::map<RCompile *, RBatchIndex> sBatchIndexes;

RBatchIndex &BatchIndexOf(RCompile *c)
{
    // A cached entry is returned as it stands; CreateBookmark keeps it in step with additions.
    auto it = sBatchIndexes.find(c);
    if (it != sBatchIndexes.end())
        return it->second;
    RBatchIndex index;
    const int count = BookmarkCount(c);
    int fixed = count;
    // Count back over the caret-following tail; e.g. fixed starts 0, 4, 8 followed by two moving
    // bookmarks give fixedCount 3.
    while (fixed > 0 && Moves(BookmarkAt(c, fixed - 1)))
        --fixed;
    index.fixedCount = fixed;
    index.sorted = true;
    for (int i = 0; i < fixed; ++i) {
        const RVariable *v = BookmarkAt(c, i);
        // A moving bookmark among the leading ones, or a Start smaller than the one before, turns
        // off the fast path and FindBookmarkAt scans the whole list.
        if (Moves(v) || (i > 0 && BookmarkAt(c, i - 1)->Start > v->Start))
            index.sorted = false;
        index.maxSize = std::max(index.maxSize, v->Size);
    }
    // The returned reference points into the map; it stays valid while other compiles are added
    // but not once this compile's entry is erased.
    return sBatchIndexes[c] = index;
}
} // namespace

// ---- construction

TFormAddBookmark::TFormAddBookmark(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    // The widgets must exist before the saved state is applied to GroupOptions and the size.
    BuildWidgets();
    // The hook goes through Get, so it reaches whichever dialog is current when it runs, including
    // one from a provider set later.
    TFormEdit::FloatingBookmarksHook = [] { TFormAddBookmark::Get()->MoveFloatingBookmarks(); };
    const RAddBookmarkState &s = Settings();
    GroupOptions->SetExpanded(s.optionsExpanded ? 1 : 0, 1);
    // The saved size is used only when both sides are positive; otherwise the size set in
    // BuildWidgets stays.
    if (s.width > 0 && s.height > 0)
        resize(s.width, s.height);
    CenterOnParent(this);
}

TFormAddBookmark::~TFormAddBookmark() = default;

TFormAddBookmark *TFormAddBookmark::Get()
{
    // A provider that answers null falls back to the dialog owned here.
    if (sProvider)
        if (TFormAddBookmark *dialog = sProvider())
            return dialog;
    // The QPointer clears itself when that dialog is deleted, so the next call makes a new,
    // parentless one.
    static QPointer<TFormAddBookmark> own;
    if (!own)
        own = new TFormAddBookmark(nullptr, Qt::Dialog | Qt::WindowTitleHint |
                                                Qt::WindowSystemMenuHint |
                                                Qt::WindowCloseButtonHint);
    return own;
}

void TFormAddBookmark::SetProvider(TFormAddBookmark *(*provider)())
{
    sProvider = provider;
    // Installs the same hook as the constructor, so caret moves reach the provided dialog even if
    // the own one was never made.
    TFormEdit::FloatingBookmarksHook = [] { TFormAddBookmark::Get()->MoveFloatingBookmarks(); };
}

void TFormAddBookmark::BuildWidgets()
{
    setObjectName(QStringLiteral("FormAddBookmark"));
    setWindowTitle(QStringLiteral("Add Bookmark"));
    resize(338, 336);
    auto *outer = new QVBoxLayout(this);

    ActionHelp = AddHelpAction(this, QStringLiteral("Help"));

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *frameLayout = new QVBoxLayout(frame);
    auto *group = new QGroupBox(QStringLiteral("Bookmark"), frame);
    group->setObjectName(QStringLiteral("GroupBookmark"));
    auto *grid = new QGridLayout(group);
    // The label becomes its field's buddy, so the & mnemonic in its text moves focus to the field.
    auto addRow = [&](int row, const char *labelName, const QString &text, QWidget *field) {
        auto *label = new QLabel(text, group);
        label->setObjectName(QLatin1String(labelName));
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
    };
    EditName = new QLineEdit(group);
    EditName->setObjectName(QStringLiteral("EditName"));
    ComboType = new QComboBox(group);
    ComboType->setObjectName(QStringLiteral("ComboType"));
    ComboType->setMaxVisibleItems(24);
    ComboArraySize = new QComboBox(group);
    ComboArraySize->setObjectName(QStringLiteral("ComboArraySize"));
    // Editable, but with NoInsert typed text is never added as an item; the items are the
    // remembered sizes that Prepare loads from the settings.
    ComboArraySize->setEditable(true);
    ComboArraySize->setInsertPolicy(QComboBox::NoInsert);
    addRow(0, "LabelName", QStringLiteral("&Name:"), EditName);
    addRow(1, "LabelFindType", QStringLiteral("&Type:"), ComboType);
    addRow(2, "LabelArraySize", QStringLiteral("A&rray Size:"), ComboArraySize);
    frameLayout->addWidget(group);
    outer->addWidget(frame);

    GroupOptions = new RGroupBox(this);
    GroupOptions->setObjectName(QStringLiteral("GroupOptions"));
    GroupOptions->SetTitle(QStringLiteral("Advanced &Options"));
    auto *groupLayout = new QVBoxLayout(GroupOptions);
    auto *options = new QWidget(GroupOptions);
    options->setObjectName(QStringLiteral("FrameOptions"));
    groupLayout->addWidget(options);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);

    auto *row1 = new QHBoxLayout;
    CheckFloating = new QCheckBox(QStringLiteral("&Move Bookmark With Cursor"), options);
    CheckFloating->setObjectName(QStringLiteral("CheckFloating"));
    row1->addWidget(CheckFloating);
    row1->addStretch();
    optionsLayout->addLayout(row1);

    auto *row2 = new QHBoxLayout;
    CheckUseCustomColor = new QCheckBox(QStringLiteral("Use Custom Color:"), options);
    CheckUseCustomColor->setObjectName(QStringLiteral("CheckUseCustomColor"));
    LabelForeColor = new QLabel(QStringLiteral("Fore:"), options);
    LabelForeColor->setObjectName(QStringLiteral("LabelForeColor"));
    ColorFore = new RColorPicker(options);
    ColorFore->setObjectName(QStringLiteral("ColorFore"));
    ColorFore->setText(QString());
    LabelBackgroundColor = new QLabel(QStringLiteral("Back:"), options);
    LabelBackgroundColor->setObjectName(QStringLiteral("LabelBackgroundColor"));
    ColorBack = new RColorPicker(options);
    ColorBack->setObjectName(QStringLiteral("ColorBack"));
    ColorBack->setText(QString());
    for (QLabel *label : {LabelForeColor, LabelBackgroundColor}) {
        QFont font = label->font();
        font.setItalic(true);
        label->setFont(font);
    }
    LabelForeColor->setBuddy(ColorFore);
    LabelBackgroundColor->setBuddy(ColorBack);
    row2->addWidget(CheckUseCustomColor);
    row2->addWidget(LabelForeColor);
    row2->addWidget(ColorFore);
    row2->addWidget(LabelBackgroundColor);
    row2->addWidget(ColorBack);
    row2->addStretch();
    optionsLayout->addLayout(row2);

    auto *row3 = new QHBoxLayout;
    auto *labelEndian = new QLabel(QStringLiteral("Endian:"), options);
    labelEndian->setObjectName(QStringLiteral("LabelEndian"));
    RadioLittle = new QRadioButton(QStringLiteral("&Little"), options);
    RadioLittle->setObjectName(QStringLiteral("RadioLittle"));
    RadioBig = new QRadioButton(QStringLiteral("&Big"), options);
    RadioBig->setObjectName(QStringLiteral("RadioBig"));
    // The two radios uncheck each other through their slots.
    RadioLittle->setAutoExclusive(false);
    RadioBig->setAutoExclusive(false);
    row3->addWidget(labelEndian);
    row3->addWidget(RadioLittle);
    row3->addWidget(RadioBig);
    row3->addStretch();
    optionsLayout->addLayout(row3);

    auto *range = new QGroupBox(QStringLiteral("Range"), options);
    range->setObjectName(QStringLiteral("GroupRange"));
    auto *rangeGrid = new QGridLayout(range);
    auto *labelStart = new QLabel(QStringLiteral("Start Address:"), range);
    labelStart->setObjectName(QStringLiteral("LabelStartAddress"));
    labelStart->setMinimumWidth(100);
    // These two are labels that only UpdateRange writes; the user cannot edit them.
    EditStartAddress = new QLabel(QStringLiteral("0"), range);
    EditStartAddress->setObjectName(QStringLiteral("EditStartAddress"));
    auto *labelSize = new QLabel(QStringLiteral("Size:"), range);
    labelSize->setObjectName(QStringLiteral("LabelSize"));
    EditSize = new QLabel(QStringLiteral("0"), range);
    EditSize->setObjectName(QStringLiteral("EditSize"));
    rangeGrid->addWidget(labelStart, 0, 0);
    rangeGrid->addWidget(EditStartAddress, 0, 1);
    rangeGrid->addWidget(labelSize, 1, 0);
    rangeGrid->addWidget(EditSize, 1, 1);
    rangeGrid->setColumnStretch(1, 1);
    optionsLayout->addWidget(range);
    outer->addWidget(GroupOptions);
    GroupOptions->SetCollapsible(1);

    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    // As the default button, Enter applies the bookmark; Prepare renames it Update when an
    // existing bookmark is edited.
    QPushButton *add = ButtonBox->addButton(QStringLiteral("&Add"), QDialogButtonBox::AcceptRole);
    add->setDefault(true);
    ButtonAdd = add;
    ButtonBox->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    outer->addWidget(ButtonBox);

    setTabOrder(EditName, ComboType);
    setTabOrder(ComboType, ComboArraySize);
    setTabOrder(ComboArraySize, RadioLittle);
    setTabOrder(RadioLittle, RadioBig);
    setTabOrder(RadioBig, CheckFloating);
    setTabOrder(CheckFloating, CheckUseCustomColor);
    setTabOrder(CheckUseCustomColor, ColorFore);
    setTabOrder(ColorFore, ColorBack);

    // Only the Add button's handler closes the dialog with success.
    connect(ButtonBox, &QDialogButtonBox::clicked, this, &TFormAddBookmark::on_ButtonBox_clicked);
    connect(ActionHelp, &QAction::triggered, this, &TFormAddBookmark::on_ActionHelp_triggered);
    connect(RadioLittle, &QRadioButton::clicked, this, &TFormAddBookmark::on_RadioLittle_clicked);
    connect(RadioBig, &QRadioButton::clicked, this, &TFormAddBookmark::on_RadioBig_clicked);
    connect(ComboType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TFormAddBookmark::on_ComboType_currentIndexChanged);
    // textEdited fires only for typing by the user, not for setEditText from code, so
    // UpdateArraySizeText and Prepare do not mark the size as typed.
    connect(ComboArraySize->lineEdit(), &QLineEdit::textEdited, this,
            &TFormAddBookmark::On_ComboArraySize_editTextChanged);
    connect(ComboArraySize, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TFormAddBookmark::on_ComboArraySize_currentIndexChanged);
    connect(CheckUseCustomColor, &QCheckBox::clicked, this,
            &TFormAddBookmark::on_CheckUseCustomColor_clicked);
}

// ---- operations

RVariable *TFormAddBookmark::FindBookmarkAt(TFormEdit *page, Rint64 position, int *index)
{
    // Set to -1 first so callers see -1 on every miss; the search runs from the end, so the
    // caret-following tail and, among overlapping bookmarks, the later one in the list win.
    if (index)
        *index = -1;
    RCompile *c = page ? page->bookmarkCompile : nullptr;
    const int count = BookmarkCount(c);
    if (count == 0)
        return nullptr;
    // The fast path is used only while a batch runs and the leading part of the list is sorted;
    // otherwise the plain scan below runs.
    if (batchDepth > 0) {
        const RBatchIndex &bi = BatchIndexOf(c);
        if (bi.sorted) {
            // The unsorted tail is still scanned linearly and first, as the plain scan would reach
            // it first.
            for (int i = count - 1; i >= bi.fixedCount; --i)
                if (Holds(BookmarkAt(c, i), position)) {
                    if (index)
                        *index = i;
                    return BookmarkAt(c, i);
                }
            // The leading bookmarks are in start order: only those starting
            // at or before the position, and near enough, can hold it.
            int lo = 0, hi = bi.fixedCount;
            // Binary search for lo, the number of leading bookmarks with Start at or before the
            // position: starts 0, 10, 20 with position 15 give lo 2.
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (BookmarkAt(c, mid)->Start <= position)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            for (int i = lo - 1; i >= 0; --i) {
                RVariable *v = BookmarkAt(c, i);
                if (Holds(v, position)) {
                    if (index)
                        *index = i;
                    return v;
                }
                // Earlier bookmarks start even earlier, so once one lies maxSize or more before
                // the position none can reach it; e.g. with maxSize 8 and position 100, a bookmark
                // at 90 ends the search.
                if (v->Start < position && position - v->Start >= bi.maxSize)
                    break;
            }
            return nullptr;
        }
    }
    // Plain scan, newest in list order first.
    for (int i = count - 1; i >= 0; --i) {
        RVariable *v = BookmarkAt(c, i);
        if (Holds(v, position)) {
            if (index)
                *index = i;
            return v;
        }
    }
    return nullptr;
}

void TFormAddBookmark::PlaceBookmark(RCompile *c, RVariable *bookmark)
{
    // Keeps the list order the other operations need: fixed bookmarks rising in Start, then every
    // caret-following one.
    RQuickList *list = c->Variables;
    // A new bookmark was just appended: no search for it.
    int i = list->Count > 0 && list->Items[list->Count - 1] == bookmark ? list->Count - 1
                                                                        : list->IndexOf(bookmark);
    // A bookmark not in the list is left alone.
    if (i < 0)
        return;
    void **items = list->Items;
    if (Moves(bookmark)) {
        // A moving bookmark is carried past the fixed ones after it and stops in front of the
        // first moving bookmark.
        while (i + 1 < list->Count && !Moves(static_cast<RVariable *>(items[i + 1]))) {
            std::swap(items[i], items[i + 1]);
            ++i;
        }
    } else {
        while (i > 0) {
            auto *previous = static_cast<RVariable *>(items[i - 1]);
            // A fixed bookmark moves back past any earlier one that starts later or moves, and
            // stops at an equal Start, so it lands after existing bookmarks with the same start;
            // e.g. appending a fixed 4 to 0, 8, moving gives 0, 4, 8, moving.
            if (!(previous->Start > bookmark->Start || Moves(previous)))
                break;
            std::swap(items[i], items[i - 1]);
            --i;
        }
    }
}

void TFormAddBookmark::RefreshAfterChange(TFormEdit *page, bool removal)
{
    if (!page)
        return;
    // During a batch, additions only record the page and EndBatch refreshes it once; removals
    // always refresh at once.
    if (batchDepth > 0 && !removal) {
        batchPages.insert(page);
        return;
    }
    // What the command added, placed or made caret-following moves with the
    // document's bytes from now on.
    RBookmarkCompile::Track(page->bookmarkCompile);
    if (RCompile *c = page->bookmarkCompile)
        RVariableRows::BuildRowList(c, 0, removal ? 1 : 0, 0, 0);
    // The panel shows only the current page's bookmarks.
    if (page == CurrentPage())
        TFormBookmarks::RefreshPanelIfVisible();
    page->UpdateBookmarkColors();
    page->SetColorsDirty(true);
    emit page->onInvalidateAll(1);
    page->RefreshSharedBookmarkViews();
}

int TFormAddBookmark::TakeTemplateTypes(TFormEdit *page, RCompile *compile, RCompile *templ)
{
    // 0 with nothing done when there is no template or its types already match; -1 when the user
    // keeps the foreign bookmarks; otherwise the types are copied once those bookmarks are gone.
    if (!templ || compile->TypesEqual(templ))
        return 0;
    if (ConfirmDeleteForeignTypes(page) == -1)
        return -1;
    compile->CopyTypesFrom(templ, 1);
    return 0;
}

void TFormAddBookmark::StoreBookmark(TFormEdit *page, RCompile *compile, RVariable *v,
                                     int32_t type, Rint64 arrayCount, bool bigEndian,
                                     int32_t foreground, int32_t background, bool moves)
{
    // Rewrites every type-derived field of v; the caller sets v->Start and places the bookmark
    // afterwards.
    RCompile *templ = page->templateResults;
    const RType *t = compile->GetType(type);
    const int kind = t ? t->BaseType : 0;
    Rint64 size = 0;
    // A struct's size stays 0 here; any other size is element size times count, a count of -1
    // meaning one element, so Unsigned Short with 5 gives 10 and with -1 gives 2.
    if (kind != TYPE_BASE_STRUCT)
        size = Rint64(KindSize(kind)) * (arrayCount == -1 ? 1 : arrayCount);
    // Struct members made for an earlier type go with it.
    if (v->Members) {
        FreeVariableList(v->Members);
        v->Members = nullptr;
    }
    v->TypeIndex = uint16_t(type);
    // Resets all earlier flags, including the moving bit that is set again at the end.
    v->Flags = bigEndian ? kBigEndian : 0;
    v->ArrayCount = arrayCount;
    // A negative start is clamped to 0.
    v->Start = std::max<Rint64>(0, v->Start);
    v->Size = size < 0 ? 0 : size;
    v->EditRare().Colors = RColor(foreground, background);
    v->TrimRare();
    compile->NoteColor(v->Rare().Colors);
    if (kind == TYPE_BASE_STRUCT) {
        // Mapping needs the struct's body, which only the template holds.
        if (templ && type >= USER_TYPE_BASE && compile->TypesEqual(templ)) {
            RVariableRows::ExecuteOnFile(templ, v, page, 3);
            RBookmarkCompile::OwnMembers(compile, v);
            RBookmarkCompile::ClearFlagsRecursive(v, 0x30000);
        }
    } else if (t) {
        // A non-struct type's own flags join the endian bit.
        v->Flags |= t->Flags;
    }
    if (moves)
        v->Flags |= kMoves;
    else
        v->Flags &= ~kMoves;
}

int TFormAddBookmark::CreateBookmark(TFormEdit *page, Rint64 start, const QString &name,
                                     int32_t type, Rint64 arrayCount, int32_t bigEndian,
                                     int32_t foreground, int32_t background,
                                     int32_t movesWithCaret)
{
    // Returns 0 on success and -1 on any refusal; an arrayCount of -1 means no array, and anything
    // below that is refused.
    if (!page || start < 0 || arrayCount < -1)
        return -1;
    RCompile *templ = page->templateResults;
    // A user type comes from the page's template results, or, without any,
    // from the types the bookmarks already hold; any other type is refused
    // before anything changes.
    if (type >= USER_TYPE_BASE) {
        if (templ ? !TypeKnown(templ, type) : !TypeKnown(page->bookmarkCompile, type))
            return -1;
    } else if (!TypeKnown(nullptr, type)) {
        return -1;
    }
    // Refuses when start plus the array's bytes would pass the largest Rint64: with 8-byte
    // elements any count above max/8 - start fails. Only built-in types are checked here.
    if (type < BUILTIN_TYPE_COUNT) {
        const int size = KindSize(BuiltinTypes[type].BaseType);
        if (size > 0 && arrayCount > 0 &&
            arrayCount > std::numeric_limits<Rint64>::max() / size - start)
            return -1;
    }
    RCompile *compile = page->GetBookmarks();
    if (!compile)
        return -1;
    // Bringing in the template's types may delete bookmarks, so it runs before the lookup at
    // start.
    if (type >= USER_TYPE_BASE && TakeTemplateTypes(page, compile, templ) == -1)
        return -1;
    int index = -1;
    // A bookmark already holding start is reused, renamed and retyped rather than duplicated.
    RVariable *v = FindBookmarkAt(page, start, &index);
    if (v) {
        RenameBookmark(compile, v, name);
    } else {
        v = compile->CreateVariable(nullptr, name.toUtf8().constData(), 0, 0, 0, -1, false,
                                    nullptr, false);
    }
    v->Start = start;
    StoreBookmark(page, compile, v, type, arrayCount, bigEndian != 0, foreground, background,
                  movesWithCaret != 0);
    PlaceBookmark(compile, v);
    // An added fixed bookmark grows the cached leading part by one, and PlaceBookmark has kept it
    // in order; a reused or moving bookmark invalidates the entry, which is rebuilt on the next
    // lookup.
    if (batchDepth > 0) {
        auto it = sBatchIndexes.find(compile);
        if (it != sBatchIndexes.end()) {
            if (index >= 0 || Moves(v))
                sBatchIndexes.erase(it);
            else {
                ++it->second.fixedCount;
                it->second.maxSize = std::max(it->second.maxSize, v->Size);
            }
        }
    }
    RefreshAfterChange(page, false);
    return 0;
}

RVariable *TFormAddBookmark::QuickAddBookmark(Rint64 position, Rint64 length)
{
    // Works on the current page; an existing bookmark at the position is reset to an unnamed
    // built-in bookmark of row 0.
    TFormEdit *page = CurrentPage();
    if (!page)
        return nullptr;
    RVariable *v = FindBookmarkAt(page, position, nullptr);
    RCompile *compile = page->GetBookmarks();
    if (!compile)
        return nullptr;
    if (v) {
        RenameBookmark(compile, v, QString());
        ShowStatusMessage(QStringLiteral("Edited bookmark"));
    } else {
        v = compile->CreateVariable(nullptr, "", 0, 0, 0, -1, false, nullptr, false);
        ShowStatusMessage(QStringLiteral("Added bookmark"));
    }
    if (v->Members) {
        FreeVariableList(v->Members);
        v->Members = nullptr;
    }
    v->TypeIndex = 0;
    // Clearing every flag also ends any caret following.
    v->Flags = 0;
    // A length below 2 makes a single byte with no array: lengths 0 and 1 give ArrayCount -1 and
    // Size 1, while 16 gives ArrayCount 16 and Size 16.
    v->ArrayCount = length < 2 ? -1 : length;
    v->Start = position;
    v->Size = length < 2 ? 1 : length;
    v->EditRare().Colors = RBookmarksFile::CurrentBookmarkColors();
    v->TrimRare();
    compile->NoteColor(v->Rare().Colors);
    PlaceBookmark(compile, v);
    RefreshAfterChange(page, false);
    return v;
}

int TFormAddBookmark::RemoveBookmarkAt(Rint64 position)
{
    TFormEdit *page = CurrentPage();
    int index = -1;
    // Returns 1 when a bookmark held the position and was removed, 0 otherwise.
    RVariable *v = FindBookmarkAt(page, position, &index);
    if (!v)
        return 0;
    // The message is shown first, while the bookmark and its name still exist.
    ShowBookmarkMessage(QStringLiteral("Removed bookmark"), v, false);
    RemoveBookmarkIndex(page, index);
    return 1;
}

int TFormAddBookmark::RemoveBookmarkIndex(TFormEdit *page, int32_t index)
{
    RCompile *compile = page ? page->bookmarkCompile : nullptr;
    // -1 for a missing compile or an index outside the list, 0 after a removal.
    if (!compile || index < 0 || index >= BookmarkCount(compile))
        return -1;
    // Indexes past the removed one shift, so the batch cache for this compile is dropped.
    sBatchIndexes.erase(compile);
    // The view expansion is saved while the bookmark still exists, ahead of the row rebuild in
    // RefreshAfterChange.
    RVariableRows::SaveViewExpansion(compile, 0);
    DeleteBookmark(compile, index);
    // When the last bookmark went, the page clears its bookmarks instead of rebuilding rows.
    if (BookmarkCount(compile) == 0) {
        page->ClearBookmarks();
        if (page == CurrentPage())
            TFormBookmarks::RefreshPanelIfVisible();
        return 0;
    }
    RefreshAfterChange(page, true);
    return 0;
}

void TFormAddBookmark::GotoNextBookmark(int32_t direction)
{
    TFormEdit *page = CurrentPage();
    RCompile *c = page ? page->bookmarkCompile : nullptr;
    const int count = BookmarkCount(c);
    if (count == 0) {
        ShowStatusWarning(QStringLiteral("No bookmarks exist."), -1);
        return;
    }
    const Rint64 caret = page->GetCursorPosition();
    int found = -1;
    // Direction 1 goes forward and any other value backward; both skip caret-following bookmarks
    // and rely on the fixed ones rising in Start.
    if (direction == 1) {
        // Forward takes the first fixed bookmark that starts after the caret.
        for (int i = 0; i < count && found < 0; ++i) {
            const RVariable *v = BookmarkAt(c, i);
            if (caret < v->Start && !Moves(v))
                found = i;
        }
    } else {
        // Backward keeps the last fixed bookmark that starts before the caret.
        for (int i = 0; i < count; ++i) {
            const RVariable *v = BookmarkAt(c, i);
            if (v->Start < caret && !Moves(v))
                found = i;
        }
    }
    bool wrapped = false;
    // With no hit, forward wraps to index 0 and backward to the last fixed bookmark, or index 0
    // when none before it is fixed; e.g. caret 50 with starts 10 and 20 wraps forward to 10, while
    // backward finds 20 without wrapping.
    if (found < 0) {
        wrapped = true;
        found = 0;
        if (direction != 1)
            for (int i = count - 1; i >= 1; --i)
                if (!Moves(BookmarkAt(c, i))) {
                    found = i;
                    break;
                }
    }
    RVariable *v = BookmarkAt(c, found);
    // The selection covers the bookmark and the caret lands at its start.
    page->SetSelection(v->Start, v->Size, 1);
    page->SetCursorPosition(v->Start, RNavReason::Bookmark);
    if (wrapped)
        ShowBookmarkMessage(QStringLiteral("Search wrapped to bookmark"), v, true);
    else
        ShowBookmarkMessage(QStringLiteral("Found bookmark"), v, false);
    // The matching top-level row is selected only when the panel is visible and rows exist.
    if (TFormBookmarks *panel = TFormBookmarks::Instance())
        if (panel->isVisible())
            if (RList *rows = RVariableRows::GetRowList(c, 0))
                for (int r = 0; r < rows->Count; ++r)
                    if (rows->At<RVariableRow>(r)->Variable == v) {
                        panel->SelectRow(r);
                        break;
                    }
}

void TFormAddBookmark::MoveFloatingBookmarks()
{
    TFormEdit *page = CurrentPage();
    RCompile *c = page ? page->bookmarkCompile : nullptr;
    // Runs through the hook TFormEdit calls, and moves only the current page's caret-following
    // bookmarks.
    const int count = BookmarkCount(c);
    if (count == 0)
        return;
    const Rint64 caret = page->GetCursorPosition();
    RCompile *templ = page->templateResults;
    bool moved = false, remapped = false;
    std::map<const RVariable *, Rint64> shifts;
    // The caret-following bookmarks form the tail, so the walk from the end stops at the first
    // fixed one.
    for (int i = count - 1; i >= 0; --i) {
        RVariable *v = BookmarkAt(c, i);
        if (!Moves(v))
            break;
        if (v->Start == caret)
            continue;
        const bool structure = (v->Flags & VF_STRUCT) != 0;
        // A user struct with matching template types is mapped again at the caret, as its members
        // come from the template; any other bookmark shifts with its members and its shift is
        // recorded for the rows.
        if (templ && structure && v->TypeIndex >= USER_TYPE_BASE && c->TypesEqual(templ)) {
            v->Start = caret;
            RVariableRows::ExecuteOnFile(templ, v, page, 3);
            RBookmarkCompile::OwnMembers(c, v);
            RBookmarkCompile::ClearFlagsRecursive(v, 0x30000);
            remapped = true;
        } else {
            shifts[v] = caret - v->Start;
            ShiftBookmark(v, caret - v->Start);
        }
        moved = true;
    }
    if (!moved)
        return;
    page->UpdateFloatingBookmarkColors();
    page->SetColorsDirty(true);
    emit page->onInvalidateAll(1);
    RList *rows = RVariableRows::GetRowList(c, 0);
    // After a remap, or without rows, the rows are rebuilt; otherwise the existing rows are
    // shifted in place.
    if (remapped || !rows) {
        RVariableRows::BuildRowList(c, 0, 0, 0, 0);
    } else {
        // The rows of the moved bookmarks are the last ones: they move with
        // them, and the rows of the others stay as they are.
        int first = rows->Count;
        // Walks back until a top-level row of a fixed bookmark; nested rows pass by their depth.
        while (first > 0) {
            const RVariableRow *row = rows->At<RVariableRow>(first - 1);
            if (row->Depth() == 0 && !Moves(row->Variable))
                break;
            --first;
        }
        Rint64 by = 0;
        // Each top-level row sets the shift for itself and the nested rows after it, and a
        // bookmark already at the caret has no entry so its rows stay: a bookmark moved from 100
        // to 140 takes its member rows at 104 and 108 to 144 and 148.
        for (int r = first; r < rows->Count; ++r) {
            RVariableRow *row = rows->At<RVariableRow>(r);
            if (row->Depth() == 0) {
                auto it = shifts.find(row->Variable);
                by = it == shifts.end() ? 0 : it->second;
            }
            row->Position += by;
        }
    }
    if (page == CurrentPage())
        TFormBookmarks::RefreshPanelIfVisible();
}

int TFormAddBookmark::ConfirmDeleteForeignTypes(TFormEdit *page)
{
    RCompile *c = page ? page->bookmarkCompile : nullptr;
    // Returns 0 when no bookmark uses a type index past the built-in rows or once those are
    // deleted, and -1 when the user does not choose Delete.
    const int count = BookmarkCount(c);
    bool foreign = false;
    for (int i = 0; i < count && !foreign; ++i)
        foreign = BookmarkAt(c, i)->TypeIndex >= BUILTIN_TYPE_COUNT;
    if (!foreign)
        return 0;
    const int answer = ShowMessageBox(
        4,
        QStringLiteral("This file contains bookmarks defined using types from a different "
                       "template. Before this bookmark can be created or edited, the previous "
                       "bookmarks must be deleted. Are you sure you want to delete the "
                       "bookmarks?"),
        RMessageButton(QStringLiteral("&Delete"), 0), RMessageButton(QStringLiteral("&Cancel"), 1));
    // Only the answer 0, the value paired with Delete, goes on.
    if (answer != 0)
        return -1;
    // The cache and rows go before any deletion, since indexes shift and the rows point at the
    // bookmarks.
    sBatchIndexes.erase(c);
    RVariableRows::FreeRowLists(c);
    // Deleting from the end keeps the indexes still to visit valid.
    for (int i = count - 1; i >= 0; --i)
        if (BookmarkAt(c, i)->TypeIndex >= BUILTIN_TYPE_COUNT)
            DeleteBookmark(c, i);
    return 0;
}

void TFormAddBookmark::ShowBookmarkMessage(const QString &message, RVariable *bookmark,
                                           bool warning)
{
    // "Found bookmark" with the name hdr gives "Found bookmark 'hdr'."; a missing or empty name
    // gives "Found bookmark.".
    const QString name =
        bookmark && bookmark->Name ? QString::fromUtf8(bookmark->Name) : QString();
    const QString text = name.isEmpty() ? message + QStringLiteral(".")
                                        : message + QStringLiteral(" '") + name +
                                              QStringLiteral("'.");
    if (warning)
        ShowStatusWarning(text, 0);
    else
        ShowStatusMessage(text);
}

void TFormAddBookmark::BeginBatch()
{
    // Batches nest, and only the end of the outermost one does work.
    ++batchDepth;
}

void TFormAddBookmark::EndBatch()
{
    // An unmatched EndBatch at depth 0 does nothing.
    if (batchDepth == 0 || --batchDepth > 0)
        return;
    sBatchIndexes.clear();
    std::set<TFormEdit *> pages;
    // The set is emptied before the refreshes, and at depth 0 RefreshAfterChange refreshes at once
    // instead of recording.
    pages.swap(batchPages);
    const QList<TFormEdit *> open = RPageHost::Get()->OpenPages();
    for (TFormEdit *page : pages) {
        // Only pages still open are refreshed; the host's list answers that
        // where it knows the pages.
        if (!open.isEmpty() && !open.contains(page))
            continue;
        RefreshAfterChange(page, false);
    }
}

// ---- the dialog

RAddBookmarkState &TFormAddBookmark::Settings()
{
    // The same block that ReadState and WriteState pass to and from the stream, so the fields set
    // here persist.
    return *RStateBlocks::BuiltIn<RAddBookmarkState>(16);
}

void TFormAddBookmark::ReadState(FILE *stream, int version)
{
    if (RStateBlock *block = RStateBlocks::Get(16))
        block->Read(stream, version);
}

void TFormAddBookmark::WriteState(FILE *stream, int version)
{
    if (RStateBlock *block = RStateBlocks::Get(16))
        block->Write(stream, version);
}

void TFormAddBookmark::StoreGeometry()
{
    RAddBookmarkState &s = Settings();
    const QRect g = geometry();
    // QRect edges are inclusive: left 10 and right 347 give a width of 338.
    s.width = g.right() - g.left() + 1;
    s.height = g.bottom() - g.top() + 1;
    s.optionsExpanded = GroupOptions->expanded ? 1 : 0;
}

void TFormAddBookmark::RefillTypeList()
{
    // Built-in names first in table order, then the template's user types that are not internal
    // names; a user type's combo position is not its type index, so GetTypeIndex matches it by
    // text.
    ComboType->clear();
    for (const char *name : kKindNames)
        ComboType->addItem(QString::fromLatin1(name));
    TFormEdit *page = CurrentPage();
    if (RCompile *templ = page ? page->templateResults : nullptr)
        for (int i = 0; i < templ->UserTypeCount(); ++i) {
            const char *name = templ->GetUserTypeName(i);
            if (name && !RCompile::IsInternalName(name))
                ComboType->addItem(QString::fromUtf8(name));
        }
}

int TFormAddBookmark::GetTypeIndex(int item)
{
    // -1 for a negative item, for a built-in kind no row has as its BaseType, and for a user name
    // the template lacks; the first row or name that matches wins.
    if (item < 0)
        return -1;
    if (item < kBuiltinKinds) {
        for (int i = 0; i < BUILTIN_TYPE_COUNT; ++i)
            if (BuiltinTypes[i].BaseType == item)
                return i;
        return -1;
    }
    TFormEdit *page = CurrentPage();
    RCompile *templ = page ? page->templateResults : nullptr;
    if (!templ || item >= ComboType->count())
        return -1;
    const QByteArray text = ComboType->itemText(item).toUtf8();
    for (int i = 0; i < templ->UserTypeCount(); ++i) {
        const char *name = templ->GetUserTypeName(i);
        // The compare runs on the UTF-8 bytes of the item text against the template's names.
        if (name && !RCompile::IsInternalName(name) && text == name)
            return USER_TYPE_BASE + i;
    }
    return -1;
}

void TFormAddBookmark::EnableColorPickers()
{
    // The pickers and their labels can be used only while custom colors are checked.
    const bool on = CheckUseCustomColor->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{LabelForeColor, ColorFore,
                                                        LabelBackgroundColor, ColorBack})
        w->setEnabled(on);
}

int TFormAddBookmark::Prepare(Rint64 startPosition, Rint64 rangeSize)
{
    // Resets the dialog for a range at startPosition and returns 0; the defaults found here decide
    // what counts as a custom color.
    const RColor defaults = RBookmarksFile::CurrentBookmarkColors();
    defaultFore = defaults.fore;
    defaultBack = defaults.back;
    start = startPosition;
    initialSize = size = rangeSize;
    arraySizeTyped = 0;
    // While filling is set the combo slots return at once, so refilling the lists does not clear
    // editMode or mark the size as typed.
    filling = 1;
    RefillTypeList();
    const RAddBookmarkState &s = Settings();
    ComboArraySize->clear();
    ComboArraySize->addItems(s.arraySizes);

    TFormEdit *page = CurrentPage();
    // A bookmark at the start switches to edit mode: its fields fill the dialog and its own start
    // and size replace the ones passed in.
    RVariable *v = FindBookmarkAt(page, start, nullptr);
    bool bigEndian = false;
    if (v) {
        EditName->setText(QString::fromUtf8(v->Name ? v->Name : ""));
        // An ArrayCount below 1 shows as (none).
        ComboArraySize->setEditText(v->ArrayCount < 1 ? QStringLiteral("(none)")
                                                      : QString::number(v->ArrayCount));
        int item = 0;
        if (v->TypeIndex >= BUILTIN_TYPE_COUNT) {
            // The name comes from the bookmark compile and is matched by text against the combo
            // items, which come from the template; without a match item 0 is used.
            const char *name = page->bookmarkCompile->GetUserTypeName(v->TypeIndex -
                                                                      USER_TYPE_BASE);
            const QString text = QString::fromUtf8(name ? name : "");
            for (int i = ComboType->count() - 1; i >= 0; --i)
                if (ComboType->itemText(i) == text) {
                    item = i;
                    break;
                }
        } else {
            // For a built-in row the base kind is the combo item, and kinds outside the table fall
            // back to item 0.
            item = BuiltinTypes[v->TypeIndex].BaseType;
            if (item >= kBuiltinKinds)
                item = 0;
        }
        ComboType->setCurrentIndex(item);
        const RColor colors = v->Rare().Colors;
        ColorFore->SetColor(colors.fore, false, 0, true);
        ColorBack->SetColor(colors.back, false, 0, true);
        // Checked when the bookmark's colors differ from the defaults.
        CheckUseCustomColor->setChecked(colors.fore != defaultFore || colors.back != defaultBack);
        start = v->Start;
        size = initialSize = v->Size;
        editMode = 1;
        setWindowTitle(QStringLiteral("Edit Bookmark"));
        ButtonAdd->setText(QStringLiteral("&Update"));
        CheckFloating->setChecked(Moves(v));
        bigEndian = (v->Flags & kBigEndian) != 0;
    } else {
        EditName->clear();
        // A new bookmark gets the last used type by exact text, or the first item.
        const int item = ComboType->findText(s.lastType, Qt::MatchExactly);
        ComboType->setCurrentIndex(item < 0 ? 0 : item);
        editMode = 0;
        // editMode is 0 here and the size not yet typed, so the array size comes from the range.
        UpdateArraySizeText();
        CheckUseCustomColor->setChecked(s.useCustomColors != 0);
        const RColor colors = s.useCustomColors ? s.customColors : defaults;
        ColorFore->SetColor(colors.fore, false, 0, true);
        ColorBack->SetColor(colors.back, false, 0, true);
        // A new bookmark takes the page's endian.
        bigEndian = page && page->GetEndian() != 0;
        setWindowTitle(QStringLiteral("Add Bookmark"));
        ButtonAdd->setText(QStringLiteral("&Add"));
        CheckFloating->setChecked(s.movesWithCaret != 0);
    }
    filling = 0;
    EnableColorPickers();
    // Set explicitly, as the radios are not auto-exclusive.
    RadioBig->setChecked(bigEndian);
    RadioLittle->setChecked(!bigEndian);
    FixInputPalettes(this);
    UpdateRange();
    return 0;
}

void TFormAddBookmark::UpdateArraySizeText()
{
    // Once the user has typed a size it is never overwritten.
    if (arraySizeTyped)
        return;
    const int item = ComboType->currentIndex();
    QString text = QStringLiteral("(none)");
    if (item >= 0 && item < kBuiltinKinds) {
        // The count is the range over the element size and shows only above 1: 12 bytes as Signed
        // Int give 3, 4 bytes give (none), and 10 bytes give 2, as the remainder is dropped.
        if (initialSize != 0 && initialSize != -1) {
            const Rint64 count = initialSize / KindSize(item);
            if (count > 1)
                text = QString::number(count);
        }
    } else {
        TFormEdit *page = CurrentPage();
        RCompile *templ = page ? page->templateResults : nullptr;
        const int type = GetTypeIndex(item);
        // A user type shows the template's ArraySize unless it is -1.
        if (templ && TypeKnown(templ, type) && templ->GetType(type)->ArraySize != -1)
            text = QString::number(templ->GetType(type)->ArraySize);
    }
    ComboArraySize->setEditText(text);
}

void TFormAddBookmark::UpdateRange()
{
    // Empty text, (none), an unparsable entry or one below 1 all count as one element.
    Rint64 count = 1;
    const QString text = ComboArraySize->currentText();
    if (!text.isEmpty() && text != QLatin1String("(none)")) {
        int error = 0;
        const Rint64 n = ParseInteger(text, 1, &error, false, false, nullptr);
        if (error == 0 && n >= 1)
            count = n;
    }
    int item = ComboType->currentIndex();
    if (item < 0)
        item = 0;
    if (item < kBuiltinKinds) {
        const Rint64 element = KindSize(item);
        size = count > std::numeric_limits<Rint64>::max() / element ? -1 : count * element;
    } else if (!(editMode && size >= 0)) {
        size = -1;
        TFormEdit *page = CurrentPage();
        RCompile *templ = page ? page->templateResults : nullptr;
        const int type = GetTypeIndex(item);
        if (templ && TypeKnown(templ, type)) {
            const int kind = templ->GetType(type)->BaseType;
            if (kind < kBuiltinKinds)
                size = count * KindSize(kind);
        }
    }
    TFormEdit *page = CurrentPage();
    EditStartAddress->setText(RangeText(page ? page->PositionToAddress(start) : start));
    EditSize->setText(size == -1 ? QStringLiteral("???") : RangeText(size));
    // The selection follows only a known size that differs from it, and the caret moves unless it
    // already sits at start with a zero size.
    if (page && size != -1 &&
        !(page->GetSelectionStart() == start && page->GetSelectionSize() == size)) {
        page->SetSelection(start, size, 1);
        if (!(page->GetCursorPosition() == start && size == 0))
            page->SetCursorPosition(start, RNavReason::Plain);
    }
}

RVariable *TFormAddBookmark::ApplyBookmark(Rint64 at, Rint64 rangeSize)
{
    // Returns the new or edited bookmark, or null after an error shown with focus on the field at
    // fault.
    TFormEdit *page = CurrentPage();
    if (!page)
        return nullptr;
    const QString name = EditName->text();
    const QString arrayText = ComboArraySize->currentText();
    const int item = ComboType->currentIndex();
    const bool bigEndian = RadioBig->isChecked();
    Rint64 arrayCount = -1;
    // Empty text or (none) means no array, an arrayCount of -1.
    if (!arrayText.isEmpty() && arrayText != QLatin1String("(none)")) {
        int error = 0;
        const Rint64 n = ParseInteger(arrayText, 1, &error, false, false, nullptr);
        if (error != 0 || n < 1) {
            ShowError(QStringLiteral("Invalidate array size."));
            ComboArraySize->setFocus();
            return nullptr;
        }
        arrayCount = n;
    }
    RCompile *templ = page->templateResults;
    const int type = GetTypeIndex(item);
    if (type == -1) {
        ShowError(QStringLiteral("Invalid type."));
        ComboType->setFocus();
        return nullptr;
    }
    // For a user type the template's types come first, which may delete foreign bookmarks, so the
    // lookup below sees the list that remains.
    if (item >= kBuiltinKinds) {
        RCompile *compile = page->GetBookmarks();
        if (!compile || TakeTemplateTypes(page, compile, templ) == -1)
            return nullptr;
    }
    // A size past the end of every address is no bookmark.
    const int kind = templ && type >= USER_TYPE_BASE ? templ->GetType(type)->BaseType
                                                      : BuiltinTypes[type].BaseType;
    if (kind < kBuiltinKinds && arrayCount > 0 &&
        arrayCount > std::numeric_limits<Rint64>::max() / KindSize(kind) - at) {
        ShowError(QStringLiteral("Invalidate array size."));
        ComboArraySize->setFocus();
        return nullptr;
    }
    RCompile *compile = page->GetBookmarks();
    if (!compile)
        return nullptr;
    RAddBookmarkState &s = Settings();
    int index = -1;
    RVariable *v = FindBookmarkAt(page, at, &index);
    if (v) {
        RenameBookmark(compile, v, name);
        ShowBookmarkMessage(QStringLiteral("Edited bookmark"), v, false);
    } else {
        // Only a new bookmark stores the custom-color choice in the settings; an edit leaves the
        // remembered choice as it was.
        v = compile->CreateVariable(nullptr, name.toUtf8().constData(), 0, 0, 0, -1, false,
                                    nullptr, false);
        ShowBookmarkMessage(QStringLiteral("Added bookmark"), v, false);
        s.useCustomColors = CheckUseCustomColor->isChecked() ? 1 : 0;
        if (s.useCustomColors)
            s.customColors = RColor(ColorFore->colour, ColorBack->colour);
    }
    // Editing a user-type bookmark keeps its size while its type stays.
    const Rint64 keptSize = v->Size;
    v->Start = at;
    StoreBookmark(page, compile, v, type, arrayCount, bigEndian, ColorFore->colour,
                  ColorBack->colour, CheckFloating->isChecked());
    // StoreBookmark leaves a struct at size 0; while edit mode holds (type and array size
    // untouched since Prepare) the earlier size returns, but not for an unknown range size of -1.
    if (editMode && kind == TYPE_BASE_STRUCT && v->Size == 0 && rangeSize >= 0)
        v->Size = keptSize;
    PlaceBookmark(compile, v);
    RefreshAfterChange(page, false);
    // Most recent first with no duplicate, capped at arraySizesMaximum but never below one:
    // history 4, 8 with 8 applied becomes 8, 4.
    s.arraySizes.removeAll(arrayText);
    s.arraySizes.prepend(arrayText);
    while (s.arraySizes.size() > std::max(1, s.arraySizesMaximum))
        s.arraySizes.removeLast();
    s.lastType = ComboType->currentText();
    s.movesWithCaret = CheckFloating->isChecked() ? 1 : 0;
    return v;
}

// ---- slots and events

void TFormAddBookmark::on_ButtonBox_clicked(QAbstractButton *button)
{
    // On a failed apply the dialog stays open with the error shown; the range comes from Prepare
    // and UpdateRange.
    switch (ButtonBox->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
        if (ApplyBookmark(start, size))
            accept();
        break;
    case QDialogButtonBox::RejectRole:
        reject();
        break;
    case QDialogButtonBox::HelpRole:
        on_ActionHelp_triggered();
        break;
    default:
        break;
    }
}

void TFormAddBookmark::on_ActionHelp_triggered()
{
    ShowWidgetHelpTopic("Bookmarks");
}

void TFormAddBookmark::on_RadioLittle_clicked()
{
    // Without auto-exclusive a click could uncheck the clicked radio, so it is set again and the
    // other cleared.
    RadioLittle->setChecked(true);
    RadioBig->setChecked(false);
}

void TFormAddBookmark::on_RadioBig_clicked()
{
    RadioBig->setChecked(true);
    RadioLittle->setChecked(false);
}

void TFormAddBookmark::on_ComboType_currentIndexChanged(int index)
{
    // Ignored while Prepare fills the combo; a user's change of type drops edit mode, as the
    // bookmark's stored size no longer applies.
    if (filling)
        return;
    editMode = 0;
    if (index >= 0)
        UpdateArraySizeText();
    UpdateRange();
}

void TFormAddBookmark::On_ComboArraySize_editTextChanged(const QString &)
{
    // A typed size sticks: UpdateArraySizeText will not replace it.
    arraySizeTyped = 1;
    editMode = 0;
    UpdateRange();
}

void TFormAddBookmark::on_ComboArraySize_currentIndexChanged(int)
{
    // Choosing a remembered size counts as typing it.
    if (filling)
        return;
    arraySizeTyped = 1;
    editMode = 0;
    UpdateRange();
}

void TFormAddBookmark::on_CheckUseCustomColor_clicked(bool checked)
{
    // Checking shows the bookmark's own colors when they differ from the defaults, else the
    // remembered custom colors; unchecking shows the defaults.
    if (checked) {
        RVariable *v = FindBookmarkAt(CurrentPage(), start, nullptr);
        RColor colors = Settings().customColors;
        if (v && (v->Rare().Colors.fore != defaultFore || v->Rare().Colors.back != defaultBack))
            colors = v->Rare().Colors;
        ColorFore->SetColor(colors.fore, false, 0, true);
        ColorBack->SetColor(colors.back, false, 0, true);
    } else {
        ColorFore->SetColor(defaultFore, false, 0, true);
        ColorBack->SetColor(defaultBack, false, 0, true);
    }
    EnableColorPickers();
}

void TFormAddBookmark::closeEvent(QCloseEvent *event)
{
    RProgress *progress = RProgress::GetGui();
    // The dialog cannot close while a GUI progress runs.
    if (progress && progress->IsRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormAddBookmark::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the name field on every show.
    EditName->setFocus();
}

void TFormAddBookmark::done(int result)
{
    // Geometry is stored whenever the dialog finishes through done, whether accepted or rejected.
    StoreGeometry();
    QDialog::done(result);
}
