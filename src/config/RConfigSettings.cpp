/*
 * Reads, writes and copies the scalar settings of an RConfig by walking every field in stored
 * order through one RSettingsIO. The object's job decides what each visit does: streaming moves
 * the value through the RStreamIO, collecting pushes the field's address, and applying assigns
 * from the address at the same position. A field's since version makes older streams skip it, and
 * its optional fix adjusts the value after a read. Copy runs the same three walks over two
 * records, so every handler must visit the same fields in the same order in both walks; m_next
 * indexes the shared vector by position alone.
 */
#include "config/RConfigSettings.h"

#include "base/files/RFolders.h"
#include "config/RConfig.h"
#include "config/RConfigFile.h"
#include "config/RFileInterface.h"

using namespace RConfigVersion;

// Runs the fix only when one was given and the stream is reading, passing the stream's version so
// the fix can tell how old the file is. The copy jobs never reach this point, because their
// callers return after Copied, and m_io is null for them.
void RSettingsIO::AfterRead(RConfigFix fix)
{
    if (fix && m_io->IsReading())
        fix(m_c, m_io->Version());
}

// The font travels as the QFont::toString text. The reader always consumes the string so that
// later fields stay aligned, but takes it only from files of version keepFrom or later. For
// example, FontWorkspace with keepFrom kV8000 read from a file between kV17 and kV8000 leaves the
// current font unchanged.
void RSettingsIO::Font(QFont &x, int since, int keepFrom)
{
    // Copied has already collected or applied the field when it returns true, and no stream exists
    // in those jobs.
    if (Copied(x) || !m_io->Since(since))
        return;
    // The writer sends the current text, while the reader starts from an empty string that Value
    // fills.
    QString text = m_io->IsWriting() ? x.toString() : QString();
    m_io->Value(text);
    // A font without a family (none known when it was written) keeps ours.
    if (m_io->IsReading() && m_io->Since(keepFrom) && !text.isEmpty() &&
        !text.startsWith(QLatin1Char(',')))
        x.fromString(text);
}

// The bound is recomputed from the stream's version. Files up to kV13004 carry only x[0] to x[7],
// so on reading, x[8] and x[9] keep whatever they held before.
void RSettingsIO::DirectoryModes(int32_t (&x)[10], int since)
{
    if (Copied(x) || !m_io->Since(since))
        return;
    for (int i = 0; i < (m_io->UpTo(kV13004) ? 8 : 10); ++i)
        m_io->Value(x[i]);
}

// FileStates is a pointer to a list, so copying swaps pointers instead of assigning values. After
// Copy, the source record holds the target's former list.
void RSettingsIO::FileStates(int since)
{
    if (m_job == Collecting) {
        m_copied->push_back(&m_c.FileStates);
        return;
    }
    if (m_job == Applying) {
        // The list moves over; the record it came from frees the old one.
        std::swap(m_c.FileStates, *static_cast<RFileSettingsList **>((*m_copied)[m_next++]));
        return;
    }
    // Streaming goes through the list IO registered for R_CFG_FILE_STATES, so the stored form is
    // whatever that record's Read and Write produce for the given version.
    if (!m_io->Since(since))
        return;
    // Through the list's record functions, which write the current layout.
    const RConfigListIO &list = RConfigFile::GetListIO(R_CFG_FILE_STATES);
    // A missing list is created before reading. A nonzero result from Read marks the whole stream
    // as failed, and the walk goes on with that state.
    if (m_io->IsReading()) {
        if (!m_c.FileStates)
            m_c.FileStates = static_cast<RFileSettingsList *>(list.Create());
        if (list.Read(m_c.FileStates, m_io->Stream(), m_io->Version()) != 0)
            m_io->Fail();
    } else if (m_c.FileStates) {
        // The writer always stores a list, even an empty one, so a reader of this version finds
        // one at this point in the stream.
        list.Write(m_c.FileStates, m_io->Stream(), m_io->Version());
    } else {
        // Nothing remembered yet: an empty list in its stored form.
        RFileSettingsList none;
        list.Write(&none, m_io->Stream(), m_io->Version());
    }
}

