// Every command of the main window does something a user can see when it
// is run on a text page and on a hex page: bytes, caret or selection, a
// dialog or panel shown, a status text, a check mark or a setting. Dialogs
// are answered with Cancel as they open.
#include "MainWindowTestSupport.h"

#include "config/RConfigFile.h"
#include "document/RClipboard.h"
#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "find/TFormFindBar.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "repository/RUpdateServices.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RStatusLabel.h"
#include "widgets/RTabWidget.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cstdio>

namespace {

// Web pages and help topics asked for: effects that leave the program.
int gOutside = 0;

// Answers every window that opens while a command runs: menus are closed,
// dialogs cancelled (a box by its Escape, No or Cancel button), and each
// is noted as the command's effect.
class Answerer : public QObject
{
public:
    QWidget *frame = nullptr;
    QStringList shown;

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *w = qobject_cast<QWidget *>(object);
        if (!w || !w->isWindow() || w == frame ||
            w->inherits("QTipLabel") || w->inherits("QComboBoxPrivateContainer"))
            return false;
        shown << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') +
                     w->objectName();
        QPointer<QWidget> target(w);
        QTimer::singleShot(0, w, [target] {
            if (!target)
                return;
            if (auto *box = qobject_cast<QMessageBox *>(target.data())) {
                QAbstractButton *cancel = box->escapeButton();
                for (QAbstractButton *b : box->buttons()) {
                    const auto role = box->buttonRole(b);
                    if (!cancel && (role == QMessageBox::RejectRole || role == QMessageBox::NoRole))
                        cancel = b;
                }
                if (cancel) {
                    cancel->click();
                    return;
                }
            }
            if (auto *dialog = qobject_cast<QDialog *>(target.data()))
                dialog->reject();
            else
                target->close();
        });
        return false;
    }
};

// What a user could see of the window, the current page and the settings.
struct Snapshot
{
    QMap<QString, QString> parts;

    static QString Hash(const QByteArray &bytes)
    {
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }

