// The Character Sets page: the sets of the menus, their codecs and ids, the
// chart of a set's 256 bytes and the custom byte tables made from it.
#include "options/TFormOptions.h"

#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "document/RCharSet.h"
#include "options/TFormOptionsWhitespace.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "tools/RCharSetViewer.h"
#include "tools/TFormInsertSymbol.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHash>
#include <QTextCodec>
#include <algorithm>

namespace {

// Null in gives null out, and a record that is not an RCharSet also gives null. SetCharSet
// therefore receives null both for no selection and for a plain record.
RCharSet *ChartSet(RCharSetRecord *record)
{
    // Sets of the settings are full character sets wherever the document
    // library is linked in; a plain record has nothing to draw.
    return dynamic_cast<RCharSet *>(record);
}

} // namespace

// Lists each codec Qt can create once, under the codec's own name, for the encoding combo.
QStringList TFormOptions::CharSetEncodingNames()
{
    // The list is built on the first call and kept for the rest of the process.
    static const QStringList names = [] {
        // Byte-order variants are chosen per document, not per set.
        static const QStringList hidden = {QStringLiteral("UTF-16BE"), QStringLiteral("UTF-16LE"),
                                           QStringLiteral("UTF-32BE"), QStringLiteral("UTF-32LE"),
                                           QStringLiteral("UTF-32")};
        QStringList list;
        // Several mibs can yield the same codec, which is why each name is added only once.
        for (int mib : QTextCodec::availableMibs()) {
            const QTextCodec *codec = QTextCodec::codecForMib(mib);
            if (!codec)
                continue;
            const QString name = QString::fromLatin1(codec->name());
            if (!hidden.contains(name) && !list.contains(name))
                list << name;
        }
        // Sorted before the capital: the "windows-" names stay together
        // at the end of the list.
        std::sort(list.begin(), list.end());
        // For example, "UTF-8", "ISO-8859-1" and "windows-1252" sort as ISO, UTF, windows, and the
        // last becomes "Windows-1252". ShowCharSetDetails matches a set's encoding against these
        // texts exactly, so only the capitalised form finds its item.
        for (QString &name : list)
            if (name.startsWith(QLatin1Char('w')))
                name[0] = QLatin1Char('W');
        return list;
    }();
    return names;
}