// Rebuilds the target element by element after clearing it. An empty source leaves an empty
// target.
void RSettingsIO::CopyValue(RStringList &to, const RStringList &from)
{
    to.Clear();
    for (int i = 0; i < from.GetCount(); ++i)
        to.Append(from.Get(i));
}

// Copies the entries together with their limit and case flag, so the target list behaves like the
// source.
void RSettingsIO::CopyValue(RHistoryList &to, const RHistoryList &from)
{
    CopyValue(to.Entries, from.Entries);
    to.Maximum = from.Maximum;
    to.IgnoreCase = from.IgnoreCase;
}

// The three runs in stored order. Copy calls this on both records, which keeps the collect and
// apply sequences identical.
static void SerializeAllRuns(RConfig &c, RSettingsIO &s)
{
    SerializeStartupAndFileSettings(c, s);
    SerializeHistoryAndRepositorySettings(c, s);
    SerializeEditorAndToolSettings(c, s);
}

// The collect walk must finish before the apply walk starts, because apply reads fields[m_next] in
// visiting order. The vector holds raw addresses into from, so from must stay alive until apply
// ends.
void RSettingsIO::Copy(RConfig &from, RConfig &to)
{
    std::vector<void *> fields;
    RSettingsIO collect(from, Collecting, fields);
    SerializeAllRuns(from, collect);
    RSettingsIO apply(to, Applying, fields);
    SerializeAllRuns(to, apply);
}

// Opens the first run and is also callable on its own for the early start-up read.
// ScaleFactorCount is streamed as a separate field, while CountedArray stores its own count for
// ScaleFactors.
void SerializeInstanceSettings(RConfig &c, RSettingsIO &s)
{
    s.Field(c.OnlyOneInstance);
    s.Field(c.TemplateDirectory);
    s.Field(c.ScriptDirectory);
    s.Field(c.HideSplash, kV13);
    s.Field(c.CustomScaling, kV14013);
    s.Field(c.ScaleFactorCount, kV14013);
    s.CountedArray(c.ScaleFactors, kV14013);
}