    static Snapshot Take(TFormOrvoEd *w, QWidget *frame, const Answerer &answerer)
    {
        Snapshot s;
        auto &p = s.parts;
        p[QStringLiteral("windows shown")] = answerer.shown.join(QLatin1Char(','));
        p[QStringLiteral("pages")] = QString::number(gEditorList ? gEditorList->GetCount() : 0);
        p[QStringLiteral("current page")] = QString::number(quintptr(gCurrentEditor));
        if (TFormEdit *page = gCurrentEditor) {
            RFile *doc = page->GetFile();
            QByteArray bytes(int(doc ? doc->Size() : 0), '\0');
            if (doc)
                doc->ReadBytes(0, doc->Size(), bytes.data());
            p[QStringLiteral("bytes")] = Hash(bytes);
            p[QStringLiteral("document")] =
                QStringLiteral("%1 %2 %3 %4").arg(doc && doc->IsModified()).arg(doc && doc->IsReadOnly())
                    .arg(doc && doc->KeepFileTime()).arg(doc ? doc->Name() : QString());
            p[QStringLiteral("caret")] = QStringLiteral("%1 %2 %3")
                                             .arg(page->GetCursorPosition())
                                             .arg(page->GetSelectionStart())
                                             .arg(page->GetSelectionSize());
            p[QStringLiteral("bookmarks")] = QString::number(page->HasBookmarks());
            p[QStringLiteral("view")] =
                QStringLiteral("%1 %2 %3")
                    .arg(page->IsTextMode())
                    .arg(page->MainView()->font().toString())
                    .arg(page->MainView()->isVisible());
        }
        QStringList status;
        for (int i = 0; i < TFormOrvoEd::StatusFieldCount; ++i)
            status << w->StatusField(i)->text() + w->StatusField(i)->toolTip();
        status << w->GetStatusMessage();
        p[QStringLiteral("status")] = status.join(QLatin1Char('|'));
        p[QStringLiteral("title")] = frame->windowTitle() + w->windowTitle();
        p[QStringLiteral("frame")] = QString::number(int(frame->windowState()));
        QString docks;
        for (int i = 0; i < w->GetDockCount(); ++i)
            docks += QString::number(w->DockAt(i)->isVisible()) +
                     QString::number(w->DockAt(i)->isFloating());
        for (QToolBar *bar : w->findChildren<QToolBar *>())
            docks += QString::number(bar->isVisible());
        p[QStringLiteral("panels")] = docks;
        QString checks;
        for (QAction *a : w->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
            checks += a->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        p[QStringLiteral("check marks")] = checks;
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        QByteArray clip;
        for (const QString &format : mime ? mime->formats() : QStringList())
            clip += format.toUtf8() + mime->data(format);
        p[QStringLiteral("clipboard")] = Hash(clip) + QString::number(w->Clipboard()->CurrentSlot());
        char *buffer = nullptr;
        size_t size = 0;
        if (FILE *f = open_memstream(&buffer, &size)) {
            RConfigFile::WriteStream(*gConfig, f);
            std::fclose(f);
            p[QStringLiteral("settings")] = Hash(QByteArray(buffer, int(size)));
            std::free(buffer);
        }
        QWidget *focus = QApplication::focusWidget();
        p[QStringLiteral("focus")] =
            focus ? QString::fromLatin1(focus->metaObject()->className()) + focus->objectName()
                  : QString();
        p[QStringLiteral("outside")] = QString::number(gOutside);
        QWidget *tool = w->FindBar();
        p[QStringLiteral("bar")] = tool && tool->isVisible() ? tool->objectName() : QString();
        int views = 0;
        if (gCurrentEditor)
            for (REditOrvo *v : gCurrentEditor->findChildren<REditOrvo *>())
                views += v->isVisible() ? 1 : 0;
        p[QStringLiteral("views")] = QString::number(views);
        p[QStringLiteral("history")] =
            QString::number(RPageHost::Get()->NavigationHistory()->GetCurrentIndex());
        return s;
    }

    QStringList Changed(const Snapshot &after) const
    {
        QStringList names;
        for (auto it = parts.cbegin(); it != parts.cend(); ++it)
            if (after.parts.value(it.key()) != it.value())
                names << it.key();
        return names;
    }
};

// Commands that do nothing a user can see in this state, by design, and
// the reason; any other command without an effect fails by name.
const QMap<QString, QString> &Quiet()
{
    static const QMap<QString, QString> table = [] {
        QMap<QString, QString> t;
        // The look of a submenu or of a drop-down button: the entries of
        // the menu are the commands.
        for (const char *name :
             {"ActionScriptChoose", "ActionTemplateChoose", "ActionViewEditAs", "ActionViewCharSet",
              "ActionViewCharSetMac", "ActionViewSyntax", "ActionViewSyntaxAllNone",
              "ActionViewSyntaxTemplateNone", "ActionViewLinefeeds", "ActionViewLineWidth",
              "ActionViewTabs", "ActionViewTabsShow", "ActionViewAddresses", "ActionViewGroupBy",
              "ActionViewDivisionLines", "ActionViewSectorLines", "ActionViewLeftArea",
              "ActionViewRightArea", "ActionViewHighlight", "ActionViewRuler",
              "ActionViewStatusBar", "ActionViewEndian", "ActionOpenRecentNone",
              "ActionOpenRecentProjectNone", "ActionEditInsertLine", "ActionEditDeleteLine",
              "ActionViewRepositoryMenu"})
            t.insert(QString::fromLatin1(name), QStringLiteral("stands for a submenu"));
        t.insert(QStringLiteral("ActionViewRefresh"), QStringLiteral("does nothing by design"));
        t.insert(QStringLiteral("ActionFileSave"),
                 QStringLiteral("an unchanged document has nothing to save"));
        t.insert(QStringLiteral("ActionFileRevert"),
                 QStringLiteral("an unchanged document is what is on disk"));
        t.insert(QStringLiteral("ActionFileCloseAllExceptThis"),
                 QStringLiteral("the one document open is this one"));
        t.insert(QStringLiteral("ActionWindowsNextTab"), QStringLiteral("one tab only"));
        t.insert(QStringLiteral("ActionWindowsPreviousTab"), QStringLiteral("one tab only"));
        for (const char *name : {"ActionViewFontReset", "ActionViewFontResetSize"})
            t.insert(QString::fromLatin1(name), QStringLiteral("the font is the default one"));
        t.insert(QStringLiteral("ActionSearchJumpToTemplateVariable"),
                 QStringLiteral("the page has no template results"));
        t.insert(QStringLiteral("ActionTemplateClearOffset"),
                 QStringLiteral("the page has no template offset to clear"));
        for (const char *name : {"ActionMenuScriptEdit", "ActionMenuTemplateEdit"})
            t.insert(QString::fromLatin1(name),
                     QStringLiteral("no entry of the Scripts or Templates menu was right-clicked"));
        // Kept for the layouts and shortcuts that name them; no menu shows
        // them and they do nothing.
        for (const char *name : {"ActionHelpTips", "ActionToolsEditConverters"})
            t.insert(QString::fromLatin1(name), QStringLiteral("does nothing by design"));
        t.insert(QStringLiteral("ActionWindowsMergeAll"),
                 QStringLiteral("one tab group only: nothing to merge"));
        t.insert(QStringLiteral("ActionFormatMoveLinesUp"),
                 QStringLiteral("the selection is on the first line"));
        t.insert(QStringLiteral("ActionWindowsMainGroup"),
                 QStringLiteral("the page is in the main group already"));
        // Hidden unless the page knows one; no syntax of this build lists
        // definitions.
        for (const char *name : {"ActionViewGotoDefinition", "ActionViewGotoDeclaration"})
            t.insert(QString::fromLatin1(name),
                     QStringLiteral("no definition or declaration is known at the caret"));
        t.insert(QStringLiteral("ActionViewHighlightClear"),
                 QStringLiteral("the page has no highlights of its own"));
        t.insert(QStringLiteral("ActionSearchFindClear"),
                 QStringLiteral("the page has no find results"));
        return t;
    }();
    return table;
}

// The same, for text pages only.
const QMap<QString, QString> &QuietOnText()
{
    static const QMap<QString, QString> table = [] {
        QMap<QString, QString> t;
        for (const char *name :
             {"ActionViewGroupByShort", "ActionViewGroupByInt", "ActionViewGroupByQuad"})
            t.insert(QString::fromLatin1(name),
                     QStringLiteral("groups are of hex rows; a text page shows none"));
        return t;
    }();
    return table;
}

// Commands not run here, and where they are tested.
const QMap<QString, QString> &NotRun()
{
    static const QMap<QString, QString> table = {
        {QStringLiteral("ActionFileExit"), QStringLiteral("ends the program (StartAndQuit tests)")},
    };
    return table;
}

struct EveryAction : ::testing::Test
{
    QTemporaryDir dir;
    std::unique_ptr<mwtest::StartedFrame> frame;
    TFormOrvoEd *w = nullptr;
    Answerer answerer;
    QString path;
    QByteArray bytes;
    QAction *theme = nullptr;

