// Commands of several menus that act through the page or open something:
// the selection commands, Copy As and Paste From with the copies of the
// path, position and size, the jumps to a brace or a sector, line spacing,
// the starting address, the mini map's options, full screen, the syntax
// commands, editing the current template or script and their lists, running
// a template from the editor menu, and the tutorials and the forum.
#include "mainwindow/TFormOrvoEd.h"
#include "mainwindow/TFormOrvoEdViewShared.h"

#include "base/files/RFolders.h"
#include "base/text/RCharSetIds.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RSyntax.h"
#include "document/RClipboard.h"
#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "editor/RMiniMap.h"
#include "editor/RScrollAreaOrvo.h"
#include "editor/TFormMiniMapOptions.h"
#include "io/RExport.h"
#include "io/RImport.h"
#include "page/TFormEdit.h"
#include "repository/RUpdateServices.h"
#include "results/RTemplateView.h"
#include "results/TFormOutput.h"
#include "results/TFormVariables.h"
#include "widgets/RDialogFrame.h"

#include <QDir>
#include <QMenu>
#include <QTemporaryFile>

namespace {

// The page's current view reads its selection; a jump moves the caret with
// a place to come back to and an empty selection.
void JumpCaret(TFormEdit *page, Rint64 position)
{
    page->SetSelection(position, 0, 0);
    page->MoveCaretWithHistory(position, RCaretScroll::Centre);
}

// Where sector 0 starts: a drive's sectors from its first byte, others
// from the Edit As interface's sector offset.
Rint64 SectorBase(TFormEdit *page)
{
    RFile *doc = page->GetFile();
    if (doc && doc->SectorSize() > 0)
        return 0;
    // Without a page interface the base is 0 as well, so the sector commands then count sectors
    // from the file's first byte.
    RFileInterface *fi = page->GetInterface();
    return fi ? fi->sectorOffset : 0;
}

// A path as the settings store it, with its variables expanded.
QString ExpandedPath(const QString &path)
{
    QString expanded;
    // An empty path, or one whose expansion reports a nonzero result, comes back unchanged, so
    // callers always get the stored text rather than an empty string when expansion fails.
    if (path.isEmpty() || ExpandPathVariables(path, expanded) != 0)
        return path;
    return expanded;
}

} // namespace

// ---- selection

void TFormOrvoEd::on_ActionSelectWord_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // Hex pages have no words: the byte under the caret is the unit.
    if (!page->IsTextMode()) {
        // A caret at or past the end has no byte under it, so nothing is selected. In a 16-byte
        // file a caret at 16 selects nothing, but focus still returns to the page.
        const Rint64 caret = page->GetCursorPosition();
        if (caret < page->GetFileSize())
            page->SetSelection(caret, 1, 1);
    } else {
        Rint64 start = 0, length = 0;
        // The word lookup here is only a check. A miss, or a word of zero length, reports in the
        // status bar and returns without refocusing. The selection itself is made by SelectWord.
        if (!page->CurrentView()->GetWordAt(page->GetCursorPosition(), &start, &length, 1) ||
            length <= 0) {
            ShowStatusMessage(QStringLiteral("There is no word at the caret."));
            return;
        }
        page->SelectWord();
    }
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionSelectLine_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // A text page uses its own line selection only when it has a line index. A text page without
    // one falls through to the row arithmetic below, as a hex page does.
    if (page->IsTextMode() && page->GetLineIndex()) {
        page->SelectLine();
    } else {
        // A hex row is the line of a hex page. A selection ending at a row
        // start takes that row too, so a second press adds the next row.
        const Rint64 row = std::max(page->GetBytesPerRow(), 1);
        const Rint64 from = page->GetSelectionSize() > 0 ? page->GetSelectionStart()
                                                         : page->GetCursorPosition();
        const Rint64 to = page->GetSelectionSize() > 0
                              ? page->GetSelectionStart() + page->GetSelectionSize()
                              : from;
        // Example with 16 bytes per row: a selection starting at 20 with size 12 gives to = 32,
        // start = 16 and end = (2 + 1) * 16 = 48, so rows 16..47 are selected. A lone caret at 20
        // gives 16..31.
        const Rint64 start = from / row * row;
        const Rint64 end = std::min(page->GetFileSize(), (to / row + 1) * row);
        // The end is capped at the file size. The length is clamped to 0 when that cap falls
        // before the row start.
        page->SetSelection(start, std::max<Rint64>(end - start, 0), 1);
    }
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionSelectExpand_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // Without a selection, the caret is the starting point and the length is 0.
    const Rint64 start = page->GetSelectionSize() > 0 ? page->GetSelectionStart()
                                                      : page->GetCursorPosition();
    const Rint64 length = std::max<Rint64>(page->GetSelectionSize(), 0);
    Rint64 newStart = 0, newLength = 0;
    bool found = false;
    // A text page with a syntax expands by syntax. Otherwise template results are used, even on a
    // text page that has no syntax. Only when neither applies does the message depend on the mode.
    if (page->IsTextMode() && page->HasSyntax()) {
        found = page->ExpandSelectionBySyntax(start, length, &newStart, &newLength);
    } else if (page->templateResults) {
        found = page->ExpandSelectionByTemplate(start, length, &newStart, &newLength);
    } else {
        ShowStatusMessage(page->IsTextMode()
                              ? QStringLiteral("A syntax using tree-sitter is required to expand "
                                               "selections.")
                              : QStringLiteral("A binary template must be run before the "
                                               "selection can be expanded."));
        return;
    }
    // A result equal to the input counts as failure. Repeated presses at the outermost level
    // therefore stop with a message instead of silently reselecting the same range.
    if (!found || (newStart == start && newLength == length)) {
        ShowStatusMessage(QStringLiteral("The selection cannot be expanded further."));
        return;
    }
    page->SetSelection(newStart, newLength, 1);
    page->CurrentView()->SetCursorPosition(newStart + newLength, 0, 0, -1, 1, 1);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionSelectReverse_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    gCurrentEditor->SelectReverse();
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionSelectMoveBack_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    gCurrentEditor->MoveSelection(false);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionSelectMoveForward_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    gCurrentEditor->MoveSelection(true);
    FocusCurrentFile(true);
}

