/*
 * Builds, for one test, a page that has run a template and shows its results in the page's
 * RTemplateView grid. The source is written to case.bt in a temporary folder, the bytes are opened
 * as the page's document, and the template is compiled and run against it. runResult holds the
 * compile result when compiling failed, otherwise the run's result, and starts at -100. The
 * destructor clears the results, destroys the page, removes the installed grid factory and
 * restores the shared results layout.
 */
#pragma once
// A page with a template run on it and its results shown in the real
// results view.
#include "../page/PageTestSupport.h"

#include "base/containers/RList.h"
#include "config/RStateBlocks.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariableRows.h"
#include "results/RTemplateView.h"

#include <QHeaderView>

namespace resultstest {

struct ResultsPage
{
    pagetest::Environment env;
    QTemporaryDir dir;
    std::unique_ptr<pagetest::Page> p;
    RTemplateView *grid = nullptr;
    RCompile *results = nullptr;
    int runResult = -100;
    // The results layout is shared by every page and outlives this one: a
    // test that changes a column's format must not change the next test's.
    const RPageResultsState savedLayout = *TFormEdit::ResultsLayout();

    // ranHere becomes the page's templateRanHere flag.
    explicit ResultsPage(const QByteArray &source, const QByteArray &bytes, bool ranHere = true)
    {
        // The view is installed before the page is made, because the page's GridAuto is cast to
        // RTemplateView below.
        RTemplateView::InstallAsPageGrid();
        InstallLanguageBuiltins();
        p = std::make_unique<pagetest::Page>(pagetest::OpenedDoc(dir, bytes),
                                             pagetest::MakeInterface(false), CHARSET_ANSI);
        grid = qobject_cast<RTemplateView *>(p->page->GridAuto);
        const QString path = dir.filePath(QStringLiteral("case.bt"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(source);
        f.close();
        results = p->page->PrepareTemplateResults();
        int compiled = results->Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {},
                                        0, 0, false, 0);
        // The document is bound to the results after compiling and before Run.
        results->File = p->doc.get();
        runResult = compiled == 0 ? results->Run() : compiled;
        p->page->templateName = path;
        p->page->templateRanHere = ranHere ? 1 : 0;
        p->page->UpdateTemplateResults();
    }
    ~ResultsPage()
    {
        p->page->ClearTemplateResults();
        p.reset();
        RResultsGrid::InstallFactory(nullptr);
        *TFormEdit::ResultsLayout() = savedLayout;
    }
    TFormEdit *page() { return p->page.get(); }
    RList *Rows() { return grid->GetRows(); }
    // A row matches when its name text equals the name, or when the last space-separated word of
    // that text does. It returns -1 when no row matches.
    int RowNamed(const QString &name)
    {
        for (int i = 0; i < grid->ListCount(); ++i)
            if (grid->GetCellText(0, i).section(QLatin1Char(' '), -1) == name ||
                grid->GetCellText(0, i) == name)
                return i;
        return -1;
    }
    void Show()
    {
        p->Show();
        grid->setFocus();
        QApplication::processEvents();
    }
};

} // namespace resultstest
