// Menu and action state: the updaters that enable, check and name the
// window's actions from the current page, the run state and the tab groups.
// Each is a plain function of that state and may run any number of times.
#include "mainwindow/RActionState.h"
#include "mainwindow/TFormOrvoEd.h"

#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RUndoLog.h"
#include "lang/interp/RBreakpoints.h"
#include "lang/interp/RDebugState.h"
#include "mainwindow/RMainWindowServices.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"

#include <QThread>
#include <initializer_list>

namespace {

// Checks the entry whose value matches; the last value stands for "any
// other" when otherIndex says so.
void CheckByValue(std::initializer_list<QAction *> actions, std::initializer_list<int> values,
                  int value, bool on)
{
    // Walks both lists in step and stops at the shorter one, so each action is paired with the
    // value at the same position. An action is checked only when `on` is true and its value equals
    // `value`; every other action is unchecked, so a value found in no entry leaves the whole
    // group unchecked. Example: values {0, 1, 3} with value 3 checks the third action and unchecks
    // the first two.
    auto a = actions.begin();
    auto v = values.begin();
    for (; a != actions.end() && v != values.end(); ++a, ++v)
        SetActionChecked(*a, on && *v == value);
}
} // namespace

// Runs every updater in turn; `force` reaches only the updaters that take a rebuild flag (menus,
// template, script, tools), and the status fields are refreshed last, after the actions.
void TFormOrvoEd::UpdateAllActions(bool force)
{
    UpdateFileMenuActions();
    UpdateFileActions();
    UpdateSelectActions();
    UpdateSearchActions();
    UpdateMenus(force);
    UpdateViewActions();
    UpdateTemplateMenu(force);
    UpdateScriptMenu(force);
    UpdateDebugActions();
    UpdateProjectActions();
    UpdateToolsMenu(force);
    UpdateTabGroupActions();
    UpdateAllStatusFields();
}

void TFormOrvoEd::UpdateUndoRedoActions()
{
    // Called from a worker thread: ask the window thread to do it.
    if (!IsGuiThread()) {
        // `On_EditorUpdate` below calls straight back into this method, so the work is done
        // wherever that slot runs rather than on the calling worker thread.
        emit onEditorUpdate();
        return;
    }
    // No current file, or a file without an undo log, disables both actions; the texts are left as
    // they were.
    RUndoLog *log = gCurrentFile ? gCurrentFile->UndoLog() : nullptr;
    if (!log) {
        ActionEditUndo->setEnabled(false);
        ActionEditRedo->setEnabled(false);
        return;
    }
    // The menu texts name what would be undone and redone.
    ActionEditUndo->setEnabled(log->UndoCount() > 0);
    ActionEditRedo->setEnabled(log->RedoCount() > 0);
    // Formats the action's own shortcut portably for the tooltip, so the tooltip follows whatever
    // key sequence the action carries.
    const auto shortcutText = [](QAction *a) {
        return a->shortcut().toString(QKeySequence::PortableText);
    };
    // The last kind is cached, so text and tooltip are rebuilt only when the kind changes, not on
    // every refresh. Example: a kind whose name is N gives the text "&Undo N" and the tooltip
    // "Undo N (shortcut)".
    if (log->CurrentUndoKind() != m_lastUndoKind) {
        m_lastUndoKind = log->CurrentUndoKind();
        const QString name = RUndoLog::GetOperationName(m_lastUndoKind);
        ActionEditUndo->setText(QStringLiteral("&Undo ") + name);
        ActionEditUndo->setToolTip(QStringLiteral("Undo ") + name + QStringLiteral(" (") +
                                   shortcutText(ActionEditUndo) + QLatin1Char(')'));
    }
    // Same caching as for undo, kept in its own field so the two kinds change independently.
    if (log->CurrentRedoKind() != m_lastRedoKind) {
        m_lastRedoKind = log->CurrentRedoKind();
        const QString name = RUndoLog::GetOperationName(m_lastRedoKind);
        ActionEditRedo->setText(QStringLiteral("&Redo ") + name);
        ActionEditRedo->setToolTip(QStringLiteral("Redo ") + name + QStringLiteral(" (") +
                                   shortcutText(ActionEditRedo) + QLatin1Char(')'));
    }
}

void TFormOrvoEd::On_EditorUpdate()
{
    UpdateUndoRedoActions();
}

