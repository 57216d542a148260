// The built-in contents of the settings lists.
#include "config/RDefaultLists.h"

#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RConverter.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RHighlight.h"
#include "config/records/RSyntax.h"
#include "config/records/RToolBarInfo.h"

#include <QKeySequence>
#include <QStandardPaths>

namespace RDefaultListsImpl {

// The list owns its items. Each one is deleted as T before the list is cleared, so T must be the
// type that was actually stored in it.
template<class T> void EmptyList(RList &list)
{
    for (int i = 0; i < list.Count; ++i)
        delete static_cast<T *>(list.Items[i]);
    list.Clear();
}

// A theme hook, when set, supplies the colour pair for R_DEFAULT_HIGHLIGHT_SLOT. Otherwise a fixed
// pair is used.
RColor HighlightColors()
{
    if (RDefaultListHooks::ThemeColorPair)
        return RDefaultListHooks::ThemeColorPair(R_DEFAULT_HIGHLIGHT_SLOT);
    return RColor(R_COLOR_NONE, int32_t(0xC0FFFF)); // light yellow until a theme is there
}

// Builds a highlight with one entry: text is the range expression and colors the pair it is drawn
// in. The list takes ownership.
void AddHighlightRow(RList &list, const char *name, int32_t id, const char *text,
                     const RColor &colors)
{
    RHighlight *h = new RHighlight;
    h->name = QString::fromLatin1(name);
    h->id = id;
    h->AddEntry(QString::fromLatin1(text), colors);
    list.Append(h);
}

// One row of the syntax table. The grammar library is optional; the query
// file is named after the language (the program's own language parses
// with the C/C++ grammar under its own queries).
void AddSyntaxRow(RList &list, const char *menuText, int32_t id, const char *masks,
                  int32_t recentOrder, const char *language, const char *grammar,
                  const char *category, int32_t beautifier)
{
    RSyntax *s = new RSyntax;
    s->MenuText = QString::fromLatin1(menuText);
    s->SetId(id);
    s->Masks = QString::fromLatin1(masks);
    s->LegacyKind = recentOrder; // the row's recent-use order
    // The library path is set only for a nonempty grammar; otherwise LibraryFile keeps its
    // default. For example, grammar "cpp" gives "($SYNTAX_DLL_DIR)/libtree-sitter-cpp.so".
    if (grammar && *grammar)
        s->LibraryFile = QStringLiteral("($SYNTAX_DLL_DIR)/libtree-sitter-") +
                         QString::fromLatin1(grammar) + QStringLiteral(".so");
    // The query file sits under the syntax folder variable and is named after the language, which
    // also becomes the injection name.
    s->SyntaxFile = QStringLiteral("($SYNTAX_DIR)/") + QString::fromLatin1(language) +
                    QStringLiteral(".syntaxorvo");
    s->InjectionName = QString::fromLatin1(language);
    s->EditAs = QString::fromLatin1(category);
    s->Beautifier = beautifier;
    list.Append(s);
}

// The name is decoded as UTF-8 and the masks as Latin-1. The caller owns the result until it
// appends it.
RFileInterface *NewInterface(const char *name, const char *masks, int32_t id)
{
    RFileInterface *fi = new RFileInterface;
    fi->name = QString::fromUtf8(name);
    fi->fileMasks = QString::fromLatin1(masks);
    fi->id = id;
    return fi;
}

// kind 0 selects the template rows and kind 1 the script rows, and the same value picks the type
// EmptyList deletes as. Rows install in table order, each with its finalFlag.
void InstallDefaultFiles(RConfig &config, RList &list, int kind, bool emptyFirst, bool recordNames)
{
    static const struct
    {
        int kind;
        const char *fileName;
        int finalFlag;
    } kFiles[] = {
        {0, "BMP.bt", 1},
        {0, "WAV.bt", 1},
        {0, "ZIP.bt", 1},
        {0, "Orvo.bt", 1},
        {0, "CPP.bt", 0},
        {0, "PHP.bt", 0},
        {0, "XML.bt", 0},
        {0, "HTML.bt", 0},
        {1, "Randomize.1sc", 0},
        {1, "IsASCII.1sc", 0},
        {1, "MultiplePaste.1sc", 0},
        {1, "SplitFile.1sc", 0},
        {1, "JoinFile.1sc", 0},
    };
    if (emptyFirst) {
        if (kind == 0)
            EmptyList<RTemplateEntry>(list);
        else
            EmptyList<RScriptRecord>(list);
    }
    // Without the hook, nothing is added, and a list emptied above stays empty.
    if (!RDefaultListHooks::InstallByName)
        return; // no repository to install from
    for (const auto &row : kFiles) {
        if (row.kind != kind)
            continue;
        // With recordNames set, the hook receives config.UpgradeInstalledNames; otherwise it
        // receives a null pointer.
        RDefaultListHooks::InstallByName(kind, QString::fromLatin1(row.fileName), list,
                                         recordNames ? &config.UpgradeInstalledNames : nullptr,
                                         row.finalFlag);
    }
}

} // namespace RDefaultListsImpl

