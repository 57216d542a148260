#pragma once
// Helpers for the document tests: files with known bytes, a recording page
// observer, and a private swap folder.
// Project headers first: the system headers that gtest pulls in define
// macros (R_OK) that clash with the result-code names.
#include "config/RConfig.h"
#include "document/RDocumentView.h"
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "document/RSwapFile.h"

#include "TestUtil.h"
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <csignal>
#include <cstdint>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <vector>

namespace doctest {

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < n; i += 4) {
        uint32_t x = rng();
        for (size_t k = 0; k < 4 && i + k < n; ++k)
            v[i + k] = uint8_t(x >> (8 * k));
    }
    return v;
}

inline void WriteFile(const QString &path, const std::vector<uint8_t> &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())),
              qint64(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray a = f.readAll();
    return std::vector<uint8_t>(a.begin(), a.end());
}

inline std::unique_ptr<RFile> OpenDoc(const QString &path, int kind = RFile::KindDocument)
{
    std::unique_ptr<RFile> f(NewFileObject(kind, 0));
    EXPECT_EQ(f->Open(path, false), 0);
    return f;
}

inline std::vector<uint8_t> ReadAll(RFile *f)
{
    std::vector<uint8_t> v(size_t(f->Size()));
    if (!v.empty()) {
        EXPECT_EQ(f->ReadBytes(0, f->Size(), v.data()), f->Size());
    }
    return v;
}

inline int BlockCount(RFile *f)
{
    return int(f->Blocks().Count());
}

// Sizes of the blocks in order, with their forms: 'f' file range, 's'
// swapped, 'F' fill, 'm' memory, 'r' resident copy of a source.
inline std::string Shape(RFile *f)
{
    std::string s;
    RDataBlock *h = f->HeadBlock();
    RDataBlock *b = h;
    do {
        char c = b->memory ? (b->sourceId >= 0 ? 'r' : 'm')
                           : (b->sourceId == 0  ? 's'
                              : b->sourceId > 0 ? 'f'
                                                : 'F');
        if (!s.empty())
            s += ' ';
        s += std::to_string(b->size) + c;
        b = b->next;
    } while (b != h);
    return s;
}

class RecordingView : public RDocumentView
{
public:
    void OnSetTitle() override { calls << QStringLiteral("title"); }
    void OnUpdateInspector() override { calls << QStringLiteral("inspector"); }
    RChangeRepaint OnDocumentChanged(RChangeKind kind, Rint64 start, Rint64 length) override
    {
        calls << QStringLiteral("changed %1 %2 %3").arg(int(kind)).arg(start).arg(length);
        return RChangeRepaint::Range;
    }
    void InvalidateRange(Rint64 from, Rint64 to) override
    {
        calls << QStringLiteral("invalidate %1 %2").arg(from).arg(to);
    }
    void SetCursorPosition(Rint64 position, RNavReason reason) override
    {
        calls << QStringLiteral("cursor %1 %2").arg(position).arg(int(reason));
    }
    void SetSelection(Rint64 start, Rint64 length) override
    {
        calls << QStringLiteral("select %1 %2").arg(start).arg(length);
    }
    QStringList calls;
};

// Limits the size of files this process may write: writes past it fail
// (EFBIG), as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit l = m_old;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old;
    void (*m_oldHandler)(int);
};

// A swap folder of the test's own, and the default limit back afterwards.
// Without settings the swap folder lies in the user's cache folder, which
// the program takes from XDG_CACHE_HOME.
class SwapGuard
{
public:
    explicit SwapGuard(Rint64 limit = 0) : m_oldCache(qgetenv("XDG_CACHE_HOME"))
    {
        RSwapFile *m = RSwapFile::Get();
        m_oldLimit = m->MemoryLimit();
        if (limit > 0)
            m->SetMemoryLimit(limit);
        UseCacheFolder(QStringLiteral("cache"));
    }
    ~SwapGuard()
    {
        RSwapFile *m = RSwapFile::Get();
        // The test's documents are gone: close its swap file, so that the
        // next test does not write into this folder after it is deleted.
        m->Close();
        m->SetMemoryLimit(m_oldLimit);
        qputenv("XDG_CACHE_HOME", m_oldCache);
    }
    // A cache folder of the test's own by that name; returns the swap
    // folder in it.
    QString UseCacheFolder(const QString &name)
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.file(name)));
        return RSwapFile::Get()->SwapFolder();
    }
    orvotest::TempDir dir;

private:
    QByteArray m_oldCache;
    Rint64 m_oldLimit;
};

// The undo limit setting for the guard's life: in the settings record in
// use or, without one, in a record of the guard's own.
class UndoLimitGuard
{
public:
    explicit UndoLimitGuard(int limit) : m_saved(gConfig)
    {
        if (!gConfig)
            gConfig = &m_config;
        m_oldLimit = gConfig->MaxUndoRecords;
        Set(limit);
    }
    ~UndoLimitGuard()
    {
        gConfig->MaxUndoRecords = m_oldLimit;
        gConfig = m_saved;
    }
    void Set(int limit) { gConfig->MaxUndoRecords = limit; }

private:
    RConfig m_config;
    RConfig *m_saved;
    int m_oldLimit = 0;
};

} // namespace doctest
