// Search engine benchmarks over warm 1 GiB files, each against a baseline
// measured in the same run: memmem and grep for literal finds, raw
// expression searches, find all against replace all, and strings(1).
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RSwapFile.h"
#include "document/RUndoLog.h"
#include "search/RFind.h"
#include "search/RFindRanges.h"
#include "search/RFindStrings.h"

#include "Bench.h"
#include "BenchSettings.h"
#include "SearchBenchSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <oniguruma.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

using orvobench::Report;
using orvobench::SearchBenchInit;
using orvobench::Time;

const Rint64 kGiB = Rint64(1) << 30;

// Random bytes, or lower-case text with one "fox<digits>zz" per MiB.
QByteArray MakeContents(int kind)
{
    QByteArray data(int(kGiB), '\0');
    uint64_t x = 0x9E3779B97F4A7C15ull;
    auto *p = reinterpret_cast<uint64_t *>(data.data());
    for (Rint64 i = 0; i < kGiB / 8; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        p[i] = x;
    }
    if (kind == 1) {
        static const char letters[] = "abcdeghijklmnpqrstuvwy   \n";
        for (Rint64 i = 0; i < kGiB; ++i)
            data[int(i)] = letters[uint8_t(data[int(i)]) % 26];
        for (Rint64 m = 0; m < 1024; ++m)
            std::memcpy(data.data() + m * (1 << 20) + 4321, "fox1234zz", 9);
    }
    return data;
}

QString WriteContents(const QString &name, const QByteArray &data)
{
    const QString path = orvobench::BenchTempDir() + "/" + name;
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
    return path;
}

std::unique_ptr<RFile> OpenWarm(const QString &path)
{
    std::unique_ptr<RFile> f(NewFileObject(RFile::KindDocument, 0));
    f->Open(path, false);
    std::vector<char> buf(1 << 20);
    for (Rint64 p = 0; p < f->Size(); p += Rint64(buf.size()))
        f->ReadBytes(p, Rint64(buf.size()), buf.data());
    return f;
}

// The tool's output goes to `output`, or to the null device. grep stops at
// its first match when it writes there, so its count goes to a file.
double RunTool(const QString &program, const QStringList &args, const QString &output = QString())
{
    return Time([&] {
        QProcess p;
        p.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
        QStringList env = QProcess::systemEnvironment();
        env << "LC_ALL=C";
        p.setEnvironment(env);
        p.start(program, args);
        p.waitForFinished(-1);
    });
}

// Where each planted pattern sits in every 4 KiB page of the literal bench.
struct Planted
{
    int offset;
    QByteArray bytes;
};

// A pattern of `len` bytes from its own seed, without line feeds (for grep).
QByteArray LiteralPattern(int len)
{
    QByteArray p(len, '\0');
    uint32_t x = 0x2545F491u * uint32_t(len + 1);
    for (int i = 0; i < len; ++i) {
        x = x * 1664525u + 1013904223u;
        p[i] = char(0x80 | (x >> 25)); // high bytes: no line feed, no ASCII letter
    }
    return p;
}

