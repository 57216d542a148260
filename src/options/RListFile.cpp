// Script and template list files: writer and reader.
#include "options/RListFile.h"

#include "base/files/RAtomicFile.h"
#include "base/files/RFileUtils.h"
#include "base/files/RPathUtils.h"
#include "base/streams/RStream.h"
#include "base/threads/RMessages.h"
#include "config/RTemplateEntry.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough to keep the disk busy, small enough to stay out of the way.
constexpr size_t kCopyBuffer = 4 << 20;
// The smallest record any version stores (four int32 fields and one empty
// string), plus its table entry: a count above the file size over this is
// damaged.
constexpr int64_t kMinRecordBytes = 20 + 8;

// Load compares a file's first four bytes with this tag, so one kind of list is refused when
// loaded as the other.
const char *ListTag(int kind)
{
    return kind == R_LIST_FILE_SCRIPTS ? "%1SL" : "%1TL";
}

// The expanded path is used to read the file. The stored name is used for the unreadable list when
// the expanded path is empty.
QString RecordPath(int kind, const void *record, bool expanded)
{
    if (kind == R_LIST_FILE_SCRIPTS) {
        auto *r = static_cast<const RScriptRecord *>(record);
        return expanded ? r->GetFilePath() : r->fileName;
    }
    auto *t = static_cast<const RTemplateEntry *>(record);
    return expanded ? t->GetExpandedFileName() : t->fileName;
}

// A record may name anything; only a regular file is read, so a FIFO or a
// device never stalls or floods the export.
FILE *OpenSourceFile(const QString &path)
{
    // An empty path gives null, the same as a missing or non-regular file.
    if (path.isEmpty())
        return nullptr;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    return OpenFile(path, "rb");
}

void FreeRecords(int kind, RList &records)
{
    // Each record is deleted as the type matching kind, so kind must be the one the records were
    // created under.
    for (int i = 0; i < records.Count; ++i) {
        if (kind == R_LIST_FILE_SCRIPTS)
            delete records.At<RScriptRecord>(i);
        else
            delete records.At<RTemplateEntry>(i);
    }
    records.Clear();
}

bool WriteZeros(FILE *f, int64_t bytes)
{
    // Writes in chunks of up to 4096 bytes: 10000 bytes go out as 4096, 4096 and 1808.
    static const char zeros[4096] = {};
    while (bytes > 0) {
        const size_t n = size_t(qMin<int64_t>(bytes, sizeof zeros));
        if (std::fwrite(zeros, 1, n, f) != n)
            return false;
        bytes -= int64_t(n);
    }
    return true;
}

} // namespace

// ---- writing

