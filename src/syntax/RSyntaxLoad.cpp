// The run-time half of a syntax row: its grammar library, entry function and
// compiled query slots, loaded lazily and reloaded after a refresh.
#include "config/records/RSyntax.h"

#include "base/RResult.h"
#include "base/files/RFolders.h"
#include "base/threads/RMessages.h"
#include "document/RCharSet.h"
#include "syntax/RSyntaxLoad.h"
#include "syntax/RSyntaxQuery.h"

#include <QFileInfo>
#include <QLibrary>
#include <algorithm>
#include <mutex>
#include <oniguruma.h>
#include <quazip/JlCompress.h>

namespace {

QString SyntaxFileNameOnly(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString SyntaxErrorKindText(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("Syntax error");
    case 2:
        return QStringLiteral("Node type error");
    case 3:
        return QStringLiteral("Field error");
    case 4:
        return QStringLiteral("Capture error");
    case 5:
        return QStringLiteral("Structure error");
    case 6:
        return QStringLiteral("Language error");
    default:
        return QStringLiteral("Parse error");
    }
}

} // namespace

QStringList GetGrammarSymbolNames(const QString &libraryPath)
{
    QString base = QFileInfo(libraryPath).fileName();
    const int dot = base.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        base.truncate(dot);
    if (base.startsWith(QLatin1String("lib")) || base.startsWith(QLatin1String("LIB")))
        base = base.mid(3);
    QStringList names;
    const QString prefix = QStringLiteral("tree-sitter-");
    if (!base.startsWith(prefix)) {
        names << QString(base).replace(QLatin1Char('-'), QLatin1Char('_'));
        return names;
    }
    QString n = base.mid(prefix.size());
    const QString ts = QStringLiteral("tree_sitter_");
    names << ts + n << ts + QLatin1Char('_') + n;
    if (n.contains(QLatin1Char('-'))) {
        n.replace(QLatin1Char('-'), QLatin1Char('_'));
        names << ts + n << ts + QLatin1Char('_') + n;
    }
    if (!n.isEmpty()) {
        n[0] = n[0].toUpper();
        names << ts + n << ts + n.toUpper();
    }
    return names;
}

QString ExpandGrammarLibraryPath(const QString &libraryFile)
{
    QString path = RSyntax::ExpandPath(libraryFile);
    // A bare name is looked for in the grammar folder only, never on the
    // system's library path.
    if (!path.isEmpty() && !path.contains(QLatin1Char('/')))
        path = RSyntax::ExpandPath(GetTreeSitterDir()) + path;
    return path;
}

// The grammar library of a row. The program's own language parses with the
// C/C++ grammar; configurations written before it named one leave it empty.
QString GrammarLibraryOf(const RSyntax *row)
{
    if (row->LibraryFile.isEmpty() && row->InjectionName == QLatin1String("orvo"))
        return QStringLiteral("($SYNTAX_DLL_DIR)/libtree-sitter-cpp.so");
    return row->LibraryFile;
}

int LoadGrammarLibrary(RSyntax *row)
{
    // The window's load and a parse thread's first block may ask at once:
    // one loads, the other finds the function stored. Two concurrent loads
    // would open the library twice and leave Qt's record of it behind.
    static std::mutex loading;
    std::lock_guard<std::mutex> guard(loading);
    if (row->Run.LanguageFunction.load())
        return 0;
    const QString path = ExpandGrammarLibraryPath(GrammarLibraryOf(row));
    QLibrary library(path);
    if (path.isEmpty() || !library.load())
        return R_LIBRARY_LOAD_FAILED;
    for (const QString &name : GetGrammarSymbolNames(path)) {
        if (auto fn = reinterpret_cast<RSyntaxRunState::LanguageFn>(
                library.resolve(name.toLatin1().constData()))) {
            // Refuse grammars of a layout this runtime cannot read, before a
            // parser or a query ever sees them.
            const TSLanguage *language = fn();
            const uint32_t version = language ? ts_language_version(language) : 0;
            if (version < TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION ||
                version > TREE_SITTER_LANGUAGE_VERSION)
                return R_LIBRARY_VERSION - int(version);
            row->Run.LanguageFunction.store(fn);
            return 0;
        }
    }
    return R_LIBRARY_NO_ENTRY; // the library object goes, the library stays loaded
}