void SerializeStartupAndFileSettings(RConfig &c, RSettingsIO &s)
{
    SerializeInstanceSettings(c, s);
    // Every file older than kV15026 gets StartupAction 3, whatever value was stored.
    s.Field(c.StartupAction, 0, [](RConfig &r, int ver) {
        if (ver < kV15026)
            r.StartupAction = 3;
    });
    s.Field(c.StartPageShowTips);
    s.Field(c.StartPageShowRecent);
    s.Field(c.StartPageShowNews);
    s.Field(c.StartPageShowRepository, kV68);
    s.Field(c.StartPageTipIndex);
    // Two ranges apply. Files before kV15025 set WelcomePending to 1. Files from kV15025 through
    // kV16005 keep the stored WelcomePending and set UpgradeNotice to 1 instead.
    s.Field(c.WelcomePending, 0, [](RConfig &r, int ver) {
        if (ver < kV15025)
            r.WelcomePending = 1;
        else if (ver <= kV16005)
            r.UpgradeNotice = 1;
    });
    s.Field(c.ShowWelcomeOnStartup);
    s.Field(c.ShowMsgReplaceInFilesUndo);
    s.Field(c.AskCloseForInspectorEdit, kV34);
    s.Field(c.AskCloseForEdit, kV84);
    s.Field(c.ShowMsgOptionsClose3, kV44);
    s.Field(c.AskCloseForRepositoryStatus, kV71);
    s.Field(c.AskCloseForStatusInfo, kV73);
    s.Field(c.ShowMsgShortcutConflict, kV13022);
    s.Field(c.StartupTextA);
    s.Field(c.CheckForUpdates);
    s.Field(c.UpdateCheckDays);
    s.Field(c.UpdateCheckPending, kV77);
    s.Field(c.RepositoryUpdatePending);
    s.Field(c.LastUpdateCheck, kV75);
    s.Field(c.ReservedValueA, kV76);
    s.Field(c.ShowNewVersion, kV60);
    s.Field(c.NewVersionText1, kV60);
    s.Field(c.NewVersionText2, kV60);
    s.Field(c.NewFileInterfaceId);
    s.Field(c.OpenInterfaceId);
    s.Field(c.OpenInterfaceAuto);
    s.Field(c.RememberInterface);
    s.Field(c.RememberCursorPos, kV9000);
    s.Field(c.LinkHandling, kV11017);
    // The fix runs only after a value was read, so it covers files from kV20 through kV11007.
    // Files older than kV20 skip the field and keep the current value.
    s.Field(c.FileBarEnabled, kV20, [](RConfig &r, int ver) {
        if (ver <= kV11007)
            r.FileBarEnabled = 0;
    });
    s.Field(c.FileBarEnabledScripts, kV20, [](RConfig &r, int ver) {
        if (ver <= kV11007)
            r.FileBarEnabledScripts = 0;
    });
    // There is no keepFrom here, so every stored value is taken.
    s.Array(c.FileBarItems, kV9005);
    s.Field(c.FileBarShowRun, kV11004);
    s.Field(c.FileBarShowRepository, kV11004);
    s.Field(c.FileBarShowDebug, kV11004);
    s.Field(c.EditorSplitOrientation, kV55);
    s.Field(c.TemplateRepositoryDirectory, kV69);
    s.Field(c.ScriptRepositoryDirectory, kV69);
    s.Field(c.SyntaxDirectory, kV15017);
    s.Field(c.SyntaxLibraryDirectory, kV15017);
    s.Field(c.LastDirectory);
    s.Field(c.LastTemplateDirectory);
    s.Field(c.LastScriptDirectory);
    s.Field(c.LastOpenDirectory, kV58);
    s.Field(c.LastSaveDirectory, kV58);
    s.Field(c.LastImportDirectory, kV58);
    s.Field(c.LastExportDirectory, kV58);
    s.Field(c.LastProjectDirectory, kV13005);
    s.Field(c.LastProjectFilesDirectory, kV13007);
    s.Field(c.LastWorkspaceDirectory, kV13016);
    s.Field(c.LastSettingsFile, kV13018);
    // The count of modes depends on the version: eight up to kV13004 and ten after.
    s.DirectoryModes(c.DirectoryModes, kV58);
    s.Field(c.LastSyntaxDirectory, kV15020);
    s.Field(c.TemplateResultsShown);
    s.Field(c.TabGroupScriptTemplate);
    s.Field(c.TabGroupSyntax, kV15015);
    s.Field(c.NextUserId);
    s.Field(c.NextCharSetId, kV9008);
    s.Field(c.CharSetsRecent, kV9008);
    s.Field(c.NextSyntaxId, kV15021);
    s.Field(c.SyntaxHighlightingEnabled, kV15030);
    s.Field(c.OpenDuplicate, kV13001);
    s.Field(c.CreateMissingFile, kV13001);
    s.Field(c.TabGroupMain, kV13001);
    s.Field(c.TabLocation, kV13001);
    s.Field(c.RememberSelection, kV13001);
    s.Field(c.TabGroupStyle, kV17001);
    s.Field(c.RememberLastScript, kV13029);
    s.Field(c.RememberLastTemplate, kV13029);
    s.Field(c.RememberLastSyntax, kV15023);
    s.Field(c.TabTearOff, kV13004);
    s.Field(c.TabTitleBar, kV16000);
    s.Field(c.TabShowFileName, kV16000);
    s.Field(c.ForceReadOnly, kV16007);
    // RecentFiles streams as a history list. Files up to kV16015 get its Maximum raised to 128,
    // and their entries are kept.
    s.Field(c.RecentFiles, 0, [](RConfig &r, int ver) {
        if (ver <= kV16015)
            r.RecentFiles.Maximum = 128;
    });
    // It stands between RecentFiles and RecentProjects in both the stream and the copy walks, so
    // moving it shifts the stored layout and every later copy index.
    s.FileStates(kV32);
    s.Field(c.RecentProjects);
    s.Field(c.FavoriteFiles);
    s.Field(c.LastProjectFile, kV13012);
}