void TFormOrvoEd::UpdateMenus(bool rebuild)
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = page ? page->fileInterface : nullptr;
    // `I` means the page has a file interface; `T` narrows that to an interface not in hex mode.
    // Every hex-only or text-only entry below is keyed on these two flags.
    const bool I = fi != nullptr;
    const bool T = I && !fi->IsHexMode();
    // A default-constructed interface lets `f` be read when there is none; almost every use is
    // still ANDed with `I`, so its field values only matter through `zero` and the unguarded
    // checks.
    static RFileInterface none;
    const RFileInterface &f = fi ? *fi : none;
    // Yields 0 without an interface, which makes the status-bar groups below fall back to their
    // first entry.
    const auto zero = [I](int v) { return I ? v : 0; };

    // Fonts.
    EnableActions({MenuFont, ActionViewFont, ActionViewFontDefault, ActionViewFontLineSpacing}, I);
    SetActionChecked(ActionViewFontDefault, I && f.useDefaultFont);
    // The text depends on `I` first and then `T`, so without an interface it reads the generic
    // "&Use Default Font".
    SetActionText(ActionViewFontDefault, !I  ? QStringLiteral("&Use Default Font")
                                         : T ? QStringLiteral("&Use Default Text Editor Font")
                                             : QStringLiteral("&Use Default Hex Editor Font"));
    // Addresses.
    MenuViewAddresses->setEnabled(I);
    MenuViewAddresses->setTitle(T ? QStringLiteral("Li&ne Numbers") : QStringLiteral("&Addresses"));
    // `page` is non-null here whenever `I` is true, because `fi` comes from the page.
    ActionViewAddressesShow->setEnabled(I && !page->HasCalculator());
    SetActionChecked(ActionViewAddressesShow, I && !f.addressesHidden);
    const std::initializer_list<QAction *> addresses = {
        ActionViewAddressesHex,       ActionViewAddressesDecimal,
        ActionViewAddressesOctal,     ActionViewAddressesLineNumber,
        ActionViewAddressesSectorHex, ActionViewAddressesSectorDecimal,
        ActionViewAddressesShortHex,  ActionViewAddressesShortDecimal,
        ActionViewAddressesNone};
    for (QAction *a : addresses)
        a->setEnabled(I);
    // The values map each action to its stored format code, not to its position: addressFormat 3
    // checks Octal, 4 checks Line Number, and 7 checks None.
    CheckByValue(addresses, {0, 1, 3, 4, 5, 6, 8, 9, 7}, zero(f.addressFormat), I);
    // None stays in the group for the value mapping even though it is hidden.
    HideAction(ActionViewAddressesNone);
    EnableActions({ActionViewStartingAddress, ActionViewClearStartingAddress}, I);
    UpdateCharSetMenu(rebuild);
    // Line width.
    MenuViewLineWidth->setEnabled(I);
    // Line width is a hex-only menu, visible whenever `T` is false, including when there is no
    // interface.
    MenuViewLineWidth->menuAction()->setVisible(!T);
    const std::initializer_list<QAction *> widths = {ActionViewWidthFixedAuto, ActionViewWidth4,
                                                     ActionViewWidth8,         ActionViewWidth12,
                                                     ActionViewWidth16,        ActionViewWidth20};
    for (QAction *a : widths)
        a->setEnabled(I);
    ActionViewWidthCustom->setEnabled(I);
    // -1 means the page has no width override of its own.
    const int own = I ? page->bytesPerRowOverride : -1;
    // The page override wins over the interface width. Example: override -1 with bytesPerLine 16
    // gives 16 and checks Width16; override 0 checks FixedAuto.
    const int width = own >= 0 ? own : zero(f.bytesPerLine);
    CheckByValue(widths, {0, 4, 8, 12, 16, 20}, width, I);
    // Custom is checked for any positive width outside the presets, such as 24; 0 or a negative
    // width leaves it unchecked.
    SetActionChecked(ActionViewWidthCustom, I && width > 0 && width != 4 && width != 8 &&
                                                width != 12 && width != 16 && width != 20);
    ActionViewWidthDefault->setEnabled(I);
    // Default is checked only while the page has no override.
    SetActionChecked(ActionViewWidthDefault, I && own < 0);
    // With an interface the text names it, e.g. "Use &Default Line Width for 'name'".
    SetActionText(ActionViewWidthDefault,
                  QStringLiteral("Use &Default") +
                      (I ? QStringLiteral(" Line Width for '%1'").arg(f.name) : QString()));
    // Line feeds, word wrap, columns.
    MenuViewLinefeeds->setEnabled(I);
    MenuViewLinefeeds->menuAction()->setVisible(T);
    ActionViewWordWrap->setEnabled(T);
    // Word wrap shows as checked only on a text interface, with the page wrapping and in text
    // mode.
    SetActionChecked(ActionViewWordWrap, T && page->GetWordWrap() && page->IsTextMode());
    CheckByValue({ActionViewWordWrapAuto, ActionViewWordWrapOn, ActionViewWordWrapOff}, {0, 1, 2},
                 f.wordWrapMode, I);
    // wrapColumn -1 means wrap at the window edge and 80 is the preset; any other positive column
    // is custom, while 0 or other negatives check none of the three.
    SetActionChecked(ActionViewWordWrapWindow, I && f.wrapColumn == -1);
    SetActionChecked(ActionViewWordWrapCol80, I && f.wrapColumn == 80);
    SetActionChecked(ActionViewWordWrapCustomCol, I && f.wrapColumn > 0 && f.wrapColumn != 80);
    SetActionChecked(ActionViewWordWrapLetters, I && f.wrapAtLetters);
    SetActionChecked(ActionViewWordWrapWords, I && !f.wrapAtLetters);
    SetActionChecked(ActionViewShowWrapLine, I && f.showWrapLine);
    ActionSelectColumnMode->setEnabled(I);
    SetActionChecked(ActionSelectColumnMode, I && page->columnMode);
    EnableActions({ActionSelectMoveForward, ActionSelectMoveBack}, I);
    // Tabs.
    MenuViewTabs->setEnabled(I);
    // Tabs and whitespace apply only to text interfaces, so the menu is hidden for hex.
    MenuViewTabs->menuAction()->setVisible(T);
    ActionViewWhitespace->setEnabled(T);
    SetActionChecked(ActionViewWhitespace, T && f.showWhitespace);
    const std::initializer_list<QAction *> tabs = {
        ActionViewTabs1, ActionViewTabs2, ActionViewTabs3, ActionViewTabs4, ActionViewTabs8};
    const std::initializer_list<QAction *> indents = {ActionViewTabsIndent1, ActionViewTabsIndent2,
                                                      ActionViewTabsIndent3, ActionViewTabsIndent4,
                                                      ActionViewTabsIndent8};
    for (QAction *a : tabs)
        a->setEnabled(I);
    for (QAction *a : indents)
        a->setEnabled(I);
    EnableActions({ActionViewTabsCustom, ActionViewTabsIndentCustom, ActionViewTabsInsertTabs,
                   ActionViewTabsInsertSpaces},
                  I);
    // The presets shared by tab and indent size; any other size, including 0, checks Custom
    // instead.
    const auto standard = [](int v) { return v == 1 || v == 2 || v == 3 || v == 4 || v == 8; };
    CheckByValue(tabs, {1, 2, 3, 4, 8}, f.tabSize, I);
    SetActionChecked(ActionViewTabsCustom, I && !standard(f.tabSize));
    CheckByValue(indents, {1, 2, 3, 4, 8}, f.indentSize, I);
    SetActionChecked(ActionViewTabsIndentCustom, I && !standard(f.indentSize));
    SetActionChecked(ActionViewTabsInsertTabs, I && !f.insertSpaces);
    SetActionChecked(ActionViewTabsInsertSpaces, I && f.insertSpaces);
    // Group by, division lines, sector lines, areas.
    for (QMenu *m : {MenuGroupBy, MenuDivisionLines, MenuLeftArea, MenuRightArea}) {
        m->setEnabled(I);
        m->menuAction()->setVisible(!T);
    }
    const std::initializer_list<QAction *> groups = {ActionViewGroupByByte, ActionViewGroupByShort,
                                                     ActionViewGroupByInt, ActionViewGroupByQuad};
    for (QAction *a : groups)
        a->setEnabled(I);
    ActionViewGroupByCustom->setEnabled(I);
    CheckByValue(groups, {1, 2, 4, 8}, f.groupSize, I);
    // -1 is excluded, so a group size of -1 checks neither a preset nor Custom.
    SetActionChecked(ActionViewGroupByCustom, I && f.groupSize != -1 && f.groupSize != 1 &&
                                                  f.groupSize != 2 && f.groupSize != 4 &&
                                                  f.groupSize != 8);
    ActionViewSwapLittleHexBytes->setEnabled(I);
    SetActionChecked(ActionViewSwapLittleHexBytes, I && f.swapHexBytes);
    const std::initializer_list<QAction *> divisions = {ActionViewDivisionNone, ActionViewDivision1,
                                                        ActionViewDivision2, ActionViewDivision4,
                                                        ActionViewDivision8};
    for (QAction *a : divisions)
        a->setEnabled(I);
    EnableActions({ActionViewDivisionCustom, ActionViewDivisionSetOffset}, I);
    CheckByValue(divisions, {0, 1, 2, 4, 8}, f.division, I);
    // Only values above 2 that are not 4 or 8 count as custom; 0, 1 and 2 fall on presets, and
    // negatives check nothing.
    SetActionChecked(ActionViewDivisionCustom,
                     I && f.division > 2 && f.division != 4 && f.division != 8);
    EnableActions({ActionViewSectorLines, ActionViewSectorLinesShow, ActionViewSectorLinesSetSize,
                   ActionViewSectorLinesSetOffset},
                  I);
    SetActionChecked(ActionViewSectorLinesShow, I && f.sectorLinesShown);
    const std::initializer_list<QAction *> left = {
        ActionViewLeftAreaHex, ActionViewLeftAreaChar, ActionViewLeftAreaOctal,
        ActionViewLeftAreaBinary, ActionViewLeftAreaDecimal};
    const std::initializer_list<QAction *> right = {
        ActionViewRightAreaHex,    ActionViewRightAreaChar,    ActionViewRightAreaOctal,
        ActionViewRightAreaBinary, ActionViewRightAreaDecimal, ActionViewRightAreaHide};
    for (QAction *a : left)
        a->setEnabled(I);
    for (QAction *a : right)
        a->setEnabled(I);
    CheckByValue(left, {0, 1, 2, 3, 4}, f.leftArea, I);
    // A right area of -1 checks Hide.
    CheckByValue(right, {0, 1, 2, 3, 4, -1}, f.rightArea, I);
    // Endian.
    EnableActions({MenuEndian, ActionViewEndian, ActionViewEndianLittle, ActionViewEndianBig,
                   ActionViewEndianToggle},
                  I);
    // Endian 0 is little and 1 is big; the toggle is shown checked while big is in effect.
    const int endian = I ? page->GetEndian() : 0;
    SetActionChecked(ActionViewEndianLittle, I && endian == 0);
    SetActionChecked(ActionViewEndianBig, I && endian == 1);
    SetActionChecked(ActionViewEndianToggle, I && endian == 1);
    // Ruler.
    EnableActions({MenuRuler, ActionViewRuler, ActionViewRulerShow, ActionViewRulerHex,
                   ActionViewRulerDecimal, ActionViewRulerShowLabels, ActionViewRulerShowArrows},
                  I);
    SetActionChecked(ActionViewRulerShow, I && f.rulerShown);
    SetActionChecked(ActionViewRulerHex, I && f.rulerDecimal == 0);
    SetActionChecked(ActionViewRulerDecimal, I && f.rulerDecimal == 1);
    SetActionChecked(ActionViewRulerShowLabels, I && f.rulerLabels);
    SetActionChecked(ActionViewRulerShowArrows, I && f.rulerArrows);
    // The sub-menu updaters run after the view state is set, each receiving the same rebuild flag.
    UpdateNewAndInterfaceMenus(rebuild);
    UpdateHighlightMenu(rebuild);
    UpdateSyntaxMenu(rebuild);
    UpdatePanelActions();
    UpdateToolbarMenu(rebuild);
    UpdateThemeMenu(rebuild);
    // File bar.
    const bool program = page && (page->IsScriptInterface() || page->IsTemplateInterface());
    EnableActions({ActionViewFileBarRun, ActionViewFileBarRepository, ActionViewFileBarDebug},
                  program);
    SetActionChecked(ActionViewFileBarRun, program && gConfig && gConfig->FileBarShowRun);
    SetActionChecked(ActionViewFileBarRepository,
                     program && gConfig && gConfig->FileBarShowRepository);
    SetActionChecked(ActionViewFileBarDebug, program && gConfig && gConfig->FileBarShowDebug);
    ActionViewFileBarOld->setEnabled(I);
    // The old file bar reflects the script setting on program pages and the general setting on all
    // other pages.
    SetActionChecked(ActionViewFileBarOld,
                     I && gConfig &&
                         (program ? gConfig->FileBarEnabledScripts : gConfig->FileBarEnabled));
    // Status bar formats (hexadecimal without an interface).
    MenuStatusBar->setEnabled(I);
    // 7 is absent from the position, size and selection codes, so a stored 7 checks none of those
    // entries.
    const std::initializer_list<int> formats = {0, 1, 2, 3, 4, 5, 6, 8, 9};
    // `on` is true here, so even without an interface one entry is checked: `zero` gives 0, which
    // selects the hexadecimal entry.
    CheckByValue({ActionViewStatusPosHex, ActionViewStatusPosDec, ActionViewStatusPosBoth,
                  ActionViewStatusPosOctal, ActionViewStatusPosLine, ActionViewStatusPosSectorHex,
                  ActionViewStatusPosSectorDecimal, ActionViewStatusPosShortHex,
                  ActionViewStatusPosShortDecimal},
                 formats, zero(f.statusPositionFormat), true);
    CheckByValue({ActionViewStatusSizeHex, ActionViewStatusSizeDec, ActionViewStatusSizeBoth,
                  ActionViewStatusSizeOctal, ActionViewStatusSizeLine,
                  ActionViewStatusSizeSectorHex, ActionViewStatusSizeSectorDecimal,
                  ActionViewStatusSizeShortHex, ActionViewStatusSizeShortDecimal},
                 formats, zero(f.statusSizeFormat), true);
    SetActionChecked(ActionViewStatusSizeCommas, I && f.statusSizeCommas);
    CheckByValue({ActionViewStatusSelectionHex, ActionViewStatusSelectionDec,
                  ActionViewStatusSelectionBoth, ActionViewStatusSelectionOctal,
                  ActionViewStatusSelectionLine, ActionViewStatusSelectionSectorHex,
                  ActionViewStatusSelectionSectorDecimal, ActionViewStatusSelectionShortHex,
                  ActionViewStatusSelectionShortDecimal},
                 formats, zero(f.statusSelectionFormat), true);
    // Value codes differ from the other status groups: 10 is Binary and 7 is None.
    CheckByValue({ActionViewStatusValueHex, ActionViewStatusValueDecimal, ActionViewStatusValueBoth,
                  ActionViewStatusValueBinary, ActionViewStatusValueNone},
                 {0, 1, 2, 10, 7}, zero(f.statusValueFormat), true);
    // Mini map.
    EnableActions({MenuMiniMap, ActionViewMiniMapShow, ActionViewMiniMapOptions}, I);
    SetActionChecked(ActionViewMiniMapShow, I && f.miniMapShown);
    // Full screen.
    const QString full = gMainFrame && gMainFrame->isFullScreen()
                             ? QStringLiteral("Leave Full Scree&n")
                             : QStringLiteral("Enter Full Scree&n");
    // Text is written only when it differs, so a repeated refresh leaves the action unchanged.
    if (ActionViewFullScreen->text() != full)
        ActionViewFullScreen->setText(full);
}