QByteArray Utf16(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// The library's search walking every hit, keeping each position.
void MemmemAll(const QByteArray &data, const QByteArray &pattern)
{
    std::vector<Rint64> hits;
    const char *p = data.constData(), *end = p + data.size();
    while (const void *hit =
               memmem(p, size_t(end - p), pattern.constData(), size_t(pattern.size()))) {
        hits.push_back(static_cast<const char *>(hit) - data.constData());
        p = static_cast<const char *>(hit) + pattern.size();
    }
    orvobench::Keep(hits);
}

// The file read once in 1 MiB pieces into one reused buffer, nothing
// matched: the floor of a find that copies every window from the page cache.
double ReadOnlyTime(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    std::vector<char> buf(1 << 20);
    return Time([&] {
        for (qint64 p = 0; p < f.size(); p += qint64(buf.size()))
            orvobench::Keep(pread(f.handle(), buf.data(), buf.size(), off_t(p)));
    });
}

int SearchLiteralBench()
{
    SearchBenchInit();
    // Random bytes with a hit of every pattern in every 4 KiB page: the five
    // hex patterns, a text in mixed case and a UTF-16 text in mixed case.
    const QString word = QStringLiteral("QuickBrownFoxJum");
    const QString wordMixed = QStringLiteral("qUiCkbRoWnfOxJuM");
    std::vector<Planted> planted;
    int at = 16;
    for (int len : {4, 8, 16, 32, 64}) {
        planted.push_back({at, LiteralPattern(len)});
        at += len + 16;
    }
    planted.push_back({at, wordMixed.toLatin1()});
    at += 32;
    planted.push_back({at, Utf16(wordMixed.left(8))});
    QByteArray data = MakeContents(0);
    for (Rint64 page = 0; page < kGiB; page += 4096)
        for (const Planted &p : planted)
            std::memcpy(data.data() + page + p.offset, p.bytes.constData(), size_t(p.bytes.size()));
    const QString path = WriteContents("literal1g.bin", data);
    auto doc = OpenWarm(path);
    RFindFilePage page(doc.get());
    const Rint64 pages = kGiB / 4096;

    // Find all, keeping every hit in the set; returns the seconds.
    auto findAll = [&](const QString &value, int type, int matchCase, int charSet) {
        RFind find;
        RFindSettings s(0);
        s.MatchCase = matchCase;
        find.SetupFind(&page, s, value, nullptr, 0, type, 0, charSet, 0, 0);
        Rint64 hits = 0;
        const double t = Time([&] {
            RFindRanges set;
            find.FindAll(&set, 0);
            hits = set.GetTotalCount();
        });
        if (hits < pages)
            std::printf("# %s: %lld hits, expected at least %lld\n", qPrintable(value),
                        (long long)hits, (long long)pages);
        return t;
    };

    double hex16 = 0;
    const double readOnly = ReadOnlyTime(path);
    for (size_t k = 0; k < 5; ++k) {
        const QByteArray &pattern = planted[k].bytes;
        const int len = pattern.size();
        const double ours = findAll(QString::fromLatin1(pattern.toHex(' ')), FIND_HEX, 1, 1);
        const double base = Time([&] { MemmemAll(data, pattern); });
        const QString name = QStringLiteral("literal_hex_findall_%1B").arg(len);
        Report(name.toLatin1().constData(), 1024 / ours, 1024 / base, "MB/s");
        if (len == 16)
            hex16 = ours;
        // Against memmem over memory the longer patterns measure the copy
        // out of the page cache; against the bare read they measure the find.
        if (len >= 32)
            Report((name + "_vs_read").toLatin1().constData(), 1024 / ours, 1024 / readOnly,
                   "MB/s");
        if (len == 8 || len == 16) {
            const QString patFile = orvobench::BenchTempDir() + "/pattern.txt";
            QFile pf(patFile);
            pf.open(QIODevice::WriteOnly);
            pf.write(pattern);
            pf.close();
            const double grep = RunTool("grep", {"-c", "-a", "-F", "-f", patFile, path},
                                        orvobench::BenchTempDir() + "/grep-count.txt");
            Report((name + "_vs_grep").toLatin1().constData(), 1024 / ours, 1024 / grep, "MB/s");
        }
    }
    {
        // With the memory the settings give documents, the first find keeps
        // the pieces it reads and the later ones match them where they lie.
        // Above, the document is larger than its share of memory: every
        // window is copied from the page cache.
        RSwapFile *swap = RSwapFile::Get();
        const Rint64 floor = swap->MemoryLimit();
        swap->UpdateMemoryLimit();
        auto resident = OpenWarm(path);
        if (!resident->IsLargeFile()) {
            RFindFilePage residentPage(resident.get());
            for (size_t k = 0; k < 5; ++k) {
                const QByteArray &pattern = planted[k].bytes;
                const QString value = QString::fromLatin1(pattern.toHex(' '));
                auto residentFind = [&] {
                    RFind find;
                    RFindSettings s(0);
                    s.MatchCase = 1;
                    find.SetupFind(&residentPage, s, value, nullptr, 0, FIND_HEX, 0, 1, 0, 0);
                    RFindRanges set;
                    find.FindAll(&set, 0);
                    orvobench::Keep(set);
                };
                if (k == 0)
                    residentFind(); // loads the pieces
                const double ours = Time(residentFind);
                const double base = Time([&] { MemmemAll(data, pattern); });
                const QString name =
                    QStringLiteral("literal_hex_findall_%1B_resident").arg(pattern.size());
                Report(name.toLatin1().constData(), 1024 / ours, 1024 / base, "MB/s");
            }
        }
        resident.reset();
        swap->SetMemoryLimit(floor);
    }
    // The other literal paths against the case-sensitive 16-byte one.
    const double nocase = findAll(word, FIND_TEXT, 0, 1);
    Report("literal_text_nocase_findall_16B_vs_hex", 1024 / nocase, 1024 / hex16, "MB/s");
    const double uniExact = findAll(wordMixed.left(8), FIND_UNICODE, 1, 1);
    Report("literal_utf16_findall_16B_vs_hex", 1024 / uniExact, 1024 / hex16, "MB/s");
    const double uniFold = findAll(word.left(8), FIND_UNICODE, 0, 1);
    Report("literal_utf16_nocase_findall_16B_vs_hex", 1024 / uniFold, 1024 / hex16, "MB/s");
    return 0;
}

int SearchRegexBench()
{
    SearchBenchInit();
    const QByteArray data = MakeContents(1);
    const QString path = WriteContents("text1g.txt", data);
    auto doc = OpenWarm(path);
    RFindFilePage page(doc.get());
    RFind find;
    RFindSettings s(1);
    s.Method = 2;
    s.MatchCase = 1;
    find.SetupFind(&page, s, QStringLiteral("fox[0-9]+zz"), nullptr, 0, FIND_TEXT, 0, 1, 0, 0);
    RFindRanges set;
    const double ours = Time([&] { find.FindAll(&set, 0); });
    if (set.GetTotalCount() != 1024)
        std::printf("# unexpected hit count %lld\n", (long long)set.GetTotalCount());

    OnigRegex reg = nullptr;
    OnigErrorInfo einfo;
    const char *pat = "fox[0-9]+zz";
    onig_new(&reg, reinterpret_cast<const OnigUChar *>(pat),
             reinterpret_cast<const OnigUChar *>(pat) + std::strlen(pat), ONIG_OPTION_CAPTURE_GROUP,
             ONIG_ENCODING_ISO_8859_1, ONIG_SYNTAX_ONIGURUMA, &einfo);
    OnigRegion *region = onig_region_new();
    const double base = Time([&] {
        const auto *str = reinterpret_cast<const OnigUChar *>(data.constData());
        const auto *end = str + data.size();
        const OnigUChar *s = str;
        int hits = 0;
        while (s < end) {
            const int r = onig_search(reg, str, end, s, end, region, ONIG_OPTION_NONE);
            if (r < 0)
                break;
            ++hits;
            s = str + region->end[0];
        }
        orvobench::Keep(hits);
    });
    onig_region_free(region, 1);
    onig_free(reg);
    Report("regex_fox_findall", 1024 / ours, 1024 / base, "MB/s");
    return 0;
}

int SearchReplaceAllBench()
{
    SearchBenchInit();
    QByteArray data = MakeContents(0);
    for (int i = 0; i < data.size(); ++i)
        if (data[i] == 'Q')
            data[i] = 'q';
    for (Rint64 k = 0; k < 1000000; ++k)
        std::memcpy(data.data() + k * 1073 + 17, "QQQQ", 4);
    const QString path = WriteContents("hits1g.bin", data);
    data.clear();
    data.squeeze();
    auto doc = OpenWarm(path);
    orvobench::QuadReplace replace(doc.get(), QStringLiteral("RRRR"));
    RFind &find = replace.find;
    RFindRanges set;
    // Processor time beside the wall clock's: on a loaded machine the
    // two sides get unequal shares of it.
    auto cpu = [] {
        timespec ts;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec + ts.tv_nsec * 1e-9;
    };
    double cpu0 = cpu();
    const double findAll = Time([&] { find.FindAll(&set, 0); }, 1);
    const double findAllCpu = cpu() - cpu0;
    set.Clear(); // its hits are not charged to the replace
    RFindRanges replaced;
    const long before = orvobench::ResidentKiB();
    Rint64 pos = 0, last = 0;
    int limit = 0;
    int count = 0;
    cpu0 = cpu();
    const double replaceAll =
        Time([&] { count = find.ReplaceAll(&replaced, pos, &last, false, &limit); }, 1);
    const double replaceAllCpu = cpu() - cpu0;
    const long after = orvobench::ResidentKiB();
    if (count != 1000000)
        std::printf("# unexpected replacement count %d (refusal %d)\n", count,
                    int(replaced.RefusalCode));
    Report("replace_all_1e6_vs_find_all", replaceAll, findAll, "s");
    Report("replace_all_1e6_vs_find_all_cpu", replaceAllCpu, findAllCpu, "s");
    Report("replace_all_1e6_rss_growth_per_hit", double(after - before) * 1024 / 1e6,
           double(doc->Size()) / 1e6, "B");
    return 0;
}

int SearchStringsBench()
{
    SearchBenchInit();
    const QString path = WriteContents("random1g.bin", MakeContents(0));
    auto doc = OpenWarm(path);
    std::unique_ptr<uint8_t[]> table(BuildCharTable(FS_DEFAULT, QString()));
    RFindStrings fs;
    RFindRanges set;
    set.CountOnly = 1; // the strings are counted, as strings(1) writes them to /dev/null
    const double ours =
        Time([&] { fs.Find(doc.get(), 0, doc->Size(), 0, &set, table.get(), 4, 0, 0, 1); }, 1);
    const double base = RunTool("strings", {"-a", "-n", "4", path});
    Report("find_strings_ascii_min4", 1024 / ours, 1024 / base, "MB/s");
    return 0;
}

} // namespace

ORVO_BENCH(SearchLiteralBench);
ORVO_BENCH(SearchRegexBench);
ORVO_BENCH(SearchReplaceAllBench);
ORVO_BENCH(SearchStringsBench);