// Adds the detail controls and the chart to the existing page and rearranges its layout. It ends
// by showing no set, so every detail control starts disabled.
void TFormOptions::SetUpCharSetsPage()
{
    GroupCharSets->setTitle(tr("Character Set Options"));
    ListCharSets->setFixedHeight(120);

    QWidget *frame = FrameCharSetDetails;
    CheckCharSetKeepOnTop = new QCheckBox(tr("Show at Top Level"), frame);
    CheckCharSetKeepOnTop->setObjectName(QStringLiteral("CheckCharSetKeepOnTop"));
    LabelCharSetEncoding = new QLabel(tr("Encoding:"), frame);
    ComboCharSetEncoding = new QComboBox(frame);
    ComboCharSetEncoding->setObjectName(QStringLiteral("ComboCharSetEncoding"));
    ComboCharSetEncoding->addItems(CharSetEncodingNames());
    ComboCharSetEncoding->setMaxVisibleItems(20);
    LabelCharSetStatus = new QLabel(tr("Status Bar Indicator:"), frame);
    EditCharSetStatus = new QLineEdit(frame);
    EditCharSetStatus->setObjectName(QStringLiteral("EditCharSetStatus"));
    LabelCharSetID = new QLabel(tr("ID Number:"), frame);
    EditCharSetID = new QLineEdit(frame);
    EditCharSetID->setObjectName(QStringLiteral("EditCharSetID"));
    CheckCharSetLimit128 = new QCheckBox(tr("Hide Characters over 127"), frame);
    CheckCharSetLimit128->setObjectName(QStringLiteral("CheckCharSetLimit128"));

    // The name label and edit are taken out of their old row, which is then deleted and nulled so
    // no member points at the freed layout. The grid reuses both widgets in row 0.
    rowLayout_55->removeWidget(LabelCharSetName);
    rowLayout_55->removeWidget(EditCharSetName);
    LayoutCharSetDetails->removeItem(rowLayout_55);
    delete rowLayout_55;
    rowLayout_55 = nullptr;
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(LabelCharSetName, 0, 0);
    grid->addWidget(EditCharSetName, 0, 1);
    grid->addWidget(CheckCharSetKeepOnTop, 0, 2);
    grid->addWidget(LabelCharSetEncoding, 1, 0);
    grid->addWidget(ComboCharSetEncoding, 1, 1);
    grid->addWidget(LabelCharSetStatus, 2, 0);
    grid->addWidget(EditCharSetStatus, 2, 1);
    grid->addWidget(LabelCharSetID, 3, 0);
    grid->addWidget(EditCharSetID, 3, 1);
    grid->addWidget(CheckCharSetLimit128, 3, 2);
    grid->setColumnStretch(1, 1);
    LayoutCharSetDetails->insertLayout(0, grid);

    // The chart sits outside the detail frame: it stays usable (and asks to
    // copy) for sets whose details are read-only.
    CharSetViewer = new RCharSetViewerArea(GroupCharSets);
    CharSetViewer->setObjectName(QStringLiteral("CharSetViewer"));
    // Room for the 16 rows of a single-byte set without scrolling.
    CharSetViewer->setMinimumHeight(16 * (QFontMetrics(WorkFonts[1]).height() + 2) + 4);
    groupLayout_56->addWidget(CharSetViewer, 1);

    CheckCharSetsRecent = new QCheckBox(tr("Display Recently Used Character Sets in Menu"),
                                        ScrollAreaCharacterSetsContents);
    CheckCharSetsRecent->setObjectName(QStringLiteral("CheckCharSetsRecent"));
    contentsLayout_58->insertWidget(contentsLayout_58->indexOf(GroupCharSets) + 1,
                                    CheckCharSetsRecent);
    // The chart takes the height the spacer would.
    contentsLayout_58->removeItem(spacer_57);
    delete spacer_57;
    spacer_57 = nullptr;
    // GroupCharSets takes the page's spare height, and the chart, added with stretch 1, takes it
    // within the group.
    contentsLayout_58->setStretchFactor(GroupCharSets, 1);

    connect(ComboCharSetEncoding, &QComboBox::currentIndexChanged, this,
            &TFormOptions::on_ComboCharSetEncoding_currentIndexChanged);
    connect(CheckCharSetLimit128, &QCheckBox::clicked, this,
            &TFormOptions::on_CheckCharSetLimit128_clicked);
    connect(CharSetViewer, &RCharSetViewerArea::CharClicked, this,
            &TFormOptions::on_CharSetViewer_CharClicked);

    // These hooks sit at index 8, the same index this file passes to MarkListChanged,
    // MakeUniqueName and ResetListPage. They let the shared list code show and store character set
    // records.
    ShowItemHooks[8] = [](TFormOptions *d, void *record) {
        d->ShowCharSetDetails(static_cast<RCharSetRecord *>(record));
    };
    StoreItemHooks[8] = [](TFormOptions *d, void *record) {
        d->StoreCharSetDetails(static_cast<RCharSetRecord *>(record));
    };
    ShowCharSetDetails(nullptr);
}

// Shows a set, or clears the details when set is null. Name, keep-on-top and status are editable
// for any set; encoding, id and hide-over-127 are editable only for a custom set.
void TFormOptions::ShowCharSetDetails(RCharSetRecord *set)
{
    const bool shown = set != nullptr;
    const bool custom = shown && set->kind == RCharSetRecord::KindCustom;
    for (QWidget *w :
         std::initializer_list<QWidget *>{EditCharSetName, LabelCharSetName, CheckCharSetKeepOnTop,
                                          EditCharSetStatus, LabelCharSetStatus})
        w->setEnabled(shown);
    for (QWidget *w :
         std::initializer_list<QWidget *>{ComboCharSetEncoding, LabelCharSetEncoding, EditCharSetID,
                                          LabelCharSetID, CheckCharSetLimit128})
        w->setEnabled(custom);
    CheckCharSetKeepOnTop->setChecked(shown && set->keepOnTop != 0);
    if (!shown) {
        // An index of -1 leaves the combo blank. Any index change made here fires
        // on_ComboCharSetEncoding_currentIndexChanged, which stores nothing while IsListUpdating
        // is true or the set is not custom.
        ComboCharSetEncoding->setCurrentIndex(-1);
    } else {
        for (int i = 0; i < ComboCharSetEncoding->count(); ++i) {
            if (ComboCharSetEncoding->itemText(i) == set->encoding) {
                ComboCharSetEncoding->setCurrentIndex(i);
                break;
            }
        }
    }
    EditCharSetStatus->setText(shown ? set->status : QString());
    EditCharSetID->setText(shown ? QString::number(set->id) : QString());
    CheckCharSetLimit128->setChecked(shown && set->limit128 != 0);
    CharSetViewer->SetCharSet(ChartSet(set));
}

