/*
 * Compares two files or repository versions from a dialog that keeps its choices in a built-in
 * settings block. LoadFiles fills the file lists from the repository, the open documents and the
 * recent files, then fills the widgets from the settings and the open pages. The Compare button
 * runs Validate, which checks the fields and only then writes every choice back to the settings,
 * and accepts. Compare later reads those stored settings into RunCompare, which finds or opens
 * both pages, checks the limits and runs a private RCompare as a tool job. The job's end handler
 * moves the records into page A's comparison, links page B, reports errors and arranges the pages.
 */
#include "tools/TFormCompare.h"

#include "analysis/RCompare.h"
#include "analysis/RFileByteSource.h"
#include "base/RResult.h"
#include "base/containers/RList.h"
#include "base/files/RFileUtils.h"
#include "base/text/RFormat.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "document/RDocumentView.h"
#include "document/RFile.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "repository/RRepository.h"
#include "repository/RRepositoryEntry.h"
#include "tools/RToolJob.h"
#include "tools/RToolsHost.h"
#include "widgets/RGroupBox.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

// Separator line that FillFileCombo places between the repository versions, the open documents and
// the recent files.
const QString CompareSeparator = QStringLiteral("--------");

// A decimal integer in the program's notation (its hex forms too).
bool CompareParse(const QString &text, Rint64 *value)
{
    int error = 0;
    *value = ParseInteger(text, DISPLAY_FORMAT_DECIMAL, &error, true, false, nullptr);
    return error == 0;
}

// Reads a stored integer text in base 10; any text toInt rejects, empty included, gives 0.
int CompareSavedInt(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

} // namespace

// Built-in state block 15, returned by reference, so writes made through it persist.
RCompareDialogState &TFormCompare::Settings()
{
    return *RStateBlocks::BuiltIn<RCompareDialogState>(15);
}

// The stored advanced values as numbers, each 0 when its text does not parse.
int TFormCompare::GetSavedLookahead() { return CompareSavedInt(Settings().maxLookAhead); }
int TFormCompare::GetSavedMatchLength() { return CompareSavedInt(Settings().minMatchLength); }
int TFormCompare::GetSavedQuickMatch() { return CompareSavedInt(Settings().quickMatch); }

// The stored row limit as a 64-bit value, 0 when its text does not parse.
Rint64 TFormCompare::GetSavedMaxRows()
{
    bool ok = false;
    const qlonglong v = Settings().maxOutputRows.toLongLong(&ok, 10);
    return ok ? v : 0;
}

