/*
 * Test support for the recovery manager: a fixture installs an RRecoveryManager as the recovery
 * service over its own folder, opens documents over files of known bytes, and edits them through
 * helpers that mirror each change in a plain byte vector. ParseRecoveryFile reads a recovery file
 * back into StoredFile and StoredRecord, so tests can check the header fields and each stored
 * record. The fixture's order matters: the manager is installed before the folder is set,
 * documents are destroyed before the manager, and WaitForWriter pumps events until no open
 * document is still pending.
 */
#pragma once
// A recovery manager over a private folder, documents over files of known
// bytes, and a reader of recovery files for checking what was stored.
#include "../document/DocTestUtil.h"

#include "base/threads/RThread.h"
#include "document/RDocumentServices.h"
#include "document/RUndoLog.h"
#include "workspace/RRecoveryManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cstring>
#include <memory>
#include <vector>

namespace rectest {

using Bytes = std::vector<uint8_t>;

// One parsed record: `offset` is where its "%REC" tag starts in the file, and `data` holds the
// payload bytes that follow its two 8-byte fields.
struct StoredRecord
{
    qint64 offset = 0;
    uint8_t kind = 0, state = 0, fill = 0;
    qint64 address = 0, length = 0;
    QByteArray data;
};

struct StoredFile
{
    bool ok = false; // the header read whole
    QByteArray tag;
    int32_t version = 0;
    QString name;
    qint64 modified = 0, disk = 0, written = 0, edits = 0;
    uint8_t type = 0;
    qint64 headerEnd = 0;
    std::vector<StoredRecord> records;
    bool ended = false; // "%EOF" as the last four bytes after the records
};

// Reads a 4-byte tag, int32 version, int32 name length in UTF-16 units, the name, four int64
// fields and a type byte, then records until "%EOF"; all values are copied in native byte order,
// and parsing stops at the first short or unknown read, keeping what was parsed.
inline StoredFile ParseRecoveryFile(const QByteArray &b)
{
    StoredFile f;
    qint64 p = 0;
    // Checks bounds before copying; on failure `p` does not move.
    auto take = [&](void *out, qint64 n) {
        if (p + n > b.size())
            return false;
        std::memcpy(out, b.constData() + p, size_t(n));
        p += n;
        return true;
    };
    char tag[4];
    int32_t count = 0;
    // A negative count, or a name running past the end, returns with `ok` false and `tag` left
    // empty.
    if (!take(tag, 4) || !take(&f.version, 4) || !take(&count, 4) || count < 0 ||
        p + 2 * qint64(count) > b.size())
        return f;
    f.tag = QByteArray(tag, 4);
    f.name = QString(reinterpret_cast<const QChar *>(b.constData() + p), count);
    p += 2 * qint64(count);
    if (!take(&f.modified, 8) || !take(&f.disk, 8) || !take(&f.written, 8) || !take(&f.edits, 8) ||
        !take(&f.type, 1))
        return f;
    f.ok = true;
    f.headerEnd = p;
    for (;;) {
        StoredRecord r;
        r.offset = p;
        if (!take(tag, 4))
            return f;
        if (std::memcmp(tag, "%EOF", 4) == 0) {
            // `ended` is true only when "%EOF" is the file's last four bytes; any trailing bytes
            // leave it false.
            f.ended = p == b.size();
            return f;
        }
        // An unknown tag or a truncated record header stops parsing without adding that record.
        if (std::memcmp(tag, "%REC", 4) != 0 || !take(&r.kind, 1) || !take(&r.state, 1) ||
            !take(&r.fill, 1) || !take(&r.address, 8) || !take(&r.length, 8))
            return f;
        const int action = RUndoLog::GetAction(r.kind, false);
        // Payload length: none when GetAction gives 2, one byte for a fill or a length of 1,
        // otherwise `length`; a fill of 4096 bytes stores 1 byte, and an overwrite of 12 bytes
        // stores 12.
        qint64 n = action == 2 ? 0 : (r.fill || r.length == 1) ? 1 : r.length;
        // Comparing against the remaining size avoids overflowing p + n for a huge stored length.
        if (n > b.size() - p)
            return f;
        r.data = b.mid(p, n);
        p += n;
        f.records.push_back(r);
    }
}

inline QByteArray ToByteArray(const Bytes &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// A manager installed as the documents' recovery service, over the folder
// "Recovery" of a private temporary folder. Documents opened through it go
// before the manager.
class RecoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // `folder` ends in '/' so OnlyFile can append a file name directly.
        folder = tmp.file(QStringLiteral("Recovery")) + QLatin1Char('/');
        manager = std::make_unique<RRecoveryManager>();
        RRecoveryService::Install(manager.get());
        manager->SetRecoveryDir(folder);
    }
    void TearDown() override
    {
        // Documents are destroyed before the manager they report to, and the service is
        // uninstalled last.
        docs.clear();
        manager.reset();
        RRecoveryService::Install(nullptr);
    }

