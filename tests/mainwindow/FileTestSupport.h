#pragma once
// The real main window inside its frame, built in-process under the
// offscreen platform with a settings record of the test's own. Questions
// are answered from a script and errors are recorded instead of shown.
#include "base/text/RCharSetIds.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "editor/REditActions.h"
#include "lang/interp/RCompileThread.h"
#include "mainwindow/TFormOrvoEd.h"
#include "mainwindow/TFormStartup.h"
#include "page/TFormEdit.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace mwtest {

class MainWindowTest : public ::testing::Test
{
protected:
    static inline MainWindowTest *current = nullptr;

    RConfig config;
    RConfig *savedConfig = nullptr;
    bool savedNoWarnings = false;
    QTemporaryDir dir;
    TFormOrvoEdWindow *frame = nullptr;
    TFormOrvoEd *w = nullptr;
    // Questions asked, in order, and the answers (code, tick) given to them.
    QStringList questions;
    QList<QPair<int, int>> answers;
    QStringList errors;

    void SetUp() override
    {
        current = this;
        // The editor's shared actions outlive every window of the run.
        static const bool actions = (CreateEditorActions(QCoreApplication::instance()), true);
        Q_UNUSED(actions);
        savedConfig = gConfig;
        gConfig = &config;
        if (config.CharSets.Count == 0)
            AppendDefaultCharSets(&config.CharSets);
        FreeCharSetCache();
        if (config.FileInterfaces.GetCount() == 0)
            config.SetDefaultInterfaces(config.FileInterfaces);
        config.TabTitleBar = 0;
        config.WelcomePending = 0;
        config.TabLocation = 0;
        config.LastDirectory = dir.path();
        // The last run's layout is process-wide: one an earlier test saved
        // names files of its deleted folder, and restoring it would stop on
        // the modal list of files that could not be reopened.
        TFormOrvoEd::LastRunLayout() = RStoredLayout();
        savedNoWarnings = IsNoWarningsMode();
        SetNoWarningsMode(true);
        TFormOrvoEd::QuestionHook = [](const QString &text, int *checked) {
            current->questions << text;
            if (current->answers.isEmpty())
                return 1;
            const auto a = current->answers.takeFirst();
            if (checked)
                *checked = a.second;
            return a.first;
        };
        TFormOrvoEd::ErrorHook = [](const QString &text) { current->errors << text; };
        frame = new TFormOrvoEdWindow;
        w = frame->MainWindow();
        frame->resize(1100, 700);
    }

    void TearDown() override
    {
        delete frame;
        frame = nullptr;
        DeleteLiveFiles(RFile::KindDocument);
        TFormOrvoEd::LastRunLayout() = RStoredLayout();
        TFormOrvoEd::QuestionHook = nullptr;
        TFormOrvoEd::ErrorHook = nullptr;
        TFormOrvoEd::RunRequestHook = nullptr;
        TFormOrvoEd::ChooseTemplateHook = nullptr;
        TFormOrvoEd::WindowListHook = nullptr;
        FreeCharSetCache();
        for (int i = 0; i < config.CharSets.Count; ++i)
            delete config.CharSets.At<RCharSet>(i);
        config.CharSets.Clear();
        gConfig = savedConfig;
        // Boxes of the next test, in this executable or another folder's,
        // reach its own sink again.
        SetNoWarningsMode(savedNoWarnings);
        current = nullptr;
    }

    // Frees the documents (or the test's own files of another kind) one at a
    // time: freeing a document frees the stores of its change journal, which
    // a list taken before would still name.
    void DeleteLiveFiles(int kind)
    {
        for (;;) {
            RFile *found = nullptr;
            for (RFile *f : RFile::LiveFiles())
                if (f->Kind() == kind &&
                    (kind == RFile::KindDocument || f->Name().startsWith(dir.path())))
                    found = f;
            if (!found)
                return;
            delete found;
        }
    }

    QString MakeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    TFormEdit *Open(const QString &path, int *result = nullptr, bool fromCommandLine = false)
    {
        QString name = path;
        TFormEdit *page = nullptr;
        const int r = w->OpenFile(true, name, nullptr, false, 0, true, true, nullptr, -1, -1, -1,
                                  -1, true, -1, &page, fromCommandLine, true, false);
        if (result)
            *result = r;
        return page;
    }

    int PageCount() const { return gEditorList ? gEditorList->GetCount() : 0; }

    TFormStartup *StartPageWidget() const
    {
        return w->findChild<TFormStartup *>(QStringLiteral("FormStartup"));
    }

    // The titles the Window menu lists, the most recently current page first.
    QStringList WindowMenuPages() const
    {
        emit w->MenuWindow->aboutToShow();
        const QList<QAction *> all = w->MenuWindow->actions();
        const int from = all.indexOf(w->ActionWindowsResetDocks) + 2;
        QStringList titles;
        for (QAction *a : all.mid(from, all.indexOf(w->ActionWindowsMoreWindows) - from))
            titles << a->toolTip();
        return titles;
    }

    // Waits for the run thread to end and the window to handle it.
    void WaitForRuns()
    {
        RCompileThread *thread = w->EnsureRunThread();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !thread->isRunning() && w->RunQueueCount() == 0; }, 20000))
            << "the run did not end";
        QCoreApplication::processEvents();
    }

    static QByteArray Bytes(RFile *doc)
    {
        QByteArray b(int(doc->Size()), '\0');
        doc->ReadBytes(0, doc->Size(), b.data());
        return b;
    }
};

} // namespace mwtest