// The row limit gets its default of 1000000 here, before LoadFiles copies it into the field.
// Object names matter because connectSlotsByName binds the on_<name>_<signal> slots by them.
TFormCompare::TFormCompare(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormCompare"));
    setWindowTitle(QStringLiteral("Compare Files"));
    auto *help = new QAction(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("ActionHelp"));
    help->setShortcut(QKeySequence(QStringLiteral("F1")));
    addAction(help);
    ClearWindowIcon(this);
    RCompareDialogState &s = Settings();
    if (s.maxOutputRows.isEmpty())
        s.maxOutputRows = QStringLiteral("1000000");

    // Sets the object name and returns the same widget, so creation, naming and the cast fit in
    // one expression.
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto *outer = new QVBoxLayout(this);
    auto *files = static_cast<QGroupBox *>(named(new QGroupBox(this), "GroupFiles"));
    auto *filesGrid = new QGridLayout(files);
    // One file row: a label with the combo as its buddy, an editable drag-and-drop combo that
    // never adds typed text as an item, and a browse button.
    auto fileRow = [&](int row, const char *label, const char *comboName, const char *buttonName,
                       const char *tip, QComboBox **combo, QToolButton **button) {
        auto *l = static_cast<QLabel *>(named(new QLabel(QString::fromLatin1(label), files),
                                              row ? "LabelFileB" : "LabelFileA"));
        *combo = static_cast<QComboBox *>(named(new RComboBoxDragDrop(files), comboName));
        (*combo)->setEditable(true);
        (*combo)->setInsertPolicy(QComboBox::NoInsert);
        (*combo)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        l->setBuddy(*combo);
        *button = static_cast<QToolButton *>(named(new QToolButton(files), buttonName));
        (*button)->setText(QStringLiteral("..."));
        (*button)->setIcon(QIcon(QStringLiteral(":/Icons/resources/browse_16.png")));
        (*button)->setToolTip(QString::fromLatin1(tip));
        filesGrid->addWidget(l, row, 0);
        filesGrid->addWidget(*combo, row, 1);
        filesGrid->addWidget(*button, row, 2);
    };
    fileRow(0, "File &A:", "ComboFileA", "ButtonBrowseA", "Select File A", &ComboFileA,
            &ButtonBrowseA);
    fileRow(1, "File &B:", "ComboFileB", "ButtonBrowseB", "Select File B", &ComboFileB,
            &ButtonBrowseB);
    outer->addWidget(files);

    auto *row = new QHBoxLayout;
    auto *type = static_cast<QGroupBox *>(named(new QGroupBox(QStringLiteral("Comparison Type"), this), "GroupType"));
    auto *typeLayout = new QVBoxLayout(type);
    RadioText = static_cast<QRadioButton *>(named(new QRadioButton(QStringLiteral("&Text"), type), "RadioText"));
    RadioBinary = static_cast<QRadioButton *>(named(new QRadioButton(QStringLiteral("Bi&nary"), type), "RadioBinary"));
    RadioByteByByte = static_cast<QRadioButton *>(
        named(new QRadioButton(QStringLiteral("B&yte by Byte (Simple)"), type), "RadioByteByByte"));
    typeLayout->addWidget(RadioText);
    typeLayout->addWidget(RadioBinary);
    typeLayout->addWidget(RadioByteByByte);
    row->addWidget(type);
    auto *basic = static_cast<QGroupBox *>(named(new QGroupBox(QStringLiteral("Options"), this), "GroupBasicOptions"));
    auto *basicLayout = new QVBoxLayout(basic);
    CheckMatchCase = static_cast<QCheckBox *>(named(new QCheckBox(QStringLiteral("&Match Case"), basic), "CheckMatchCase"));
    CheckIgnoreWhitespace = static_cast<QCheckBox *>(
        named(new QCheckBox(QStringLiteral("I&gnore Whitespace"), basic), "CheckIgnoreWhitespace"));
    CheckSynchronizedScrolling = static_cast<QCheckBox *>(named(
        new QCheckBox(QStringLiteral("&Enable Synchronized Scrolling"), basic), "CheckSynchronizedScrolling"));
    basicLayout->addWidget(CheckMatchCase);
    basicLayout->addWidget(CheckIgnoreWhitespace);
    basicLayout->addWidget(CheckSynchronizedScrolling);
    row->addWidget(basic, 1);
    outer->addLayout(row);

    GroupOptions = static_cast<RGroupBox *>(named(new RGroupBox(this), "GroupOptions"));
    GroupOptions->SetTitle(QStringLiteral("Advanced O&ptions"));
    auto *options = new QVBoxLayout(GroupOptions);
    auto *optionsRow = new QHBoxLayout;
    auto *tile = static_cast<QGroupBox *>(named(new QGroupBox(QStringLiteral("Display Files"), GroupOptions), "GroupTile"));
    auto *tileLayout = new QVBoxLayout(tile);
    RadioTileHoriz = static_cast<QRadioButton *>(
        named(new QRadioButton(QStringLiteral("Tile Hori&zontally"), tile), "RadioTileHoriz"));
    RadioTileVert = static_cast<QRadioButton *>(
        named(new QRadioButton(QStringLiteral("Tile &Vertically"), tile), "RadioTileVert"));
    RadioNoTile = static_cast<QRadioButton *>(
        named(new QRadioButton(QStringLiteral("&Do not Tile"), tile), "RadioNoTile"));
    tileLayout->addWidget(RadioTileHoriz);
    tileLayout->addWidget(RadioTileVert);
    tileLayout->addWidget(RadioNoTile);
    optionsRow->addWidget(tile);
    auto *advanced = static_cast<QGroupBox *>(named(new QGroupBox(QStringLiteral("Advanced"), GroupOptions), "GroupAdvanced"));
    auto *advancedGrid = new QGridLayout(advanced);
    // One advanced number row: label, line edit and, when bytes is true, a unit label named from
    // the row plus one, so rows 0 to 2 get LabelBytes1 to LabelBytes3.
    auto numberRow = [&](int r, const char *label, const char *labelName, const char *edit,
                         bool bytes) {
        auto *l = named(new QLabel(QString::fromLatin1(label), advanced), labelName);
        auto *e = static_cast<QLineEdit *>(named(new QLineEdit(advanced), edit));
        static_cast<QLabel *>(l)->setBuddy(e);
        advancedGrid->addWidget(l, r, 0);
        advancedGrid->addWidget(e, r, 1);
        if (bytes)
            advancedGrid->addWidget(
                named(new QLabel(QStringLiteral("bytes"), advanced),
                      QStringLiteral("LabelBytes%1").arg(r + 1).toLatin1().constData()),
                r, 2);
        return e;
    };
    EditQuickMatch = numberRow(0, "&Quick Match:", "LabelQuickMatch", "EditQuickMatch", true);
    EditLookahead = numberRow(1, "Max L&ook-a-head:", "LabelMaxLookahead", "EditLookahead", true);
    EditMatchLength = numberRow(2, "Min Match &Length:", "LabelMatchLength", "EditMatchLength", true);
    EditMaxOutputRows = numberRow(3, "Max Output Rows:", "LabelMaxOutputRows", "EditMaxOutputRows", false);
    optionsRow->addWidget(advanced, 1);
    options->addLayout(optionsRow);
    auto *limits = static_cast<QGroupBox *>(named(new QGroupBox(QStringLiteral("Limit Comparison"), GroupOptions), "GroupLimits"));
    auto *limitsGrid = new QGridLayout(limits);
    // One limit row for side r (0 A, 1 B). Everything but the check box goes into
    // m_limitWidgets[r], which EnableLimits switches as a group.
    auto limitRow = [&](int r, const char *check, QCheckBox **box, QLineEdit **start,
                        QLineEdit **size, QToolButton **selection) {
        const QString side = r ? QStringLiteral("B") : QStringLiteral("A");
        *box = static_cast<QCheckBox *>(
            named(new QCheckBox(QString::fromLatin1(check), limits),
                  (QStringLiteral("CheckLimit") + side).toLatin1().constData()));
        auto *ls = named(new QLabel(QStringLiteral("Start:"), limits),
                         (QStringLiteral("LabelStart") + side).toLatin1().constData());
        *start = static_cast<QLineEdit *>(
            named(new QLineEdit(limits), (QStringLiteral("EditStart") + side).toLatin1().constData()));
        auto *lz = named(new QLabel(QStringLiteral("Size:"), limits),
                         (QStringLiteral("LabelSize") + side).toLatin1().constData());
        *size = static_cast<QLineEdit *>(
            named(new QLineEdit(limits), (QStringLiteral("EditSize") + side).toLatin1().constData()));
        *selection = static_cast<QToolButton *>(named(
            new QToolButton(limits), (QStringLiteral("ButtonSelection") + side).toLatin1().constData()));
        (*selection)->setIcon(QIcon(QStringLiteral(":/Icons/resources/get_selection_16.png")));
        (*selection)->setToolTip(QStringLiteral("Get Selection"));
        limitsGrid->addWidget(*box, r, 0);
        limitsGrid->addWidget(ls, r, 1);
        limitsGrid->addWidget(*start, r, 2);
        limitsGrid->addWidget(lz, r, 3);
        limitsGrid->addWidget(*size, r, 4);
        limitsGrid->addWidget(*selection, r, 5);
        QWidget *const w[5] = {ls, *start, lz, *size, *selection};
        std::copy(w, w + 5, m_limitWidgets[r]);
    };
    limitRow(0, "&File A:", &CheckLimitA, &EditStartA, &EditSizeA, &ButtonSelectionA);
    limitRow(1, "F&ile B:", &CheckLimitB, &EditStartB, &EditSizeB, &ButtonSelectionB);
    options->addWidget(limits);
    CheckSynchronizedScrollingTemplate = static_cast<QCheckBox *>(
        named(new QCheckBox(QStringLiteral("Enable &Synchronized Template Results Scrolling"),
                            GroupOptions),
              "CheckSynchronizedScrollingTemplate"));
    options->addWidget(CheckSynchronizedScrollingTemplate);
    outer->addWidget(GroupOptions);

    ButtonBox = static_cast<QDialogButtonBox *>(named(new QDialogButtonBox(this), "ButtonBox"));
    ButtonCompare = SetDialogButtons(this, ButtonBox, QStringLiteral("Compa&re"),
                                     QStringLiteral("&Cancel"), QStringLiteral("&Help"),
                                     &ButtonCancel, &ButtonHelp);
    outer->addWidget(ButtonBox);

    // Slots bind by object name. With the accepted signal disconnected, only on_ButtonBox_clicked
    // can close the dialog, and only after Validate passes.
    QMetaObject::connectSlotsByName(this);
    disconnect(ButtonBox, &QDialogButtonBox::accepted, this, nullptr);
    GroupOptions->SetCollapsible(1);
    GroupOptions->SetExpanded(s.optionsExpanded, 1);
    if (s.width > 0 && s.height > 0)
        resize(s.width, s.height);
    CenterOnParent(this);
    ButtonCompare->setDefault(true);
}