// ---- Copy As, Paste From and the copies of texts

void TFormOrvoEd::ConnectCopyAsCommands()
{
    const struct
    {
        QAction *action;
        int format;
    } copies[] = {
        {ActionEditCopyAsHexText, EXPORT_HEXTEXT},   {ActionEditCopyAsDecText, EXPORT_DECTEXT},
        {ActionEditCopyAsBinaryText, EXPORT_BINARYTEXT}, {ActionEditCopyAsCCode, EXPORT_CCODE},
        {ActionEditCopyAsJavaCode, EXPORT_JAVACODE}, {ActionEditCopyAsPythonCode, EXPORT_PYTHONCODE},
        {ActionEditCopyAsIntel8, EXPORT_INTEL8},     {ActionEditCopyAsIntel16, EXPORT_INTEL16},
        {ActionEditCopyAsIntel32, EXPORT_INTEL32},   {ActionEditCopyAsS19, EXPORT_S19},
        {ActionEditCopyAsS28, EXPORT_S28},           {ActionEditCopyAsS37, EXPORT_S37},
        {ActionEditCopyAsTextArea, EXPORT_TEXT_AREA}, {ActionEditCopyAsHtml, EXPORT_HTML},
        {ActionEditCopyAsRtf, EXPORT_RTF},           {ActionEditCopyAsBase64, EXPORT_BASE64},
        {ActionEditCopyAsUuencode, EXPORT_UUENCODE},
    };
    for (const auto &c : copies) {
        // The format is copied into each lambda by value, so every connection keeps its own format
        // after the loop's array is gone.
        const int format = c.format;
        connect(c.action, &QAction::triggered, this, [format] {
            // The current editor is read when the action fires, not when it is connected, so the
            // copy acts on whichever page is current then. With no page, the action does nothing.
            if (gCurrentEditor)
                gCurrentEditor->Copy(format);
        });
    }
    const struct
    {
        QAction *action;
        int format;
    } pastes[] = {
        {ActionEditPasteFromHexText, IMPORT_HEXTEXT},
        {ActionEditPasteFromDecText, IMPORT_DECTEXT},
        {ActionEditPasteFromBinaryText, IMPORT_BINARYTEXT},
        {ActionEditPasteFromSourceCode, IMPORT_SOURCECODE},
        {ActionEditPasteFromIntel, IMPORT_INTEL},
        {ActionEditPasteFromMotorola, IMPORT_MOTOROLA},
        {ActionEditPasteFromBase64, IMPORT_BASE64},
        {ActionEditPasteFromUuencode, IMPORT_UUENCODE},
    };
    for (const auto &p : pastes) {
        const int format = p.format;
        connect(p.action, &QAction::triggered, this, [this, format] {
            // The page is read at trigger time. After pasting, the current page's interface is
            // refreshed.
            if (TFormEdit *page = gCurrentEditor) {
                page->Paste(format, RFile::UndoSingle, 0);
                RefreshFileInterface(gCurrentEditor);
            }
        });
    }
}

