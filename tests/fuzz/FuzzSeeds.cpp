// Writes the seed corpora of the fuzz harnesses with the program's own
// writers, plus the language cases and the hostile fixtures of the tests:
//   orvo_fuzz_seeds CORPUS-FOLDER TESTS-FOLDER
// Each harness gets CORPUS-FOLDER/<harness>/; existing files stay, so a
// corpus grown by earlier runs is kept.
#include "FuzzSupport.h"

#include "analysis/RByteSource.h"
#include "analysis/RCompare.h"
#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "config/RConfigFile.h"
#include "config/RTemplateEntry.h"
#include "config/records/RConverter.h"
#include "document/RCharSet.h"
#include "io/RExport.h"
#include "io/RIoStreams.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdio>

namespace {

// The absolute corpus root, set in main before any seed writer runs.
QString gCorpus;

// Creates CORPUS/<harness>/ as needed and overwrites a seed with the same name. A failed open or
// short write is only reported, and the run goes on.
void Seed(const char *harness, const QString &name, const QByteArray &bytes)
{
    const QString folder = gCorpus + QLatin1Char('/') + QLatin1String(harness);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fprintf(stderr, "cannot write seed %s/%s\n", harness, qPrintable(name));
}

// Copies a file written elsewhere into the corpus. An empty read, from a missing or empty file,
// writes no seed. prefix goes before the bytes, such as a one-byte mode.
void SeedFile(const char *harness, const QString &name, const QString &path,
              const QByteArray &prefix = QByteArray())
{
    const QByteArray bytes = orvofuzz::Read(path);
    if (!bytes.isEmpty())
        Seed(harness, name, prefix + bytes);
}

// Gives deterministic bytes. With seed 1 the first bytes are 13, 20, 27. At i = 256, 7*256 wraps
// to 0 and i/256 adds 1, giving 14, so each 256-byte block is shifted by one.
QByteArray Pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed * 13 + i / 256) & 0xFF);
    return bytes;
}

// Writes two configs, one plain and one after SetDefaultLists. Each goes to a scratch path from
// orvofuzz::Path and is then copied into the corpus.
void ConfigSeeds()
{
    RConfig plain;
    plain.ConfigFileName = orvofuzz::Path(QStringLiteral("plain.cfg"));
    RConfigFile::Write(plain);
    SeedFile("fuzz_config_file", QStringLiteral("plain.cfg"), plain.ConfigFileName);
    RConfig lists;
    RConfigFile::SetDefaultLists(lists);
    lists.ConfigFileName = orvofuzz::Path(QStringLiteral("lists.cfg"));
    RConfigFile::Write(lists);
    SeedFile("fuzz_config_file", QStringLiteral("lists.cfg"), lists.ConfigFileName);
}

// Every bookmark gets the same colour; all other fields come straight from the arguments.
RBookmarkStore::Variable Bookmark(const QString &name, Rint64 position, Rint64 size, Rint64 count,
                                  int16_t type)
{
    RBookmarkStore::Variable v;
    v.name = name;
    v.position = position;
    v.size = size;
    v.arrayCount = count;
    v.typeIndex = type;
    v.color = RColor(-1, 0xFFFFC4);
    return v;
}