// Builds "Repository: NAME (vVERSION)", the form RepositoryVersionEntry parses back. Empty when
// there is no repository, the id is -1 or no entry is found.
QString TFormCompare::GetRepositoryText(int repositoryId)
{
    const RRepositoryEntry *e =
        gRepository && repositoryId != -1 ? gRepository->FindEntry(repositoryId, false) : nullptr;
    if (!e)
        return QString();
    return QStringLiteral("Repository: ") + e->filename + QStringLiteral(" (v") + e->version +
           QLatin1Char(')');
}

// Rebuilds the list of one combo. It lists template or script entries that are not deleted and
// share the named entry's filename, from the highest index down, then a separator if any were
// found. Next come the sorted open documents, a separator, and recent files whose names are not
// open.
void TFormCompare::FillFileCombo(QComboBox *combo, int repositoryId)
{
    combo->clear();
    // The versions the repository holds of that entry, newest first; each
    // is fetched only when the comparison runs.
    const RRepositoryEntry *named =
        gRepository && repositoryId != -1 ? gRepository->FindEntry(repositoryId, false) : nullptr;
    if (named) {
        bool any = false;
        for (int i = gRepository->GetNumEntries() - 1; i >= 0; --i) {
            const RRepositoryEntry *e = gRepository->GetEntry(i);
            if ((e->kind == REPOS_TEMPLATE || e->kind == REPOS_SCRIPT) &&
                !(e->flags & REPOS_FLAG_DELETED) && e->filename == named->filename) {
                combo->addItem(GetRepositoryText(e->id));
                any = true;
            }
        }
        if (any)
            combo->addItem(CompareSeparator);
    }
    // Open documents: "name" for one page, "name:k" for each of several.
    QStringList open;
    QStringList openNames;
    for (RFile *file : RFile::LiveFiles()) {
        if (file->Kind() != RFile::KindDocument || !file->Pages())
            continue;
        // Documents without pages are skipped. A document with three pages gives "name:1" to
        // "name:3", and openNames keeps the bare name so the recent list does not repeat it.
        const int pages = file->Pages()->GetCount();
        if (pages <= 0)
            continue;
        openNames << file->Name();
        if (pages == 1)
            open << file->Name();
        else
            for (int k = 1; k <= pages; ++k)
                open << file->Name() + QStringLiteral(":") + QString::number(k);
    }
    std::sort(open.begin(), open.end());
    combo->addItems(open);
    combo->addItem(CompareSeparator);
    if (gConfig)
        for (int i = 0; i < gConfig->RecentFiles.GetCount(); ++i)
            if (!openNames.contains(gConfig->RecentFiles.Get(i)))
                combo->addItem(gConfig->RecentFiles.Get(i));
}

