// A formatted 20 MiB JSON document beautified again (nothing to change,
// result 200) against the module's entry called directly on the same text.
#include "Bench.h"
#include "BenchFiles.h"

#include "document/RDataPage.h"
#include "document/RFile.h"
#include "texttools/RBeautifier.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Allocator passed to the module's entry for its result; a request of zero still gets one byte,
// and the result is freed by a unique_ptr<char[]>, which matches this new[].
char *BeautifyBenchAlloc(unsigned long n)
{
    return new char[n ? n : 1];
}

int BeautifyJsonBench()
{
    // QCoreApplication keeps references to argc and argv, so they are locals declared before app
    // and outlive it.
    int argc = 1;
    char name[] = "bench_texttools";
    char *argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    // Qt allows one application object, so one is made only when none exists, and app deletes it
    // on return.
    if (!QCoreApplication::instance())
        app.reset(new QCoreApplication(argc, argv));
    // The modules sit beside the program, in the build's bin folder.
    RBeautifier::SetModuleDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    const QString module = RBeautifier::ModulePath(QStringLiteral("rapidjson"));
    // Without the built module the benchmark prints a skip line and returns 0, so it does not
    // count as a failure.
    if (!QFileInfo::exists(module)) {
        std::printf("SKIP beautify_json_unchanged: the rapidjson module is not built\n");
        return 0;
    }
    // 20 MiB of records, formatted once by the module itself.
    QByteArray raw = "[";
    for (int i = 0; raw.size() < 20 * (1 << 20); ++i) {
        if (i)
            raw += ',';
        raw += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"item " + QByteArray::number(i) +
               "\",\"price\":" + QByteArray::number(i % 1000) + ".50,\"tags\":[\"a\",\"b\"]}";
    }
    raw += "]\n";
    RBeautifier b;
    b.SetOptions("indent=spaces=4");
    // Two zero bytes follow the text, while the length passed leaves them out (raw.size() - 2), so
    // BeautifyBuffer sees only the JSON.
    raw.append('\0').append('\0');
    Rint64 length = 0;
    std::unique_ptr<char[]> formatted(
        b.BeautifyBuffer(BEAUTIFY_MODE_JSON, nullptr, 0, raw.constData(), raw.size() - 2, &length));
    if (!formatted)
        return 1;
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    const QString path = dir.path() + QStringLiteral("/data.json");
    {
        QFile f(path);
        // A short or failed write fails the benchmark; the file closes at the end of this block,
        // before the document opens it.
        if (!f.open(QIODevice::WriteOnly) || f.write(formatted.get(), length) != length)
            return 1;
    }
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    if (doc->Open(path, false) != 0)
        return 1;
    RDocumentPage page(doc.get());
    const double tOurs = orvobench::Time(
        [&] {
            Rint64 out = 0;
            // Already formatted text is expected to give 200; any other result ends the process
            // rather than report a time for a different path.
            if (b.BeautifyRange(BEAUTIFY_MODE_JSON, &page, 0, doc->Size(), &out, false) != 200)
                std::exit(1);
        },
        3);
    QLibrary lib(module);
    using JsonFn = char *(*)(const char *, const char *, unsigned, void (*)(int, const char *),
                             char *(*)(unsigned long));
    auto entry = reinterpret_cast<JsonFn>(lib.resolve("rapidjson_beautify_json"));
    if (!entry)
        return 1;
    // The baseline gets the same formatted bytes that the document holds.
    QByteArray text(formatted.get(), int(length));
    const double tBase = orvobench::Time(
        [&] {
            // Each run's result is freed at the end of the lambda, inside the timed part.
            std::unique_ptr<char[]> r(entry(text.constData(), "    ", 0, nullptr,
                                            &BeautifyBenchAlloc));
            orvobench::Keep(r);
        },
        3);
    orvobench::Report("beautify_json_unchanged", tOurs, tBase, "s");
    return 0;
}

} // namespace

ORVO_BENCH(BeautifyJsonBench);