// Stores the edited details back into the record. The encoding is not read here because the combo
// handler stores it as soon as it changes, and the name is left untouched.
void TFormOptions::StoreCharSetDetails(RCharSetRecord *set)
{
    if (!set)
        return;
    set->keepOnTop = CheckCharSetKeepOnTop->isChecked() ? 1 : 0;
    set->status = EditCharSetStatus->text();
    set->limit128 = CheckCharSetLimit128->isChecked() ? 1 : 0;
    if (set->kind != RCharSetRecord::KindCustom)
        return;
    // An id that is unreadable, below 1000, unchanged or already used by another set is dropped
    // silently and the old id stays. With another set at 1200, typing "1200" or "999" leaves the
    // id as it was.
    bool ok = false;
    const int id = EditCharSetID->text().trimmed().toInt(&ok, 10);
    // Ids below 1000 belong to the built-in sets, and one id names one set.
    if (!ok || id < 1000 || id == set->id)
        return;
    for (int i = 0; i < WorkCharSets.Count; ++i) {
        const RCharSetRecord *other = WorkCharSets.At<RCharSetRecord>(i);
        if (other != set && other->id == id)
            return;
    }
    set->id = id;
}

// WorkFonts[1] is the same font used to size the chart's height and to set up the symbol chooser.
void TFormOptions::LoadCharSetsPage()
{
    CheckCharSetsRecent->setChecked(gConfig->CharSetsRecent != 0);
    CharSetViewer->SetFont(WorkFonts[1]);
    RefreshInterfaceCharSetCombo();
}

// Stores the working sets and remaps every user of a renumbered custom set, both interfaces and
// open pages. The previousId reset at the end means a second run finds nothing to move.
void TFormOptions::ApplyCharSets()
{
    RConfig &c = *gConfig;
    // The id each renumbered set had when loaded, and its new one; a
    // single lookup per user, so chains and swaps move each user once.
    QHash<int32_t, int32_t> moved;
    // Only custom sets with a non-negative previousId that differs from their id go into moved.
    for (int i = 0; i < WorkCharSets.Count; ++i) {
        const RCharSetRecord *set = WorkCharSets.At<RCharSetRecord>(i);
        if (set->kind == RCharSetRecord::KindCustom && set->previousId >= 0 &&
            set->id != set->previousId)
            moved.insert(set->previousId, set->id);
    }
    // Bit 8 of ChangedLists matches the list index 8 used for character sets in this file. Only
    // when it is set are the stored records replaced and the set cache freed.
    const bool replaced = (ChangedLists & (1u << 8)) != 0;
    if (replaced) {
        RConfig::CopyCharSets(c.CharSets, WorkCharSets);
        FreeCharSetCache();
    }
    c.CharSetsRecent = CheckCharSetsRecent->isChecked() ? 1 : 0;
    if (!moved.isEmpty()) {
        // The interface shown on the Edit As page was just stored from its
        // box, which names the set itself: it holds the set's new id already.
        const int chosen = ComboInterfaceCharSet->currentIndex();
        const RCharSetRecord *shownSet = chosen >= 0 && chosen < WorkCharSets.Count
                                             ? WorkCharSets.At<RCharSetRecord>(chosen)
                                             : nullptr;
        for (int i = 0; i < WorkInterfaces.Count; ++i) {
            RFileInterface *fi = WorkInterfaces.At<RFileInterface>(i);
            if (fi == CurrentInterface && shownSet && shownSet->id == fi->charSet)
                continue;
            // In a swap, set A goes from 1000 to 1001 and set B from 1001 to 1000, so moved maps
            // 1000 to 1001 and 1001 to 1000. An interface on 1000 looks up once and ends on 1001,
            // never back on 1000. Each remapped interface marks list 2 changed.
            const auto it = moved.constFind(fi->charSet);
            if (it != moved.constEnd()) {
                fi->charSet = it.value();
                MarkListChanged(2);
            }
        }
    }
    // Open pages that chose a set themselves are remapped through the same table. A page with no
    // move still has its id looked up again whenever the records were replaced.
    for (TFormEdit *page : RPageHost::Get()->OpenPages()) {
        // Pages that follow their interface take its set when refreshed.
        if (!page || page->charSetFollowsInterface)
            continue;
        const auto it = moved.constFind(page->charSetIndex);
        if (it != moved.constEnd())
            page->SetCharSet(it.value());
        else if (replaced)
            // The records were replaced: look the same id up again.
            page->SetCharSetIndex(page->charSetIndex, false);
    }
    // The settings hold the new ids now; a later apply starts from them.
    for (int i = 0; i < WorkCharSets.Count; ++i) {
        RCharSetRecord *set = WorkCharSets.At<RCharSetRecord>(i);
        set->previousId = set->id;
    }
}