// Clears the six folder settings, then rebuilds every list. Templates and scripts are emptied
// first and their names are not recorded.
void RConfig::SetDefaultLists()
{
    TemplateDirectory.clear();
    ScriptDirectory.clear();
    TemplateRepositoryDirectory.clear();
    ScriptRepositoryDirectory.clear();
    SyntaxDirectory.clear();
    SyntaxLibraryDirectory.clear();
    SetDefaultHighlights(Highlights);
    SetDefaultSyntaxes(Syntaxes);
    SetDefaultInterfaces(FileInterfaces);
    InstallDefaultTemplates(Templates, true, false);
    InstallDefaultScripts(Scripts, true, false);
    SetDefaultConverters(Converters);
    SetDefaultExternalTools(ExternalTools);
    SetDefaultShortcuts(Shortcuts);
    SetDefaultToolbars(Toolbars);
    SetDefaultMenus(CustomMenus);
    SetDefaultCharSets(CharSets);
    SetDefaultNewFileTypes(NewFileTypes);
}

// The four fixed rows take ids 1 to 4 and share one colour pair. AddZerosHighlight then adds id 5.
void RConfig::SetDefaultHighlights(RList &list)
{
    RDefaultListsImpl::EmptyList<RHighlight>(list);
    const RColor colors = RDefaultListsImpl::HighlightColors();
    // The first text holds the escapes backslash-r and backslash-n as written.
    RDefaultListsImpl::AddHighlightRow(list, "&Linefeed Characters", 1, "'\\r', '\\n'", colors);
    RDefaultListsImpl::AddHighlightRow(list, "&Alphanumeric Characters", 2,
                                       "'a'..'z', 'A'..'Z', '0'..'9'", colors);
    RDefaultListsImpl::AddHighlightRow(list, "&Control Characters", 3, "0..31,127", colors);
    RDefaultListsImpl::AddHighlightRow(list, "N&on-ASCII Characters", 4, "128..255", colors);
    AddZerosHighlight(list);
}

// Compares names with ampersands removed, so "&Zeros" matches "Zeros", and an existing "Zero" row
// also counts. Calling this again on the same list adds nothing.
void RConfig::AddZerosHighlight(RList &list)
{
    for (int i = 0; i < list.Count; ++i) {
        const QString name = StripAmpersands(list.At<RHighlight>(i)->name);
        if (name == QLatin1String("Zeros") || name == QLatin1String("Zero"))
            return;
    }
    RDefaultListsImpl::AddHighlightRow(list, "&Zeros", 5, "0",
                                       RDefaultListsImpl::HighlightColors());
}