void BookmarkSeeds(const QString &tests)
{
    // Builds one store that holds a type with one 8-byte constant, a header with two members and
    // two plain variables. A second file gets an empty store.
    RConfig config;
    config.BookmarkFileName = orvofuzz::Path(QStringLiteral("bookmarks.1bk"));
    auto *store = new RBookmarkStore;
    RBookmarkStore::Type type;
    type.name = QStringLiteral("KIND");
    type.flags = 0x2000;
    type.baseCode = 4;
    type.elementSize = 4;
    RBookmarkStore::Constant constant;
    constant.name = QStringLiteral("FIRST");
    constant.valueType = 4;
    constant.data = QByteArray("\x01\0\0\0\0\0\0\0", 8);
    type.constants.push_back(constant);
    store->types.push_back(type);
    RBookmarkStore::Variable header = Bookmark(QStringLiteral("header"), 16, 12, -1, 256);
    header.flags = 0x800; // open
    // The members at 16 and 20 fall inside the header's span of 16 to 27.
    header.members.push_back(Bookmark(QStringLiteral("magic"), 16, 4, 4, 0));
    header.members.push_back(Bookmark(QStringLiteral("count"), 20, 8, -1, 12));
    store->variables.push_back(header);
    store->variables.push_back(Bookmark(QStringLiteral("table"), 64, 256, 64, 12));
    store->variables.push_back(Bookmark(QStringLiteral("mark"), 1000, 1, -1, 4));
    auto *entry = new RBookmarkFile;
    entry->fileName = QStringLiteral("/data/document.bin");
    entry->set = store;
    config.BookmarkFiles.Append(entry);
    auto *empty = new RBookmarkFile;
    empty->fileName = QStringLiteral("/data/empty.bin");
    empty->set = new RBookmarkStore;
    config.BookmarkFiles.Append(empty);
    // Written with the program's own writer and then cleared, before the fixture files are added.
    RBookmarksFile::WriteBookmarkFile(config);
    SeedFile("fuzz_bookmarks_file", QStringLiteral("written.1bk"), config.BookmarkFileName);
    RBookmarksFile::ClearBookmarkFiles(config);
    QDirIterator fixtures(tests + QStringLiteral("/lang/bridge/fixtures"),
                          {QStringLiteral("*.1bk")});
    while (fixtures.hasNext()) {
        const QString path = fixtures.next();
        SeedFile("fuzz_bookmarks_file", QFileInfo(path).fileName(), path);
    }
}

void ConverterSeeds()
{
    RConverter converter;
    converter.name = QStringLiteral("upper to lower");
    // Adds 26 mappings, for example 'A' (65) to 'a' (97).
    for (int c = 'A'; c <= 'Z'; ++c)
        converter.AddByteMapping(uint8_t(c), uint8_t(c + 32));
    const QString path = orvofuzz::Path(QStringLiteral("converter.1cv"));
    converter.SaveFile(path);
    SeedFile("fuzz_converter_file", QStringLiteral("converter.1cv"), path);
}

void CharSetSeeds()
{
    RCharSet set(1000, QStringLiteral("Custom"), QStringLiteral("ISO-8859-1"), QString(),
                 RCharSet::KindCustom, 0, 0);
    const QString path = orvofuzz::Path(QStringLiteral("table.txt"));
    set.SaveTable(path);
    SeedFile("fuzz_charset_table", QStringLiteral("latin1.txt"), path);
    // A hand-written table that mixes U+, decimal and hex numbers with a negative value, an
    // oversized value, and both CRLF and LF line ends.
    Seed("fuzz_charset_table", QStringLiteral("unicode.txt"),
         "U+0041 U+00E9, 65\t0x42 -1 99999999999\r\nU+10FFFF\n");
}

void DifferenceSeeds(const QString &tests)
{
    // The harness applies patches to this same source.
    QByteArray a(4096, '\0');
    // a gets the same bytes that Pattern(4096, 0) would give.
    for (int i = 0; i < a.size(); ++i)
        a[i] = char(i * 7 + i / 256);
    QByteArray b = a;
    // b differs from a by 14 bytes inserted at 100, 300 bytes removed at 2000 and 16 bytes
    // replaced by 40 at 3000.
    b.insert(100, "inserted bytes");
    b.remove(2000, 300);
    b.replace(3000, 16, QByteArray(40, 'x'));
    // The targets cover identical, edited, empty and short inputs.
    const QByteArray targets[] = {a, b, QByteArray(), QByteArray("short")};
    int n = 0;
    for (const QByteArray &target : targets) {
        RMemoryByteSource sa(a), sb(target);
        RCompare compare;
        // A failed comparison skips its target. n counts only the patches written, so the seed
        // names stay consecutive.
        if (compare.CompareFiles(1, &sa, &sb, 0, a.size(), 0, target.size(), 10000, 8, 512, 0, 0) !=
            0)
            continue;
        // All rounds reuse one scratch file, and each patch is copied into the corpus before the
        // next round overwrites it.
        const QString path = orvofuzz::Path(QStringLiteral("patch.bdiff"));
        if (compare.WriteBinaryDiff(path) == 0)
            SeedFile("fuzz_difference_file", QStringLiteral("patch%1.bdiff").arg(n++), path);
    }
    SeedFile("fuzz_difference_file", QStringLiteral("count_minus_one.bdiff"),
             tests + QStringLiteral("/analysis/fixtures/count_minus_one.bdiff"));
}