// Second run. Each history list streams as one field, and the sort histories exist only in files
// from kV17004.
void SerializeHistoryAndRepositorySettings(RConfig &c, RSettingsIO &s)
{
    s.Field(c.FindHistory);
    s.Field(c.ReplaceHistory);
    s.Field(c.GotoHistory);
    s.Field(c.SelectStartHistory);
    s.Field(c.SelectSizeHistory);
    s.Field(c.FindInFilesFolderHistory);
    s.Field(c.FindInFilesMaskHistory);
    s.Field(c.SortRecordSizeHistory, kV17004);
    s.Field(c.SortKeyOffsetHistory, kV17004);
    s.Field(c.SortColumnHistory, kV17004);
    s.Field(c.DateFormat, kV8019);
    s.Field(c.TimeFormat, kV8019);
    s.Field(c.HexDisplayFormat, kV16013);
    s.Field(c.RepositoryCheckUpdates, kV66);
    s.Field(c.RepositoryCheckDays, kV66);
    s.Field(c.RepositoryAskToInstall, kV66);
    s.Field(c.RepositoryTermsUseAgreed, kV66);
    s.Field(c.RepositoryTermsUploadAgreed, kV66);
    s.Field(c.RepositoryIgnoredFiles, kV65);
    s.Field(c.RepositoryMergeConflictFiles, kV65);
    s.Field(c.RepositoryAuthor, kV65);
    s.Field(c.RepositoryEmail, kV65);
    s.Field(c.RepositoryLastCheck, kV67);
    s.Field(c.RepositoryNewItemsPending, kV78);
    s.Field(c.RepositoryLastRevision, kV78);
    s.Field(c.RepositoryPreviousRevision, kV78);
    s.Field(c.RepositoryShowNewItems, kV78);
    s.Field(c.RepositoryLastUpdate, kV79);
    s.Field(c.RepositoryStateE, kV79);
    s.Field(c.StartupList, kV81);
}

// Folders stored as the expanded temporary folder go back to its variable form.
static void ConfigTempToVariableForm(QString &value)
{
    // The variable form is compared first as written, then by its expansion.
    const QString variableForm = GetTempDir(true, false);
    QString expandedValue, expandedTemp;
    // A value already in variable form needs nothing.
    if (value == variableForm)
        return;
    // When the temporary folder cannot be expanded there is nothing to compare against, so the
    // value stays as stored.
    if (ExpandPathVariables(variableForm, expandedTemp) != 0)
        return;
    // A value that does not expand is compared as written.
    if (ExpandPathVariables(value, expandedValue) != 0)
        expandedValue = value;
    // Removes trailing slashes but keeps a single character, so "/tmp/" and "/tmp" compare equal
    // while "/" stays "/".
    auto strip = [](QString s) {
        while (s.size() > 1 && s.endsWith(QLatin1Char('/')))
            s.chop(1);
        return s;
    };
    if (strip(expandedValue) == strip(expandedTemp))
        value = variableForm;
}

