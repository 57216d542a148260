// Every dialog at the size it opens with, and every Options page, shows its
// texts whole: no label, button, field or box cut short, scrolled to its
// tail or pushed outside the dialog, and no button left blank.
#include "FileTestSupport.h"

#include "drives/TFormOpenDrive.h"
#include "editor/TFormMiniMapOptions.h"
#include "find/TFormFindBar.h"
#include "find/TFormFindClearHistory.h"
#include "find/TFormFindStrings.h"
#include "find/TFormSelect.h"
#include "mainwindow/TFormAbout.h"
#include "mainwindow/TFormHotkeyList.h"
#include "mainwindow/TFormWindowList.h"
#include "options/TFormOptions.h"
#include "options/TFormOptionsImportList.h"
#include "options/TFormOptionsNewFiles.h"
#include "options/TFormOptionsWarnings.h"
#include "results/TFormAddBookmark.h"
#include "results/TFormQuickWatch.h"
#include "tools/TFormBaseConverter.h"
#include "tools/TFormBeautify.h"
#include "tools/TFormCheckSum.h"
#include "tools/TFormCompare.h"
#include "tools/TFormConverter.h"
#include "tools/TFormDisasm.h"
#include "tools/TFormExport.h"
#include "tools/TFormHistogram.h"
#include "tools/TFormOperation.h"
#include "tools/TFormPageSetup.h"
#include "tools/TFormPasteSpecial.h"
#include "tools/TFormSort.h"
#include "widgets/RColorPicker.h"
#include "widgets/RGroupBox.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RToolButton.h"
#include "widgets/TFormAsk.h"
#include "widgets/TFormInput.h"
#include "workspace/TFormFileList.h"
#include "workspace/TFormModified.h"
#include "workspace/TFormProject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <functional>
#include <memory>

using mwtest::MainWindowTest;

