// Scripts run through the main window reach the editor's own state: the
// clipboard the user copies and pastes with, the page's starting address,
// template and template compile, the settings record's wheel speed, the
// results view a script expands, and the error flag of Exit.
#include "FileTestSupport.h"

#include "document/RClipboard.h"
#include "editor/REditOrvo.h"
#include "lang/interp/RCompile.h"
#include "results/RTemplateView.h"
#include "results/TFormOutput.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

using mwtest::MainWindowTest;

class ScriptEditorStateTest : public MainWindowTest
{
protected:
    int scripts = 0;

    // Runs a script (or, with kind 2, a template) on the page and returns
    // what it wrote to the Output panel.
    QString Run(TFormEdit *page, const QByteArray &text, int kind = 1,
                const QString &name = QString())
    {
        const QString file = MakeFile(
            name.isEmpty() ? QStringLiteral("s%1.%2").arg(++scripts).arg(kind == 2 ? "bt" : "1sc")
                           : name,
            text);
        EXPECT_EQ(w->RunScriptOrTemplate(kind, page, file, 0, QString(), 1, nullptr), 0);
        WaitForRuns();
        return w->OutputPanel()->GetText();
    }
};

// What a script puts on the clipboard is what the editor pastes and what
// other programs see while the system clipboard is current; what the user
// copies is what the script reads; the slot chosen in the Edit menu is the
// one the script sees and fills.
TEST_F(ScriptEditorStateTest, ClipboardBuiltInsUseTheEditorsClipboard)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("d.bin"), "ABCDEFGH"));
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    w->SetInsertMode(1, true);

    Run(page, "CopyStringToClipboard(\"hello clip\");\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello clip"));
    page->SetSelection(0, 0, 0);
    page->SetCursorPosition(0, RNavReason::None);
    w->ActionEditPaste->trigger();
    EXPECT_EQ(Bytes(doc), QByteArray("hello clipABCDEFGH"));

    // The user copies "ABC"; the script reads it both ways.
    page->SetSelection(10, 3, 0);
    w->ActionEditCopy->trigger();
    QString out = Run(page, "uchar b[8];\n"
                            "int n = GetClipboardBytes(b, 8);\n"
                            "Printf(\"[%s] %d %c%c%c idx %d\\n\", GetClipboardString(), n, b[0], "
                            "b[1], b[2], GetClipboardIndex());\n");
    EXPECT_TRUE(out.contains(QStringLiteral("[ABC] 3 ABC idx 0"))) << out.toStdString();

    // User clipboard 2: the script sees the slot and fills it, the system
    // clipboard keeps its text.
    w->ActionEditClipboard2->trigger();
    out = Run(page, "uchar b[4] = {0x31, 0x00, 0x32, 0x33};\n"
                    "CopyBytesToClipboard(b, 4);\n"
                    "Printf(\"idx %d\\n\", GetClipboardIndex());\n");
    EXPECT_TRUE(out.contains(QStringLiteral("idx 2"))) << out.toStdString();
    EXPECT_EQ(w->Clipboard()->CurrentSlot(), 2);
    RFile *slot = w->Clipboard()->SlotFile(2);
    ASSERT_TRUE(slot);
    EXPECT_EQ(Bytes(slot), QByteArray("1\0" "23", 4));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ABC"));
    page->SetSelection(0, 0, 0);
    page->SetCursorPosition(0, RNavReason::None);
    w->ActionEditPaste->trigger();
    EXPECT_EQ(Bytes(doc).left(4), QByteArray("1\0" "23", 4));

    // ClearClipboard empties the current slot only.
    out = Run(page, "ClearClipboard();\nPrintf(\"left [%s]\\n\", GetClipboardString());\n");
    EXPECT_TRUE(out.contains(QStringLiteral("left []"))) << out.toStdString();
    EXPECT_EQ(w->Clipboard()->SlotFile(2)->Size(), 0);
    w->ActionEditClipboardWindows->trigger();
    out = Run(page, "Printf(\"back [%s]\\n\", GetClipboardString());\n");
    EXPECT_TRUE(out.contains(QStringLiteral("back [ABC]"))) << out.toStdString();
}

