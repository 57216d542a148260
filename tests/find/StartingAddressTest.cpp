// A page with a starting address shows every position as its address: the
// template results, both find panels and Copy As write the address the page
// shows, and find results read back from a file land on the positions they
// were exported from.
#include "FileDialogAnswers.h"
#include "FindPanelTestSupport.h"

#include "results/RTemplateView.h"
#include "document/RClipboard.h"

#include <QAction>
#include <functional>

using findtest::FindPanelTest;

namespace {

constexpr Rint64 kStart = 0x1000;
constexpr Rint64 kPosition = 0x10;

class StartingAddressTest : public FindPanelTest
{
protected:
    orvotest::FileDialogAnswers fileDialogs;
    TFormEdit *page = nullptr;

    void SetUp() override
    {
        FindPanelTest::SetUp();
        fileDialogs.Always(QString());
        QByteArray bytes(64, '.');
        bytes.replace(int(kPosition), 3, "abc");
        bytes.replace(0x20, 3, "abc");
        page = Open(MakeFile(QStringLiteral("data.bin"), bytes));
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->SetStartingAddress(kStart, false));
    }

    // The Start column of a template's variable, in the Global mode.
    QString TemplateStart(const QString &name)
    {
        RPageResultsState *layout = page->ResultsLayout();
        const int32_t savedMode = layout->startMode;
        layout->startMode = 0;
        const QString bt = MakeFile(QStringLiteral("s.bt"), "uchar pad[16];\nuchar b;\n");
        EXPECT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
        WaitForRuns();
        QString text;
        auto *grid = qobject_cast<RTemplateView *>(page->GridAuto);
        if (grid)
            for (int r = 0; r < grid->ListCount(); ++r)
                if (grid->GetCellText(0, r) == name)
                    text = grid->GetCellText(2, r);
        layout->startMode = savedMode;
        return text;
    }

    // The hit positions of a result set, in row order.
    static QList<Rint64> HitStarts(const RFindRanges *set)
    {
        QList<Rint64> starts;
        for (int r = 0; r < set->GetRowCount(); ++r)
            if (!set->IsFileRow(r))
                starts << set->GetRowStart(r);
        return starts;
    }
};

} // namespace

// Position 0x10 is shown as address 0x1010 wherever the window writes it.
TEST_F(StartingAddressTest, EveryPlaceShowsThePositionAsThePagesAddress)
{
    const struct
    {
        const char *place;
        std::function<QString()> shown;
        QString expected;
    } cases[] = {
        {"template results Start column", [&] { return TemplateStart(QStringLiteral("b")); },
         QStringLiteral("1010h")},
        {"Find Results address",
         [&] {
             FillPage(page, QStringLiteral("abc"), {{kPosition, 3}});
             find->RefreshResults();
             return Cell(find, 1, 0);
         },
         QStringLiteral("1010h")},
        {"Find in Files address of an open file",
         [&] {
             RFindRanges *set = files->GetResults(0);
             set->Clear();
             set->AddFile(0, page->GetFile()->Name(), QStringLiteral("abc"),
                          page->GetFile()->Size(), 1, QString(), 0, 1, 0, 0);
             set->AddHit(kPosition, 3, RColor(), nullptr);
             set->UpdateIndex();
             files->RefreshResults();
             return Cell(files, 1, 1);
         },
         QStringLiteral("1010h")},
        {"Copy As C code",
         [&] {
             page->SetSelection(kPosition, 3, 0);
             w->ActionEditCopyAsCCode->trigger();
             RFile *slot = w->Clipboard()->GetCurrentFile();
             if (!slot)
                 return QString();
             const QByteArray text = Bytes(slot);
             const int at = text.indexOf("// Address");
             return at < 0 ? QString::fromLatin1(text)
                           : QString::fromLatin1(text.mid(at, text.indexOf('\n', at) - at));
         },
         QStringLiteral("// Address : 4112 (0x1010)")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.shown(), c.expected) << c.place;
}

// Exported results hold the shown addresses; importing them gives the hits
// back at their positions, in both panels.
TEST_F(StartingAddressTest, ExportedFindResultsImportAtTheSamePositions)
{
    const QList<Rint64> hits{kPosition, 0x20};
    FillPage(page, QStringLiteral("abc"), {{hits[0], 3}, {hits[1], 3}});
    find->RefreshResults();
    ASSERT_EQ(Cell(find, 1, 0), QStringLiteral("1010h"));
    fileDialogs.Always(dir.filePath(QStringLiteral("find.csv")));
    find->OnExportCSV();
    find->on_ActionClear_triggered();
    ASSERT_EQ(HitStarts(page->GetFindRanges()), QList<Rint64>());
    find->OnImport();
    EXPECT_EQ(HitStarts(page->GetFindRanges()), hits);

    RFindRanges *set = files->GetResults(0);
    set->AddFile(0, page->GetFile()->Name(), QStringLiteral("abc"), page->GetFile()->Size(), 1,
                 QString(), 0, 1, 0, 0);
    for (Rint64 h : hits)
        set->AddHit(h, 3, RColor(), nullptr);
    set->UpdateIndex();
    files->RefreshResults();
    fileDialogs.Always(dir.filePath(QStringLiteral("files.csv")));
    files->OnExportCSV();
    files->on_ActionClear_triggered();
    files->OnImport();
    EXPECT_EQ(HitStarts(files->GetResults(0)), hits);
}