void TFormOptions::ResetCharSetsPage()
{
    ResetListPage(8);
    CheckCharSetsRecent->setChecked(true);
    RefreshInterfaceCharSetCombo();
}

// The new encoding goes into the working record at once, and the chart is redrawn with it.
void TFormOptions::on_ComboCharSetEncoding_currentIndexChanged(int index)
{
    if (IsListUpdating() || index < 0 || !CurrentCharSet ||
        CurrentCharSet->kind != RCharSetRecord::KindCustom)
        return;
    CurrentCharSet->SetEncoding(ComboCharSetEncoding->itemText(index));
    MarkListChanged(8);
    CharSetViewer->SetCharSet(ChartSet(CurrentCharSet));
}

// The set kind is not checked here. ShowCharSetDetails enables this check box only for custom
// sets, and the chart needs only a repaint for the flag.
void TFormOptions::on_CheckCharSetLimit128_clicked(bool checked)
{
    if (!CurrentCharSet)
        return;
    CurrentCharSet->limit128 = checked ? 1 : 0;
    MarkListChanged(8);
    CharSetViewer->Viewer->update();
}

// The clicked code is not used: after the chooser closes, the byte is read back from the chart
// with GetViewerValue.
void TFormOptions::on_CharSetViewer_CharClicked(int code)
{
    (void)code;
    if (!CurrentCharSet)
        return;
    // Only fixed-width sets with one-byte units are customised here.
    if (!CurrentCharSet->fixedWidth || CurrentCharSet->unitSize != 1) {
        ShowOptionsError(tr("Cannot currently customize this character set. Only simple "
                            "characters may be customized."));
        return;
    }
    if (CurrentCharSet->kind != RCharSetRecord::KindCustom) {
        if (Ask(2,
                tr("Would you like to make a copy of the current character set in order to "
                   "customize it?"),
                {tr("&Copy"), tr("&Cancel")}) != 0)
            return;
        // A built-in set is first copied as a new list item named after it, so "&Western" becomes
        // "WesternCust", made unique by MakeUniqueName. The kind check afterwards stops if no
        // custom set became current.
        const QString base = StripAmpersands(CurrentCharSet->name);
        NewListItem();
        const QString name = MakeUniqueName(8, base + QStringLiteral("Cust"));
        RenameListItem(name);
        EditCharSetName->setText(name);
        if (!CurrentCharSet || CurrentCharSet->kind != RCharSetRecord::KindCustom)
            return;
    }
    TFormInsertSymbol *chooser =
        TFormOptionsWhitespace::SymbolChooser(parentWidget() ? parentWidget() : this);
    chooser->Setup(101, WorkFonts[1], &WorkCharSets);
    chooser->SetSelectedCell(-1);
    chooser->SetSelectedChar(CharSetViewer->GetSelectedChar());
    CharSetViewer->SetSelectedChar(-1);
    if (ExecSubDialog(chooser) != QDialog::Accepted)
        return;
    const int byte = CharSetViewer->GetViewerValue();
    RCharSet *set = ChartSet(CurrentCharSet);
    if (byte < 0 || byte > 255 || !set)
        return;
    // Choosing reset stores -1, which returns that byte to the codec's character; any other choice
    // stores the chosen character for the byte.
    const int value = chooser->resetFlag ? -1 : chooser->GetSelectedChar();
    set->SetTableEntry(byte, value);
    // Back to the codec's own character: a table with nothing left goes.
    if (value < 0)
        set->ReleaseTableIfUnset();
    MarkListChanged(8);
    CharSetViewer->SetCharSet(set);
}