void TFormCompare::LoadFiles(const QString &fileA, const QString &fileB, int repositoryA,
                             int repositoryB)
{
    // The lists hold the repository's versions of a named entry, the open
    // and the recent files.
    FillFileCombo(ComboFileA, repositoryA != -1 ? repositoryA : repositoryB);
    FillFileCombo(ComboFileB, repositoryB != -1 ? repositoryB : repositoryA);
    RCompareDialogState &s = Settings();
    // A repository version is named, not fetched: that waits for Compare.
    // Then the current comparison's files, else the two open pages, else
    // the current page, else the stored names.
    QString a = fileA, b = fileB;
    if (const QString text = GetRepositoryText(repositoryA); !text.isEmpty())
        a = text;
    if (const QString text = GetRepositoryText(repositoryB); !text.isEmpty())
        b = text;
    TFormEdit *current = RPageHost::Get()->CurrentPage();
    // The current page's comparison supplies both names only when it involves the current page and
    // both of its pages still exist.
    if (a.isEmpty() && b.isEmpty() && current && current->compare) {
        RCompare *c = current->compare;
        if ((c->pageA == current || c->pageB == current) && c->pageA && c->pageB) {
            a = c->pageA->GetFile()->Name();
            b = c->pageB->GetFile()->Name();
        }
    }
    if (a.isEmpty()) {
        QList<TFormEdit *> pages = RPageHost::Get()->OpenPages();
        // With exactly two open pages and no B, the current page becomes A when it is one of them,
        // otherwise the first in list order; with any other count, A is the current page, or else
        // the stored name.
        if (pages.size() == 2 && b.isEmpty()) {
            TFormEdit *first = pages.contains(current) ? current : pages[0];
            TFormEdit *other = pages[0] == first ? pages[1] : pages[0];
            a = first->GetFile()->Name();
            b = other->GetFile()->Name();
        } else if (current) {
            a = current->GetFile()->Name();
        } else {
            a = s.fileA;
        }
    }
    // A B that no rule above set comes from the stored name.
    if (b.isEmpty())
        b = s.fileB;
    ComboFileA->setEditText(a);
    ComboFileB->setEditText(b);
    RadioText->setChecked(s.comparisonType == 0);
    RadioBinary->setChecked(s.comparisonType == 1);
    RadioByteByByte->setChecked(s.comparisonType == 2);
    CheckMatchCase->setChecked(s.matchCase != 0);
    CheckIgnoreWhitespace->setChecked(s.ignoreWhitespace != 0);
    CheckSynchronizedScrolling->setChecked(s.syncScrolling != 0);
    CheckSynchronizedScrollingTemplate->setChecked(s.syncResultsScrolling != 0);
    EditMatchLength->setText(s.minMatchLength);
    EditLookahead->setText(s.maxLookAhead);
    EditQuickMatch->setText(s.quickMatch);
    EditMaxOutputRows->setText(s.maxOutputRows);
    (s.displayFiles == 1 ? RadioTileVert : s.displayFiles == 2 ? RadioNoTile : RadioTileHoriz)
        ->setChecked(true);
    CheckLimitA->setChecked(s.limitA != 0);
    CheckLimitB->setChecked(s.limitB != 0);
    EditStartA->setText(s.limitStartA);
    EditSizeA->setText(s.limitSizeA);
    EditStartB->setText(s.limitStartB);
    EditSizeB->setText(s.limitSizeB);
    EnableLimits();
    // Text and Ignore Whitespace stay hidden; a stored type 0 still checks the hidden Text radio,
    // and Validate then stores 0 again.
    RadioText->hide();
    CheckIgnoreWhitespace->hide();
}

// Each side's start, size and selection widgets are enabled only while that side's limit box is
// checked.
void TFormCompare::EnableLimits()
{
    for (int side = 0; side < 2; ++side) {
        const bool on = (side ? CheckLimitB : CheckLimitA)->isChecked();
        for (QWidget *w : m_limitWidgets[side])
            w->setEnabled(on);
    }
}

// A cancelled dialog returns an empty path and changes nothing; otherwise the path goes into the
// combo's edit text and its folder becomes the last directory.
void TFormCompare::Browse(int side)
{
    const QString title = side ? QStringLiteral("Select File B") : QStringLiteral("Select File A");
    const QString folder = gConfig ? gConfig->LastDirectory : QString();
    const QString path = QFileDialog::getOpenFileName(this, title, folder);
    if (path.isEmpty())
        return;
    (side ? ComboFileB : ComboFileA)->setEditText(path);
    const QString dir = QFileInfo(path).absolutePath();
    if (gConfig && QFileInfo(dir).isDir())
        gConfig->LastDirectory = dir;
}