int WriteListFileTo(int kind, const RList &list, const QString &path, QString &error,
                    QStringList &unreadable)
{
    // The file holds the tag and version, an int32 count, the records, a table of count int32
    // (offset, size) pairs, then each embedded file followed by a newline, then the end tag.
    // Returns 0, or -1 with error set. unreadable names files left out, whose table entries stay
    // zero.
    unreadable.clear();
    error.clear();
    RAtomicFile file(path);
    FILE *f = file.Open() ? file.Stream() : nullptr;
    if (!f) {
        error = QStringLiteral("Could not open file '") + path + QStringLiteral("' for writing.");
        return -1;
    }
    const bool scripts = kind == R_LIST_FILE_SCRIPTS;
    const int32_t n = list.Count;
    WriteTag(ListTag(kind), f, R_LIST_FILE_VERSION);
    bool ok = WriteInt32(n, f) == 1;
    for (int i = 0; ok && i < n; ++i) {
        if (scripts)
            list.At<RScriptRecord>(i)->Write(f, R_LIST_FILE_VERSION);
        else
            list.At<RTemplateEntry>(i)->Write(f, R_LIST_FILE_VERSION);
        ok = !std::ferror(f);
    }
    // The table is first written as zeros, because offsets are only known after copying. It is
    // filled in by seeking back later.
    const int64_t tablePos = TellFile(f);
    ok = ok && tablePos >= 0 && WriteZeros(f, int64_t(n) * 8);
    int64_t data = tablePos + int64_t(n) * 8;
    // Offsets are stored as int32, so the data must stay below gListFileLimit. Even an empty body
    // needs room for the 8-byte end tag.
    bool tooLarge = data + 8 > gListFileLimit;
    std::vector<RListFileEntry> table(size_t(qMax(n, 0)));
    std::unique_ptr<char[]> buffer(new char[kCopyBuffer]);
    bool rewound = false;
    for (int i = 0; ok && !tooLarge && i < n; ++i) {
        const QString source = RecordPath(kind, list.Get(i), true);
        FILE *in = OpenSourceFile(source);
        if (!in) {
            // The entry stays {0, 0}, which Load reads as a file that has no embedded copy.
            unreadable << (source.isEmpty() ? RecordPath(kind, list.Get(i), false) : source);
            continue;
        }
        int64_t copied = 0;
        bool readOk = true;
        for (;;) {
            const size_t got = std::fread(buffer.get(), 1, kCopyBuffer, in);
            if (got == 0) {
                readOk = !std::ferror(in);
                break;
            }
            // The file, its 0x0A and the trailer must stay int32-addressable.
            if (data + copied + int64_t(got) + 1 + 8 > gListFileLimit) {
                tooLarge = true;
                break;
            }
            if (std::fwrite(buffer.get(), 1, got, f) != got) {
                ok = false;
                break;
            }
            copied += int64_t(got);
        }
        std::fclose(in);
        if (!ok || tooLarge)
            break;
        if (!readOk) {
            // Left out like a missing file; its bytes are overwritten.
            unreadable << source;
            // Seeking back to data lets the next file overwrite the partial bytes. rewound asks
            // for a truncation before the commit.
            ok = SeekFile(f, data, SEEK_SET) == 0;
            rewound = true;
            continue;
        }
        ok = std::fputc('\n', f) != EOF;
        // Example: data 200 and 50 bytes copied give the entry {200, 50}, and the next file starts
        // at 251 because of the newline.
        table[size_t(i)] = {int32_t(data), int32_t(copied)};
        data += copied + 1;
    }
    if (tooLarge) {
        // Drops the new file, so whatever was at path before stays as it was.
        file.Abandon();
        error = QStringLiteral("The list file '") + path +
                QStringLiteral("' would be 2 GB or larger, which a list file cannot hold. "
                               "Nothing was written.");
        return -1;
    }
    if (ok && n > 0) {
        // Returns to the zero-filled table, writes the real entries, then seeks to data, the end
        // of the last body, where the end tag goes.
        ok = SeekFile(f, tablePos, SEEK_SET) == 0;
        for (const RListFileEntry &e : table) {
            if (!ok)
                break;
            ok = WriteInt32(e.offset, f) == 1 && WriteInt32(e.size, f) == 1;
        }
        ok = ok && SeekFile(f, data, SEEK_SET) == 0;
    }
    if (ok) {
        // The end tag takes 8 bytes, so the file must end at data + 8. The flush puts buffered
        // bytes on disk before the truncation cuts off leftovers from a rewound copy.
        WriteTag("%EOF", f, 1);
        // A file left out after part of it was copied leaves bytes past the end.
        ok = !std::ferror(f) &&
             (!rewound || (std::fflush(f) == 0 && TruncateStream(f, data + 8) == 0));
    }
    // Unless committed, the new file goes with `file`.
    if (!ok || !file.Commit()) {
        error = QStringLiteral("Could not write to file '") + path + QStringLiteral("'.");
        return -1;
    }
    return 0;
}

void WriteListFile(int kind, const RList &list, const QString &path)
{
    QString error;
    QStringList unreadable;
    // A failure shows only the error. Unreadable files are reported as a warning only after a
    // successful write.
    if (WriteListFileTo(kind, list, path, error, unreadable) != 0) {
        ShowError(error);
        return;
    }
    if (!unreadable.isEmpty()) {
        QString text = QStringLiteral(
            "The following files could not be read and were not included in the exported "
            "file:\n");
        for (const QString &p : unreadable)
            text += p + QLatin1Char('\n');
        ShowWarning(text);
    }
}

// ---- reading

RListFileReader::~RListFileReader()
{
    Clear();
}

void RListFileReader::Clear()
{
    // Records are freed under the current Kind, which is why Load calls this before setting the
    // new kind.
    FreeRecords(Kind, Records);
    Table.clear();
    Error.clear();
    Version = 0;
    TablePos = 0;
    FileSize = 0;
}

RScriptRecord *RListFileReader::Script(int i) const
{
    // Returns null when the reader holds the other kind of record.
    return Kind == R_LIST_FILE_SCRIPTS ? Records.At<RScriptRecord>(i) : nullptr;
}

RTemplateEntry *RListFileReader::Template(int i) const
{
    return Kind == R_LIST_FILE_TEMPLATES ? Records.At<RTemplateEntry>(i) : nullptr;
}

QString RListFileReader::Name(int i) const
{
    return Kind == R_LIST_FILE_SCRIPTS ? Script(i)->name : Template(i)->name;
}

QString RListFileReader::FilePath(int i) const
{
    return RecordPath(Kind, Records.Get(i), false);
}