void TFormOrvoEd::UpdateFileActions()
{
    UpdateFileActionStates();
    UpdateClipboardActions();
    // Index 0 is the system clipboard and 1 to 9 the numbered clipboards, matching the values of
    // `m_clipboardSlot`; a slot outside 0 to 9 checks none of them.
    QAction *const clipboards[10] = {ActionEditClipboardWindows, ActionEditClipboard1,
                                     ActionEditClipboard2,       ActionEditClipboard3,
                                     ActionEditClipboard4,       ActionEditClipboard5,
                                     ActionEditClipboard6,       ActionEditClipboard7,
                                     ActionEditClipboard8,       ActionEditClipboard9};
    for (int i = 0; i < 10; ++i)
        SetActionChecked(clipboards[i], i == m_clipboardSlot);
}

void TFormOrvoEd::UpdateFileActionStates()
{
    const bool P = gCurrentEditor != nullptr;
    EnableActions({ActionEditPasteSpecial, ActionEditInsertFile, ActionEditInsertBytes,
                   ActionEditInsertColor, ActionEditInsertSymbol, ActionEditInsertDateTime,
                   ActionEditInsertLine, ActionEditOverwriteFile, ActionEditOverwriteBytes,
                   ActionEditSetFileSize, ActionEditReadOnly, ActionEditKeepFileTime,
                   ActionEditProperties},
                  P);
    // These checks also need a current file, while enabling needs only a page.
    SetActionChecked(ActionEditReadOnly, P && gCurrentFile && gCurrentFile->IsReadOnly());
    SetActionChecked(ActionEditKeepFileTime, P && gCurrentFile && gCurrentFile->KeepFileTime());
    // Navigation and undo/redo are refreshed as part of the file action states, so callers of this
    // method get both.
    UpdateNavigationActions();
    UpdateUndoRedoActions();
}