// The row order becomes the list order, and ids follow no sequence. The recent column is nonzero
// only for the C/C++, HTML, PHP and XML rows, valued 1 to 4. JSON5 and Matlab have no masks, and a
// beautifier of -1 appears on most rows.
void RConfig::SetDefaultSyntaxes(RList &list)
{
    RDefaultListsImpl::EmptyList<RSyntax>(list);
    static const struct
    {
        const char *menu;
        int32_t id;
        const char *masks;
        int32_t recent;
        const char *language;
        const char *grammar;
        const char *category;
        int32_t beautifier;
    } kRows[] = {
        {"&Orvo", 2, "*.bt,*.1sc", 0, "orvo", "cpp", "", 0},
        {"&Ada", 6, "*.adb,*.ads", 0, "ada", "ada", "Code", -1},
        {"&ASM", 7, "*.s,*.asm", 0, "asm", "asm", "Code", -1},
        {"&Bash", 8, "*.sh,*.bash", 0, "bash", "bash", "Code", -1},
        {"&C/C++", 1, "*.cpp,*.c,*.h,*.hpp,*.cxx,*.cc", 1, "cpp", "cpp", "Code", 0},
        {"&Common Lisp", 10, "*.lisp", 0, "commonlisp", "commonlisp", "Code", -1},
        {"&CSS", 12, "*.css", 0, "css", "css", "Code", -1},
        {"&C#", 11, "*.cs", 0, "c-sharp", "c-sharp", "Code", 1},
        {"&D", 13, "*.d,*.dd", 0, "d", "d", "Code", -1},
        {"&Dart", 14, "*.dart", 0, "dart", "dart", "Code", -1},
        {"&Elixir", 15, "*.ex,*.exs", 0, "elixir", "elixir", "Code", -1},
        {"&Fortran", 16, "*.F90,*.f90,*.f,*.f77,*.f95", 0, "fortran", "fortran", "Code", -1},
        {"&GLSL", 17, "*.vert,*.frag,*.vsh,*.fsh,*.glsl", 0, "glsl", "glsl", "Code", -1},
        {"&Go", 18, "*.go", 0, "go", "go", "Code", -1},
        {"&Haskell", 19, "*.hs", 0, "haskell", "haskell", "Code", -1},
        {"&HTML", 3, "*.html,*.htm,*.xhtml,*.xht,*.shtml", 2, "html", "html", "Tagged", 2},
        {"&Java", 20, "*.java", 0, "java", "java", "Code", 3},
        {"&JavaScript", 21, "*.js", 0, "javascript", "javascript", "Code", 4},
        {"&JSON", 22, "*.json", 0, "json", "json", "Tagged", 5},
        {"&JSON5", 23, "", 0, "json5", "json5", "Tagged", 5},
        {"&Julia", 24, "*.jl", 0, "julia", "julia", "Code", -1},
        {"&Kotlin", 25, "*.kt,*.kts", 0, "kotlin", "kotlin", "Code", -1},
        {"&Latex", 26, "*.tex,*.sty,*.cls,*.aux", 0, "latex", "latex", "Code", -1},
        {"&LLVM", 27, "*.llvm,*.ll", 0, "llvm", "llvm", "Code", -1},
        {"&Lua", 28, "*.lua", 0, "lua", "lua", "Code", -1},
        {"&Make", 29, "makefile,Makefile,MAKEFILE,GNUmakefile,*.mk,*.mak,*.dsp", 0, "make", "make",
         "Code", -1},
        {"&Markdown", 30, "*.md,*.markdown", 0, "markdown", "markdown", "Text", -1},
        {"&Matlab", 31, "", 0, "matlab", "matlab", "Code", -1},
        {"&Objective-C", 32, "*.m", 0, "objc", "objc", "Code", 6},
        {"&OCaml", 33, "*.ml,*.mli", 0, "ocaml", "ocaml", "Code", -1},
        {"&Pascal", 34, "*.pas,*.pp,*.lpr", 0, "pascal", "pascal", "Code", -1},
        {"&Perl", 35, "*.pl,*.pm", 0, "perl", "perl", "Code", -1},
        {"&PHP", 4, "*.php", 3, "php", "php", "Code", -1},
        {"&Powershell", 36, "*.ps1,*.psm1", 0, "powershell", "powershell", "Code", -1},
        {"&Python", 37, "*.py", 0, "python", "python", "Code", -1},
        {"&R", 38, "*.r", 0, "r", "r", "Code", -1},
        {"&Ruby", 39, "*.rb", 0, "ruby", "ruby", "Code", -1},
        {"&Rust", 40, "*.rs", 0, "rust", "rust", "Code", -1},
        {"&Scala", 41, "*.scala,*.sbt", 0, "scala", "scala", "Code", -1},
        {"&Scheme", 42, "*.scm,*.ss", 0, "scheme", "scheme", "Code", -1},
        {"&Sql", 43, "*.sql", 0, "sql", "sql", "Code", -1},
        {"&Swift", 44, "*.swift", 0, "swift", "swift", "Code", -1},
        {"&Syntaxorvo", 45, "*.syntaxorvo,*.scm", 0, "syntaxorvo", "syntaxorvo", "Code", -1},
        {"&TypeScript", 46, "*.ts,*.tsx", 0, "typescript", "typescript", "Code", 4},
        {"&XML", 5, "*.xml,*.xsl,*.xslt", 4, "xml", "xml", "Tagged", 7},
        {"&YAML", 47, "*.yml,*.yaml", 0, "yaml", "yaml", "Tagged", -1},
        {"&Zig", 48, "*.zig", 0, "zig", "zig", "Code", -1},
    };
    // Each row becomes a new RSyntax appended in table order.
    for (const auto &r : kRows)
        RDefaultListsImpl::AddSyntaxRow(list, r.menu, r.id, r.masks, r.recent, r.language,
                                        r.grammar, r.category, r.beautifier);
}

