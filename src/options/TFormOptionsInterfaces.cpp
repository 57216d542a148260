// The Edit As page's details (character set, line feeds or width, font,
// tabs), its New question, and opening the dialog at a named item.
#include "options/TFormOptions.h"

#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RHighlight.h"
#include "config/RTemplateEntry.h"
#include "document/RLineIndex.h"
#include "syntax/RTheme.h"
#include "widgets/RSmallWidgets.h"

#include <QSignalBlocker>

namespace {

// Line-feed kinds of each class in the order the combo lists them.
const int kInterfaceLinefeeds[3][7] = {
    {2, 1, 3, -1, -1, -1, -1},
    {6, 5, 4, -1, -1, -1, -1},
    {9, 7, 8, 10, 11, 12, 13},
};

// Class 2 has seven entries; any other value, including one out of range, gives 3.
int InterfaceLinefeedCount(int lfClass)
{
    return lfClass == 2 ? 7 : 3;
}

} // namespace

// Scans the rows in order and returns the position in the first row holding the type, whatever its
// class. Example: type 7 gives 1 from row 2 (9, 7, ...). An unknown type gives 0. The -1 padding
// lies beyond each row's count and is never scanned.
int TFormOptions::LinefeedTypeToIndex(int type)
{
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < InterfaceLinefeedCount(c); ++i)
            if (kInterfaceLinefeeds[c][i] == type)
                return i;
    return 0;
}

// Example: class 1 with index 5 is past its three entries and gives 6, the first entry; class 3
// gives 2.
int TFormOptions::IndexToLinefeedType(int lfClass, int index)
{
    if (lfClass < 0 || lfClass > 2)
        return 2;
    if (index >= 0 && index < InterfaceLinefeedCount(lfClass))
        return kInterfaceLinefeeds[lfClass][index];
    return kInterfaceLinefeeds[lfClass][0];
}

void TFormOptions::SetComboItemCount(QComboBox *combo, int count)
{
    // Items are added blank or removed from the end; callers set the texts afterwards, and kept
    // items hold their old text until then.
    while (combo->count() < count)
        combo->addItem(QString());
    while (combo->count() > count)
        combo->removeItem(combo->count() - 1);
}

namespace {
RCharSetRecord *InterfaceChosenCharSet(TFormOptions *d)
{
    const int index = d->ComboInterfaceCharSet->currentIndex();
    // Null when the combo has no selection (-1) or its index lies beyond the working list.
    return index >= 0 && index < d->WorkCharSets.Count ? d->WorkCharSets.At<RCharSetRecord>(index)
                                                       : nullptr;
}
} // namespace

void TFormOptions::ShowInterfaceDetails(RFileInterface *fi)
{
    CurrentInterface = fi;
    // With no interface, every detail control is disabled; the tab controls are enabled only for a
    // text interface.
    const bool text = fi && !fi->IsHexMode();
    GroupInterfaces->setTitle(!fi ? tr("Edit As Options")
                                  : text ? tr("Edit As Options (Text)")
                                         : tr("Edit As Options (Hex)"));
    for (QWidget *w : std::initializer_list<QWidget *>{
             EditInterfaceName, CheckInterfaceVisible, EditInterfaceFileMask, ButtonInterfaceFont,
             CheckInterfaceFontDefault, ComboInterfaceCharSet, CheckInterfaceBOM,
             EditInterfaceLinefeeds})
        w->setEnabled(fi != nullptr);
    for (QWidget *w : std::initializer_list<QWidget *>{EditTabSize, EditIndentSize, CheckInsertSpace})
        w->setEnabled(text);
    EditInterfaceName->setText(fi ? fi->name : QString());
    CheckInterfaceVisible->setChecked(fi && fi->visible != 0);
    EditInterfaceFileMask->setText(fi ? fi->fileMasks : QString());
    // The char-set combo is refreshed first because the BOM and line-feed updates both read its
    // selection.
    RefreshInterfaceCharSetCombo();
    CheckInterfaceBOM->setChecked(fi && fi->byteOrderMark != 0);
    UpdateInterfaceBOM();
    ShowInterfaceLinefeeds();
    ShowInterfaceTabs();
    ShowInterfaceFont();
}