void TFormOrvoEd::UpdateNavigationActions()
{
    // A null history disables both Back and Forward.
    const RNavigationHistory *history = RPageHost::Get()->NavigationHistory();
    ActionEditGoBack->setEnabled(history && history->CanGoBack());
    ActionEditGoForward->setEnabled(history && history->CanGoForward());
}

void TFormOrvoEd::UpdateViewActions()
{
    TFormEdit *page = gCurrentEditor;
    const bool P = page != nullptr;
    const bool T = P && page->IsTextMode();
    // The first set needs only a page; the second, line-based set also needs the page to be in
    // text mode.
    EnableActions({ActionFormatUppercase, ActionFormatLowercase, ActionFormatCapitalize,
                   ActionFormatBeautify, ActionFormatBeautifyAgain, ActionFormatDuplicate,
                   ActionFormatMoveLinesUp, ActionFormatMoveLinesDown},
                  P);
    EnableActions({ActionFormatTabify, ActionFormatUntabify, ActionFormatComment,
                   ActionFormatUncomment, ActionFormatIndent, ActionFormatUnindent,
                   ActionFormatTrim, ActionFormatDeleteLine, ActionFormatDeleteBlankLines,
                   ActionFormatDeleteLeftWord, ActionFormatDeleteRightWord,
                   ActionFormatDeleteToEndOfLine},
                  T);
}