    void SetUp() override
    {
        // A build with web addresses: the web commands are there to run.
        RWebAddresses::Override({QStringLiteral("https://news.example"),
                                 QStringLiteral("https://home.example"),
                                 QStringLiteral("https://product.example"),
                                 QStringLiteral("https://support.example")});
        frame = std::make_unique<mwtest::StartedFrame>();
        w = frame->main;
        ASSERT_TRUE(frame->started);
        // The commands change settings and the theme of the whole process:
        // both go back as they were when the test ends.
        ASSERT_TRUE(RConfigFile::Write(*gConfig));
        for (QAction *a : {w->ActionViewThemeDark1, w->ActionViewThemeDark2,
                           w->ActionViewThemeLight1, w->ActionViewThemeLight2})
            if (a->isChecked())
                theme = a;
        SetNoWarningsMode(false);
        answerer.frame = frame->frame.get();
        qApp->installEventFilter(&answerer);
        TFormOrvoEd::OpenUrlHook = [](const QString &) { return bool(++gOutside); };
        SetHelpTopicHook([](const char *, const char *) { ++gOutside; });
        TFormOrvoEd::RestartHook = [](int) {};
        TFormOrvoEd::SendMailHook = [](const QString &, const QString &) { return 0; };
    }

    void TearDown() override
    {
        qApp->removeEventFilter(&answerer);
        TFormOrvoEd::OpenUrlHook = nullptr;
        SetHelpTopicHook(nullptr);
        TFormOrvoEd::RestartHook = nullptr;
        TFormOrvoEd::SendMailHook = nullptr;
        if (w) {
            w->CloseAllFiles(false, false);
            if (theme && !theme->isChecked())
                theme->trigger();
        }
        frame.reset();
        RWebAddresses::Override({});
        bool cancel = false;
        RConfigFile::Read(*gConfig, cancel);
        QFile::remove(gConfig->ConfigFileName);
    }

    TFormEdit *Reopen()
    {
        w->CloseAllFiles(false, false);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QString name = path;
        TFormEdit *page = nullptr;
        w->OpenFile(true, name, nullptr, false, 0, false, false, nullptr, -1, -1, -1, -1, true, -1,
                    &page);
        return page;
    }

