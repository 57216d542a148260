// A run takes the memory an earlier run gave back (arena chunks as they were
// left, and the slot array of a large top-level list): the records it makes
// there must be its own, whatever the earlier run left in them.
#include "TestUtil.h"
#include "base/containers/RQuickList.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include <QFile>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

namespace {

struct ReuseRun
{
    orvotest::TempDir Dir;
    std::unique_ptr<RFile> Document;
    std::unique_ptr<RCompile> Compile;

    int Run(const QByteArray &source, const QByteArray &bytes)
    {
        InstallLanguageBuiltins();
        Compile.reset(); // gives its memory back before the next run takes it
        Document.reset();
        const QString path = Dir.file("case.bt");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size())
            return -100;
        file.close();
        QFile data(Dir.file("data.bin"));
        if (!data.open(QIODevice::WriteOnly) || data.write(bytes) != bytes.size())
            return -100;
        data.close();
        Document.reset(NewFileObject(RFile::KindDocument, 0));
        if (Document->Open(Dir.file("data.bin"), false) != 0)
            return -100;
        Compile.reset(new RCompile);
        int result = Compile->Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0,
                                      false, 0);
        Compile->File = Document.get();
        return result == 0 ? Compile->Run() : result;
    }
    QStringList Output() const
    {
        QStringList lines;
        for (const RCompileReport &report : Compile->Reports)
            if (report.ReportKind == RCompileReport::Output)
                lines.append(report.Text.trimmed());
        return lines;
    }
};

QByteArray Uints(int count, uint32_t seed)
{
    QByteArray bytes;
    bytes.reserve(count * 4);
    for (int i = 0; i < count; ++i) {
        const uint32_t v = seed + uint32_t(i) * 2654435761u;
        bytes.append(reinterpret_cast<const char *>(&v), 4);
    }
    return bytes;
}

uint64_t Sum(const QByteArray &bytes)
{
    uint64_t sum = 0;
    for (int i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t v;
        std::memcpy(&v, bytes.constData() + i, 4);
        sum += v;
    }
    return sum;
}

} // namespace

// Sizes past what the memory kept back holds, under it, and past it again;
// the middle run places structs where the first placed plain uints.
TEST(ArenaReuse, RunsOnMemoryGivenBackKeepTheirOwnRecords)
{
    // A repeated name alone reads its first instance: each is read by index.
    const char *const uints = "local uint64 sum; local int n;\n"
                              "while (!FEof()) { uint x; sum += x[n++]; }\n"
                              "Printf(\"%Lu\\n\", sum);\n";
    const char *const pairs = "struct P { ushort a; ushort b; };\nlocal uint64 sum; local int n;\n"
                              "while (!FEof()) { P p; sum += p[n].a; sum += p[n].b; n++; }\n"
                              "Printf(\"%Lu\\n\", sum);\n";
    struct Case
    {
        const char *Source;
        int Count;
        uint32_t Seed;
    } cases[] = {{uints, 300000, 7}, {pairs, 150000, 11}, {uints, 200000, 13}, {uints, 400000, 17}};
    ReuseRun run;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Count);
        const QByteArray bytes = Uints(c.Count, c.Seed);
        ASSERT_EQ(run.Run(c.Source, bytes), 0);
        RQuickList *top = run.Compile->Variables;
        ASSERT_NE(top, nullptr);
        // The two locals, then one record a uint or pair.
        ASSERT_EQ(top->Count, c.Count + 2);
        for (int i = 0; i < c.Count; ++i) {
            const RVariable *v = top->At<RVariable>(i + 2);
            ASSERT_EQ(v->Start, Rint64(i) * 4) << i;
            ASSERT_EQ(v->Size, 4) << i;
            ASSERT_EQ(v->DuplicateIndex, i) << i;
            ASSERT_EQ(v->Extra, nullptr) << i;
            ASSERT_EQ(v->Value, nullptr) << i;
        }
        if (c.Source == uints) {
            EXPECT_EQ(run.Output(), QStringList{QString::number(Sum(bytes))});
        } else {
            uint64_t sum = 0;
            for (int i = 0; i + 2 <= bytes.size(); i += 2)
                sum += uint8_t(bytes[i]) | uint16_t(uint8_t(bytes[i + 1])) << 8;
            EXPECT_EQ(run.Output(), QStringList{QString::number(sum)});
        }
    }
}