// The ids set here are the ones SetDefaultNewFileTypes refers to: 0 Text, 1 Hex, 3 Unicode, 6
// Code, 7 UTF-8 and 11 Tagged.
void RConfig::SetDefaultInterfaces(RList &list)
{
    RDefaultListsImpl::EmptyList<RFileInterface>(list);

    RFileInterface *fi = RDefaultListsImpl::NewInterface("&Text", "", 0);
    fi->standard = 1;
    fi->charSet = 20;
    fi->wordWrapMode = 0;
    SetTextInterfaceDefaults(fi);
    list.Append(fi);

    fi = RDefaultListsImpl::NewInterface("&Hex", "*.bin", 1);
    fi->standard = 1;
    fi->textMode = 0;
    SetHexInterfaceDefaults(fi);
    list.Append(fi);

    // The mask follows the id: -100 gets "*.1sc" and -200 gets "*.bt".
    for (const auto &row : {std::pair<const char *, int32_t>("&Script", -100),
                            std::pair<const char *, int32_t>("&Template", -200)}) {
        fi = RDefaultListsImpl::NewInterface(row.first, row.second == -100 ? "*.1sc" : "*.bt",
                                             row.second);
        fi->charSet = 20;
        fi->legacyKind = 2;
        SetTextInterfaceDefaults(fi);
        list.Append(fi);
    }

    fi = RDefaultListsImpl::NewInterface("E&BCDIC", "", 2);
    fi->charSet = 3;
    SetTextInterfaceDefaults(fi);
    list.Append(fi);

    fi = RDefaultListsImpl::NewInterface("&Unicode", "", 3);
    fi->charSet = 4;
    fi->standard = 1;
    SetTextInterfaceDefaults(fi);
    list.Append(fi);

    // These masks match names of the form "Drive X:" rather than file extensions.
    fi = RDefaultListsImpl::NewInterface("D&rive", "Drive *:*,Physical Drive *:*", 4);
    fi->sectorLinesShown = 1;
    fi->textMode = 0;
    SetHexInterfaceDefaults(fi);
    list.Append(fi);

    fi = RDefaultListsImpl::NewInterface("&Process", "Process:*", 5);
    fi->textMode = 0;
    SetHexInterfaceDefaults(fi);
    list.Append(fi);

    // Interface masks are separated by semicolons, unlike the comma-separated syntax masks.
    fi = RDefaultListsImpl::NewInterface(
        "&Code", "*.cpp;*.c;*.h;*.hpp;*.cxx;*.php;*.sql;*.js;*.css;*.sh;*.java;*.py;*.pl;*.cs", 6);
    fi->standard = 1;
    fi->charSet = 20;
    fi->legacyKind = 1;
    SetTextInterfaceDefaults(fi);
    list.Append(fi);

    AddUtf8AndBinaryInterfaces(list);
    AddTaggedInterface(list);
}