void TFormOrvoEd::UpdateFileMenuActions()
{
    const bool P = gCurrentEditor != nullptr;
    EnableActions({ActionFileSave, ActionFileSaveAs, ActionFileSaveCopy, ActionFileSaveSelection,
                   ActionFileRevert, ActionFileRenameFile, ActionFileDeleteFile,
                   ActionFileEmailFile, ActionFilePrint, ActionFilePrintPreview,
                   ActionFilePageSetup},
                  P);
    // Export Hex waits for its dialog (its seam plays it in tests).
    ActionFileExportHex->setEnabled(P);
    // Save All and Close All depend on the editor list, not on which editor is current.
    const bool any = gEditorList && gEditorList->GetCount() > 0;
    EnableActions({ActionFileSaveAll, ActionFileCloseAll}, any);
    // Close keys on the current tab page rather than an editor, so tabs that are not editors can
    // still be closed.
    ActionFileClose->setEnabled(gCurrentTabPage != nullptr);
}

void TFormOrvoEd::UpdateDebugActions()
{
    // `D` is the debugger switch, `R` a run in progress (thread or run kind), `S` a paused run,
    // and `F` a current script or template page.
    const bool D = m_debuggerEnabled != 0;
    const bool R = IsRunThreadRunning() || m_runningKind != 0;
    const bool S = m_debugState && m_debugState->IsPaused();
    const bool F = gCurrentEditor &&
                   (gCurrentEditor->IsScriptInterface() || gCurrentEditor->IsTemplateInterface());
    SetActionChecked(ActionDebugEnable, D);
    // Continue and Step Into serve both a paused run and a fresh start. Example: debugger on,
    // nothing running, script page current, so they are enabled.
    EnableActions({ActionDebugContinue, ActionDebugStepInto}, D && (S || (!R && F)));
    ActionDebugPause->setEnabled(D && R && !S);
    // Stop is enabled for any run, whether or not the debugger is on.
    EnableActions({ActionDebugPauseStop, ActionDebugStop}, R);
    ActionDebugRunToCursor->setEnabled(D && F);
    EnableActions({ActionDebugStepOver, ActionDebugStepOut, ActionDebugQuickWatch}, D && S);
    EnableActions({ActionDebugBreakpoint, ActionDebugViewBreakpoints}, F);
    bool anyBreakpoint = false;
    // The loop stops at the first non-empty breakpoint list; null lists count as empty.
    if (m_breakpoints)
        for (int i = 0; i < m_breakpoints->lists.GetCount() && !anyBreakpoint; ++i) {
            auto *list = m_breakpoints->lists.At<RBreakpointList>(i);
            anyBreakpoint = list && list->GetCount() > 0;
        }
    ActionDebugDeleteAllBreakpoints->setEnabled(anyBreakpoint);
    EnableActions({ActionDebugViewWatches, ActionDebugViewCallStack}, D);
    SetActionText(ActionDebugContinue,
                  R ? QStringLiteral("&Continue") : QStringLiteral("St&art Debugging"));
    // Run kind 1 is a script and 2 a template, the same codes used to place Stop in the Scripts
    // and Templates menus.
    SetActionText(ActionDebugStop, m_runningKind == 1   ? QStringLiteral("&Stop Script")
                                   : m_runningKind == 2 ? QStringLiteral("&Stop Template")
                                                        : QStringLiteral("&Stop Script/Template"));
    // The icon shows stop while paused or with the debugger off, and pause otherwise;
    // `m_pauseIconStop` caches the last choice so the icon file is loaded only on a flip.
    const int stop = (S || !D) ? 1 : 0;
    if (stop != m_pauseIconStop) {
        m_pauseIconStop = stop;
        ActionDebugPauseStop->setIcon(
            QIcon(stop ? QStringLiteral(":/Icons/resources/stop_20.png")
                       : QStringLiteral(":/Icons/resources/pause_20.png")));
    }
    // Icons load from their files: set them only when the state flips.
    if (int(D) != m_debugIconOn) {
        m_debugIconOn = int(D);
        ActionDebugEnable->setIcon(QIcon(D ? QStringLiteral(":/Icons/resources/debug_on_20.png")
                                           : QStringLiteral(":/Icons/resources/debug_off_20.png")));
    }
}