// A page that shows addresses from 0x100: the script reads that start, and
// converts between positions and displayed addresses in the right
// direction. The run's own write counts as a modification at once.
TEST_F(ScriptEditorStateTest, StartingAddressConversionsAndTheRunsOwnWrite)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("d.bin"), QByteArray(32, 'x')));
    ASSERT_TRUE(page);
    page->SetStartingAddress(0x100, false);
    const QString out =
        Run(page, "Printf(\"sa %Xh f2l %Xh l2f %d\\n\", GetStartingAddress(), "
                  "AddressFileToLocal(0), AddressLocalToFile(0x104));\n"
                  "Printf(\"back %d\\n\", AddressLocalToFile(AddressFileToLocal(7)));\n"
                  "Printf(\"mod before %d\\n\", IsModified());\n"
                  "WriteUByte(0, 0x30);\n"
                  "Printf(\"mod after %d\\n\", IsModified());\n");
    EXPECT_TRUE(out.contains(QStringLiteral("sa 100h f2l 100h l2f 4"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("back 7"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("mod before 0"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("mod after 1"))) << out.toStdString();
    EXPECT_TRUE(page->GetFile()->IsModified());
}

// The wheel speed is the settings record's, the one Tools > Options shows:
// a script's new speed reaches the record and the open views, and a speed
// set in Options is what the script reads.
TEST_F(ScriptEditorStateTest, WheelSpeedIsTheSettingsRecords)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("d.bin"), "abc"));
    ASSERT_TRUE(page);
    config.MouseWheelLines = 3;
    QString out = Run(page, "SetMouseWheelScrollSpeed(9);\nSetMouseWheelScrollSpeed(0);\n"
                            "Printf(\"wheel %d\\n\", GetMouseWheelScrollSpeed());\n");
    EXPECT_TRUE(out.contains(QStringLiteral("wheel 9"))) << out.toStdString();
    EXPECT_EQ(config.MouseWheelLines, 9);
    EXPECT_EQ(page->MainView()->wheelLines, 9);
    config.MouseWheelLines = 5;
    out = Run(page, "Printf(\"now %d\\n\", GetMouseWheelScrollSpeed());\n");
    EXPECT_TRUE(out.contains(QStringLiteral("now 5"))) << out.toStdString();
}

// A script on a page that ran a template names that template, still sees
// its variables after FileSelect, and ExpandAll opens every row of the
// page's Template Results.
TEST_F(ScriptEditorStateTest, TheTemplateOfThePageIsSeenAndExpanded)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("d.bin"), QByteArray(64, '\x01')));
    ASSERT_TRUE(page);
    const QByteArray bt = "struct HDR { uchar a; uchar b; } hdr;\n"
                          "struct REC { ushort x; struct IN { uchar y; } in; } rec[2];\n"
                          "uchar rest[10];\n";
    Run(page, bt, 2, QStringLiteral("st.bt"));
    ASSERT_TRUE(page->templateResults);
    auto *view = qobject_cast<RTemplateView *>(page->GridAuto);
    ASSERT_TRUE(view);
    const int collapsed = view->ListCount();

    const QString out = Run(page, "Printf(\"name [%s] file [%s]\\n\", GetTemplateName(), "
                                  "GetTemplateFileName());\n"
                                  "Printf(\"wide [%s]\\n\", GetTemplateNameW());\n"
                                  "Printf(\"parent %d\", exists(hdr));\n"
                                  "FileSelect(0);\n"
                                  "Printf(\" %d %d\\n\", exists(hdr), hdr.b);\n"
                                  "Printf(\"expand %d\\n\", ExpandAll());\n");
    EXPECT_TRUE(out.contains(QStringLiteral("name [st.bt] file [") + dir.filePath("st.bt") +
                             QStringLiteral("]")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("wide [st.bt]"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("parent 1 1 1"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("expand 0"))) << out.toStdString();
    QStringList names;
    for (int i = 0; i < view->ListCount(); ++i)
        names << view->GetCellText(0, i).trimmed();
    EXPECT_GT(view->ListCount(), collapsed);
    for (const char *row : {"a", "b", "rec[1]", "x", "in", "y", "rest[9]"})
        EXPECT_TRUE(names.contains(QLatin1String(row))) << row << ": " << names.join('|').toStdString();
}

// Exit with a negative code sets the error flag: the run does not report
// success. A positive code leaves the flag clear.
TEST_F(ScriptEditorStateTest, ExitWithANegativeCodeIsAFailedRun)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("d.bin"), "abc"));
    ASSERT_TRUE(page);
    Run(page, "Exit(3);\n");
    EXPECT_FALSE(w->HasRunError());
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Script executed successfully."));
    const QString out = Run(page, "Exit(-1);\nPrintf(\"after\\n\");\n");
    EXPECT_TRUE(out.contains(QStringLiteral("Result = -1"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("after")));
    EXPECT_TRUE(w->HasRunError());
    EXPECT_NE(w->GetStatusMessage(), QStringLiteral("Script executed successfully."));
    EXPECT_FALSE(out.contains(QStringLiteral("Script executed successfully.")))
        << out.toStdString();
    SetExitCode(0);
}

} // namespace