// Both entries are placed by the name of an existing entry, so "&Unicode" and "&Hex" must keep
// these exact names.
void RConfig::AddUtf8AndBinaryInterfaces(RList &list)
{
    RFileInterface *utf8 = RDefaultListsImpl::NewInterface("UTF-&8", "", 7);
    utf8->charSet = 20;
    utf8->standard = 1;
    SetTextInterfaceDefaults(utf8);
    InsertInterfaceAfter(list, utf8, QStringLiteral("&Unicode"));

    RFileInterface *binary = RDefaultListsImpl::NewInterface("B&inary", "", 8);
    binary->textMode = 0;
    binary->bytesPerLine = 8;
    binary->leftArea = 3;
    SetHexInterfaceDefaults(binary);
    InsertInterfaceAfter(list, binary, QStringLiteral("&Hex"));
}

// Only entries named "&C/C++" are marked standard. The list SetDefaultInterfaces builds has none,
// so there this loop changes nothing.
void RConfig::AddTaggedInterface(RList &list)
{
    for (int i = 0; i < list.Count; ++i) {
        RFileInterface *fi = list.At<RFileInterface>(i);
        if (fi->name == QLatin1String("&C/C++"))
            fi->standard = 1;
    }
    // Tagged takes id 11 with two-column tab and indent sizes, and is appended at the end.
    RFileInterface *fi = RDefaultListsImpl::NewInterface(
        "Ta&gged", "*.xml;*.xsl;*.xslt;*.html;*.htm;*.xhtml;*.xht", 11);
    fi->standard = 1;
    fi->legacyKind = 5;
    fi->charSet = 20;
    fi->beautifierIndex = 7;
    fi->tabSize = 2;
    fi->indentSize = 2;
    SetTextInterfaceDefaults(fi);
    list.Append(fi);
}

void RConfig::InstallDefaultTemplates(RList &list, bool emptyFirst, bool recordNames)
{
    RDefaultListsImpl::InstallDefaultFiles(*this, list, 0, emptyFirst, recordNames);
}

void RConfig::InstallDefaultScripts(RList &list, bool emptyFirst, bool recordNames)
{
    RDefaultListsImpl::InstallDefaultFiles(*this, list, 1, emptyFirst, recordNames);
}

// Every converter gets mode 1. The unicodeMode runs 0, 0, 1, 2 in row order.
void RConfig::SetDefaultConverters(RList &list)
{
    RDefaultListsImpl::EmptyList<RConverter>(list);
    static const struct
    {
        const char *name;
        int32_t unicodeMode;
    } kRows[] = {{"&ASCII to EBCDIC", 0},
                 {"&EBCDIC to ASCII", 0},
                 {"A&SCII to UNICODE", 1},
                 {"&UNICODE to ASCII", 2}};
    for (const auto &row : kRows) {
        RConverter *c = new RConverter;
        c->name = QString::fromLatin1(row.name);
        c->mode = 1;
        c->unicodeMode = row.unicodeMode;
        list.Append(c);
    }
}

void RConfig::SetDefaultExternalTools(RList &list)
{
    RDefaultListsImpl::EmptyList<RExternalProgram>(list);
    // The file's default application and the desktop's text editor, each
    // offered only when its program is installed: an entry that cannot
    // start would fail on first use. The program's own calculator is in
    // the Tools menu already.
    static const char *const kRows[][3] = {
        {"Open With Default Application...", "xdg-open", "%f"},
        {"Text Editor...", "gnome-text-editor", "%f"},
        {"Text Editor...", "gedit", "%f"},
        {"Text Editor...", "kate", "%f"},
        {"Text Editor...", "mousepad", "%f"},
    };
    // Names already added are skipped, so the first text editor found on the search path wins. If
    // both gedit and kate are installed, only gedit is listed.
    QStringList names;
    for (const auto &row : kRows) {
        const QString name = QString::fromLatin1(row[0]);
        if (names.contains(name) ||
            QStandardPaths::findExecutable(QString::fromLatin1(row[1])).isEmpty())
            continue;
        names << name;
        RExternalProgram *e = new RExternalProgram;
        e->name = QString::fromLatin1(row[0]);
        e->command = QString::fromLatin1(row[1]);
        e->arguments = QString::fromLatin1(row[2]);
        list.Append(e);
    }
}