namespace {

// Strips mnemonic ampersands the way a button shows its text while keeping escaped ones: "Save &&
// &Close" becomes "Save \x01 &Close", then "Save \x01 Close", then "Save & Close".
QString Plain(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

// A text with line breaks is as wide as its longest line, so "ab\nabcd" measures as "abcd".
int WidestLine(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

bool DrawsIcon(const QAbstractButton *b)
{
    // An icon that yields no pixmap at the button's icon size draws nothing, so it counts as no
    // icon.
    return !b->icon().isNull() && !b->icon().pixmap(b->iconSize()).isNull();
}

// The width the widget gives its text, and the width the text needs; the
// need is 0 for a widget without text to show.
struct Room
{
    // A needs of 0 or less tells CutTexts to skip the widget without checking it.
    int has = 0, needs = 0;
    QString text;
};

Room LabelRoom(const QLabel *l)
{
    Room r;
    // Labels that show a pixmap, and empty labels, keep needs at 0 and are never measured.
    if (l->text().isEmpty() || (l->pixmap().isNull() == false))
        return r;
    const QFontMetrics fm(l->font());
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    // Rich text is measured and reported as the plain text a user reads, without its tags.
    r.text = rich ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
    // Only a plain label with a buddy turns its ampersands into underlines; other labels show them
    // as typed.
    if (!rich && l->buddy())
        r.text = Plain(r.text);
    // The margin is taken off both sides, leaving the width left for the text inside the contents
    // rectangle.
    r.has = l->contentsRect().width() - 2 * l->margin();
    if (l->wordWrap()) {
        // Wrapped text needs its longest word across and its lines down.
        for (const QString &word : r.text.split(QRegularExpression(QStringLiteral("\\s+"))))
            r.needs = qMax(r.needs, fm.horizontalAdvance(word));
        // If the wrapped lines need more height than the label has, needs is forced one pixel past
        // has so the label is reported even when every word fits across.
        if (l->heightForWidth(l->width()) > l->height())
            r.needs = qMax(r.needs, r.has + 1);
    } else {
        // For rich text the size hint covers text plus the label's own frame and margin; taking
        // off that difference (width minus has) leaves the text's share.
        r.needs = rich ? l->sizeHint().width() - (l->width() - r.has) : WidestLine(fm, r.text);
    }
    return r;
}

Room LineEditRoom(const QLineEdit *e)
{
    Room r;
    // displayText is measured, so a password box is judged by the characters it paints.
    r.text = e->displayText();
    if (r.text.isEmpty())
        return r;
    // The option is filled in the way a line edit fills it for painting, so the style returns the
    // same contents rectangle the text is drawn into.
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->contentsRect();
    opt.lineWidth =
        e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    if (e->isReadOnly())
        opt.state |= QStyle::State_ReadOnly;
    const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins m = e->textMargins();
    // The line edit scrolls once text and cursor pass its inner margins.
    r.has = contents.width() - m.left() - m.right() - 2 * 2;
    // The extra pixel leaves room for the cursor after the last character.
    r.needs = QFontMetrics(e->font()).horizontalAdvance(r.text) + 1;
    return r;
}

Room ComboRoom(const QComboBox *c)
{
    Room r;
    r.text = c->currentText();
    // Editable combos are skipped here; their own line edit child is found and measured as a
    // QLineEdit by CutTexts.
    if (c->isEditable() || r.text.isEmpty())
        return Room();
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    opt.frame = c->hasFrame();
    opt.currentText = r.text;
    opt.currentIcon = c->itemIcon(c->currentIndex());
    opt.iconSize = c->iconSize();
    opt.subControls = QStyle::SC_All;
    // The edit field rectangle excludes the drop-down arrow, so has is the width the current text
    // is painted into.
    r.has = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c)
                .width();
    r.needs = QFontMetrics(c->font()).horizontalAdvance(r.text) +
              (opt.currentIcon.isNull() ? 0 : opt.iconSize.width() + 4);
    return r;
}

Room ButtonRoom(const QAbstractButton *b)
{
    Room r;
    r.text = Plain(b->text());
    if (r.text.isEmpty())
        return r;
    const QFontMetrics fm(b->font());
    const int icon = DrawsIcon(b) ? b->iconSize().width() + 4 : 0;
    auto *tool = qobject_cast<const QToolButton *>(b);
    if (tool) {
        // A tool button that shows only its icon never paints its text, so that text needs no
        // room.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && DrawsIcon(b))
            return Room();
        // Other tool buttons are judged by their whole width against their size hint, which counts
        // icon, text and arrow together.
        r.has = b->width();
        r.needs = b->sizeHint().width();
        return r;
    }
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    // Check boxes and radio buttons have their own contents element, which leaves out the
    // indicator.
    if (qobject_cast<const QCheckBox *>(b))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(b))
        contents = QStyle::SE_RadioButtonContents;
    else if (auto *push = qobject_cast<const QPushButton *>(b)) {
        // The features copy how the push button paints itself, since menu, flat and default frames
        // change the contents rectangle the style hands back.
        if (push->menu())
            opt.features |= QStyleOptionButton::HasMenu;
        if (push->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        if (push->autoDefault() || push->isDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
    } else {
        // Any other button type is judged by width against size hint, like a tool button.
        r.has = b->width();
        r.needs = b->sizeHint().width();
        return r;
    }
    r.has = b->style()->subElementRect(contents, &opt, b).width();
    r.needs = WidestLine(fm, r.text) + icon;
    // A push button with a menu also draws the menu indicator inside its contents, so that width
    // is added to the need.
    if (opt.features & QStyleOptionButton::HasMenu)
        r.needs += b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, b);
    return r;
}

QString Describe(const QWidget *w)
{
    // Class and object name together let a report line point at the widget in its form.
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

// The part of the widget its ancestors leave visible, across.
int VisibleAcross(const QWidget *w, const QWidget *top)
{
    // Each ancestor up to the top clips the widget's horizontal extent; for a widget at x 250 and
    // 100 px wide in a top 300 px wide, left stays 250 and right drops to 300, leaving 50.
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    int left = at.x(), right = at.x() + w->width();
    for (const QWidget *a = w->parentWidget(); a; a = a->parentWidget()) {
        // The top is taken at its own origin, since positions are mapped into its coordinates.
        const QPoint p = a == top ? QPoint(0, 0) : a->mapTo(top, QPoint(0, 0));
        left = qMax(left, p.x());
        right = qMin(right, p.x() + a->width());
        if (a == top)
            break;
    }
    return qMax(0, right - left);
}

// One line per text the user cannot read whole, or button showing nothing.
QStringList CutTexts(QWidget *top, const QString &where)
{
    QStringList found;
    // Pending events run first so layouts and geometry are settled before anything is measured.
    QApplication::processEvents();
    for (QWidget *w : top->findChildren<QWidget *>()) {
        // Hidden widgets and those in a separate window, such as a popup, are left out because the
        // user does not see them in this dialog.
        if (!w->isVisible() || w->window() != top->window())
            continue;
        Room r;
        if (auto *l = qobject_cast<QLabel *>(w))
            r = LabelRoom(l);
        else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // A path is as long as the user's folders make it.
            if (!e->text().contains(QLatin1Char('/')))
                r = LineEditRoom(e);
        }
        else if (auto *c = qobject_cast<QComboBox *>(w))
            r = ComboRoom(c);
        else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // These paint their colour or cross themselves.
            auto *own = qobject_cast<RToolButton *>(b);
            if (qobject_cast<RColorPicker *>(b) || (own && own->closeCross))
                continue;
            auto *tool = qobject_cast<QToolButton *>(b);
            // Check boxes and radio buttons still draw their indicator, and tool buttons with an
            // arrow draw that, so neither counts as blank without text.
            const bool indicator = qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b);
            if (!indicator && Plain(b->text()).trimmed().isEmpty() && !DrawsIcon(b) &&
                !(tool && tool->arrowType() != Qt::NoArrow)) {
                // A blank button is reported on its own and not measured as well.
                found << where + QStringLiteral(": blank button ") + Describe(b);
                continue;
            }
            r = ButtonRoom(b);
        } else {
            continue;
        }
        if (r.needs <= 0)
            continue;
        // Too little room is reported first; only a text that fits is then checked for being
        // clipped by an ancestor.
        if (r.needs > r.has)
            found << where + QStringLiteral(": ") + Describe(w) + QStringLiteral(" \"") + r.text +
                         QStringLiteral("\" needs ") + QString::number(r.needs) +
                         QStringLiteral(" px, has ") + QString::number(r.has);
        else if (VisibleAcross(w, top) < w->width())
            found << where + QStringLiteral(": ") + Describe(w) + QStringLiteral(" \"") + r.text +
                         QStringLiteral("\" is cut off by the dialog's edge");
    }
    return found;
}