void TFormOptions::StoreInterfaceDetails(RFileInterface *fi)
{
    if (!fi)
        return;
    fi->name = EditInterfaceName->text();
    fi->visible = CheckInterfaceVisible->isChecked() ? 1 : 0;
    fi->fileMasks = EditInterfaceFileMask->text();
    // Empty tab fields leave the stored sizes alone, which keeps a hex interface's values when its
    // fields are shown empty.
    if (!EditTabSize->text().isEmpty())
        fi->tabSize = EditTabSize->text().toInt();
    if (!EditIndentSize->text().isEmpty())
        fi->indentSize = EditIndentSize->text().toInt();
    RCharSetRecord *set = InterfaceChosenCharSet(this);
    // With no char set selected, the stored char set and default line feeds are kept.
    if (set)
        fi->charSet = set->id;
    if (fi->IsHexMode()) {
        // In hex mode the width is read only when Fixed Width is chosen; Auto Width was already
        // stored by the combo handler.
        if (ComboInterfaceLinefeeds->isEnabled() && ComboInterfaceLinefeeds->currentIndex() == 0)
            fi->bytesPerLine = EditInterfaceLinefeeds->text().toInt();
    } else if (set) {
        fi->defaultLinefeeds =
            IndexToLinefeedType(set->lineFeedClass, ComboInterfaceLinefeeds->currentIndex());
    }
    fi->insertSpaces = CheckInsertSpace->isChecked() ? 1 : 0;
    fi->byteOrderMark = CheckInterfaceBOM->isChecked() ? 1 : 0;
}

void TFormOptions::RefreshInterfaceCharSetCombo()
{
    // Signals are blocked while items are rebuilt, so the change handler does not run; callers
    // update the BOM and line feeds themselves.
    const QSignalBlocker blocker(ComboInterfaceCharSet);
    SetComboItemCount(ComboInterfaceCharSet, WorkCharSets.Count);
    int selected = -1;
    for (int i = 0; i < WorkCharSets.Count; ++i) {
        const RCharSetRecord *set = WorkCharSets.At<RCharSetRecord>(i);
        ComboInterfaceCharSet->setItemText(i, StripAmpersands(set->name));
        if (CurrentInterface && set->id == CurrentInterface->charSet)
            selected = i;
    }
    // -1 when no set matches, which leaves the combo blank and makes InterfaceChosenCharSet return
    // null.
    ComboInterfaceCharSet->setCurrentIndex(selected);
}

void TFormOptions::UpdateInterfaceBOM()
{
    const RCharSetRecord *set = InterfaceChosenCharSet(this);
    // The BOM box is enabled only for a set that has a BOM kind; its checked state is kept either
    // way.
    CheckInterfaceBOM->setEnabled(set && set->bomKind != RCharSetRecord::BomNone);
}

void TFormOptions::ShowInterfaceLinefeeds()
{
    // Only the user's choice in the combo changes the interface.
    const QSignalBlocker blocker(ComboInterfaceLinefeeds);
    RFileInterface *fi = CurrentInterface;
    if (!fi) {
        ComboInterfaceLinefeeds->setEnabled(false);
        ComboInterfaceLinefeeds->setCurrentIndex(0);
        EditInterfaceLinefeeds->clear();
        EditInterfaceLinefeeds->setEnabled(false);
        EditInterfaceLinefeeds->setVisible(true);
        return;
    }
    if (fi->IsHexMode()) {
        LabelInterfaceLinefeeds->setText(tr("Line Width:"));
        SetComboItemCount(ComboInterfaceLinefeeds, 2);
        ComboInterfaceLinefeeds->setItemText(0, tr("Fixed Width:"));
        ComboInterfaceLinefeeds->setItemText(1, tr("Auto Width"));
        EditInterfaceLinefeeds->setVisible(true);
        ComboInterfaceLinefeeds->setEnabled(true);
        // A bytesPerLine of 0 means Auto Width.
        if (fi->bytesPerLine != 0) {
            ComboInterfaceLinefeeds->setCurrentIndex(0);
            EditInterfaceLinefeeds->setText(QString::number(fi->bytesPerLine));
            EditInterfaceLinefeeds->setEnabled(true);
        } else {
            ComboInterfaceLinefeeds->setCurrentIndex(1);
            EditInterfaceLinefeeds->clear();
            EditInterfaceLinefeeds->setEnabled(false);
        }
        return;
    }
    LabelInterfaceLinefeeds->setText(tr("Default Linefeeds:"));
    ComboInterfaceLinefeeds->setEnabled(true);
    EditInterfaceLinefeeds->clear();
    EditInterfaceLinefeeds->setEnabled(false);
    EditInterfaceLinefeeds->setVisible(false);
    const RCharSetRecord *set = InterfaceChosenCharSet(this);
    // With no set, the class-0 list is shown.
    const int lfClass = set ? set->lineFeedClass : 0;
    const int count = InterfaceLinefeedCount(lfClass);
    SetComboItemCount(ComboInterfaceLinefeeds, count);
    for (int i = 0; i < count; ++i)
        ComboInterfaceLinefeeds->setItemText(i, GetLinefeedName(lfClass, i, nullptr));
    // The index comes from the type alone, so a type from another class selects its position in
    // this class's list.
    ComboInterfaceLinefeeds->setCurrentIndex(LinefeedTypeToIndex(fi->defaultLinefeeds));
}

