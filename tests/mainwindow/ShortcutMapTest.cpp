// Keys through the shortcut map of the window as the program builds it:
// no key is claimed twice where both claims could fire, and the everyday
// keys reach their commands from a hex page, a text page and a results grid.
#include "MainWindowTestSupport.h"

#include "config/RNewFileType.h"
#include "editor/REditActions.h"
#include "editor/REditOrvo.h"
#include "page/TFormEdit.h"
#include "results/RTemplateAutoView.h"
#include "results/TFormInspector.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMap>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The started window with files of a private folder.
struct StartedWindow : mwtest::StartedFrame
{
    QTemporaryDir dir;

    TFormEdit *Open(const QString &name, const QByteArray &bytes)
    {
        QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        TFormEdit *page = nullptr;
        main->OpenFile(true, path, nullptr, false, 0, false, false, nullptr, -1, -1, -1, -1, true,
                       -1, &page);
        if (page)
            page->FocusEditor();
        return page;
    }
};

QString ActionName(const QAction *a)
{
    return a->objectName().isEmpty() ? QLatin1Char('"') + a->text() + QLatin1Char('"')
                                     : a->objectName();
}

// Where a key of an action can fire: the whole program (application-wide
// actions, the editor's keys, window actions of the main frame), or one
// widget (widget contexts) or one open menu.
QString ContextOf(QAction *a, QWidget *frame)
{
    if (a->objectName().startsWith(QLatin1String("ActionEditor")) &&
        a->parent() == QCoreApplication::instance())
        return QStringLiteral("application");
    if (a->shortcutContext() == Qt::ApplicationShortcut)
        return QStringLiteral("application");
    QStringList places;
    for (QObject *o : a->associatedObjects()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w)
            continue;
        if (a->shortcutContext() == Qt::WindowShortcut && !qobject_cast<QMenu *>(w) &&
            w->window() == frame)
            return QStringLiteral("application");
        places << QStringLiteral("%1 %2 (%3)")
                      .arg(w->metaObject()->className(), w->objectName())
                      .arg(quintptr(w), 0, 16);
    }
    places.sort();
    return places.join(QLatin1Char(','));
}

// Every key that two enabled, visible actions of one context share, as
// "context: key: first and second".
QStringList SharedKeys(TFormOrvoEd *window, QWidget *frame)
{
    QList<QAction *> actions = window->findChildren<QAction *>();
    for (QAction *a : QCoreApplication::instance()->findChildren<QAction *>(
             QString(), Qt::FindDirectChildrenOnly))
        if (a->objectName().startsWith(QLatin1String("ActionEditor")))
            actions << a;
    QMap<QString, QAction *> seen; // context + key -> first action
    QStringList shared;
    for (QAction *a : actions) {
        if (!a->isEnabled() || !a->isVisible() || a->isSeparator())
            continue;
        const QString context = ContextOf(a, frame);
        if (context.isEmpty())
            continue; // in no widget: its keys reach nothing
        for (const QKeySequence &key : a->shortcuts()) {
            if (key.isEmpty())
                continue;
            const QString id = context + QStringLiteral(": ") + key.toString();
            QAction *first = seen.value(id);
            if (!first)
                seen.insert(id, a);
            else if (first != a)
                shared << id + QStringLiteral(": ") + ActionName(first) + QStringLiteral(" and ") +
                              ActionName(a);
        }
    }
    return shared;
}

TEST(ShortcutMap, NoKeyIsSharedByTwoActionsThatCanFireTogether)
{
    StartedWindow s;
    ASSERT_TRUE(s.started);
    TFormOrvoEd *w = s.main;
    ASSERT_TRUE(s.Open(QStringLiteral("a.bin"), QByteArray(64, '\1')));
    EXPECT_EQ(SharedKeys(w, s.frame.get()).join(QLatin1Char('\n')).toStdString(), "") << "hex page, after start-up";
    TFormEdit *text = s.Open(QStringLiteral("b.txt"), QByteArray("one\ntwo\n"));
    ASSERT_TRUE(text && text->IsTextMode());
    EXPECT_EQ(SharedKeys(w, s.frame.get()).join(QLatin1Char('\n')).toStdString(), "") << "text page, after start-up";

    // The default shortcut list applied again, as the options dialog's
    // reset does.
    gConfig->SetDefaultShortcuts(gConfig->Shortcuts);
    w->ApplyCustomShortcuts();
    w->UpdateAllActions(true);
    EXPECT_EQ(SharedKeys(w, s.frame.get()).join(QLatin1Char('\n')).toStdString(), "") << "after the default list";

    // A new duplicate is found and named.
    w->ActionToolsHistogram->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+M")));
    EXPECT_EQ(SharedKeys(w, s.frame.get()).join(QLatin1Char('\n')).toStdString(),
              "application: Ctrl+Shift+M: ActionToolsCompareFiles and ActionToolsHistogram");
}

// The keys of the Edit menu and of the default list, typed into the focused
// view, do what their commands do.
TEST(ShortcutMap, EverydayKeysReachTheirCommands)
{
    StartedWindow s;
    ASSERT_TRUE(s.started);
    TFormOrvoEd *w = s.main;
    TFormEdit *hex = s.Open(QStringLiteral("c.bin"), QByteArray("\x41\x42\x43\x44", 4));
    ASSERT_TRUE(hex);
    QWidget *view = QApplication::focusWidget();
    ASSERT_TRUE(view);
    QClipboard *clipboard = QGuiApplication::clipboard();

    // Ctrl+C on a hex page: the selected bytes.
    clipboard->clear();
    hex->SetSelection(1, 2, 0);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("BC"));

    // On a text page: the selected text.
    TFormEdit *text = s.Open(QStringLiteral("d.txt"), QByteArray("hello world\n"));
    ASSERT_TRUE(text);
    view = QApplication::focusWidget();
    text->SetSelection(6, 5, 0);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("world"));

    // In the inspector's grid: the grid's own row.
    TFormInspector *inspector = TFormInspector::Get();
    ASSERT_TRUE(inspector);
    w->DockInspector->show();
    w->DockInspector->raise();
    text->SetCursorPosition(0, RNavReason::None);
    inspector->UpdateInspector();
    RTemplateAutoView *grid = inspector->GridAuto;
    grid->setCurrentIndex(grid->model()->index(0, 1));
    grid->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), grid);
    clipboard->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(clipboard->text().isEmpty()) << "the grid's row is copied";
    EXPECT_NE(clipboard->text(), QStringLiteral("world"));

    // Ctrl+N: a new text file.
    text->FocusEditor();
    view = QApplication::focusWidget();
    const int pages = gEditorList->GetCount();
    QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(gEditorList->GetCount(), pages + 1);
    ASSERT_TRUE(gCurrentEditor);
    EXPECT_TRUE(gCurrentEditor->IsTextMode());
    EXPECT_EQ(gCurrentEditor->GetFileSize(), 0);

    // Ctrl+= enlarges the font as Ctrl++ does.
    const int size = gCurrentEditor->MainView()->font().pointSize();
    gCurrentEditor->FocusEditor();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(gCurrentEditor->MainView()->font().pointSize(), size + 1);

    // Alt+Return opens the properties of the page.
    QStringList shown;
    static QStringList *record = nullptr;
    record = &shown;
    TFormOrvoEd::ExecPropertiesHook = [](QDialog *dialog) {
        *record << dialog->objectName();
        return int(QDialog::Rejected);
    };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::AltModifier);
    TFormOrvoEd::ExecPropertiesHook = nullptr;
    EXPECT_EQ(shown.size(), 1);
}

} // namespace