// Opens every collapsed group a user can open, and walks the tabs.
QStringList CutTextsEverywhere(QWidget *top, const QString &where)
{
    // The dialog is read as it opens first, so texts in the default state are checked before
    // anything is clicked.
    QStringList found = CutTexts(top, where);
    bool expanded = false;
    for (RGroupBox *g : top->findChildren<RGroupBox *>()) {
        if (g->isVisible() && g->collapsible && !g->expanded) {
            // Clicking the group's icon is how a user opens it; the wait lets its relayout timer
            // finish so the new layout is in place before measuring.
            QTest::mouseClick(g, Qt::LeftButton, {}, g->IconRect().center());
            (void)QTest::qWaitFor([g] { return !g->relayoutTimer.isActive(); }, 2000);
            expanded = expanded || g->expanded;
        }
    }
    // The dialog is read again only if at least one group really opened.
    if (expanded)
        found << CutTexts(top, where + QStringLiteral(" (expanded)"));
    for (QTabWidget *tabs : top->findChildren<QTabWidget *>()) {
        if (!tabs->isVisible())
            continue;
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            // The current tab was covered by the first read, and disabled tabs cannot be opened by
            // a user.
            if (i == current || !tabs->isTabEnabled(i))
                continue;
            tabs->setCurrentIndex(i);
            found << CutTexts(top, where + QStringLiteral(" tab ") + tabs->tabText(i));
        }
        // The tab a dialog opened with is restored so later walks see the dialog as it was.
        tabs->setCurrentIndex(current);
    }
    // Widgets outside the tabs are read again on each tab, which repeats their lines; duplicates
    // are dropped.
    found.removeDuplicates();
    return found;
}