// Third run, from the colours through to the fonts and the clipboard limits.
void SerializeEditorAndToolSettings(RConfig &c, RSettingsIO &s)
{
    // Files older than kV87 hold the colours, which are read and dropped, so the current
    // CustomColors stay.
    s.Array(c.CustomColors, 0, kV87);
    s.Field(c.HistorySize);
    s.Field(c.GeneralValueA);
    s.Field(c.RememberLastProject);
    s.Field(c.UseSystemClipboard);
    s.Field(c.PasteMiddleClick, kV13027);
    s.Field(c.AutoCopyAsHexText, kV16024);
    s.Field(c.GeneralValueB);
    s.Field(c.GeneralValueC);
    s.Field(c.Backup);
    s.Field(c.BackupSizeLimit);
    s.Field(c.BackupDirectory);
    s.Field(c.BackupExtension);
    s.Field(c.BackupExtensionMode);
    s.Field(c.MemoryLimitMode);
    s.Field(c.MemoryLimit);
    s.Field(c.MemoryPercent);
    // Files up to kV17008 get a stored path that equals the expanded temporary folder turned back
    // into its variable form. Other paths are left unchanged.
    s.Field(c.SwapDirectory, 0, [](RConfig &r, int ver) {
        if (ver <= kV17008)
            ConfigTempToVariableForm(r.SwapDirectory);
    });
    s.Field(c.TempDirectory, 0, [](RConfig &r, int ver) {
        if (ver <= kV17008)
            ConfigTempToVariableForm(r.TempDirectory);
    });
    // The hook is optional. It runs only for files from kV17009 through kV17012 and only when
    // something has set it.
    s.Field(c.RecoveryDirectory, kV17009, [](RConfig &r, int ver) {
        if (ver <= kV17012 && RConfigFile::NormaliseRecoveryDirHook)
            RConfigFile::NormaliseRecoveryDirHook(r.RecoveryDirectory);
    });
    s.Field(c.Recovery, kV17010);
    s.Field(c.RecoverySeconds, kV17010);
    s.Field(c.CacheKeepSize, kV17010);
    s.Field(c.CacheKeepCount, kV17010);
    s.Field(c.CacheRecoverySize, kV17010);
    s.Field(c.CacheRecoveryCount, kV17010);
    s.Field(c.TreesitterMemoryMode, kV15032);
    s.Field(c.TreesitterMemoryLimit, kV15032);
    s.Field(c.TreesitterMemoryPercent, kV15032);
    s.Field(c.TreesitterBlockSize, kV15032);
    s.Field(c.HighlightModified);
    s.Field(c.LegacyColorPairA);
    s.Field(c.LegacyColorPairB);
    s.Field(c.LegacyColorPairC);
    // Only that exact stored value is replaced, so any other colour read from an old file stays.
    s.Field(c.LegacyColorPairD, 0, [](RConfig &r, int ver) {
        if (ver <= kV82 && r.LegacyColorPairD.back == 0xF67745)
            r.LegacyColorPairD.back = 0xFF9933;
    });
    s.Field(c.LegacyColorPairE);
    s.Field(c.LegacyColorPairF);
    s.Field(c.LegacyColorA);
    s.Field(c.LegacyColorB);
    s.Field(c.LegacyColorC);
    s.Field(c.LegacyColorD);
    // Files up to kV86 get SeparatorWidth 3 regardless of what they stored.
    s.Field(c.SeparatorWidth, 0, [](RConfig &r, int ver) {
        if (ver <= kV86)
            r.SeparatorWidth = 3;
    });
    s.Field(c.SeparatorSpacing, kV87);
    s.Field(c.HighlightLine);
    s.Field(c.HighlightLineHex, kV14003);
    s.Field(c.HighlightLineHexOverlay, kV14003);
    s.Field(c.HighlightCurrentByte);
    s.Field(c.ShadowCursor);
    s.Field(c.CaretStyle, kV14000);
    s.Field(c.CaretHeight, kV14000);
    s.Field(c.CaretInsert, kV14000);
    s.Field(c.CaretOverwrite, kV14000);
    s.Field(c.LowercaseHex, kV14007);
    s.Field(c.EditorValueA, kV14007);
    s.Field(c.LineNumbersSpace, kV15010);
    s.Field(c.LegacyColorE);
    s.Field(c.LegacyColorF);
    // Applies only to files up to kV81 and only when the stored value is exactly -5.
    s.Field(c.LegacyColorG, 0, [](RConfig &r, int ver) {
        if (ver <= kV81 && r.LegacyColorG == -5)
            r.LegacyColorG = -2;
    });
    s.Field(c.LegacyColorH);
    s.Field(c.HighlightVariables);
    s.Field(c.HighlightStruct, kV14008);
    s.Field(c.LegacyColorI);
    s.Field(c.MinAddressDigitsHex);
    s.Field(c.MinAddressDigitsText, kV16015);
    s.Field(c.MinimizeAddressDigits, kV14011);
    s.Field(c.ShowVariableHints);
    s.Field(c.ResizeCharArea, kV13028);
    s.Field(c.IncludeDirectories);
    s.Field(c.LegacyColorJ);
    s.Field(c.ShowColonInAddress);
    s.Field(c.ShowColonAfterAddress, kV13026);
    s.Field(c.ShowTypeSpecifiers, kV14012);
    // Files up to kV15007 that stored exactly 2 get 3; other values stay.
    s.Field(c.MouseWheelLines, 0, [](RConfig &r, int ver) {
        if (ver <= kV15007 && r.MouseWheelLines == 2)
            r.MouseWheelLines = 3;
    });
    s.Field(c.AnimatedScrolling, kV15009);
    s.Field(c.MinimizeHorizontalScrolling, kV15009);
    s.Field(c.ShowShadow, kV11009);
    s.Field(c.HomeAlwaysZero);
    s.Field(c.DefaultLinefeedAscii);
    s.Field(c.DefaultLinefeedEbcdic);
    s.Field(c.DefaultLinefeedUnicode);
    s.Field(c.LegacyColorPairG, kV13);
    s.Field(c.LegacyColorK, kV13);
    s.Field(c.LegacyColorL, kV13);
    s.Field(c.LegacyColorPairH, kV43);
    s.Field(c.AutoHideDelay, kV43);
    s.Field(c.LineLength, kV43);
    s.Field(c.AutoHide, kV46);
    s.Field(c.BarsAbove, kV17002);
    s.Field(c.LegacyColorPairI, kV51);
    s.Field(c.AutoHideFloatingTab, kV59);
    s.Field(c.ShowStartupAllClosed, kV59);
    s.Field(c.KeepForLater, kV17008);
    s.Field(c.WhitespaceLinefeeds, kV10002);
    s.Field(c.WhitespaceLinefeedsDifferent, kV10002);
    // Files from kV10002 through kV16002 get element 9 replaced only when it holds exactly 11182.
    s.CountedArray(c.WhitespaceSymbols, kV10002, [](RConfig &r, int ver) {
        if (ver <= kV16002 && r.WhitespaceSymbols[9] == 11182)
            r.WhitespaceSymbols[9] = 10136;
    });
    s.Field(c.LegacyColorPairJ);
    s.Field(c.LegacyColorM);
    s.Field(c.LegacyColorN);
    s.Field(c.LegacyColorPairK);
    s.Field(c.LegacyColorO);
    s.Field(c.LegacyColorP);
    s.Field(c.LegacyColorPairL);
    s.Field(c.AlwaysInsert);
    s.Field(c.SelectAfterPaste);
    s.Field(c.WarnOnInsert);
    s.Field(c.AllowDeleteOverwrite, kV48);
    s.Field(c.MaxUndoRecords);
    s.Field(c.InsertDateFormat);
    s.Field(c.InsertColorFormat, kV16);
    s.Field(c.InsertColorSetting);
    // Files up to kV4 get one added to the stored value, whatever it is.
    s.Field(c.ImportHexFilter, 0, [](RConfig &r, int ver) {
        if (ver <= kV4)
            r.ImportHexFilter += 1;
    });
    s.Field(c.ExportLastType);
    s.Field(c.ExportUseSelection);
    s.Field(c.ExportAddressMode);
    s.Field(c.ExportCustomAddress);
    s.Array(c.ExportBytesPerRow);
    s.Field(c.ImportByte);
    s.Field(c.IntelHexAddressMode);
    s.Field(c.ExportIntelHexAddressMode);
    s.Field(c.ImportIntelHexDragDrop, kV47);
    s.Field(c.ImportMotorolaDragDrop, kV47);
    s.Field(c.MotorolaHexAddressMode, kV9010);
    s.Field(c.ExportMotorolaHexAddressMode, kV9010);
    s.Field(c.IntelStartingAddress, kV13025);
    s.Field(c.MotorolaStartingAddress, kV13025);
    s.Field(c.HexTextSpaces, kV16012);
    s.Field(c.HexTextLinefeeds, kV16012);
    s.Field(c.ShowWarnings);
    s.Field(c.WarningMask, kV10015);
    s.Field(c.ShowOutputScript);
    s.Field(c.ShowOutputTemplate, kV85);
    s.Field(c.ShowLocalVariables);
    s.Field(c.ShowLocalVariablesInPages);
    // Files from kV45 through kV9002 are remapped: 2 becomes 68 and 1 becomes 64, while any other
    // value is kept.
    s.Field(c.PermissionDeny, kV45, [](RConfig &r, int ver) {
        if (ver <= kV9002) {
            if (r.PermissionDeny == 2)
                r.PermissionDeny = 68;
            else if (r.PermissionDeny == 1)
                r.PermissionDeny = 64;
        }
    });
    s.Field(c.BreakpointsPersistent, kV10006);
    s.Field(c.DebugShowHint, kV10009);
    s.Field(c.ShowEditAfterRun, kV11013);
    s.Field(c.UnoptimizedArraysCollapsible, kV13020);
    s.Field(c.CompileErrorAction, kV10014);
    s.Field(c.InspectorCustom, kV33);
    s.Field(c.InspectorTemplate, kV33);
    s.Field(c.WorkspaceSortFiles, kV37);
    s.Field(c.WorkspaceSortProjects, kV13008);
    s.Field(c.WorkspaceShowOpen, kV13009);
    s.Field(c.WorkspaceShowProject, kV13009);
    s.Field(c.WorkspaceShowFavorite, kV13009);
    s.Field(c.WorkspaceShowRecent, kV13009);
    s.Field(c.WorkspaceShowRecentProjects, kV13009);
    s.Field(c.WorkspaceShowBookmarked, kV13009);
    s.Field(c.WorkspaceHeadersBold, kV13009);
    s.Field(c.WorkspaceModifiedBold, kV13009);
    s.Field(c.WorkspaceFavoriteIcons, kV13017);
    // The first two fonts and the last two take every stored string. The five with keepFrom kV8000
    // ignore strings from files older than that.
    s.Font(c.FontDefaultHex, kV17);
    s.Font(c.FontDefaultText, kV17);
    s.Font(c.FontWorkspace, kV17, kV8000);
    s.Font(c.FontInspector, kV17, kV8000);
    s.Font(c.FontOutput, kV17, kV8000);
    s.Font(c.FontOutputPanel, kV17, kV8000);
    s.Font(c.FontTemplateResults, kV17, kV8000);
    s.Font(c.FontApplication, kV11011);
    s.Font(c.FontDockHeader, kV11011);
    s.Field(c.TextLineSpacing, kV14015);
    s.Field(c.HexLineSpacing, kV14015);
    s.Field(c.LimitClipboard, kV12008);
    s.Field(c.ClipboardLimit, kV12008);
    s.Field(c.AllowIMEs, kV12008);
}