void TFormOrvoEd::UpdateTabGroupActions()
{
    // The current tab's group and the stack that owns it; any stack other than the main one
    // belongs to a floating window.
    RTabWidget *group = gCurrentTabPage ? gCurrentTabPage->GetTabWidget() : nullptr;
    RTabWidgetStack *stack = group ? group->owningStack : nullptr;
    const int count = group ? group->count() : 0;
    const bool floating = stack && stack != gMainTabStack;
    // Previous and next reach across floating windows too.
    bool previous = false, next = false;
    if (stack && group) {
        const int i = stack->IndexOfTabWidget(group);
        const int n = stack->GetCount();
        // In the main stack the arrows stay within its own groups: previous unless first, next
        // unless last.
        if (!floating) {
            previous = i > 0;
            next = i < n - 1;
        } else {
            // In a floating window the arrows stop only at the two ends of the whole chain.
            // Example: window 0, group 0 hides Previous; the last group of the last floating
            // window hides Next.
            const int w = FindFloatingWindowIndex(stack);
            previous = !(w == 0 && i == 0);
            next = !(w == FloatingWindowCount() - 1 && i == n - 1);
        }
    }
    ActionWindowsPreviousTabGroup->setVisible(previous);
    ActionWindowsNextTabGroup->setVisible(next);
    // Splitting needs two tabs; a new floating group needs one to take.
    ActionWindowsHorizontalTabGroup->setVisible(count > 1);
    ActionWindowsVerticalTabGroup->setVisible(count > 1);
    // Main Group is offered only from a floating window, and Floating Tab Group only from the main
    // stack.
    ActionWindowsMainGroup->setVisible(floating);
    ActionWindowsFloatingTabGroup->setVisible(!floating);
    bool newFloating = false;
    // From a floating window a new floating group needs at least two tabs there; from the main
    // stack it needs the first floating window to hold a non-empty stack, and stays hidden when no
    // floating window exists.
    if (floating)
        newFloating = count >= 2;
    else if (RFloatingDockWidget *w = FirstFloatingWindow())
        newFloating = w->GetTabWidgetStack() && !w->GetTabWidgetStack()->IsEmpty();
    ActionWindowsFloatingTabGroupNew->setVisible(newFloating);
    const bool tab = gCurrentTabPage != nullptr;
    // Every window entry also needs a current tab page.
    EnableActions({ActionWindowsPreviousTabGroup, ActionWindowsNextTabGroup,
                   ActionWindowsHorizontalTabGroup, ActionWindowsVerticalTabGroup,
                   ActionWindowsNextTab, ActionWindowsPreviousTab, ActionWindowsMainGroup,
                   ActionWindowsFloatingTabGroup, ActionWindowsFloatingTabGroupNew,
                   ActionWindowsMergeAll, ActionWindowsMoreWindows},
                  tab);
    EnableActions({ActionWindowsDuplicateWindow, ActionWindowsSplitWindow, ActionWindowsSynchronize,
                   ActionWindowsSynchronizeTemplate},
                  gCurrentEditor != nullptr);
    // The arrows follow the direction the groups are laid out in.
    const int orientation = (!stack || !group || stack->IsVertical()) ? 1 : 0;
    // Cached like the debug icons; the path is assembled, e.g.
    // ":/Icons/resources/horizontal_next_20.png".
    if (orientation != m_arrowOrientation) {
        m_arrowOrientation = orientation;
        const QString base = QStringLiteral(":/Icons/resources/");
        const QString kind =
            orientation ? QStringLiteral("horizontal") : QStringLiteral("vertical");
        ActionWindowsPreviousTabGroup->setIcon(
            QIcon(base + kind + QStringLiteral("_previous_20.png")));
        ActionWindowsNextTabGroup->setIcon(QIcon(base + kind + QStringLiteral("_next_20.png")));
    }
}