// The fields are cleared first, so every failure leaves them empty. On success the start is
// converted from position to address, and both values are written in hex using the configured
// marker style.
void TFormCompare::GetSelection(int side)
{
    QLineEdit *start = side ? EditStartB : EditStartA;
    QLineEdit *size = side ? EditSizeB : EditSizeA;
    start->clear();
    size->clear();
    const QString name = (side ? ComboFileB : ComboFileA)->currentText();
    const QString begin = QStringLiteral("Could not get selection from file ") +
                          (side ? QStringLiteral("B") : QStringLiteral("A"));
    if (name.isEmpty()) {
        RToolsHost::Get()->ReportError(begin + QStringLiteral(" since no file name was given."));
        return;
    }
    // With open false only an already open document counts; a file on disk is not opened here.
    TFormEdit *page = FindOrOpenFile(name, false);
    if (!page) {
        RToolsHost::Get()->ReportError(begin +
                                       QStringLiteral(" since the file was not currently open."));
        return;
    }
    if (page->GetSelectionSize() <= 0) {
        RToolsHost::Get()->ReportError(begin + QStringLiteral(" since no bytes were selected."));
        return;
    }
    const int marker = RFormatOptions::HexMarkerStyle();
    start->setText(FormatInteger(page->PositionToAddress(page->GetSelectionStart()),
                                 DISPLAY_FORMAT_HEX, true, marker));
    size->setText(FormatInteger(page->GetSelectionSize(), DISPLAY_FORMAT_HEX, true, marker));
}

// Maps combo text to a page. A repository line is first turned into its fetched version file, and
// a trailing ":k" picks a view. Open documents match by exact name; only when open is true is
// another file opened, read-only when it lies under the repository's temporary directory.
TFormEdit *TFormCompare::FindOrOpenFile(const QString &text, bool open)
{
    QString name = text;
    if (name.startsWith(QStringLiteral("Repository:"))) {
        name = RepositoryVersionFile(name);
        if (name.isEmpty())
            return nullptr;
    }
    // A trailing ":k" names the k-th view of the document.
    int k = 0;
    // Only a single digit is recognised: "doc.bin:2" gives k 2 and name "doc.bin", while
    // "doc.bin:12" keeps its whole name.
    if (name.size() >= 3 && name[name.size() - 2] == QLatin1Char(':') &&
        name[name.size() - 1].isDigit()) {
        k = name[name.size() - 1].digitValue();
        name.chop(2);
    }
    // An open document: the current page where it fits, else its k-th view.
    TFormEdit *current = RPageHost::Get()->CurrentPage();
    RFile *file = nullptr;
    for (RFile *f : RFile::LiveFiles())
        if (f->Kind() == RFile::KindDocument && f->Name() == name && f->Pages() &&
            f->Pages()->GetCount() > 0) {
            file = f;
            break;
        }
    if (file) {
        // The document's list holds its views; the pages among them.
        QList<TFormEdit *> pages;
        for (int i = 0; i < file->Pages()->GetCount(); ++i)
            if (auto *page = dynamic_cast<TFormEdit *>(file->Pages()->At<RDocumentView>(i)))
                pages << page;
        // With no k, the current page wins when it shows this document, else the first page. With
        // k, the current page wins only if it is the k-th view. For a document with two pages, k 3
        // gives null, and k 0 or k 1 both fall back to the first page.
        if (current && current->GetFile() == file && (k == 0 || pages.indexOf(current) == k - 1))
            return current;
        if (k > pages.size() || pages.isEmpty())
            return nullptr;
        return pages[k > 0 ? k - 1 : 0];
    }
    if (!open)
        return nullptr;
    // Version files are read, never edited.
    const bool readOnly =
        gRepository && name.startsWith(gRepository->GetTempDirectory(true));
    return RToolsHost::Get()->OpenFile(name, readOnly);
}

// Name is the trimmed text between the prefix and the last "("; version skips the "(" and the
// character after it. For example "Repository: a.bt (v3)" gives name "a.bt" and version "3".
const RRepositoryEntry *TFormCompare::RepositoryVersionEntry(const QString &text)
{
    // "Repository: NAME (vVERSION)"
    const QString head = QStringLiteral("Repository: ");
    const int open = text.lastIndexOf(QLatin1Char('('));
    const int close = text.lastIndexOf(QLatin1Char(')'));
    if (!gRepository || !text.startsWith(QStringLiteral("Repository:")) || open < head.size() ||
        close < open + 2)
        return nullptr;
    const QString entryName = text.mid(head.size(), open - head.size()).trimmed();
    const QString version = text.mid(open + 2, close - open - 2);
    // Searches from the last entry back, so the match with the highest index wins; the deleted
    // flag is not tested here.
    for (int i = gRepository->GetNumEntries() - 1; i >= 0; --i) {
        const RRepositoryEntry *e = gRepository->GetEntry(i);
        if ((e->kind == REPOS_TEMPLATE || e->kind == REPOS_SCRIPT) && e->filename == entryName &&
            e->version == version)
            return e;
    }
    return nullptr;
}

// Empty when no entry matches or the repository returns non-zero. Validate reads empty as a failed
// fetch whose reason has already been shown.
QString TFormCompare::RepositoryVersionFile(const QString &text)
{
    const RRepositoryEntry *e = RepositoryVersionEntry(text);
    QString path;
    if (!e || gRepository->GetEntryFile(e, path, true, true) != 0)
        return QString();
    return path;
}