// Every existing record is marked first. Each default below then clears the mark on its own
// record, so only records not named in the table keep resetMark 1, and none is deleted here.
void RConfig::SetDefaultShortcuts(RList &list)
{
    for (int i = 0; i < list.Count; ++i)
        list.At<RShortcutRecord>(i)->resetMark = 1;
    const struct
    {
        const char *name;
        QKeySequence keys;
    } kRows[] = {
        {"New &Text File", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"New &Hex File", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
    };
    for (const auto &row : kRows) {
        const QString name = QString::fromLatin1(row.name);
        RShortcutRecord *s = nullptr;
        // A match needs both the command name and the R_SHORTCUT_NEWFILE kind. These names are the
        // same as the first two new-file types.
        for (int i = 0; i < list.Count && !s; ++i) {
            RShortcutRecord *r = list.At<RShortcutRecord>(i);
            if (r->command == name && r->kind == R_SHORTCUT_NEWFILE)
                s = r;
        }
        if (!s) {
            s = new RShortcutRecord;
            list.Append(s);
        }
        // The keys are stored in the platform's native text, both as the current keys and as the
        // defaults.
        const QString text = row.keys.toString(QKeySequence::NativeText);
        s->resetMark = 0;
        s->command = name;
        s->kind = R_SHORTCUT_NEWFILE;
        s->keys = text;
        s->defaultKeys = text;
    }
}

// Builds one entry per index from 0 to R_DEFAULT_TOOLBAR_COUNT - 1 through AddToolbarInfo.
void RConfig::SetDefaultToolbars(RList &list)
{
    RDefaultListsImpl::EmptyList<RToolBarInfo>(list);
    for (int i = 0; i < R_DEFAULT_TOOLBAR_COUNT; ++i)
        AddToolbarInfo(list, i);
}

// Without the hook, the menu keeps whatever its default construction gives it, and the entry is
// still appended.
void RConfig::SetDefaultMenus(RList &list)
{
    RDefaultListsImpl::EmptyList<RCustomMenu>(list);
    RCustomMenu *menu = new RCustomMenu;
    menu->name = QStringLiteral("Editor Right-Click Menu");
    if (RDefaultListHooks::EditorContextMenu)
        menu->menu = RDefaultListHooks::EditorContextMenu();
    list.Append(menu);
}

void RConfig::SetDefaultCharSets(RList &list)
{
    RDefaultListsImpl::EmptyList<RCharSetRecord>(list);
    AppendDefaultCharSets(&list);
}

// interfaceId points at the interface ids above, and syntax points at the syntax ids: 1 C/C++, 3
// HTML, 4 PHP, 5 XML. A syntax of 0 matches no default syntax row.
void RConfig::SetDefaultNewFileTypes(RList &list)
{
    RDefaultListsImpl::EmptyList<RNewFileType>(list);
    static const struct
    {
        const char *name;
        int32_t interfaceId;
        int32_t syntax;
    } kRows[] = {
        {"New &Text File", 0, 0},  {"New &Hex File", 1, 0},   {"New &Unicode File", 3, 0},
        {"New UTF-&8 File", 7, 0}, {"New &C/C++ File", 6, 1}, {"New HT&ML File", 11, 3},
        {"New PHP File", 6, 4},    {"New &XML File", 11, 5},
    };
    for (const auto &row : kRows)
        list.Append(new RNewFileType(QString::fromLatin1(row.name), row.interfaceId, row.syntax));
}