void ImportSeeds()
{
    const QByteArray bytes = Pattern(300, 1);
    // Each export format is paired with the first byte that picks its decoder. The three code
    // formats share 3, the three Intel sizes share 4 and the three S-record kinds share 5.
    const struct
    {
        int exportType;
        char importType;
    } kinds[] = {{EXPORT_HEXTEXT, 0}, {EXPORT_DECTEXT, 1},  {EXPORT_BINARYTEXT, 2},
                 {EXPORT_CCODE, 3},   {EXPORT_JAVACODE, 3}, {EXPORT_PYTHONCODE, 3},
                 {EXPORT_INTEL8, 4},  {EXPORT_INTEL16, 4},  {EXPORT_INTEL32, 4},
                 {EXPORT_S19, 5},     {EXPORT_S28, 5},      {EXPORT_S37, 5},
                 {EXPORT_BASE64, 6},  {EXPORT_UUENCODE, 7}};
    for (const auto &kind : kinds) {
        RExportRequest request;
        request.type = kind.exportType;
        request.address = 0x1000;
        request.size = bytes.size();
        request.documentName = QStringLiteral("seed.bin");
        RIoMemoryReader reader(bytes);
        QByteArray text;
        RExport exporter;
        // A format that fails to export is skipped.
        if (exporter.ExportToBuffer(request, reader, text) != 0)
            continue;
        // Once for the decoder of the type, once for the detection.
        Seed("fuzz_import", QStringLiteral("type%1.txt").arg(kind.exportType),
             QByteArray(1, kind.importType) + text);
        Seed("fuzz_import", QStringLiteral("detect%1.txt").arg(kind.exportType),
             QByteArray(1, char(8)) + text);
    }
}