// A field hidden inside the collapsed advanced group gets the group expanded before focus is set.
void TFormCompare::Fail(const QString &text, QWidget *focus)
{
    RToolsHost::Get()->ReportError(text);
    if (focus) {
        if (!focus->isVisible() && !GroupOptions->expanded)
            GroupOptions->SetExpanded(1, 0);
        focus->setFocus();
    }
}

// Checks the files, then the numbers, then the limits that are switched on, stopping at the first
// problem with -1. All choices are written to the settings only after every check has passed.
int TFormCompare::Validate()
{
    QComboBox *combos[2] = {ComboFileA, ComboFileB};
    for (int side = 0; side < 2; ++side) {
        const QString letter = side ? QStringLiteral("B") : QStringLiteral("A");
        const QString text = combos[side]->currentText();
        if (text.isEmpty()) {
            Fail(QStringLiteral("Please enter file ") + letter + QStringLiteral("."), combos[side]);
            return -1;
        }
        // A repository version is fetched here, once the user chose to
        // compare; a failed fetch has said why and keeps the dialog open.
        if (text.startsWith(QStringLiteral("Repository:")) && RepositoryVersionEntry(text)) {
            if (RepositoryVersionFile(text).isEmpty()) {
                combos[side]->setFocus();
                return -1;
            }
            continue;
        }
        // The ":k" suffix is dropped only for the disk check; FindOrOpenFile gets the full text so
        // it can match the page. So "data.bin:2" passes if "data.bin" exists on disk.
        QString plain = text;
        if (plain.size() >= 3 && plain[plain.size() - 2] == QLatin1Char(':') &&
            plain[plain.size() - 1].isDigit())
            plain.chop(2);
        if (!FindOrOpenFile(text, false) && !FileOrDeviceExists(plain)) {
            Fail(QStringLiteral("File ") + letter + QStringLiteral(" does not exist."),
                 combos[side]);
            return -1;
        }
    }
    // Values the engine cannot hold get the field's message too.
    Rint64 v = 0;
    // Accepted ranges: match length and row limit 1 to INT32_MAX, look-ahead 0 to
    // RCompare::MaxLookAhead, quick match 1 to RCompare::MaxQuickMatch.
    if (!CompareParse(EditMatchLength->text(), &v) || v <= 0 || v > INT32_MAX) {
        Fail(QStringLiteral("Invalid Min Match Length value."), EditMatchLength);
        return -1;
    }
    if (!CompareParse(EditLookahead->text(), &v) || v < 0 || v > RCompare::MaxLookAhead) {
        Fail(QStringLiteral("Invalid Max Look-a-head value."), EditLookahead);
        return -1;
    }
    if (!CompareParse(EditQuickMatch->text(), &v) || v <= 0 || v > RCompare::MaxQuickMatch) {
        Fail(QStringLiteral("Invalid Quick Match value."), EditQuickMatch);
        return -1;
    }
    if (!CompareParse(EditMaxOutputRows->text(), &v) || v <= 0 || v > INT32_MAX) {
        Fail(QStringLiteral("Invalid Max Output Rows value."), EditMaxOutputRows);
        return -1;
    }
    // Limits only where they are switched on.
    for (int side = 0; side < 2; ++side) {
        if (!(side ? CheckLimitB : CheckLimitA)->isChecked())
            continue;
        const QString letter = side ? QStringLiteral("B") : QStringLiteral("A");
        QLineEdit *start = side ? EditStartB : EditStartA;
        QLineEdit *size = side ? EditSizeB : EditSizeA;
        if (!CompareParse(start->text(), &v) || v < 0) {
            Fail(QStringLiteral("Invalid limit start for file ") + letter + QStringLiteral("."),
                 start);
            return -1;
        }
        // An empty size is allowed; Compare then passes -1, which RunCompare turns into the rest
        // of the file.
        if (!size->text().isEmpty() && (!CompareParse(size->text(), &v) || v <= 0)) {
            Fail(QStringLiteral("Invalid limit size for file ") + letter + QStringLiteral("."),
                 size);
            return -1;
        }
    }
    RCompareDialogState &s = Settings();
    s.fileA = ComboFileA->currentText();
    s.fileB = ComboFileB->currentText();
    s.matchCase = CheckMatchCase->isChecked() ? 1 : 0;
    s.syncScrolling = CheckSynchronizedScrolling->isChecked() ? 1 : 0;
    s.syncResultsScrolling = CheckSynchronizedScrollingTemplate->isChecked() ? 1 : 0;
    // Type 0 only while the hidden Text radio is checked, 1 for Binary, 2 otherwise.
    s.comparisonType = RadioText->isChecked() ? 0 : RadioBinary->isChecked() ? 1 : 2;
    s.minMatchLength = EditMatchLength->text();
    s.maxLookAhead = EditLookahead->text();
    s.quickMatch = EditQuickMatch->text();
    s.maxOutputRows = EditMaxOutputRows->text();
    s.displayFiles = RadioTileHoriz->isChecked() ? 0 : RadioTileVert->isChecked() ? 1 : 2;
    s.limitA = CheckLimitA->isChecked() ? 1 : 0;
    s.limitB = CheckLimitB->isChecked() ? 1 : 0;
    s.limitStartA = EditStartA->text();
    s.limitSizeA = EditSizeA->text();
    s.limitStartB = EditStartB->text();
    s.limitSizeB = EditSizeB->text();
    return 0;
}