bool ExtractFromTreeSitterZip(RSyntax *row)
{
    const QString path = RSyntax::ExpandPath(row->SyntaxFile);
    if (path.isEmpty())
        return false;
    if (QFileInfo::exists(path))
        return true;
    const QString zip = GetProgramDataDir(true) + QStringLiteral("tree-sitter.zip");
    if (QFileInfo::exists(zip))
        JlCompress::extractFile(zip, SyntaxFileNameOnly(path), path);
    return QFileInfo::exists(path);
}

QString RSyntax::ExpandPath(const QString &path)
{
    QString out;
    if (ExpandPathVariables(path, out) != 0)
        return QString();
    return out;
}

int RSyntax::CheckGrammarFiles()
{
    if (Run.LanguageFunction.load())
        return 0;
    const QString name = PlainName();
    const QString library = ExpandGrammarLibraryPath(GrammarLibraryOf(this));
    if (library.isEmpty() || !QFileInfo(library).isFile()) {
        // A built-in row whose grammar this build does not ship: the row
        // stays on offer, and saying so beats naming a missing file.
        const QString configured = GrammarLibraryOf(this);
        if (IsBuiltIn() && (configured.isEmpty() ||
                            configured.startsWith(QLatin1String("($SYNTAX_DLL_DIR)")) ||
                            !configured.contains(QLatin1Char('/')))) {
            ShowStatusWarning(
                QStringLiteral("No grammar for '%1' in this build; the file stays plain.").arg(name),
                -1, 0);
            return -1;
        }
        ShowStatusWarning(QStringLiteral("Error in syntax '%1'. DLL '%2' not found.")
                              .arg(name, SyntaxFileNameOnly(library.isEmpty() ? LibraryFile
                                                                               : library)),
                          -1, 0);
        return -1;
    }
    const int r = LoadGrammarLibrary(this);
    if (r == R_LIBRARY_LOAD_FAILED) {
        ShowStatusWarning(
            QStringLiteral("Error in syntax '%1'. DLL '%2' could not be loaded (check 32 vs 64 bit).")
                .arg(name, SyntaxFileNameOnly(library)),
            -1, 0);
        return -1;
    }
    if (r <= R_LIBRARY_VERSION) {
        ShowStatusWarning(QStringLiteral("Error in syntax '%1'. DLL '%2' has grammar version %3; "
                                         "versions 13 to 14 are supported.")
                              .arg(name, SyntaxFileNameOnly(library))
                              .arg(R_LIBRARY_VERSION - r),
                          -1, 0);
        return -1;
    }
    if (r < 0) {
        const QStringList names = GetGrammarSymbolNames(library);
        ShowStatusWarning(QStringLiteral("Error in syntax '%1'. Function '%2' not found in '%3'.")
                              .arg(name, names.value(0), SyntaxFileNameOnly(library)),
                          -1, 0);
        return -1;
    }
    if (!ExtractFromTreeSitterZip(this)) {
        ShowStatusWarning(QStringLiteral("Error in syntax '%1'. File '%2' not found.")
                              .arg(name, SyntaxFileNameOnly(ExpandPath(SyntaxFile))),
                          -1, 0);
        return -1;
    }
    return 0;
}

const TSLanguage *RSyntax::GetLanguage()
{
    RSyntaxRunState::LanguageFn fn = Run.LanguageFunction.load();
    if (!fn && LoadGrammarLibrary(this) == 0)
        fn = Run.LanguageFunction.load();
    return fn ? fn() : nullptr;
}

void RSyntax::Unload()
{
    RWriteLocker guard(Run.Lock.get());
    for (auto &slot : Run.Slots)
        delete slot.exchange(nullptr);
}

