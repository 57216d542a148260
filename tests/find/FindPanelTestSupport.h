#pragma once
// The real main window with the two find result panels, and result sets
// filled the way the search fills them.
#include "../mainwindow/FileTestSupport.h"

#include "config/RStateBlocks.h"
#include "find/TFormOutputFind.h"
#include "find/TFormOutputFindInFiles.h"
#include "search/RFindRanges.h"
#include "widgets/RTableView.h"

#include <QDockWidget>
#include <QLabel>

namespace findtest {

class FindPanelTest : public mwtest::MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Each test starts from the panels' default settings.
        RStateBlocks::Register(30, nullptr);
        RStateBlocks::Register(31, nullptr);
        find = w->OutputFindPanel();
        files = w->OutputFindInFilesPanel();
        ASSERT_TRUE(find);
        ASSERT_TRUE(files);
        find->ApplyLayout();
        files->ApplyLayout();
    }

    // One entry of the page's own set with hits (start, size).
    static RFindRanges *FillPage(TFormEdit *page, const QString &findText,
                                 const QList<QPair<Rint64, Rint64>> &hits, int hitTexts = 1)
    {
        RFindRanges *set = page->GetFindRanges();
        set->Clear();
        set->AddFile(0, page->GetFile()->Name(), findText, page->GetFile()->Size(), hitTexts,
                     QString(), 1, 1, 0, 0);
        for (const auto &h : hits)
            set->AddHit(h.first, h.second, RColor(0, 0xFFFF), nullptr);
        set->UpdateIndex();
        return set;
    }

    static QString Cell(RFindOutputPanel *panel, int row, int column, int role = Qt::DisplayRole)
    {
        const QVariant v = panel->Model->data(panel->Model->index(row, column), role);
        return panel->Model->data(panel->Model->index(row, column), MarkupFlagRole).toBool()
                   ? StripMarkup(v.toString())
                   : v.toString();
    }

    TFormOutputFind *find = nullptr;
    TFormOutputFindInFiles *files = nullptr;
};

} // namespace findtest