void TFormOptions::ShowInterfaceTabs()
{
    RFileInterface *fi = CurrentInterface;
    const bool text = fi && !fi->IsHexMode();
    EditTabSize->setText(text ? QString::number(fi->tabSize) : QString());
    EditIndentSize->setText(text ? QString::number(fi->indentSize) : QString());
    CheckInsertSpace->setChecked(fi && fi->insertSpaces != 0);
}

void TFormOptions::ShowInterfaceFont()
{
    RFileInterface *fi = CurrentInterface;
    if (!fi) {
        ButtonInterfaceFont->setText(tr("Select Font"));
        return;
    }
    ShowFontOnButton(fi->font, ButtonInterfaceFont);
    CheckInterfaceFontDefault->setChecked(fi->useDefaultFont != 0);
    ButtonInterfaceFont->setEnabled(fi->useDefaultFont == 0);
}

// Reached only by user changes, since the refresh blocks this combo's signals.
void TFormOptions::on_ComboInterfaceCharSet_currentIndexChanged(int)
{
    UpdateInterfaceBOM();
    ShowInterfaceLinefeeds();
}

void TFormOptions::on_ComboInterfaceLinefeeds_currentIndexChanged(int index)
{
    RFileInterface *fi = CurrentInterface;
    if (!fi || !fi->IsHexMode())
        return;
    // In hex mode the choice is written at once: Auto sets 0, and Fixed with no width starts at
    // 16. Text line feeds are taken later by StoreInterfaceDetails.
    if (index == 1)
        fi->bytesPerLine = 0;
    else if (index == 0 && fi->bytesPerLine <= 0)
        fi->bytesPerLine = 16;
    MarkListChanged(2);
    // ShowInterfaceLinefeeds blocks this combo's signals, so redrawing here does not call this
    // handler again.
    ShowInterfaceLinefeeds();
}

void TFormOptions::on_ButtonInterfaceFont_clicked()
{
    RFileInterface *fi = CurrentInterface;
    if (!fi)
        return;
    bool ok = false;
    const QFont font = GetFont(&ok, fi->font, this, tr("Change Font"));
    // A cancelled font choice leaves the interface and the changed mark untouched.
    if (!ok)
        return;
    fi->SetFont(font);
    MarkListChanged(2);
    ShowInterfaceFont();
}

void TFormOptions::on_CheckInterfaceFontDefault_clicked(bool checked)
{
    if (!CurrentInterface)
        return;
    CurrentInterface->useDefaultFont = checked ? 1 : 0;
    MarkListChanged(2);
    ShowInterfaceFont();
}

// ---- opening the dialog at an item

int TFormOptions::SelectListItemByName(int page, const QString &name)
{
    // An empty name returns -1 at once, so a record with an empty path is never selected.
    if (name.isEmpty())
        return -1;
    if (page == 18 || page == 17) {
        const int kind = page == 18 ? 4 : 3;
        RList *list = GetWorkList(kind);
        for (int i = 0; i < list->Count; ++i) {
            // Templates are matched by their expanded file name and scripts by their file path,
            // exactly and case kept; the first match is shown.
            const QString path = kind == 4 ? list->At<RTemplateEntry>(i)->GetExpandedFileName()
                                           : list->At<RScriptRecord>(i)->GetFilePath();
            if (path == name) {
                ShowListItem(kind, i);
                return i;
            }
        }
        return -1;
    }
    if (page == 5) {
        // The Edit As list is matched by row text against the name with ampersands stripped; the
        // current item is stored before another row is shown.
        const QString text = StripAmpersands(name);
        for (int row = 0; row < ListInterfaces->count(); ++row) {
            if (ListInterfaces->item(row)->text() == text) {
                StoreCurrentItems();
                ShowListItem(2, row);
                return row;
            }
        }
    }
    return -1;
}