int TFormOrvoEd::CopyTextToClipboard(const QString &text)
{
    // The text goes through the clipboard's current file. The file is emptied, filled with the
    // UTF-8 bytes without undo, then published as UTF-8. The function returns -1 when there is no
    // such file, when fewer bytes are inserted than given, or when SetData fails; it returns 0
    // otherwise.
    RClipboard *clipboard = Clipboard();
    RFile *target = clipboard ? clipboard->GetCurrentFile() : nullptr;
    if (!target)
        return -1;
    const QByteArray bytes = text.toUtf8();
    target->ClearBlocks();
    // An empty string skips the insert, so an emptied file is published.
    if (!bytes.isEmpty() &&
        target->InsertBytes(0, bytes.size(), bytes.constData(), 0, RFile::UndoNone) != bytes.size())
        return -1;
    if (clipboard->SetData(-1, nullptr, CHARSET_UTF8, 0, 1, 0, -1) != 0)
        return -1;
    UpdateFileActions();
    return 0;
}

void TFormOrvoEd::on_ActionEditCopyFilePath_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return;
    // The status message appears only on success. A failed copy is silent.
    if (CopyTextToClipboard(doc->Name()) == 0)
        ShowStatusMessage(QStringLiteral("Copied '%1' to the clipboard.").arg(doc->Name()));
}

void TFormOrvoEd::on_ActionEditCopyPosition_triggered(bool)
{
    QString label;
    // The label is filled as well but is not used here. An empty text means there is no position
    // to copy.
    const QString text = FormatStatusPosition(&label);
    if (text.isEmpty())
        return;
    if (CopyTextToClipboard(text) == 0)
        ShowStatusMessage(QStringLiteral("Copied position '%1' to the clipboard.").arg(text));
}

void TFormOrvoEd::on_ActionEditCopySize_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    const QString text = FormatStatusSize();
    if (text.isEmpty())
        return;
    if (CopyTextToClipboard(text) == 0)
        ShowStatusMessage(QStringLiteral("Copied size '%1' to the clipboard.").arg(text));
}

// ---- jumps

void TFormOrvoEd::on_ActionSearchJumpToMatchingBrace_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    if (!page->IsTextMode() || !page->HasSyntax()) {
        ShowStatusMessage(
            QStringLiteral("A syntax using tree-sitter is required to locate a brace/tag."));
        return;
    }
    const Rint64 caret = page->GetCursorPosition();
    qint64 open = 0, openLength = 0, close = 0, closeLength = 0;
    int inside = 0;
    if (!page->FindMatchingBrace(caret, &open, &openLength, &close, &closeLength, &inside)) {
        ShowStatusMessage(QStringLiteral("No matching brace/tag found."));
        return;
    }
    // Inside the pair, on neither brace: to its opening one. From the
    // closing brace back to the opening one, otherwise forward.
    JumpCaret(page, inside || caret >= close ? open : close);
    ShowStatusMessage(QStringLiteral("Jumped to matching brace/tag."));
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionSearchJumpToTemplateVariable_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // A template's source page jumps in the results of the file it runs on.
    if (page->IsTemplateInterface() && page->runOnFilePage)
        page = page->runOnFilePage;
    const Rint64 position = page->GetCursorPosition();
    TFormVariables *panel = VariablesPanel();
    // When ShowVariables(1) returns 1, the page's own grid is searched. Otherwise the shared
    // results view is searched. A grid that is not an RTemplateView, or a view without results,
    // ends in the warning.
    const bool own = panel && panel->ShowVariables(1) == 1;
    RTemplateView *view =
        own ? qobject_cast<RTemplateView *>(page->GridAuto) : VariablesResultsView();
    if (view && view->Results()) {
        view->SelectVariableAtPosition(position, 1);
        return;
    }
    // The position is shown in decimal and hex, so position 255 reads "255 [FFh]".
    ShowStatusWarning(QString::asprintf("No template variable found at position %lld [%llXh].",
                                        (long long)position, (unsigned long long)position),
                      0, 0);
}