class DialogTexts : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The main frame is shown so dialogs parented to it are laid out against a visible window.
        frame->show();
        QApplication::processEvents();
        // A 4096-byte page gives dialogs that load from the current file something to read.
        page = Open(MakeFile(QStringLiteral("walk.bin"), QByteArray(4096, 'w')));
        ASSERT_TRUE(page);
    }

    // Shows the dialog at the size it opens with and reads it.
    QStringList Walk(QDialog *d, const QString &name)
    {
        d->show();
        QApplication::processEvents();
        QStringList found = CutTextsEverywhere(d, name);
        // The dialog is hidden before the next one is made so walks do not overlap.
        d->hide();
        return found;
    }

    TFormEdit *page = nullptr;
};

// Flags for the dialogs whose constructors take window flags.
const Qt::WindowFlags kFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowCloseButtonHint;

} // namespace

TEST_F(DialogTexts, EveryDialogShowsItsTextsWhole)
{
    QWidget *parent = frame;
    const QString path = page->GetFile()->Name();
    struct Entry
    {
        const char *name;
        std::function<QDialog *()> make;
    };
    // Each entry makes one dialog and loads it with the page or its path where the dialog needs
    // data to fill its fields.
    const std::vector<Entry> dialogs = {
        {"Histogram",
         [&] {
             auto *d = new TFormHistogram(parent, kFlags);
             d->LoadControls(page);
             return d;
         }},
        {"Check Sum",
         [&] {
             auto *d = new TFormCheckSum(parent, kFlags);
             d->LoadControls(page);
             return d;
         }},
        {"Compare",
         [&] {
             auto *d = new TFormCompare(parent, kFlags);
             d->LoadFiles(path, QString(), -1, -1);
             return d;
         }},
        {"Export Hex",
         [&] {
             auto *d = new TFormExport(parent);
             d->Setup(0, QStringLiteral("walk.bin"), page);
             return d;
         }},
        {"Convert",
         [&] {
             auto *d = new TFormConverter(parent);
             d->Prepare(page);
             return d;
         }},
        {"Operation",
         [&] {
             auto *d = new TFormOperation(parent);
             d->Prepare(page, 0);
             return d;
         }},
        {"Disassembler",
         [&] {
             auto *d = new TFormDisasm(parent);
             d->Prepare(page);
             return d;
         }},
        {"Sort",
         [&] {
             auto *d = new TFormSort(parent, kFlags);
             d->Prepare(page);
             return d;
         }},
        {"Beautify",
         [&] {
             auto *d = new TFormBeautify(parent, kFlags);
             d->Prepare(0, page);
             return d;
         }},
        {"Base Converter", [&] { return new TFormBaseConverter(parent, kFlags); }},
        {"Paste Special", [&] { return new TFormPasteSpecial(parent); }},
        {"Page Setup",
         [&] {
             auto *d = new TFormPageSetup(parent);
             d->LoadValues();
             return d;
         }},
        {"Find Strings",
         [&] {
             auto *d = new TFormFindStrings(parent);
             d->SetupFromState(false);
             return d;
         }},
        {"Clear History", [&] { return new TFormFindClearHistory(parent, kFlags); }},
        {"Select Range", [&] { return new TFormSelect(TFormSelect::ModeSelectRange, parent, kFlags); }},
        {"Insert Bytes", [&] { return new TFormSelect(TFormSelect::ModeInsertBytes, parent, kFlags); }},
        {"Overwrite Bytes",
         [&] { return new TFormSelect(TFormSelect::ModeOverwriteBytes, parent, kFlags); }},
        {"Set File Size", [&] { return new TFormSelect(TFormSelect::ModeSetFileSize, parent, kFlags); }},
        {"Go to", [&] { return new TFormSelect(TFormSelect::ModeGoto, parent, kFlags); }},
        {"Limit File", [&] { return new TFormSelect(TFormSelect::ModeLimitFile, parent, kFlags); }},
        {"Starting Address",
         [&] { return new TFormSelect(TFormSelect::ModeStartingAddress, parent, kFlags); }},
        {"About", [&] { return new TFormAbout(parent, kFlags); }},
        {"Hotkeys", [&] { return new TFormHotkeyList(parent, kFlags); }},
        {"Windows", [&] { return new TFormWindowList(parent, kFlags); }},
        {"Add Bookmark", [&] { return new TFormAddBookmark(parent, kFlags); }},
        {"Quick Watch", [&] { return new TFormQuickWatch(parent, kFlags); }},
        {"Project", [&] { return new TFormProject(parent); }},
        {"Project Folder", [&] { return new TFormProjectFolder(parent); }},
        {"Deleted Files",
         [&] {
             auto *d = new TFormFileList(parent, kFlags);
             d->SetMode(TFormFileList::DeletedFiles, {path}, QString());
             return d;
         }},
        {"Warnings", [&] { return new TFormOptionsWarnings(parent, kFlags); }},
        {"Import List", [&] { return new TFormOptionsImportList(parent, kFlags); }},
        {"New Files", [&] { return new TFormOptionsNewFiles(parent, kFlags); }},
        {"Open Drive", [&] { return new TFormOpenDrive(parent, kFlags, false); }},
    };
    QStringList found;
    for (const Entry &e : dialogs) {
        // The dialog is deleted once walked, before the next one is made.
        std::unique_ptr<QDialog> d(e.make());
        found << Walk(d.get(), QString::fromLatin1(e.name));
    }
    // Findings from all dialogs are gathered into one check, so one run lists every cut text.
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DialogTexts, EveryOptionsPageShowsItsTextsWhole)
{
    QStringList found;
    TFormOrvoEd::ExecOptionsHook = [](TFormOptions *d) {
        d->setResult(QDialog::Rejected);
        return 0;
    };
    // The hook lambda captures nothing, so it reaches the test's list through this static pointer.
    static QStringList *out = nullptr;
    out = &found;
    TFormOrvoEd::ExecOptionsHook = [](TFormOptions *d) {
        // The hook stands in for the dialog's exec: it shows the dialog, reads each page and
        // closes it.
        d->show();
        for (int page = 0; page < TFormOptions::PageCount; ++page) {
            d->SetPage(page);
            // The page slides in: read it once it stands in the stack's place.
            QWidget *shown = d->StackOptions->widget(page);
            (void)QTest::qWaitFor(
                [&] { return shown->geometry() == d->StackOptions->rect(); }, 3000);
            QTest::qWait(1);
            *out << CutTextsEverywhere(d, QStringLiteral("Options page ") + d->LabelTitle->text());
        }
        // The dialog closes through reject and exec's result is given as Rejected.
        d->reject();
        return int(QDialog::Rejected);
    };
    // ShowOptions runs the hook, so every page has been read when it returns.
    w->ShowOptions(0);
    // The hook and pointer are cleared so later code gets the usual exec and no pointer to this
    // test's list.
    TFormOrvoEd::ExecOptionsHook = nullptr;
    out = nullptr;
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// The find bar in each of its modes, at the window's own width, with a
// phrase typed into its value boxes.
TEST_F(DialogTexts, FindBarShowsItsTextsWhole)
{
    QStringList found;
    // A fixed window size makes the bar's width the same on every run.
    frame->resize(1280, 800);
    QApplication::processEvents();
    for (QAction *a : {w->ActionSearchFind, w->ActionSearchReplace, w->ActionSearchFindInFiles,
                       w->ActionSearchReplaceInFiles}) {
        a->trigger();
        QApplication::processEvents();
        auto *bar = frame->findChild<TFormFindBar *>();
        ASSERT_TRUE(bar);
        ASSERT_TRUE(bar->isVisible());
        // The casts give the initializer list one element type.
        for (QLineEdit *box : {static_cast<QLineEdit *>(bar->EditFindValue),
                               static_cast<QLineEdit *>(bar->EditReplaceValue)}) {
            // Boxes a mode does not use stay hidden and are skipped.
            if (!box->isVisible())
                continue;
            QTest::mouseClick(box, Qt::LeftButton);
            box->selectAll();
            // Typing replaces the selected text, so each box is measured with the phrase and the
            // cursor after it.
            QTest::keyClicks(box, QStringLiteral("find this phrase"));
        }
        found << CutTexts(bar, a->objectName());
    }
    // The same widget can be reported in more than one mode; each line is kept once.
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}
