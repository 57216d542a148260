/*
 * PinFolders replaces the four folder defaults that follow the machine with fixed paths, and
 * FillSettings gives each scalar setting of the record 1000 plus its place in the sequence, or a
 * "v" text with that place, and each array, history and list a pattern of its own. FillLists,
 * FillBlocks and FillBookmarks all draw from one Values counter, so their numbers depend on the
 * order of calls, and a fresh Values with the same order reproduces them exactly. FillBlocks
 * writes into the built-in state blocks reached through RStateBlocks, which are shared rather than
 * part of the record, so its changes outlast the record the other helpers fill.
 */
#pragma once
// A settings record, its lists, the built-in state blocks and the bookmarks
// file with every stored field set by name to a value of its own, so a
// reader or writer that swaps two fields of one type shows in the bytes.
#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RStateBlocks.h"
#include "config/RTemplateEntry.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RConverter.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RHighlight.h"
#include "config/records/RSyntax.h"
#include "config/records/RToolBarInfo.h"

#include <QFont>

namespace everyfield {

using CharSetRecord = RCharSetRecord;

// The defaults that follow the machine's folders, made fixed.
inline void PinFolders(RConfig &c)
{
    // Only these four fields change; every other default stays as the constructor left it.
    // FillSettings overwrites all four again, so pinning matters only for records otherwise left
    // at their defaults.
    c.SwapDirectory = QStringLiteral("/swap/");
    c.TempDirectory = QStringLiteral("/temp/");
    c.RecoveryDirectory = QStringLiteral("/recovery/");
    c.LastDirectory = QStringLiteral("/documents/");
}

// A value read back into the wrong field names the field it came from, because each number and
// text carries its field's place; array elements count up by one from a base of their own.
inline void FillSettings(RConfig &c)
{
    c.OnlyOneInstance = 1001;
    c.TemplateDirectory = QStringLiteral("v2");
    c.ScriptDirectory = QStringLiteral("v3");
    c.HideSplash = 1004;
    c.CustomScaling = 1005;
    c.ScaleFactorCount = 1006;
    for (int i = 0; i < 4; ++i)
        c.ScaleFactors[i] = 3112 + i;
    c.StartupAction = 1008;
    c.StartPageShowTips = 1009;
    c.StartPageShowRecent = 1010;
    c.StartPageShowNews = 1011;
    c.StartPageShowRepository = 1012;
    c.StartPageTipIndex = 1013;
    c.WelcomePending = 1014;
    c.ShowWelcomeOnStartup = 1015;
    c.ShowMsgReplaceInFilesUndo = 1016;
    c.AskCloseForInspectorEdit = 1017;
    c.AskCloseForEdit = 1018;
    c.ShowMsgOptionsClose3 = 1019;
    c.AskCloseForRepositoryStatus = 1020;
    c.AskCloseForStatusInfo = 1021;
    c.ShowMsgShortcutConflict = 1022;
    c.StartupTextA = QStringLiteral("v23");
    c.CheckForUpdates = 1024;
    c.UpdateCheckDays = 1025;
    c.UpdateCheckPending = 1026;
    c.RepositoryUpdatePending = 1027;
    // Each stored time is a fixed base plus its field's place in whole seconds, so no two times
    // match and none carries milliseconds.
    c.LastUpdateCheck = QDateTime::fromMSecsSinceEpoch(1600000000000LL + 28 * 1000);
    c.ReservedValueA = 1029;
    c.ShowNewVersion = 1030;
    c.NewVersionText1 = QStringLiteral("v31");
    c.NewVersionText2 = QStringLiteral("v32");
    c.NewFileInterfaceId = 1033;
    c.OpenInterfaceId = 1034;
    c.OpenInterfaceAuto = 1035;
    c.RememberInterface = 1036;
    c.RememberCursorPos = 1037;
    c.LinkHandling = 1038;
    c.FileBarEnabled = 1039;
    c.FileBarEnabledScripts = 1040;
    for (int i = 0; i < 3; ++i)
        c.FileBarItems[i] = 3656 + i;
    c.FileBarShowRun = 1042;
    c.FileBarShowRepository = 1043;
    c.FileBarShowDebug = 1044;
    c.EditorSplitOrientation = 1045;
    c.TemplateRepositoryDirectory = QStringLiteral("v46");
    c.ScriptRepositoryDirectory = QStringLiteral("v47");
    c.SyntaxDirectory = QStringLiteral("v48");
    c.SyntaxLibraryDirectory = QStringLiteral("v49");
    c.LastDirectory = QStringLiteral("v50");
    c.LastTemplateDirectory = QStringLiteral("v51");
    c.LastScriptDirectory = QStringLiteral("v52");
    c.LastOpenDirectory = QStringLiteral("v53");
    c.LastSaveDirectory = QStringLiteral("v54");
    c.LastImportDirectory = QStringLiteral("v55");
    c.LastExportDirectory = QStringLiteral("v56");
    c.LastProjectDirectory = QStringLiteral("v57");
    c.LastProjectFilesDirectory = QStringLiteral("v58");
    c.LastWorkspaceDirectory = QStringLiteral("v59");
    c.LastSettingsFile = QStringLiteral("v60");
    for (int i = 0; i < 10; ++i)
        c.DirectoryModes[i] = 3976 + i;
    c.LastSyntaxDirectory = QStringLiteral("v62");
    c.TemplateResultsShown = 1063;
    c.TabGroupScriptTemplate = 1064;
    c.TabGroupSyntax = 1065;
    c.NextUserId = 1066;
    c.NextCharSetId = 1067;
    c.CharSetsRecent = 1068;
    c.NextSyntaxId = 1069;
    c.SyntaxHighlightingEnabled = 1070;
    c.OpenDuplicate = 1071;
    c.CreateMissingFile = 1072;
    c.TabGroupMain = 1073;
    c.TabLocation = 1074;
    c.RememberSelection = 1075;
    c.TabGroupStyle = 1076;
    c.RememberLastScript = 1077;
    c.RememberLastTemplate = 1078;
    c.RememberLastSyntax = 1079;
    c.TabTearOff = 1080;
    c.TabTitleBar = 1081;
    c.TabShowFileName = 1082;
    c.ForceReadOnly = 1083;
    // Each history is cleared before two entries go in, so only these remain; the entry marked b
    // goes in first, giving a known order, and each maximum differs from the default so it must be
    // stored as well.
    c.RecentFiles.Clear();
    c.RecentFiles.Add(QStringLiteral("v84b"));
    c.RecentFiles.Add(QStringLiteral("v84"));
    c.RecentFiles.Maximum = 104;
    // The record owns FileStates, so the old list is deleted before a new one with maximum 77,
    // unlike the default 256, takes its place; the two remembered files differ in every argument.
    delete c.FileStates;
    c.FileStates = new RFileSettingsList(77);
    c.FileStates->Remember(QStringLiteral("/a/first"), 11, 1, 0, 1, 12, 13, 14, 15);
    c.FileStates->Remember(QStringLiteral("/a/second"), 21, 0, 1, 0, 22, 23, 24, 25);
    c.RecentProjects.Clear();
    c.RecentProjects.Add(QStringLiteral("v86b"));
    c.RecentProjects.Add(QStringLiteral("v86"));
    c.RecentProjects.Maximum = 106;
    // Favorites go in through Append, not Add, in the order v87 then v87b.
    c.FavoriteFiles.Clear();
    c.FavoriteFiles.Append(QStringLiteral("v87"));
    c.FavoriteFiles.Append(QStringLiteral("v87b"));
    c.LastProjectFile = QStringLiteral("v88");
    c.FindHistory.Clear();
    c.FindHistory.Add(QStringLiteral("v89b"));
    c.FindHistory.Add(QStringLiteral("v89"));
    c.FindHistory.Maximum = 109;
    c.ReplaceHistory.Clear();
    c.ReplaceHistory.Add(QStringLiteral("v90b"));
    c.ReplaceHistory.Add(QStringLiteral("v90"));
    c.ReplaceHistory.Maximum = 110;
    c.GotoHistory.Clear();
    c.GotoHistory.Add(QStringLiteral("v91b"));
    c.GotoHistory.Add(QStringLiteral("v91"));
    c.GotoHistory.Maximum = 111;
    c.SelectStartHistory.Clear();
    c.SelectStartHistory.Add(QStringLiteral("v92b"));
    c.SelectStartHistory.Add(QStringLiteral("v92"));
    c.SelectStartHistory.Maximum = 112;
    c.SelectSizeHistory.Clear();
    c.SelectSizeHistory.Add(QStringLiteral("v93b"));
    c.SelectSizeHistory.Add(QStringLiteral("v93"));
    c.SelectSizeHistory.Maximum = 113;
    c.FindInFilesFolderHistory.Clear();
    c.FindInFilesFolderHistory.Add(QStringLiteral("v94b"));
    c.FindInFilesFolderHistory.Add(QStringLiteral("v94"));
    c.FindInFilesFolderHistory.Maximum = 114;
    c.FindInFilesMaskHistory.Clear();
    c.FindInFilesMaskHistory.Add(QStringLiteral("v95b"));
    c.FindInFilesMaskHistory.Add(QStringLiteral("v95"));
    c.FindInFilesMaskHistory.Maximum = 115;
    c.SortRecordSizeHistory.Clear();
    c.SortRecordSizeHistory.Add(QStringLiteral("v96b"));
    c.SortRecordSizeHistory.Add(QStringLiteral("v96"));
    c.SortRecordSizeHistory.Maximum = 116;
    c.SortKeyOffsetHistory.Clear();
    c.SortKeyOffsetHistory.Add(QStringLiteral("v97b"));
    c.SortKeyOffsetHistory.Add(QStringLiteral("v97"));
    c.SortKeyOffsetHistory.Maximum = 117;
    c.SortColumnHistory.Clear();
    c.SortColumnHistory.Add(QStringLiteral("v98b"));
    c.SortColumnHistory.Add(QStringLiteral("v98"));
    c.SortColumnHistory.Maximum = 118;
    c.DateFormat = QStringLiteral("v99");
    c.TimeFormat = QStringLiteral("v100");
    c.HexDisplayFormat = 1101;
    c.RepositoryCheckUpdates = 1102;
    c.RepositoryCheckDays = 1103;
    c.RepositoryAskToInstall = 1104;
    c.RepositoryTermsUseAgreed = 1105;
    c.RepositoryTermsUploadAgreed = 1106;
    // Each string list has two entries, so both the count and the order of entries are covered.
    c.RepositoryIgnoredFiles = QStringList{QStringLiteral("v107"), QStringLiteral("v107b")};
    c.RepositoryMergeConflictFiles = QStringList{QStringLiteral("v108"), QStringLiteral("v108b")};
    c.RepositoryAuthor = QStringLiteral("v109");
    c.RepositoryEmail = QStringLiteral("v110");
    c.RepositoryLastCheck = QDateTime::fromMSecsSinceEpoch(1600000000000LL + 111 * 1000);
    c.RepositoryNewItemsPending = 1112;
    c.RepositoryLastRevision = 1113;
    c.RepositoryPreviousRevision = 1114;
    c.RepositoryShowNewItems = 1115;
    c.RepositoryLastUpdate = QDateTime::fromMSecsSinceEpoch(1600000000000LL + 116 * 1000);
    c.RepositoryStateE = 1117;
    c.StartupList = QStringList{QStringLiteral("v118"), QStringLiteral("v118b")};
    for (int i = 0; i < 16; ++i)
        c.CustomColors[i] = 4904 + i;
    c.HistorySize = 1120;
    c.GeneralValueA = 1121;
    c.RememberLastProject = 1122;
    c.UseSystemClipboard = 1123;
    c.PasteMiddleClick = 1124;
    c.AutoCopyAsHexText = 1125;
    c.GeneralValueB = 1126;
    c.GeneralValueC = 1127;
    c.Backup = 1128;
    c.BackupSizeLimit = 1129;
    c.BackupDirectory = QStringLiteral("v130");
    c.BackupExtension = QStringLiteral("v131");
    c.BackupExtensionMode = 1132;
    c.MemoryLimitMode = 1133;
    c.MemoryLimit = 1134;
    c.MemoryPercent = 1135;
    // These overwrite the folders PinFolders set, so after both calls the record holds the v
    // texts.
    c.SwapDirectory = QStringLiteral("v136");
    c.TempDirectory = QStringLiteral("v137");
    c.RecoveryDirectory = QStringLiteral("v138");
    c.Recovery = 1139;
    c.RecoverySeconds = 1140;
    c.CacheKeepSize = 1141;
    c.CacheKeepCount = 1142;
    c.CacheRecoverySize = 1143;
    c.CacheRecoveryCount = 1144;
    c.TreesitterMemoryMode = 1145;
    c.TreesitterMemoryLimit = 1146;
    c.TreesitterMemoryPercent = 1147;
    c.TreesitterBlockSize = 1148;
    c.HighlightModified = 1149;
    // Each colour pair gets a fore and a back that differ from each other and from the
    // neighbouring pairs, so swapping fore and back, or two pairs, changes the values.
    c.LegacyColorPairA = RColor(1048726, 2097302);
    c.LegacyColorPairB = RColor(1048727, 2097303);
    c.LegacyColorPairC = RColor(1048728, 2097304);
    c.LegacyColorPairD = RColor(1048729, 2097305);
    c.LegacyColorPairE = RColor(1048730, 2097306);
    c.LegacyColorPairF = RColor(1048731, 2097307);
    c.LegacyColorA = 1156;
    c.LegacyColorB = 1157;
    c.LegacyColorC = 1158;
    c.LegacyColorD = 1159;
    c.SeparatorWidth = 1160;
    c.SeparatorSpacing = 1161;
    c.HighlightLine = 1162;
    c.HighlightLineHex = 1163;
    c.HighlightLineHexOverlay = 1164;
    c.HighlightCurrentByte = 1165;
    c.ShadowCursor = 1166;
    c.CaretStyle = 1167;
    c.CaretHeight = 1168;
    c.CaretInsert = 1169;
    c.CaretOverwrite = 1170;
    c.LowercaseHex = 1171;
    c.EditorValueA = 1172;
    c.LineNumbersSpace = 1173;
    c.LegacyColorE = 1174;
    c.LegacyColorF = 1175;
    c.LegacyColorG = 1176;
    c.LegacyColorH = 1177;
    c.HighlightVariables = 1178;
    c.HighlightStruct = 1179;
    c.LegacyColorI = 1180;
    c.MinAddressDigitsHex = 1181;
    c.MinAddressDigitsText = 1182;
    c.MinimizeAddressDigits = 1183;
    c.ShowVariableHints = 1184;
    c.ResizeCharArea = 1185;
    c.IncludeDirectories = QStringLiteral("v186");
    c.LegacyColorJ = 1187;
    c.ShowColonInAddress = 1188;
    c.ShowColonAfterAddress = 1189;
    c.ShowTypeSpecifiers = 1190;
    c.MouseWheelLines = 1191;
    c.AnimatedScrolling = 1192;
    c.MinimizeHorizontalScrolling = 1193;
    c.ShowShadow = 1194;
    c.HomeAlwaysZero = 1195;
    c.DefaultLinefeedAscii = 1196;
    c.DefaultLinefeedEbcdic = 1197;
    c.DefaultLinefeedUnicode = 1198;
    c.LegacyColorPairG = RColor(1048775, 2097351);
    // 0xA0000000 plus the place sets the top bit, giving a value above the signed 32-bit maximum
    // of 2147483647; WarningMask below uses the same form.
    c.LegacyColorK = 0xA0000000u + 200u;
    c.LegacyColorL = 0xA0000000u + 201u;
    c.LegacyColorPairH = RColor(1048778, 2097354);
    c.AutoHideDelay = 1203;
    c.LineLength = 1204;
    c.AutoHide = 1205;
    c.BarsAbove = 1206;
    c.LegacyColorPairI = RColor(1048783, 2097359);
    c.AutoHideFloatingTab = 1208;
    c.ShowStartupAllClosed = 1209;
    c.KeepForLater = 1210;
    c.WhitespaceLinefeeds = 1211;
    c.WhitespaceLinefeedsDifferent = 1212;
    for (int i = 0; i < 10; ++i)
        c.WhitespaceSymbols[i] = 6408 + i;
    c.LegacyColorPairJ = RColor(1048790, 2097366);
    c.LegacyColorM = 1215;
    c.LegacyColorN = 1216;
    c.LegacyColorPairK = RColor(1048793, 2097369);
    c.LegacyColorO = 1218;
    c.LegacyColorP = 1219;
    c.LegacyColorPairL = RColor(1048796, 2097372);
    c.AlwaysInsert = 1221;
    c.SelectAfterPaste = 1222;
    c.WarnOnInsert = 1223;
    c.AllowDeleteOverwrite = 1224;
    c.MaxUndoRecords = 1225;
    c.InsertDateFormat = QStringLiteral("v226");
    c.InsertColorFormat = QStringLiteral("v227");
    c.InsertColorSetting = 1228;
    c.ImportHexFilter = 1229;
    c.ExportLastType = 1230;
    c.ExportUseSelection = 1231;
    c.ExportAddressMode = 1232;
    c.ExportCustomAddress = QStringLiteral("v233");
    for (int i = 0; i < 9; ++i)
        c.ExportBytesPerRow[i] = 6744 + i;
    c.ImportByte = QStringLiteral("v235");
    c.IntelHexAddressMode = 1236;
    c.ExportIntelHexAddressMode = 1237;
    c.ImportIntelHexDragDrop = 1238;
    c.ImportMotorolaDragDrop = 1239;
    c.MotorolaHexAddressMode = 1240;
    c.ExportMotorolaHexAddressMode = 1241;
    c.IntelStartingAddress = 1242;
    c.MotorolaStartingAddress = 1243;
    c.HexTextSpaces = 1244;
    c.HexTextLinefeeds = 1245;
    c.ShowWarnings = 1246;
    c.WarningMask = 0xA0000000u + 247u;
    c.ShowOutputScript = 1248;
    c.ShowOutputTemplate = 1249;
    c.ShowLocalVariables = 1250;
    c.ShowLocalVariablesInPages = 1251;
    c.PermissionDeny = 1252;
    c.BreakpointsPersistent = 1253;
    c.DebugShowHint = 1254;
    c.ShowEditAfterRun = 1255;
    c.UnoptimizedArraysCollapsible = 1256;
    c.CompileErrorAction = 1257;
    c.InspectorCustom = 1258;
    c.InspectorTemplate = QStringLiteral("v259");
    c.WorkspaceSortFiles = 1260;
    c.WorkspaceSortProjects = 1261;
    c.WorkspaceShowOpen = 1262;
    c.WorkspaceShowProject = 1263;
    c.WorkspaceShowFavorite = 1264;
    c.WorkspaceShowRecent = 1265;
    c.WorkspaceShowRecentProjects = 1266;
    c.WorkspaceShowBookmarked = 1267;
    c.WorkspaceHeadersBold = 1268;
    c.WorkspaceModifiedBold = 1269;
    c.WorkspaceFavoriteIcons = 1270;
    // Each font has its own family name and point size, so both parts of a stored font are
    // covered.
    c.FontDefaultHex = QFont(QStringLiteral("Font 271"), 18);
    c.FontDefaultText = QFont(QStringLiteral("Font 272"), 19);
    c.FontWorkspace = QFont(QStringLiteral("Font 273"), 20);
    c.FontInspector = QFont(QStringLiteral("Font 274"), 21);
    c.FontOutput = QFont(QStringLiteral("Font 275"), 22);
    c.FontOutputPanel = QFont(QStringLiteral("Font 276"), 23);
    c.FontTemplateResults = QFont(QStringLiteral("Font 277"), 24);
    c.FontApplication = QFont(QStringLiteral("Font 278"), 25);
    c.FontDockHeader = QFont(QStringLiteral("Font 279"), 26);
    c.TextLineSpacing = 1280;
    c.HexLineSpacing = 1281;
    c.LimitClipboard = 1282;
    // Five billion plus the place is above any 32-bit value, so ClipboardLimit must keep all 64
    // bits.
    c.ClipboardLimit = 5000000000LL + 283;
    c.AllowIMEs = 1284;
}

// Numbers and texts handed out in order, so no two fields share a value.
struct Values
{
    // Each draw adds 7 before returning, so the first I() gives 40007, the next 40014, and no draw
    // repeats an earlier one.
    int32_t n = 40000;
    int32_t I() { return n += 7; }
    // The number is widened before the multiply: 40007 times 1000003 is 40007120021, too large for
    // 32 bits, so 64-bit fields get values that need their full width.
    int64_t L() { return int64_t(I()) * 1000003; }
    // A text takes one counter step, such as t40007, so every text is unique.
    QString S() { return QStringLiteral("t%1").arg(I()); }
    QStringList SL() { return QStringList{S(), S()}; }
    // Fore and back come from two successive draws; a braced list evaluates left to right, so fore
    // always gets the lower one.
    RColor C() { return RColor{I(), I()}; }
};

// The file interface is filled in a fixed order of draws; FillLists and the visualize block both
// call it, so each call moves the counter on by the same count.
inline void FillInterface(RFileInterface &fi, Values &v)
{
    fi.name = v.S();
    fi.fileMasks = v.S();
    fi.visible = v.I();
    fi.id = v.I();
    fi.standard = v.I();
    // The font name comes from the counter while its size stays at 15.
    fi.font = QFont(v.S(), 15);
    fi.useDefaultFont = v.I();
    fi.addressFormat = v.I();
    fi.addressesHidden = v.I();
    fi.textMode = v.I();
    fi.bytesPerLine = v.I();
    fi.groupSize = v.I();
    fi.swapHexBytes = v.I();
    fi.leftArea = v.I();
    fi.rightArea = v.I();
    fi.charSet = v.I();
    fi.endian = v.I();
    fi.rulerShown = v.I();
    fi.rulerDecimal = v.I();
    fi.rulerLabels = v.I();
    fi.rulerArrows = v.I();
    fi.division = v.I();
    fi.divisionOffset = v.I();
    fi.sectorLinesShown = v.I();
    fi.sectorSize = v.I();
    fi.sectorOffset = v.I();
    // Each fraction is a counter value divided by 4: 40007 / 4 is 10001.75, which a float holds
    // exactly, so the quarter survives without rounding.
    for (float &f : fi.splitterFractions)
        f = float(v.I()) / 4;
    fi.tabSize = v.I();
    fi.indentSize = v.I();
    fi.insertSpaces = v.I();
    fi.showWhitespace = v.I();
    // Two highlight ids go in through AddHighlight rather than being set directly.
    fi.AddHighlight(v.I());
    fi.AddHighlight(v.I());
    fi.legacyKind = v.I();
    fi.statusPositionFormat = v.I();
    fi.statusSizeFormat = v.I();
    fi.statusSizeCommas = v.I();
    fi.statusSelectionFormat = v.I();
    fi.statusValueFormat = v.I();
    fi.wordWrapMode = v.I();
    fi.wrapColumn = v.I();
    fi.wrapAtLetters = v.I();
    fi.showWrapLine = v.I();
    fi.byteOrderMark = v.I();
    fi.defaultLinefeeds = v.I();
    fi.autoIndent = v.I();
    fi.lineSpacing = v.I();
    fi.matchBraces = v.I();
    fi.highlightAuto = v.I();
    fi.highlightMatchCase = v.I();
    fi.highlightWholeWord = v.I();
    fi.syntaxLines = v.I();
    fi.beautifierIndex = v.I();
    fi.miniMapShown = v.I();
    fi.miniMapWidth = v.I();
    fi.miniMapZoom = v.I();
    fi.miniMapPosition = v.I();
    fi.miniMapContrast = v.I();
    fi.miniMapBrightness = v.I();
    fi.miniMapColorize = v.I();
    fi.miniMapScheme = v.I();
    fi.miniMapStartColor = v.I();
    fi.miniMapEndColor = v.I();
    fi.miniMapBytesPerRow = v.I();
    fi.miniMapAutoBytesPerRow = v.I();
    fi.miniMapSnap = v.I();
    fi.miniMapHighlightStructs = v.I();
}

// One record of every list, each field with a value of its own.
inline void FillLists(RConfig &c, Values &v)
{
    // Each record is made with new and handed to its list with Append; from then on the record's
    // lists delete it, as RConfigTest checks.
    auto *fi = new RFileInterface;
    FillInterface(*fi, v);
    c.FileInterfaces.Append(fi);

    auto *te = new RTemplateEntry;
    te->name = v.S();
    te->fileMasks = v.S();
    te->visible = v.I();
    te->fileName = v.S();
    te->runOnLoad = v.I();
    te->showEditorOnLoad = v.I();
    te->repositoryId = v.I();
    te->category = v.S();
    te->idBytes = v.S();
    te->idBytesRequired = v.I();
    c.Templates.Append(te);

    auto *pe = new RPermission;
    pe->name = v.S();
    pe->permissions = v.I();
    c.TemplatePermissions.Append(pe);

    auto *sc = new RScriptRecord;
    sc->name = v.S();
    sc->visible = v.I();
    sc->fileName = v.S();
    sc->runOnLoad = v.I();
    sc->showEditorOnLoad = v.I();
    sc->fileMasks = v.S();
    sc->runOnStartup = v.I();
    sc->runOnShutdown = v.I();
    sc->repositoryId = v.I();
    sc->category = v.S();
    sc->idBytes = v.S();
    sc->idBytesRequired = v.I();
    c.Scripts.Append(sc);

    auto *tool = new RExternalProgram;
    tool->name = v.S();
    tool->visible = v.I();
    tool->command = v.S();
    tool->arguments = v.S();
    tool->workingDir = v.S();
    tool->hexAddresses = v.I();
    tool->extraFlag = v.I();
    tool->extraText = v.S();
    c.ExternalTools.Append(tool);

    auto *conv = new RConverter;
    conv->name = v.S();
    conv->mode = v.I();
    conv->unicodeMode = v.I();
    // Two converter entries, each field narrowed to its stored width: a draw such as 40007 becomes
    // 71 as a uint8_t and stays 40007 as a uint16_t.
    for (int i = 0; i < 2; ++i) {
        ConverterEntry e;
        e.kind = uint8_t(v.I());
        e.source = uint8_t(v.I());
        e.target = uint8_t(v.I());
        e.value1 = uint16_t(v.I());
        e.value2 = uint16_t(v.I());
        conv->entries.push_back(e);
    }
    c.Converters.Append(conv);

    auto *hl = new RHighlight;
    hl->name = v.S();
    hl->visible = v.I();
    hl->id = v.I();
    hl->method = v.I();
    hl->useCustomColor = v.I();
    hl->customColor = v.C();
    hl->scope = v.I();
    hl->matchCase = v.I();
    hl->wholeWord = v.I();
    // Two highlight entries, each a text with a colour, so their order is covered as well.
    hl->entries.push_back({v.S(), v.C()});
    hl->entries.push_back({v.S(), v.C()});
    c.Highlights.Append(hl);

    auto *syn = new RSyntax;
    syn->MenuText = v.S();
    syn->Visible = v.I();
    syn->Id = v.I();
    syn->UserFlag = v.I();
    syn->LibraryFile = v.S();
    syn->SyntaxFile = v.S();
    syn->Masks = v.S();
    syn->IdRegex = v.S();
    syn->InjectionName = v.S();
    syn->EditAs = v.S();
    syn->KeepOnTop = v.I();
    syn->LegacyKind = v.I();
    syn->Beautifier = v.I();
    c.Syntaxes.Append(syn);

    auto *sh = new RShortcutRecord;
    sh->command = v.S();
    sh->kind = v.I();
    sh->defaultKeys = v.S();
    sh->keys = v.S();
    c.Shortcuts.Append(sh);

    auto *tb = new RToolBarInfo;
    tb->name = v.S();
    tb->visible = v.I();
    for (int32_t &x : tb->layout)
        x = v.I();
    // hasDefault is a fixed 0 here and on the menu below rather than a counter value.
    tb->hasDefault = 0;
    tb->customised = v.I();
    tb->deleted = v.I();
    // Toolbar items carry only their names; both pointers stay null.
    tb->items.push_back({v.S(), nullptr, nullptr});
    tb->items.push_back({v.S(), nullptr, nullptr});
    tb->defaultNames.Append(v.S());
    tb->defaultNames.Append(v.S());
    c.Toolbars.Append(tb);

    auto *menu = new RCustomMenu;
    menu->name = v.S();
    menu->hasDefault = 0;
    menu->customised = v.I();
    menu->deleted = v.I();
    // The third argument is the parent: sub sits at the top level with one child beneath it, then
    // a kind 1 item follows at the top. The last two calls pass defaultItems and build the same
    // two-level shape in the default tree.
    RCustomMenuItem *sub = menu->NewItem(0, v.S(), nullptr);
    menu->NewItem(0, v.S(), sub);
    menu->NewItem(1, v.S(), nullptr);
    RCustomMenuItem *defSub = menu->NewItem(0, v.S(), nullptr, &menu->defaultItems);
    menu->NewItem(0, v.S(), defSub);
    c.CustomMenus.Append(menu);

    auto *nf = new RNewFileType;
    nf->name = v.S();
    nf->interfaceId = v.I();
    nf->templateName = v.S();
    nf->syntax = v.I();
    nf->wordWrap = v.I();
    c.NewFileTypes.Append(nf);

    // The character table gets 256 entries, each with its own counter value, so a table written or
    // read out of order shows.
    CharSetRecord *cs = new CharSetRecord;
    cs->name = v.S();
    cs->id = v.I();
    cs->encoding = v.S();
    cs->kind = v.I();
    cs->keepOnTop = v.I();
    cs->recentOrder = v.I();
    cs->limit128 = v.I();
    cs->status = v.S();
    cs->table = new int32_t[256];
    for (int i = 0; i < 256; ++i)
        cs->table[i] = v.I();
    c.CharSets.Append(cs);
}

// Widths and formats are filled in pairs, width first, for the first count columns; count keeps
// the value the block gave it.
inline void FillColumns(RGridColumns &g, Values &v)
{
    for (int i = 0; i < g.count; ++i) {
        g.widths[i] = v.I();
        g.formats[i] = v.I();
    }
}

// Every built-in state block, each stored field with a value of its own;
// fields a block keeps for its layout only (kinds, first versions, column
// counts) stay as they are.
inline void FillBlocks(Values &v)
{
    // Each block is reached through BuiltIn by its row number and filled in place. The counter
    // moves only for fields that are set, so a field skipped for one kind does not shift the
    // values of later fields.
    RMainWindowState &m = *RStateBlocks::BuiltIn<RMainWindowState>(1);
    // The dock state is stored as bytes, made here from a counter text in Latin-1.
    m.dockState = v.S().toLatin1();
    m.maximised = v.I();
    m.fullScreen = v.I();
    for (int32_t &x : m.rect)
        x = v.I();
    m.insertMode1 = v.I();
    m.insertMode2 = v.I();
    // The two breakpoint entries hold two pairs and one pair, so the count per file is covered
    // along with the values.
    m.breakpoints.push_back({v.S(), {{v.I(), v.I()}, {v.I(), v.I()}}});
    m.breakpoints.push_back({v.S(), {{v.I(), v.I()}}});
    // The layout is marked present with a fixed 1, then gets two files and two windows.
    m.layoutPresent = 1;
    m.layout.currentFile = v.I();
    for (int k = 0; k < 2; ++k) {
        RStoredLayout::File f;
        f.fileName = v.S();
        f.window = v.I();
        f.tabGroup = v.I();
        f.readOnly = v.I();
        f.scrollX = v.L();
        f.scrollY = v.L();
        f.cursorPos = v.L();
        f.selStart = v.L();
        f.selSize = v.L();
        // Adding 0.5 and 0.25 gives fractions a double holds exactly, so a reader that drops the
        // fraction shows.
        f.selColumnStart = v.I() + 0.5;
        f.selColumnSize = v.I() + 0.25;
        f.startingAddress = v.L();
        f.script = v.S();
        f.templateName = v.S();
        f.target = v.S();
        f.syntax = v.S();
        f.highlights = v.S();
        f.active = v.I();
        m.layout.files.push_back(f);
    }
    for (int k = 0; k < 2; ++k) {
        RStoredLayout::Window w;
        w.layoutHorizontal = v.I();
        w.x = v.I();
        w.y = v.I();
        w.width = v.I();
        w.height = v.I();
        w.visible = v.I();
        w.sizes = {v.I(), v.I(), v.I()};
        m.layout.windows.push_back(w);
    }
    m.debuggerEnabled = v.I();

    // Rows 2 and 46 hold the same kind of workspace tree block; filling them in turn gives each
    // its own values.
    for (int row : {2, 46}) {
        RWorkspaceTreeState &s = *RStateBlocks::BuiltIn<RWorkspaceTreeState>(row);
        s.dockable = v.I();
        for (int32_t &x : s.expanded)
            x = v.I();
        for (int32_t &x : s.columnWidths)
            x = v.I();
        s.showPathColumn = v.I();
    }
    {
        RExplorerState &s = *RStateBlocks::BuiltIn<RExplorerState>(3);
        s.dockable = v.I();
        s.directoryHistory = v.SL();
        s.directoryMaximum = v.I();
        s.filterHistory = v.SL();
        s.filterMaximum = v.I();
        s.rootHistory = v.SL();
        s.rootMaximum = v.I();
        for (int32_t &x : s.columnWidths)
            x = v.I();
    }
    RStateBlocks::BuiltIn<ROutputPanelState>(4)->dockable = v.I();
    for (int row = 5; row <= 8; ++row) {
        RResultsPanelState &s = *RStateBlocks::BuiltIn<RResultsPanelState>(row);
        s.dockable = v.I();
        FillColumns(s.columns, v);
        // Panels differ by kind: Inspector panels get no start mode and only Watches panels get
        // showLocals, so those fields keep their values on the other rows.
        if (s.kind != RResultsPanelState::Inspector)
            s.startMode = v.I();
        if (s.kind == RResultsPanelState::Watches)
            s.showLocals = v.I();
        s.selectMode = v.I();
        s.wheelSelects = v.I();
    }
    {
        RExportDialogState &s = *RStateBlocks::BuiltIn<RExportDialogState>(9);
        s.width = v.I();
        s.height = v.I();
        s.fileHistory = v.SL();
        s.fileHistoryMaximum = v.I();
        s.optionsExpanded = v.I();
    }
    {
        RChecksumDialogState &s = *RStateBlocks::BuiltIn<RChecksumDialogState>(10);
        s.rangeMode = v.I();
        s.algorithms = v.I();
        s.ignoreRanges = v.I();
        s.ignoreText = v.S();
        s.width = v.I();
        s.height = v.I();
        s.optionsExpanded = v.I();
        for (int32_t &x : s.customCrc)
            x = v.I();
        for (QString &t : s.crcTexts)
            t = v.S();
    }
    {
        RBaseConverterState &s = *RStateBlocks::BuiltIn<RBaseConverterState>(11);
        for (int32_t &x : s.geometry)
            x = v.I();
        s.visible = v.I();
        s.byteOrder = v.I();
    }
    {
        ROperationDialogState &s = *RStateBlocks::BuiltIn<ROperationDialogState>(12);
        s.operation = v.I();
        s.type = v.I();
        s.base = v.I();
        s.range = v.I();
        s.operand = v.S();
        s.operandStep = v.S();
        s.skipBytes = v.S();
        s.width = v.I();
        s.height = v.I();
        s.optionsExpanded = v.I();
    }
    {
        RHistogramDialogState &s = *RStateBlocks::BuiltIn<RHistogramDialogState>(13);
        s.range = v.I();
        s.dataType = v.I();
        // Bucket, minimum and maximum are filled per index, so the three arrays interleave in the
        // counter.
        for (int i = 0; i < 10; ++i) {
            s.buckets[i] = v.S();
            s.minimums[i] = v.S();
            s.maximums[i] = v.S();
        }
        s.width = v.I();
        s.height = v.I();
        s.optionsExpanded = v.I();
        s.calculateHistogram = v.I();
        s.calculateEntropy = v.I();
        s.blockSize = v.L();
        s.maximumBlocks = v.L();
    }
    {
        RSelectDialogState &s = *RStateBlocks::BuiltIn<RSelectDialogState>(14);
        s.byteValue = v.I();
        // Every slot of every mode row takes a counter value, row by row.
        for (auto &mode : s.modes)
            for (int32_t &x : mode)
                x = v.I();
    }
    {
        RCompareDialogState &s = *RStateBlocks::BuiltIn<RCompareDialogState>(15);
        s.fileA = v.S();
        s.fileB = v.S();
        s.matchCase = v.I();
        s.ignoreWhitespace = v.I();
        s.comparisonType = v.I();
        s.minMatchLength = v.S();
        s.maxLookAhead = v.S();
        s.quickMatch = v.S();
        s.maxOutputRows = v.S();
        s.displayFiles = v.I();
        s.syncScrolling = v.I();
        s.syncResultsScrolling = v.I();
        s.hintCount = v.I();
        s.limitA = v.I();
        s.limitB = v.I();
        s.limitStartA = v.S();
        s.limitSizeA = v.S();
        s.limitStartB = v.S();
        s.limitSizeB = v.S();
        s.width = v.I();
        s.height = v.I();
        s.optionsExpanded = v.I();
    }
    {
        RAddBookmarkState &s = *RStateBlocks::BuiltIn<RAddBookmarkState>(16);
        s.lastType = v.S();
        s.movesWithCaret = v.I();
        s.arraySizes = v.SL();
        s.arraySizesMaximum = v.I();
        s.customColors = v.C();
        s.useCustomColors = v.I();
        s.width = v.I();
        s.height = v.I();
        s.optionsExpanded = v.I();
    }
    {
        RPageSetupState &s = *RStateBlocks::BuiltIn<RPageSetupState>(17);
        s.printerFont = v.S();
        s.bytesPerRow = v.I();
        for (QString &t : s.texts)
            t = v.S();
        for (int32_t &x : s.margins)
            x = v.I();
        s.units = v.I();
        s.orientation = v.I();
        s.headerLine = v.I();
        s.footerLine = v.I();
    }
    {
        RConvertDialogState &s = *RStateBlocks::BuiltIn<RConvertDialogState>(18);
        s.range = v.I();
        s.width = v.I();
        s.height = v.I();
        s.optionsExpanded = v.I();
        s.replacement = v.I();
        for (int32_t &x : s.reserved)
            x = v.I();
        s.includeMark = v.I();
    }
    {
        RPageResultsState &s = *RStateBlocks::BuiltIn<RPageResultsState>(19);
        FillColumns(s.columns, v);
        s.startMode = v.I();
        s.selectMode = v.I();
        s.wheelSelects = v.I();
    }
    {
        ROpenDriveState &s = *RStateBlocks::BuiltIn<ROpenDriveState>(20);
        s.lastDriveName = v.S();
        s.openReadOnly = v.I();
    }
    {
        ROpenProcessState &s = *RStateBlocks::BuiltIn<ROpenProcessState>(21);
        s.sort = v.I();
        s.lastProcessId = v.I();
        s.lastProcessName = v.S();
        s.readOnly = v.I();
        s.writeableOnly = v.I();
        s.customRange = v.I();
        s.selectedHeaps = v.I();
        s.startText = v.S();
        s.sizeText = v.S();
        s.tab = v.I();
        s.width = v.I();
        s.height = v.I();
        s.optionsExpanded = v.I();
        for (int32_t &x : s.columnWidths)
            x = v.I();
        s.startHistory = v.SL();
        s.startHistoryMaximum = v.I();
        s.sizeHistory = v.SL();
        s.sizeHistoryMaximum = v.I();
    }
    {
        RFileBarListState &s = *RStateBlocks::BuiltIn<RFileBarListState>(23);
        // One width and one height for each of the Kinds file bar kinds, width first.
        for (int k = 0; k < RFileBarListState::Kinds; ++k) {
            s.widths[k] = v.I();
            s.heights[k] = v.I();
        }
    }
    {
        RGotoBarState &s = *RStateBlocks::BuiltIn<RGotoBarState>(24);
        for (int i = 0; i < 2; ++i) {
            s.format[i] = v.I();
            s.type[i] = v.I();
        }
        s.hideAfterGoto = v.I();
        s.focusAfterGoto = v.I();
    }
    {
        RSelectBarState &s = *RStateBlocks::BuiltIn<RSelectBarState>(25);
        s.formatText = v.I();
        s.formatHex = v.I();
        s.method = v.I();
    }
    {
        RFindBarState &s = *RStateBlocks::BuiltIn<RFindBarState>(26);
        for (int i = 0; i < 4; ++i) {
            s.findType[i] = v.I();
            s.replaceType[i] = v.I();
        }
        s.findWidth = v.I();
        s.findInWidth = v.I();
        s.fileTypesWidth = v.I();
        s.advancedOptionsExpanded = v.I();
        // The find settings are filled through a reference, so every value lands in the bar block
        // itself.
        RFindSettingsData &f = s.settings;
        f.PadWithZeros = v.I();
        f.ShowAllReplacements = v.I();
        f.MatchCase = v.I();
        f.WholeWord = v.I();
        f.FindAllOccurrences = v.I();
        f.Reserved = v.I();
        f.Down = v.I();
        f.Tolerance = v.S();
        f.Method = v.I();
        f.MaxWildcardLength = v.S();
        f.AllowMultipleFindRanges = v.I();
        f.UseCustomColor = v.I();
        f.CustomColor = v.C();
        f.InAllOpenFiles = v.I();
        f.InCurrentProject = v.I();
        f.IncludeSubdirectories = v.I();
        f.FollowSymbolicLinks = v.I();
        f.AllowWrapping = v.I();
        f.AllowTypeSpecifiers = v.I();
        f.ListAllFiles = v.I();
        f.HideFindBarAfterSearch = v.I();
        f.LimitOccurrences = v.I();
        f.OccurrenceLimit = v.L();
        f.IncrementalSearch = v.I();
        f.QuickFindNextPrevious = v.I();
    }
    {
        RFindStringsState &s = *RStateBlocks::BuiltIn<RFindStringsState>(27);
        s.dialogWidth = v.I();
        s.dialogHeight = v.I();
        s.advancedExpanded = v.I();
        s.minimumLength = v.I();
        s.rangeSelection = v.I();
        s.stringType = v.I();
        s.requireNull = v.I();
        s.charClasses = v.I();
        s.customChars = v.S();
    }
    // Rows 28 and 29 keep plain integer arrays, filled slot by slot.
    for (int32_t &x : RStateBlocks::BuiltIn<RRepositoryDialogState>(28)->values)
        x = v.I();
    for (int32_t &x : RStateBlocks::BuiltIn<ROptionsDialogState>(29)->values)
        x = v.I();
    // Rows 30 to 35 are output grids of different kinds: Histogram grids take widths only, the
    // switch sets just the fields each kind has, and every kind gets selectBy and wheelSelects.
    for (int row = 30; row <= 35; ++row) {
        ROutputGridState &s = *RStateBlocks::BuiltIn<ROutputGridState>(row);
        s.dockable = v.I();
        for (int i = 0; i < s.count; ++i) {
            s.widths[i] = v.I();
            if (s.kind != ROutputGridState::Histogram)
                s.formats[i] = v.I();
        }
        switch (s.kind) {
        case ROutputGridState::Find:
        case ROutputGridState::FindInFiles:
            s.splitter = v.I();
            s.showSizeColumn = v.I();
            s.textAddressFormat = v.I();
            s.hexAddressFormat = v.I();
            break;
        case ROutputGridState::Compare:
            s.splitter = v.I();
            s.sortState = v.I();
            break;
        case ROutputGridState::Histogram:
            s.chartWidth = v.I();
            s.tableWidth = v.I();
            s.sortState = v.I();
            break;
        case ROutputGridState::Checksum:
            s.precision = v.I();
            break;
        case ROutputGridState::Process:
            s.splitter = v.I();
            break;
        }
        s.selectBy = v.I();
        s.wheelSelects = v.I();
    }
    for (int row : {36, 37}) {
        RSingleColumnPanelState &s = *RStateBlocks::BuiltIn<RSingleColumnPanelState>(row);
        s.dockable = v.I();
        s.width = v.I();
    }
    // Rows 39, 43, 45 and 47 are plain integer blocks, filled slot by slot.
    for (int row : {39, 43, 45, 47})
        for (int32_t &x : RStateBlocks::BuiltIn<RIntValuesState>(row)->values)
            x = v.I();
    {
        RQuickWatchState &s = *RStateBlocks::BuiltIn<RQuickWatchState>(40);
        s.width = v.I();
        s.height = v.I();
        FillColumns(s.columns, v);
        s.startMode = v.I();
        s.showLocals = v.I();
        s.selectMode = v.I();
        s.wheelSelects = v.I();
        s.history = v.SL();
        s.historyMaximum = v.I();
    }
    {
        RCharChartState &s = *RStateBlocks::BuiltIn<RCharChartState>(41);
        s.useSharedFont = 1;
        s.sharedFont = v.S();
    }
    {
        // Row 42 is fetched through Get and cast to RVisualizeStateBlock rather than through
        // BuiltIn; its text settings are filled before its hex settings.
        auto *visualize = dynamic_cast<RVisualizeStateBlock *>(RStateBlocks::Get(42));
        FillInterface(*visualize->textSettings, v);
        FillInterface(*visualize->hexSettings, v);
    }
    {
        ROutputDisasmState &s = *RStateBlocks::BuiltIn<ROutputDisasmState>(44);
        s.dockable = v.I();
        FillColumns(s.columns, v);
        for (int32_t &x : s.view)
            x = v.I();
    }
    {
        RProjectFolderState &s = *RStateBlocks::BuiltIn<RProjectFolderState>(48);
        s.width = v.I();
        s.height = v.I();
        s.directoryHistory = v.SL();
        s.directoryMaximum = v.I();
        s.filterHistory = v.SL();
        s.filterMaximum = v.I();
        s.includeSubdirectories = v.I();
    }
    {
        RBeautifyState &s = *RStateBlocks::BuiltIn<RBeautifyState>(49);
        s.width = v.I();
        s.height = v.I();
        for (int32_t &x : s.splitter)
            x = v.I();
        s.optionsExpanded = v.I();
        s.showPreview = v.I();
        s.lastOptionFile = v.S();
        for (QString &t : s.optionTexts)
            t = v.S();
    }
    {
        RSortState &s = *RStateBlocks::BuiltIn<RSortState>(50);
        for (int32_t &x : s.ints)
            x = v.I();
        s.customDelimiter = v.S();
        s.sortField = v.I();
        s.handleQuotes = v.I();
        s.recordSize = v.S();
        s.keyType = v.I();
        s.keyLength = v.S();
        s.keyOffset = v.S();
    }
    {
        RRecoveryDialogState &s = *RStateBlocks::BuiltIn<RRecoveryDialogState>(51);
        s.width = v.I();
        s.height = v.I();
        for (int32_t &x : s.columnWidths)
            x = v.I();
    }
    {
        RThemeState &s = *RStateBlocks::BuiltIn<RThemeState>(52);
        s.name = v.S();
        // Only slots 3 and 300 are set, leaving a gap and a high index among the modified slots;
        // the 64-bit bits take L values.
        s.modifiedSlots[3] = v.I();
        s.modifiedSlots[300] = v.I();
        for (int64_t &x : s.modifiedBits)
            x = v.L();
        s.flags = v.I();
        s.extraFlags = v.I();
        s.styleFlags = v.I();
        s.resetOnSwitch = v.I();
        s.rememberResetChoice = v.I();
        s.customOverrides = {{v.I(), v.I()}, {v.I(), v.I()}};
        s.customBaseName = v.S();
        s.customFileName = v.S();
        s.customFlags = v.I();
        s.customExtraFlags = v.I();
        s.customStyleFlags = v.I();
        // Each call builds one style from 14 draws; in the braced lists below the first style is
        // built first, so it always gets the lower values.
        auto style = [&v]() {
            RThemeStyle t;
            t.name = v.S();
            t.colour = v.C();
            t.modified = v.I();
            t.userDefined = v.I();
            t.light = v.C();
            t.dark = v.C();
            t.defaultLight = v.C();
            t.defaultDark = v.C();
            t.fontFlags = v.I();
            return t;
        };
        s.styles = {style(), style()};
        s.hasCustomStyles = true;
        s.customStyles = {style(), style()};
    }
}

// Two bookmarked files with stored sets of types, constants and nested
// variables.
inline void FillBookmarks(RConfig &c, Values &v)
{
    // Each of the two files gets its own store, so values from one cannot pass for the other.
    for (int k = 0; k < 2; ++k) {
        auto *entry = new RBookmarkFile;
        entry->fileName = v.S();
        entry->colors = v.C();
        auto *store = new RBookmarkStore;
        RBookmarkStore::Type t;
        t.name = v.S();
        t.flags = v.L();
        // These three are narrowed to int16_t, so a draw past 32767 wraps negative, 40007 becoming
        // -25529, and the sign must survive as well.
        t.baseCode = int16_t(v.I());
        t.arraySize = v.I();
        t.readFunction = int16_t(v.I());
        t.writeFunction = int16_t(v.I());
        t.elementSize = v.L();
        RBookmarkStore::Constant scalar;
        scalar.name = v.S();
        scalar.typeIndex = v.I();
        // The two constants have fixed value types 8 and 104 and fixed bytes rather than counter
        // values: eight bytes for the scalar, twelve under a length of 3 for the array.
        scalar.valueType = 8;
        scalar.valueLength = v.I();
        scalar.data = QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
        RBookmarkStore::Constant array;
        array.name = v.S();
        array.typeIndex = v.I();
        array.valueType = 104;
        array.valueLength = 3;
        array.data = QByteArray("abcdefghijkl", 12);
        t.constants = {scalar, array};
        store->types.push_back(t);
        // Each variable takes nine draws: name, position, size, array count, duplicate, flags,
        // type index and a two-part colour.
        auto variable = [&v]() {
            RBookmarkStore::Variable x;
            x.name = v.S();
            x.position = v.L();
            x.size = v.L();
            x.arrayCount = v.L();
            x.duplicate = v.I();
            x.flags = v.L();
            x.typeIndex = int16_t(v.I());
            x.color = v.C();
            return x;
        };
        // The outer variable is drawn before its two members and the flat variable last, so the
        // store holds one nested and one plain variable in a fixed counter order.
        RBookmarkStore::Variable outer = variable();
        outer.members = {variable(), variable()};
        store->variables = {outer, variable()};
        // The store is attached to the entry through set before the entry joins BookmarkFiles.
        entry->set = store;
        c.BookmarkFiles.Append(entry);
    }
}

} // namespace everyfield