void CompileSeeds(const QString &tests)
{
    QDirIterator cases(tests + QStringLiteral("/lang/cases"),
                       {QStringLiteral("*.1sc"), QStringLiteral("*.bt"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (cases.hasNext()) {
        const QString path = cases.next();
        // A .bt file gets mode byte 1 and a .1sc or .h file gets 0, placed before the case text.
        const char mode = path.endsWith(QLatin1String(".bt")) ? 1 : 0;
        SeedFile("fuzz_compile", QFileInfo(path).fileName(), path, QByteArray(1, mode));
    }
}

// Script and template lists: records, a table and embedded files, laid out
// as the list writer stores them.
void ListFileSeeds()
{
    // Both passes share one scratch file. tag[2] is 'S' for the script list and 'T' for the
    // template list.
    for (const char *tag : {"%1SL", "%1TL"}) {
        const bool scripts = tag[2] == 'S';
        const QString file = orvofuzz::Path(QStringLiteral("list.bin"));
        FILE *f = std::fopen(file.toLocal8Bit().constData(), "wb+");
        // A failed fopen ends both passes.
        if (!f)
            return;
        const QByteArray bytes[2] = {Pattern(300, 3), QByteArray()};
        std::fwrite(tag, 1, 4, f);
        // The header holds the same number passed to each record's Write, then the record count 2.
        const int32_t head[2] = {17013, 2};
        std::fwrite(head, 4, 2, f);
        for (int i = 0; i < 2; ++i) {
            const QString name = QStringLiteral("Rec&%1").arg(i);
            const QString path = QStringLiteral("C:\\lists\\rec%1.bt").arg(i);
            if (scripts) {
                RScriptRecord r;
                r.name = name;
                r.fileName = path;
                r.Write(f, 17013);
            } else {
                RTemplateEntry t;
                t.name = name;
                t.fileName = path;
                t.Write(f, 17013);
            }
        }
        // The table starts here. Two 8-byte (offset, size) entries take 16 bytes, so the first
        // payload begins at ftell + 16.
        int32_t data = int32_t(std::ftell(f)) + 16;
        for (const QByteArray &b : bytes) {
            const int32_t entry[2] = {data, int32_t(b.size())};
            std::fwrite(entry, 4, 2, f);
            // Each payload is followed by a newline, hence size + 1: the empty payload's offset
            // lands 301 bytes after the 300-byte one.
            data += int32_t(b.size()) + 1;
        }
        for (const QByteArray &b : bytes) {
            std::fwrite(b.constData(), 1, size_t(b.size()), f);
            std::fputc('\n', f);
        }
        const int32_t one = 1;
        // The list ends with "%EOF" followed by the value 1.
        std::fwrite("%EOF", 1, 4, f);
        std::fwrite(&one, 4, 1, f);
        std::fclose(f);
        SeedFile("fuzz_list_file", scripts ? QStringLiteral("scripts.1sl")
                                           : QStringLiteral("templates.1tl"),
                 file);
    }
}

void FindCsvSeeds()
{
    // First byte 0 goes with the three-column layout and 1 with the File column layout. Addresses
    // come in hex, decimal, "Line N (0x..)" and h-suffix forms, plus one quoted field that holds a
    // comma.
    Seed("fuzz_find_csv", QStringLiteral("results.csv"),
         QByteArray(1, 0) + "Address,Size,Value\r\n"
                            "Found 'abc' 3 times.\r\n"
                            "0x10,3,abc\r\n"
                            "32,3,\"a,b\"\r\n"
                            "Line 4 (0x40),3,abc\r\n");
    Seed("fuzz_find_csv", QStringLiteral("replaced.csv"),
         QByteArray(1, 0) +
             "Address,Size,Value\r\nReplaced 'a' with 'bb' 1 time.\r\n100h,2,bb\r\n");
    Seed("fuzz_find_csv", QStringLiteral("files.csv"),
         QByteArray(1, 1) + "File,Address,Size,Value\r\n"
                            "Found 'x' in file '/nonexistent/one.txt'\r\n"
                            "/nonexistent/one.txt,Line 2,1,x\r\n"
                            "/nonexistent/one.txt,5,1,x\r\n");
}

} // namespace

int main(int argc, char **argv)
{
    // If either folder is missing, the program exits with status 2 before anything is written.
    if (argc < 3) {
        fprintf(stderr, "usage: %s CORPUS-FOLDER TESTS-FOLDER\n", argv[0]);
        return 2;
    }
    // Called before any orvofuzz::Path, Read or seed writer runs.
    orvofuzz::Init(&argc, &argv);
    gCorpus = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString tests = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    ConfigSeeds();
    BookmarkSeeds(tests);
    ConverterSeeds();
    CharSetSeeds();
    DifferenceSeeds(tests);
    ImportSeeds();
    CompileSeeds(tests);
    FindCsvSeeds();
    ListFileSeeds();
    // Called once, after the last seed writer.
    orvofuzz::EndInput();
    // Counts every file in each harness folder, including seeds kept from earlier runs.
    for (const QString &harness : QDir(gCorpus).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        printf("%s: %d seeds\n", qPrintable(harness),
               int(QDir(gCorpus + QLatin1Char('/') + harness).entryList(QDir::Files).size()));
    return 0;
}