void TFormOrvoEd::on_ActionSearchPreviousSector_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // A sector size of 0 or less is clamped to 1, so the divisions never divide by zero.
    const Rint64 size = std::max<Rint64>(page->GetSectorSize(), 1);
    const Rint64 base = SectorBase(page);
    const Rint64 caret = page->GetCursorPosition();
    if (caret <= 0) {
        ShowStatusMessage(QStringLiteral("The caret is at the first sector."));
        return;
    }
    // The start of the sector the caret is in, or of the one before when
    // it stands on a sector's start.
    const Rint64 target = caret <= base ? 0 : base + (caret - base - 1) / size * size;
    JumpCaret(page, target);
    ShowStatusMessage(
        QStringLiteral("Moved to sector %1.").arg(target < base ? 0 : (target - base) / size));
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionSearchNextSector_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    const Rint64 size = std::max<Rint64>(page->GetSectorSize(), 1);
    const Rint64 base = SectorBase(page);
    const Rint64 caret = page->GetCursorPosition();
    const Rint64 end = page->GetFileSize();
    if (caret >= end) {
        ShowStatusMessage(QStringLiteral("The caret is at the end of the file."));
        return;
    }
    // Example with size 512 and base 100: a caret at 50 goes to 100, sector 0, and a caret at 100
    // goes to 612. The target is capped at the file end, so the reported number can belong to a
    // partial last sector.
    const Rint64 target =
        std::min(end, caret < base ? base : base + ((caret - base) / size + 1) * size);
    JumpCaret(page, target);
    ShowStatusMessage(QStringLiteral("Moved to sector %1.").arg((target - base) / size));
    FocusCurrentFile(true);
}

// ---- view

void TFormOrvoEd::on_ActionViewFontLineSpacing_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = ViewInterface();
    if (!page || !fi)
        return;
    // With the default font the default spacing of the mode applies.
    int32_t *spacing = &fi->lineSpacing;
    QString title =
        QStringLiteral("Line Spacing for '%1'").arg(QString(fi->name).remove(QLatin1Char('&')));
    // The shared default is edited only when a config exists. Without gConfig, the interface's own
    // value is changed even when it uses the default font.
    const bool shared = fi->useDefaultFont && gConfig;
    if (shared) {
        const bool hex = fi->IsHexMode();
        spacing = hex ? &gConfig->HexLineSpacing : &gConfig->TextLineSpacing;
        title = hex ? QStringLiteral("Default Hex Editor Line Spacing")
                    : QStringLiteral("Default Text Editor Line Spacing");
    }
    Rint64 value = *spacing;
    const bool accepted = PromptViewValue(
        title, QStringLiteral("Enter the extra spacing between each row of the editor in pixels:"),
        *spacing, 0, 100, true, &value);
    // The answer is checked again against 0..100 and written only when it differs, so a cancelled
    // or unchanged value refreshes no editors.
    if (accepted && value >= 0 && value <= 100 && value != *spacing) {
        *spacing = int32_t(value);
        RefreshEditorsInterface(shared ? nullptr : fi, 1);
        ShowStatusMessage(QStringLiteral("Changed line spacing to %1.").arg(value));
    }
    // Focus returns to the page whether or not the value changed.
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionViewClearStartingAddress_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // A starting address of 0 is taken as none set, so nothing is cleared and the status fields
    // stay as they are.
    if (page->GetStartingAddress() == 0) {
        ShowStatusMessage(QStringLiteral("No starting address is set."));
        return;
    }
    page->SetStartingAddress(0, false);
    UpdateAllStatusFields();
    ShowStatusMessage(QStringLiteral("Cleared the starting address."));
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionViewMiniMapOptions_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = ViewInterface();
    if (!page || !fi)
        return;
    // The options dialog is created once and reused on later openings.
    if (!m_miniMapOptions)
        m_miniMapOptions =
            new TFormMiniMapOptions(this, Qt::Dialog | Qt::WindowTitleHint |
                                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The page current at opening follows the live changes.
    disconnect(m_miniMapOptions, &TFormMiniMapOptions::miniMapUpdated, nullptr, nullptr);
    // Every receiver was disconnected just above, so a page from an earlier opening no longer gets
    // the updates. Only this page does.
    connect(m_miniMapOptions, &TFormMiniMapOptions::miniMapUpdated, page,
            &TFormEdit::On_MiniMapOptions_miniMapUpdated);
    m_miniMapOptions->ShowOptions(fi, nullptr, nullptr, 0, 0, nullptr);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionViewFullScreen_triggered(bool)
{
    if (!gMainFrame)
        return;
    // The maximised state comes back when full screen ends.
    gMainFrame->setWindowState(gMainFrame->windowState() ^ Qt::WindowFullScreen);
    // The XOR flips only the full-screen flag, leaving the other state flags as they were. The
    // tabs, start page and menus are then updated for the new state.
    On_UpdateTabsLocation();
    SyncStartPagePlacement();
    UpdateMenus(false);
}

// ---- syntax

void TFormOrvoEd::on_ActionViewSyntaxEdit_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    RSyntax *syntax = page->syntax;
    const QString file = syntax ? ExpandedPath(syntax->SyntaxFile) : QString();
    // A syntax whose expanded path exists on disk is opened as a file. An empty or missing path
    // falls back to the options.
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        ActivateOrOpenFile(file);
        return;
    }
    // A built-in syntax or none: its row in the options.
    ShowOptions(15, syntax ? syntax->MenuText : QString());
}