// Reads the header, the records and the table, then closes the file. ExtractFile later works on a
// stream the caller opens. Returns false with Error set on any failure.
bool RListFileReader::Load(int kind, const QString &path)
{
    Clear();
    Kind = kind;
    Path = path;
    const QString invalid = QStringLiteral("The file '") + path +
                            QStringLiteral("' does not seem to be a valid list file. No data "
                                           "could be imported.");
    struct stat st;
    FILE *f = nullptr;
    // Only a regular file: opening a FIFO would wait for a writer.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        f = OpenFile(path, "rb");
    if (!f) {
        Error = QStringLiteral("Could not open file '") + path + QStringLiteral("'.");
        return false;
    }
    // Closes the stream and drops the records and table read so far, so a failed Load leaves none
    // of them behind.
    auto refuse = [&](const QString &text) {
        std::fclose(f);
        FreeRecords(Kind, Records);
        Table.clear();
        Error = text;
        return false;
    };
    FileSize = GetStreamSize(f);
    char tag[4];
    int32_t version = 0;
    // The header is a 4-byte tag followed by an int32 version, and both must match.
    if (std::fread(tag, 1, 4, f) != 4 || ReadInt32(version, f) != 1 ||
        std::memcmp(tag, ListTag(kind), 4) != 0)
        return refuse(invalid);
    if (version > R_LIST_FILE_VERSION)
        return refuse(QStringLiteral("The file '") + path +
                      QStringLiteral("' is from a newer version of Orvo Editor and cannot be "
                                     "read."));
    Version = version;
    int32_t n = 0;
    if (ReadInt32(n, f) != 1)
        return refuse(invalid);
    // A count of zero or less is refused before any record is allocated.
    if (n <= 0)
        return refuse(QStringLiteral("The file '") + path +
                      QStringLiteral("' does not contain any valid records."));
    // The 12 header bytes are the tag, version and count. Example: a 1000-byte file allows at most
    // 988 / 28 = 35 records, so a damaged count cannot make the loop allocate without bound.
    if (int64_t(n) > (FileSize - 12) / kMinRecordBytes)
        return refuse(invalid);
    for (int32_t i = 0; i < n; ++i) {
        if (kind == R_LIST_FILE_SCRIPTS) {
            auto *r = new RScriptRecord;
            Records.Append(r);
            if (r->Read(f, version) != 0)
                return refuse(invalid);
            // Stored names have their separators normalised once on read, so FilePath returns them
            // in that form.
            r->fileName = NormalizeSeparators(r->fileName, true);
        } else {
            auto *t = new RTemplateEntry;
            Records.Append(t);
            if (t->Read(f, version) != 0)
                return refuse(invalid);
            t->fileName = NormalizeSeparators(t->fileName, true);
        }
    }
    TablePos = TellFile(f);
    // The table follows the records directly at 8 bytes per entry, and the embedded files start
    // after it.
    const int64_t dataPos = TablePos + int64_t(n) * 8;
    if (TablePos < 0 || dataPos > FileSize)
        return refuse(invalid);
    Table.resize(size_t(n));
    for (RListFileEntry &e : Table) {
        if (ReadInt32(e.offset, f) != 1 || ReadInt32(e.size, f) != 1)
            return refuse(invalid);
        // Offset 0 marks a file that was left out at export. Its size is forced to 0, so
        // ExtractFile refuses it.
        if (e.offset == 0) {
            e.size = 0;
            continue;
        }
        // Every embedded file lies after the table and inside the file.
        if (e.offset < dataPos || e.size < 0 || int64_t(e.offset) + e.size > FileSize)
            return refuse(invalid);
    }
    std::fclose(f);
    return true;
}

bool RListFileReader::ExtractFile(FILE *list, int i, const QString &target) const
{
    const RListFileEntry e = Entry(i);
    // Entries without an embedded copy, and any seek failure, fail before the target is opened, so
    // the target is left untouched.
    if (e.offset <= 0 || SeekFile(list, e.offset, SEEK_SET) != 0)
        return false;
    RAtomicFile out(target);
    if (!out.Open())
        return false;
    std::unique_ptr<char[]> buffer(new char[kCopyBuffer]);
    int64_t left = e.size;
    while (left > 0) {
        // Copies in chunks of at most kCopyBuffer: a 9 MiB entry reads 4 MiB, 4 MiB, then 1 MiB.
        const size_t want = size_t(qMin<int64_t>(left, int64_t(kCopyBuffer)));
        // A list that came short is a failure, never a shorter file.
        if (std::fread(buffer.get(), 1, want, list) != want || !out.Write(buffer.get(), qint64(want)))
            return false;
        left -= int64_t(want);
    }
    // Only the commit replaces the target, so any earlier return leaves it as it was.
    return out.Commit();
}