namespace {
// Puts the Stop action at index 4 of a menu while shown, else takes it out.
void PlaceStopAction(QMenu *menu, QAction *stop, bool shown)
{
    // `entries` is a snapshot; `there` is true only when Stop sits exactly at index 4.
    const QList<QAction *> entries = menu->actions();
    const bool there = entries.size() > 4 && entries[4] == stop;
    if (shown && !there) {
        // Removing first means Stop is never listed twice, even if it sits at another index. The
        // removal shifts the later entries, so the index-4 entry is looked up again afterwards;
        // inserting before it puts Stop at index 4, and with fewer than five entries the null
        // `before` appends it at the end.
        menu->removeAction(stop);
        const QList<QAction *> now = menu->actions();
        menu->insertAction(now.size() > 4 ? now[4] : nullptr, stop);
    } else if (!shown && there) {
        // When hidden, Stop is removed only from index 4; at any other index it stays in the menu.
        menu->removeAction(stop);
    }
}
} // namespace

void TFormOrvoEd::UpdateTemplateMenu(bool rebuild)
{
    const bool R = IsRunThreadRunning() || m_runningKind != 0;
    const bool S = m_debugState && m_debugState->IsPaused();
    // Run stays available while paused, where its text becomes Continue, or when nothing is
    // running.
    ActionTemplateRun->setEnabled(S || !R);
    SetActionText(ActionTemplateRun, S ? QStringLiteral("Continue Sc&ript or Template")
                                       : QStringLiteral("&Run Template"));
    // Choosing a template needs both an idle run state and a current editor; the tooltip names the
    // editor's file.
    ActionTemplateChoose->setEnabled(!R && gCurrentEditor);
    ActionTemplateChoose->setToolTip(gCurrentEditor
                                         ? QStringLiteral("Run Template on: ") +
                                               ExtractFileName(gCurrentEditor->GetFileName())
                                         : QStringLiteral("Run Template"));
    // Stop appears in the Templates menu only during a template run (kind 2).
    PlaceStopAction(MenuTemplates, ActionDebugStop, m_runningKind == 2);
    // The run entries are refilled only on a rebuild; false selects the template entries, where
    // the script menu passes true.
    if (rebuild)
        FillRunMenuEntries(false);
}