// Runs with what Validate stored, so parse results are not checked again. A limit that is off
// keeps start 0 and size -1, and so does an on limit with an empty size field.
void TFormCompare::Compare(std::function<void(int)> done)
{
    const RCompareDialogState &s = Settings();
    Rint64 startA = 0, sizeA = -1, startB = 0, sizeB = -1, v = 0;
    if (s.limitA) {
        CompareParse(s.limitStartA, &startA);
        if (!s.limitSizeA.isEmpty() && CompareParse(s.limitSizeA, &v))
            sizeA = v;
    }
    if (s.limitB) {
        CompareParse(s.limitStartB, &startB);
        if (!s.limitSizeB.isEmpty() && CompareParse(s.limitSizeB, &v))
            sizeB = v;
    }
    Rint64 look = 0, minMatch = 0, quick = 0, rows = 0;
    CompareParse(s.maxLookAhead, &look);
    CompareParse(s.minMatchLength, &minMatch);
    CompareParse(s.quickMatch, &quick);
    CompareParse(s.maxOutputRows, &rows);
    RunCompare(s.comparisonType, s.fileA, s.fileB, startA, sizeA, startB, sizeB, look, minMatch,
               quick, s.matchCase, s.syncScrolling, s.syncResultsScrolling, rows, std::move(done));
}