namespace {

// Compiles one section into its slot; false on a compile error (reported).
bool CompileSyntaxSection(RSyntax *row, const std::vector<QByteArray> &texts, const char *section,
                          int kind)
{
    std::vector<RSyntaxSectionPiece> pieces;
    int length = 0;
    const QByteArray text = ExtractQuerySection(section, texts, &length, pieces);
    if (text.isEmpty())
        return true;
    auto *query = new RSyntaxQuery(kind, row);
    uint32_t offset = 0;
    int errorKind = 0;
    if (query->Compile(text.constData(), uint32_t(text.size()), &offset, &errorKind) != 0) {
        // Offsets count bytes of the section; the message gives the file's.
        // One at the section's end (an unclosed pattern) is still inside
        // this section, not at that offset of the file's start.
        Rint64 fileOffset = std::min<Rint64>(offset, text.size());
        if (!pieces.empty())
            fileOffset += pieces.front().Offset;
        row->Run.Slots[kind].store(query);
        const QString path = RSyntax::ExpandPath(row->SyntaxFile);
        Rint64 line = 0;
        Rint64 column = 0;
        QString where = QStringLiteral("byte %1").arg(fileOffset);
        if (RSyntaxHooks::LocateInOpenFile &&
            RSyntaxHooks::LocateInOpenFile(path, fileOffset, &line, &column))
            where = QStringLiteral("line %1(%2)").arg(line).arg(column);
        ShowStatusWarning(QStringLiteral("Error in syntax '%1' at %2: %3.")
                              .arg(SyntaxFileNameOnly(path), where, SyntaxErrorKindText(errorKind)),
                          -1, 0);
        return false;
    }
    query->BuildCaptureStyles();
    row->Run.Slots[kind].store(query);
    return true;
}

} // namespace

int RSyntax::Load()
{
    if (NeedsLoad == 0)
        return 0;
    // One loader at a time; a re-entry (or a second thread) fails at once
    // instead of waiting on the lock it may already hold.
    if (!Loading.CompareExchange(0, 1))
        return -1;
    if (NeedsLoad == 0) {
        Loading = 0;
        return 0;
    }
    RWriteLocker guard(Run.Lock.get());
    for (auto &slot : Run.Slots)
        delete slot.exchange(nullptr);
    if (CheckGrammarFiles() != 0 || !GetLanguage()) {
        Loading = 0;
        return -1;
    }
    std::vector<QByteArray> texts;
    if (ReadQueryFile(SyntaxFile, texts) != 0) {
        Loading = 0;
        return -1;
    }
    static const struct
    {
        const char *section;
        int kind;
    } kSections[] = {
        {nullptr, Highlights}, {"injection", Injection}, {"match", Match}, {"fold", Fold}};
    for (const auto &s : kSections)
        if (!CompileSyntaxSection(this, texts, s.section, s.kind))
            break;
    NeedsLoad = 0;
    Loading = 0;
    return 0;
}

bool RSyntax::MatchesIdRegex(const void *bytes, Rint64 length, int charSet, bool bigEndian) const
{
    if (IdRegex.isEmpty() || !bytes)
        return false;
    static std::once_flag once;
    std::call_once(once, [] { onig_initialize(nullptr, 0); });
    QByteArray pattern = IdRegex.toUtf8();
    OnigEncoding encoding = ONIG_ENCODING_ASCII;
    if (RCharSet *set = charSet >= 0 ? GetCharSet(charSet) : nullptr) {
        pattern = set->FromUnicode(bigEndian ? 1 : 0, IdRegex.constData(), int(IdRegex.size()));
        if (OnigEncodingTypeST *e = set->GetRegexEncoding(bigEndian))
            encoding = e;
    }
    OnigRegex regex = nullptr;
    OnigErrorInfo info;
    const auto *p = reinterpret_cast<const OnigUChar *>(pattern.constData());
    if (onig_new(&regex, p, p + pattern.size(), ONIG_OPTION_NONE, encoding, ONIG_SYNTAX_ONIGURUMA,
                 &info) != ONIG_NORMAL)
        return false;
    const auto *s = static_cast<const OnigUChar *>(bytes);
    const int r = onig_search(regex, s, s + length, s, s + length, nullptr, ONIG_OPTION_NONE);
    onig_free(regex);
    return r == 0;
}