void TFormOrvoEd::UpdateScriptMenu(bool rebuild)
{
    const bool R = IsRunThreadRunning() || m_runningKind != 0;
    const bool S = m_debugState && m_debugState->IsPaused();
    ActionScriptRun->setEnabled(S || !R);
    SetActionText(ActionScriptRun, S ? QStringLiteral("Continue Sc&ript or Template")
                                     : QStringLiteral("&Run Script"));
    // Unlike the template chooser, this needs only an idle run state, not a current editor.
    ActionScriptChoose->setEnabled(!R);
    ActionScriptChoose->setToolTip(gCurrentEditor
                                       ? QStringLiteral("Run Script on: ") +
                                             ExtractFileName(gCurrentEditor->GetFileName())
                                       : QStringLiteral("Run Script"));
    // Stop appears in the Scripts menu only during a script run (kind 1).
    PlaceStopAction(MenuScripts, ActionDebugStop, m_runningKind == 1);
    if (rebuild)
        FillRunMenuEntries(true);
}

void TFormOrvoEd::RefreshFileInterface(TFormEdit *page)
{
    // Hex-mode pages and null pages are left untouched.
    if (!page || !page->IsTextMode())
        return;
    RLineIndex *index = page->GetLineIndex();
    // A line index that already has lines means the page needs nothing; a missing or empty index
    // goes on to pick an interface.
    if (index && index->GetLineCount() > 0)
        return;
    RFileInterface *fi = nullptr;
    if (gConfig) {
        // The page's last hex interface is reused only if the config still has it and it is in hex
        // mode.
        fi = gConfig->FindInterface(page->lastHexInterfaceId);
        if (fi && !fi->IsHexMode())
            fi = nullptr;
    }
    // Otherwise the default interface is asked for; if that also fails the page is left as is.
    if (!fi)
        fi = GetDefaultInterface(1, -1);
    if (!fi)
        return;
    // The interface is set and applied before the menus are refreshed, so the current page's menus
    // show the new interface.
    page->SetInterface(fi, false);
    page->ApplyInterface(true);
    if (page == gCurrentEditor)
        UpdateMenus(false);
    // The line index is deleted last, after the interface has been applied.
    page->DeleteLineIndex();
}