void TFormOrvoEd::on_ActionViewSyntaxList_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    // The options always open. The current page's syntax is passed when there is one, and an empty
    // string otherwise.
    ShowOptions(15, page && page->syntax ? page->syntax->MenuText : QString());
}

void TFormOrvoEd::on_ActionViewSyntaxTemplatesList_triggered(bool)
{
    ShowOptions(18);
}

void TFormOrvoEd::on_ActionViewSyntaxRun_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    QString file;
    // A page that is itself a .syntaxorvo file, matched case-insensitively, refreshes from its own
    // file. That takes priority over any syntax assigned to the page.
    if (page->GetFileName().endsWith(QLatin1String(".syntaxorvo"), Qt::CaseInsensitive))
        file = page->GetFileName();
    else if (page->syntax)
        file = ExpandedPath(page->syntax->SyntaxFile);
    if (file.isEmpty()) {
        ShowStatusMessage(QStringLiteral("Syntax could not be refreshed. The current file is not "
                                         "assigned a tree-sitter syntax."));
        return;
    }
    RefreshSyntaxFromFile(file);
}

void TFormOrvoEd::on_ActionViewSyntaxTree_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    if (!page->HasSyntax() || !page->IsTextMode()) {
        ShowStatusMessage(
            QStringLiteral("Could not output syntax tree. Select a syntax for the file."));
        return;
    }
    const Rint64 size = page->GetSelectionSize();
    // Without a selection both bounds are 0. With one, they are its start and end: start 8 with
    // size 4 gives 8 and 12.
    const Rint64 first = size > 0 ? page->GetSelectionStart() : 0;
    const Rint64 second = size > 0 ? page->GetSelectionStart() + size : 0;
    QString text;
    if (page->GetSyntaxTreeText(&text, first, second) != 0) {
        ShowStatusMessage(QStringLiteral("Could not print syntax tree."));
        return;
    }
    QString name;
    page->GetSyntaxName(&name, false);
    // The Output panel shows the tree from a file, as it shows any text file.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/orvo-syntax-tree-XXXXXX.txt"));
    TFormOutput *output = OutputPanel();
    if (!output || !file.open() || file.write(text.toUtf8()) < 0 || !file.flush()) {
        ShowStatusMessage(QStringLiteral("Could not print syntax tree."));
        return;
    }
    output->ShowTextFile(QStringLiteral("Syntax Tree ") + name, file.fileName());
}

// ---- templates and scripts

namespace {

// The template or script that Edit Template / Edit Script opens: the page's
// own, else the one run last. Empty, with the status text, when there is
// none or the page is that source itself.
QString SourceToEdit(bool pageIsSource, const QString &pageName, const QString &lastName,
                     const QString &kind, QString *message)
{
    if (pageIsSource) {
        *message = QStringLiteral("The current file is a %1.").arg(kind);
        return QString();
    }
    const QString name = pageName.isEmpty() ? lastName : pageName;
    if (name.isEmpty()) {
        QString title = kind;
        // The title is the capitalised kind used in the command names. For "template" the message
        // reads "Use Open Template or choose one with Run Template."
        title[0] = title[0].toUpper();
        *message = QStringLiteral("No %1 has been chosen to edit. Use Open %2 or choose one with "
                                  "Run %2.")
                       .arg(kind, title);
    }
    // The message is set only when the returned name is empty, so callers read it only then.
    return name;
}

} // namespace