    // The state each command starts from: a selection in the middle, the
    // caret after it, text on the clipboard, one place to go back to, and
    // an empty message area (a user's next command comes seconds later,
    // after a held message's time).
    void Prepare(TFormEdit *page)
    {
        w->ShowStatusWarning(QString(), 0, 0); // no hold left to keep a message
        w->ClearStatusMessage();
        frame->frame->showNormal();
        QApplication::setActiveWindow(frame->frame.get());
        w->SetCurrentFile(page, false);
        page->FocusEditor();
        page->SetCursorPosition(4, 0, page->GetCursorArea(), RCaretScroll::Centre,
                                RNavReason::None);
        page->SetSelection(2, 5, 0);
        if (w->Clipboard()->CurrentSlot() != 0)
            w->ActionEditClipboardWindows->trigger();
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    }

    // Runs every command once; the names of those without an effect.
    QStringList RunAll(const QString &name, const QByteArray &content, QStringList *ran)
    {
        path = dir.filePath(name);
        bytes = content;
        TFormEdit *page = Reopen();
        EXPECT_TRUE(page);
        if (!page)
            return {};
        const bool text = page->IsTextMode();
        // One jump makes a place to go back to.
        page->SetCursorPosition(0, 0, page->GetCursorArea(), RCaretScroll::Centre,
                                RNavReason::None);
        page->SetCursorPosition(page->GetFileSize(), RNavReason::End);
        QStringList silent;
        for (QAction *a : w->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (a->isSeparator() || a->menu() || NotRun().contains(a->objectName()))
                continue;
            Prepare(gCurrentEditor ? gCurrentEditor : (page = Reopen()));
            w->UpdateAllActions(false);
            if (!a->isEnabled() || a->objectName().isEmpty())
                continue;
            // Choosing again the choice already made changes nothing.
            const bool chosen = a->isCheckable() && a->isChecked();
            const Snapshot before = Snapshot::Take(w, frame->frame.get(), answerer);
            a->trigger();
            QStringList changed;
            QElapsedTimer waited;
            waited.start();
            // Effects that come from a timer get a moment.
            do {
                QCoreApplication::processEvents();
                changed = before.Changed(Snapshot::Take(w, frame->frame.get(), answerer));
            } while (changed.isEmpty() && waited.elapsed() < 60);
            if (ran)
                *ran << a->objectName();
            if (changed.isEmpty() && !chosen && !Quiet().contains(a->objectName()) &&
                !(text && QuietOnText().contains(a->objectName())))
                silent << a->objectName();
            // Back to one unchanged document in its own view for the next
            // command.
            RFile *doc = gCurrentEditor ? gCurrentEditor->GetFile() : nullptr;
            if (changed.contains(QStringLiteral("pages")) ||
                changed.contains(QStringLiteral("view")) ||
                changed.contains(QStringLiteral("current page")) ||
                changed.contains(QStringLiteral("bytes")) ||
                changed.contains(QStringLiteral("document")) || !doc)
                page = Reopen();
        }
        return silent;
    }
};

// Reads how many slots a command's trigger reaches.
struct TriggerReceivers : QAction
{
    int Count() const { return receivers(SIGNAL(triggered(bool))); }
};

// Every command of the form is joined to something that runs it, except
// those that stand for a submenu or a drop-down button.
TEST_F(EveryAction, EachCommandIsJoinedToItsWork)
{
    QStringList unjoined;
    int seen = 0;
    for (QAction *a : w->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString name = a->objectName();
        if (!name.startsWith(QLatin1String("Action")) || a->menu() ||
            Quiet().value(name) == QLatin1String("stands for a submenu"))
            continue;
        ++seen;
        if (static_cast<TriggerReceivers *>(a)->Count() == 0)
            unjoined << name;
    }
    EXPECT_GT(seen, 400);
    EXPECT_EQ(unjoined.join(QLatin1Char(' ')).toStdString(), "");
}

TEST_F(EveryAction, EachCommandHasAnEffectOnATextAndAHexPage)
{
    QStringList ran;
    const QStringList onText =
        RunAll(QStringLiteral("every.txt"),
               QByteArray("abcd{ef} beta\n  gamma delta  \n\nepsilon zeta\n"), &ran);
    EXPECT_EQ(onText.join(QLatin1Char(' ')).toStdString(), "") << "text page";
    EXPECT_TRUE(ran.contains(QStringLiteral("ActionEditGoBack")));
    EXPECT_TRUE(ran.contains(QStringLiteral("ActionEditGoForward")));
    ran.clear();
    QByteArray binary(300, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 13 + 7);
    const QStringList onHex = RunAll(QStringLiteral("every.bin"), binary, &ran);
    EXPECT_EQ(onHex.join(QLatin1Char(' ')).toStdString(), "") << "hex page";
    EXPECT_TRUE(ran.contains(QStringLiteral("ActionEditGoBack")));
    EXPECT_TRUE(ran.contains(QStringLiteral("ActionEditGoForward")));
}

} // namespace