    // A document over a new file of these bytes (a fresh name each call
    // unless one is given).
    RFile *Open(const Bytes &bytes, QString name = QString(), bool readOnly = false)
    {
        // Names run doc1.bin, doc2.bin and so on from a per-fixture counter.
        if (name.isEmpty())
            name = QStringLiteral("doc%1.bin").arg(++m_names);
        const QString path = tmp.file(name);
        // An existing file is not rewritten, so opening the same name again reuses the bytes
        // already on disk.
        if (!QFile::exists(path))
            doctest::WriteFile(path, bytes);
        return OpenPath(path, readOnly);
    }
    RFile *OpenPath(const QString &path, bool readOnly = false)
    {
        // The fixture owns the document; a failed Open is only an EXPECT, so the object is still
        // kept and returned.
        std::unique_ptr<RFile> f(NewFileObject(RFile::KindDocument, 0));
        EXPECT_EQ(f->Open(path, readOnly), 0);
        docs.push_back(std::move(f));
        return docs.back().get();
    }
    void Close(RFile *doc)
    {
        // Erasing the document destroys it; a pointer the fixture does not own is ignored.
        for (auto it = docs.begin(); it != docs.end(); ++it)
            if (it->get() == doc) {
                docs.erase(it);
                return;
            }
    }

    QStringList Files() const
    {
        // Only "*.recovery" files, sorted by name.
        return QDir(folder).entryList(QStringList() << QStringLiteral("*.recovery"), QDir::Files,
                                      QDir::Name);
    }
    QString OnlyFile() const
    {
        const QStringList f = Files();
        EXPECT_EQ(f.size(), 1) << f.join(QLatin1Char(' ')).toStdString();
        // Returns the first file even when more than one exists, after recording the failure, and
        // an empty string when none exist.
        return f.isEmpty() ? QString() : folder + f.first();
    }
    StoredFile Stored() const { return ParseRecoveryFile(orvotest::ReadBytes(OnlyFile())); }

    // The bytes of one cache as the Recover Changes dialog reports them.
    Rint64 CacheBytes(int type) const
    {
        Rint64 total = 0, limit = 0;
        int count = 0;
        // Only the total is returned; the limit and count are discarded.
        manager->GetCacheUsage(type, &total, &limit, &count);
        return total;
    }

    // Lets the writer finish and the window see its states: no open
    // document is left pending.
    void WaitForWriter(int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        // A document counts as pending while the manager reports state 1 for it.
        auto pending = [this] {
            for (const auto &d : docs)
                if (manager->GetState(d.get()) == 1)
                    return true;
            return false;
        };
        // Polls every 2 ms until nothing is pending or the deadline passes; a timeout does not
        // fail the test, and the final processEvents runs either way.
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents();
            if (!pending())
                break;
            QThread::msleep(2);
        }
        QCoreApplication::processEvents();
    }

    static void Overwrite(RFile *doc, Bytes &model, Rint64 at, const Bytes &bytes)
    {
        // Overwrite passes the bytes with -1 as the fill argument; if the document does not report
        // the full count, the ASSERT returns before `model` is touched.
        ASSERT_EQ(
            doc->OverwriteBytes(at, Rint64(bytes.size()), bytes.data(), -1, RFile::UndoSingle),
            Rint64(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), model.begin() + at);
    }
    static void Fill(RFile *doc, Bytes &model, Rint64 at, Rint64 n, uint8_t value)
    {
        // Fill passes no bytes and the fill value instead, and mirrors it over n bytes of `model`.
        ASSERT_EQ(doc->OverwriteBytes(at, n, nullptr, value, RFile::UndoSingle), n);
        std::fill(model.begin() + at, model.begin() + at + n, value);
    }
    static void Insert(RFile *doc, Bytes &model, Rint64 at, const Bytes &bytes)
    {
        ASSERT_EQ(doc->InsertBytes(at, Rint64(bytes.size()), bytes.data(), -1, RFile::UndoSingle),
                  Rint64(bytes.size()));
        // `model` grows at `at` exactly as the document does.
        model.insert(model.begin() + at, bytes.begin(), bytes.end());
    }
    static void Delete(RFile *doc, Bytes &model, Rint64 at, Rint64 n)
    {
        ASSERT_EQ(doc->DeleteBytes(at, n, RFile::UndoSingle), n);
        model.erase(model.begin() + at, model.begin() + at + n);
    }

    // Members are destroyed in reverse order, so `docs` still goes before `manager`, and `tmp`
    // outlives both.
    doctest::SwapGuard swap;
    orvotest::TempDir tmp;
    QString folder;
    std::unique_ptr<RRecoveryManager> manager;
    std::vector<std::unique_ptr<RFile>> docs;

private:
    int m_names = 0;
};

} // namespace rectest
