#pragma once
// The real main window, shown, with the settings a bench needs; documents
// are freed one at a time when it goes (freeing one frees its journal's
// stores, which a list taken before would still name).
#include "BenchWidgets.h"

#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/records/RCharSetRecord.h"
#include "document/RFile.h"
#include "editor/REditActions.h"
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"

#include <QCoreApplication>

struct BenchMainWindow
{
    TFormOrvoEdWindow *frame = nullptr;
    TFormOrvoEd *w = nullptr;
    BenchMainWindow()
    {
        orvobench::WidgetApp();
        if (!gConfig)
            CreateSettings();
        if (gConfig->CharSets.Count == 0)
            AppendDefaultCharSets(&gConfig->CharSets);
        if (gConfig->FileInterfaces.GetCount() == 0)
            gConfig->SetDefaultInterfaces(gConfig->FileInterfaces);
        gConfig->TabTitleBar = 0;
        SetNoWarningsMode(true);
        CreateEditorActions(QCoreApplication::instance());
        frame = new TFormOrvoEdWindow;
        w = frame->MainWindow();
        frame->resize(1200, 800);
        frame->show();
        frame->activateWindow();
        QCoreApplication::processEvents();
    }
    ~BenchMainWindow()
    {
        delete frame;
        for (;;) {
            RFile *found = nullptr;
            for (RFile *f : RFile::LiveFiles())
                if (f->Kind() == RFile::KindDocument)
                    found = f;
            if (!found)
                break;
            delete found;
        }
    }
    // Opens the file into a page and makes it the current one; null when it
    // did not open.
    TFormEdit *OpenCurrent(const QString &path)
    {
        QString name = path;
        TFormEdit *page = nullptr;
        w->OpenFile(true, name, nullptr, false, 0, false, false, nullptr, -1, -1, -1, -1, true, 0,
                    &page);
        if (page)
            w->SetCurrentFile(page, false);
        return page;
    }
    void CloseAll()
    {
        while (gEditorList && gEditorList->GetCount() > 0)
            w->CloseFile(gEditorList->At<TFormEdit>(gEditorList->GetCount() - 1), false, false, 0);
    }
};