// Each early return and each branch of the end handler reports through finish, which skips a null
// done.
void TFormCompare::RunCompare(int type, const QString &fileA, const QString &fileB, Rint64 startA,
                              Rint64 sizeA, Rint64 startB, Rint64 sizeB, Rint64 lookAhead,
                              Rint64 minimumMatch, Rint64 quickMatch, int matchCase,
                              int syncScrolling, int syncTemplateScrolling, Rint64 maxRows,
                              std::function<void(int)> done)
{
    auto finish = [done](int result) {
        if (done)
            done(result);
    };
    TFormEdit *pageA = FindOrOpenFile(fileA, true);
    // B is looked up only when A was found; both lookups may open files from disk.
    TFormEdit *pageB = pageA ? FindOrOpenFile(fileB, true) : nullptr;
    if (!pageA || !pageB)
        return finish(-1);
    // The limits must lie within each document.
    struct Range
    {
        Rint64 start, size;
    } ranges[2] = {{startA, sizeA}, {startB, sizeB}};
    TFormEdit *pages[2] = {pageA, pageB};
    for (int side = 0; side < 2; ++side) {
        Range &r = ranges[side];
        RFile *doc = pages[side]->GetFile();
        // User limits are addresses and are converted to local offsets, while the defaults (start
        // 0, size -1) skip that step. A size of -1 becomes the bytes after start: start 0x100 in a
        // 0x400-byte file gives 0x300. A start past the end gives size 0 and then fails the start
        // check.
        if (r.start != 0 || r.size != -1)
            r.start = doc->AddressFileToLocal(r.start);
        const Rint64 total = doc->Size();
        if (r.size == -1)
            r.size = std::max<Rint64>(0, total - r.start);
        if (r.start < 0 || r.start > total || r.size > total - r.start) {
            RToolsHost::Get()->ReportError(
                QStringLiteral("Comparison limits for file ") +
                (side ? QStringLiteral("B") : QStringLiteral("A")) +
                QStringLiteral(" were beyond the end of the file."));
            return finish(-1);
        }
    }
    // The same page with other ranges compares with itself: the engine
    // reads both through its own sources.
    if (pageA->GetFile()->GetRunningOperation() || pageB->GetFile()->GetRunningOperation()) {
        pageA->GetFile()->IsEditBlocked(0);
        return finish(-1);
    }
    // Earlier comparisons of either page go.
    pageA->ClearCompare();
    if (pageB->compare && pageB->compare != pageA->compare)
        pageB->ClearCompare();
    // The run fills a comparison of its own; page A's takes its records
    // when the run ends, so the panel and the pages never see a half-made
    // list.
    auto run = std::make_shared<RCompare>();
    auto sourceA = std::make_shared<RFileByteSource>(pageA->GetFile());
    auto sourceB = std::make_shared<RFileByteSource>(pageB->GetFile());
    QPointer<TFormEdit> guardA(pageA), guardB(pageB);
    QPointer<TFormCompare> self(this);
    // The tile choice is read now, so the arrangement uses the setting in force when the run
    // started.
    const int tile = Settings().displayFiles;
    StartToolJob(
        pageA, pageB, ToolJobCompare, QStringLiteral("Comparing files... (press Esc to cancel)"),
        [=] {
            try {
                return run->Compare(type == 2 ? COMPARE_SIMPLE : COMPARE_SYNCHRONIZE, nullptr,
                                    nullptr, sourceA.get(), sourceB.get(), ranges[0].start,
                                    ranges[0].size, ranges[1].start, ranges[1].size, lookAhead,
                                    minimumMatch, quickMatch, matchCase ? 0 : 1, maxRows);
            } catch (...) {
                return int(R_COMPARE_FAILED);
            }
        },
        [=](int result) {
            // A page closed during the run ends as Cancelled without touching either page.
            if (!guardA || !guardB) {
                ClearStatusMessage();
                return finish(RCompare::Cancelled);
            }
            TFormEdit *a = guardA, *b = guardB;
            // Another comparison may have taken either page while this one
            // ran: page A's becomes this one's alone, page B lets its own go.
            a->ClearCompare();
            RCompare *c = a->GetCompare();
            if (b->compare != c)
                b->ReleaseCompare();
            {
                // c is filled under its lock. Records move only on success or TooManyRecords,
                // which keeps a partial list; any other failure leaves c cleared. Page B is then
                // pointed at c.
                std::lock_guard<std::recursive_mutex> lockC(c->lock);
                c->Clear();
                if (result >= 0 || result == RCompare::TooManyRecords)
                    std::swap(c->records, run->records);
                c->nameA = a->GetFile()->Name();
                c->nameB = b->GetFile()->Name();
                c->startA = run->startA;
                c->startB = run->startB;
                c->sizeA = run->sizeA;
                c->sizeB = run->sizeB;
                c->lookAhead = run->lookAhead;
                c->minimumMatch = run->minimumMatch;
                c->quickMatch = run->quickMatch;
                c->lookAheadReached = run->lookAheadReached;
                c->ignoreCase = run->ignoreCase;
                c->maxRows = run->maxRows;
                c->status = run->status;
                c->documentA = c->documentB = nullptr;
                c->pageA = a;
                c->pageB = b;
                b->compare = c;
                // The documents move the records' starts as they are edited.
                c->TrackDocument(0, a->GetFile());
                c->TrackDocument(1, b->GetFile());
                c->FollowEdits();
            }
            RToolsHost *host = RToolsHost::Get();
            // Cancelled shows no message. Unless the result was TooManyRecords, page A's
            // comparison is cleared, which keeps the partial records visible only in that case.
            // The output refresh and repaints run on every failure.
            if (result < 0) {
                const char *message = nullptr;
                switch (result) {
                case RCompare::TooDeep:
                    message = "Too many differences found. Increase the minimum match length.";
                    break;
                case RCompare::BadLimits:
                    message = "Improper limits on file comparison.";
                    break;
                case RCompare::TooManyRecords:
                    message = "Too many differences found. Increase maximum output rows or use "
                              "simple comparison.";
                    break;
                case RCompare::ReadFailed:
                    message = "Error reading from files.";
                    break;
                case RCompare::Cancelled:
                    break;
                default:
                    message = "An internal error occurred performing the comparison.";
                    break;
                }
                ClearStatusMessage();
                if (message)
                    host->ReportError(QString::fromLatin1(message));
                if (result != RCompare::TooManyRecords)
                    a->ClearCompare();
                if (self)
                    emit self->RefreshOutput(3, 1);
                host->UpdateActions();
                a->Repaint();
                b->Repaint();
                return finish(result);
            }
            if (self)
                emit self->RefreshOutput(3, 1);
            ClearStatusMessage();
            if (self)
                emit self->ShowOutput(3);
            // On success the look-ahead warning comes after the status is cleared, and the pages
            // are arranged by the tile choice read before the run.
            if (c->lookAheadReached)
                ShowStatusWarning(
                    QStringLiteral("Max look-a-head reached. Too many differences between files."));
            host->ArrangeComparePages(a, b, tile);
            // Synchronized scrolling is switched on if needed, and the hint about turning it off
            // appears only while the stored count is below 2, so at most twice in all.
            if (syncScrolling) {
                if (!host->IsSynchronize())
                    host->SetSynchronize(true);
                RCompareDialogState &s = Settings();
                if (s.hintCount < 2) {
                    host->ReportInfo(QStringLiteral("To disable synchronized scrolling, click the "
                                                    "'Window > Synchronize Scrolling' menu option."));
                    ++s.hintCount;
                }
            }
            // Template results scrolling is only ever switched on here, never off.
            if (syncTemplateScrolling && !host->IsSynchronizeTemplate())
                host->SetSynchronizeTemplate(true);
            a->Repaint();
            b->Repaint();
            host->UpdateActions();
            finish(result);
        });
}

// Saves size and expanded state; called after a successful Validate and when the dialog closes.
void TFormCompare::StoreLayout()
{
    RCompareDialogState &s = Settings();
    s.width = width();
    s.height = height();
    s.optionsExpanded = GroupOptions->expanded;
}

// A failed Validate keeps the dialog open with focus on the field at fault; on success the layout
// is stored before accept.
void TFormCompare::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonCompare) {
        if (Validate() == 0) {
            StoreLayout();
            accept();
        }
    } else if (button == ButtonHelp) {
        on_ActionHelp_triggered();
    }
}

void TFormCompare::on_ActionHelp_triggered()
{
    RPageHost::Get()->ShowHelpTopic(QStringLiteral("Compare"));
}

// Focus goes to Compare each time the dialog appears.
void TFormCompare::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ButtonCompare->setFocus();
}

// Closing is refused while any GUI progress job is running; otherwise the layout is stored first.
void TFormCompare::closeEvent(QCloseEvent *event)
{
    if (RProgress::GetGui()->IsRunning()) {
        event->ignore();
        return;
    }
    StoreLayout();
    QDialog::closeEvent(event);
}