void TFormOrvoEd::on_ActionTemplateEdit_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    QString message;
    const QString name = SourceToEdit(page && page->IsTemplateInterface(),
                                      page ? page->templateName : QString(), LastTemplateName(),
                                      QStringLiteral("template"), &message);
    if (name.isEmpty()) {
        ShowStatusMessage(message);
        return;
    }
    OpenTemplateSource(ExpandedPath(name), true);
}

void TFormOrvoEd::on_ActionScriptEdit_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    QString message;
    const QString name = SourceToEdit(page && page->IsScriptInterface(),
                                      page ? page->scriptName : QString(), LastScriptName(),
                                      QStringLiteral("script"), &message);
    if (name.isEmpty()) {
        ShowStatusMessage(message);
        return;
    }
    OpenScriptSource(ExpandedPath(name), true);
}

void TFormOrvoEd::on_ActionTemplateEditList_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    // The page's template name is expanded before it is passed. Without a page, an empty string is
    // passed.
    ShowOptions(18, page ? ExpandedPath(page->templateName) : QString());
}

void TFormOrvoEd::on_ActionScriptEditList_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    ShowOptions(17, page ? ExpandedPath(page->scriptName) : QString());
}

void TFormOrvoEd::on_ActionTemplateRunPopup_triggered(bool)
{
    RunTemplate(1, 0);
}

void TFormOrvoEd::on_ActionTemplateRunOffset_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page || !page->GetFile())
        return;
    // The template's first variable lands on the caret.
    const Rint64 caret = page->GetCursorPosition();
    // A caret at 0, or at or past the end, clears any earlier offset instead of setting one.
    if (caret <= 0 || caret >= page->GetFileSize()) {
        page->ClearTemplateOffset();
    } else {
        page->templateOffset = caret;
        // The offset text is uppercase hex with an "h" suffix, so a caret at 4096 gives "1000h".
        page->templateOffsetText = QString::number(caret, 16).toUpper() + QLatin1Char('h');
    }
    // The results header is refreshed before the run, so it shows the new offset or its absence.
    page->UpdateResultsHeader();
    RunTemplate(0, 0);
}

// ---- help

namespace {
void ShowTutorial(int which)
{
    static const char *const kTopics[] = {"TutorialFirst", "TutorialWriting",
                                          "TutorialRepository"};
    // The index selects the topic directly and must be 0, 1 or 2. The three tutorial commands
    // below pass exactly these values.
    ShowWidgetHelpTopic(kTopics[which]);
}

// The forum lives beside the support page on the maker's site.
QString ForumAddress()
{
    QString page = RWebAddresses::SupportPage();
    // An empty support page gives an empty forum address, which also hides the forum command.
    if (page.isEmpty())
        return page;
    // A slash is added only when it is missing, so support pages with and without a trailing slash
    // yield the same forum address.
    if (!page.endsWith(QLatin1Char('/')))
        page += QLatin1Char('/');
    return page + QStringLiteral("forum/");
}
} // namespace

void TFormOrvoEd::on_ActionHelpTutorial_triggered(bool)
{
    ShowTutorial(0);
}

void TFormOrvoEd::on_ActionHelpTutorialWriting_triggered(bool)
{
    ShowTutorial(1);
}

void TFormOrvoEd::on_ActionHelpTutorialRepository_triggered(bool)
{
    ShowTutorial(2);
}

void TFormOrvoEd::on_ActionHelpSupportForum_triggered(bool)
{
    OpenWebPage(ForumAddress());
}

void TFormOrvoEd::HideWebCommandsWithoutAddress()
{
    // Checked again whenever the Help menu opens.
    const auto update = [this] {
        const struct
        {
            QAction *action;
            QString address;
        } pages[] = {
            {ActionHelpQuorvane, RWebAddresses::HomePage()},
            {ActionHelpHomepage, RWebAddresses::ProductPage()},
            {ActionHelpSupportWeb, RWebAddresses::SupportPage()},
            {ActionHelpSupportEmail, RWebAddresses::SupportPage()},
            {ActionHelpSupportForum, ForumAddress()},
        };
        // Each web command is visible only while its address is non-empty. The support email
        // command follows the support page's address.
        for (const auto &p : pages)
            p.action->setVisible(!p.address.isEmpty());
    };
    // The lambda runs once now, so the commands are right before the menu first opens. It is then
    // connected with this as context, so the connection ends with this window.
    update();
    connect(MenuHelp, &QMenu::aboutToShow, this, update);
}
