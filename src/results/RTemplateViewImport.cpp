// Bookmarks read from a CSV file into the current page.
#include "results/RTemplateView.h"

#include "base/files/RFileUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RType.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "results/RBookmarkCsv.h"
#include "results/TFormAddBookmark.h"
#include "value/RValue.h"

#include <cstdio>
#include <cstdlib>
#include <sys/types.h>

namespace {

// Reads whole lines of any length, keeping their line endings.
class RCsvLineReader
{
public:
    explicit RCsvLineReader(FILE *file) : file(file) {}
    ~RCsvLineReader() { free(buffer); }
    // The next line with its ending; false at the end of the file.
    bool Next(QByteArray &line)
    {
        const ssize_t n = getline(&buffer, &capacity, file);
        if (n < 0)
            return false;
        line = QByteArray(buffer, qsizetype(n));
        return true;
    }

private:
    FILE *file;
    char *buffer = nullptr;
    size_t capacity = 0;
};

void DropLineEnding(QByteArray &line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
}

// "unsigned int" and "signed char", as the results name an int or a char
// declared with a sign, are the built-in row of that base kind.
int FindSignedBuiltinType(const QString &name)
{
    uint64_t flag = 0;
    QString rest;
    if (name.startsWith(QLatin1String("unsigned "))) {
        flag = TF_UNSIGNED;
        rest = name.mid(9).trimmed();
    } else if (name.startsWith(QLatin1String("signed "))) {
        flag = TF_SIGNED;
        rest = name.mid(7).trimmed();
    } else {
        return -1;
    }
    const int row = FindBuiltinType(rest.toUtf8().constData());
    if (row < 0)
        return -1;
    const int base = ApplySignFlags(BuiltinTypes[row].BaseType, flag);
    if (base < 0)
        return -1;
    for (int i = 0; i < BUILTIN_TYPE_COUNT; ++i)
        if (BuiltinTypes[i].BaseType == base)
            return i;
    return -1;
}

// Bytes of one element of a type; 0 for structs, whose size comes from
// mapping them.
Rint64 ElementBytes(RCompile *owner, int type)
{
    const RType *t = nullptr;
    if (type >= 0 && type < BUILTIN_TYPE_COUNT)
        t = &BuiltinTypes[type];
    else if (owner && type >= USER_TYPE_BASE && type - USER_TYPE_BASE < owner->UserTypeCount())
        t = owner->GetType(type);
    if (!t || t->BaseType >= 200)
        return 0;
    return qMax(0, RValue::ElementSize(t->BaseType));
}

// Whether the range of count elements from start stays below 2^63.
bool RangeFits(Rint64 start, Rint64 elementBytes, Rint64 count)
{
    const Rint64 n = count < 0 ? 1 : count;
    if (elementBytes > 0 && n > INT64_MAX / elementBytes)
        return false;
    return start >= 0 && elementBytes * n <= INT64_MAX - start;
}

} // namespace

int RTemplateView::FindImportType(TFormEdit *target, const QString &name)
{
    if (!target)
        return -1;
    const QString wanted = name.isEmpty() ? QStringLiteral("char") : name;
    const QByteArray utf8 = wanted.toUtf8();
    // The page's bookmark types (built-in ones even before it has any
    // bookmark), then its template's.
    int type = target->bookmarkCompile ? target->bookmarkCompile->FindType(utf8.constData(), true)
                                       : FindBuiltinType(utf8.constData());
    if (type < 0)
        type = FindSignedBuiltinType(wanted);
    if (type < 0 && target->templateResults)
        type = target->templateResults->FindType(utf8.constData(), true);
    return type;
}

int RTemplateView::ImportCSV(const QString &fileName)
{
    RPageHost *host = RPageHost::Get();
    TFormEdit *target = host ? host->CurrentPage() : nullptr;
    if (!target)
        return -1;
    FILE *file = OpenFile(fileName, "rb");
    if (!file) {
        ShowError(QStringLiteral("Could not read file '") + fileName + QStringLiteral("'."));
        return -1;
    }
    Rint64 fileSize = 0;
    if (fseeko(file, 0, SEEK_END) == 0)
        fileSize = ftello(file);
    fseeko(file, 0, SEEK_SET);

    RCsvLineReader reader(file);
    QByteArray line;
    const bool haveHeader = reader.Next(line);
    DropLineEnding(line);
    const int layout = haveHeader ? BookmarkCsvLayout(line) : 0;
    if (layout == 0) {
        fclose(file);
        ShowError(QStringLiteral("No data found to import in file '") + fileName +
                  QStringLiteral("'."));
        return -1;
    }

    host->ShowStatusMessage(QStringLiteral("Importing... (press Esc to cancel)"));
    RProgress *progress = RProgress::Begin(qMax<Rint64>(fileSize, 1));
    progress->Update(line.size() + 2);
    TFormAddBookmark *operations = TFormAddBookmark::Get();
    // One refresh of the page at the end, however many bookmarks come in.
    operations->BeginBatch();

    int lineNumber = 1, firstInvalid = 0, imported = 0;
    QString lastName;
    Rint64 lastArraySize = -1;
    bool haveLast = false;
    QByteArray more;
    while (!progress->IsCancelled() && reader.Next(line)) {
        const int recordLine = ++lineNumber;
        Rint64 consumed = line.size();
        // A quoted field may run over line breaks.
        while (CsvRecordIsOpen(line) && reader.Next(more)) {
            ++lineNumber;
            consumed += more.size();
            line += more;
        }
        DropLineEnding(line);
        progress->Update(consumed);
        if (line.isEmpty())
            continue;
        const RBookmarkCsvRecord record = ParseBookmarkCsvRecord(line, layout);
        if (record.FieldCount != layout)
            continue;

        QString name = record.Name;
        int type = -1;
        if (layout == 6) {
            type = FindImportType(target, record.TypeName);
        } else {
            // "unsigned int count": the longest known type in front wins,
            // trying the last space first; no space left, the whole field is
            // the type and the name is empty.
            const QString field = record.Name;
            int space = int(field.size());
            while (type < 0 && space > 0) {
                space = int(field.lastIndexOf(QLatin1Char(' '), space - 1));
                if (space < 0)
                    break;
                const QString candidate = field.left(space).trimmed();
                if (candidate.isEmpty())
                    continue;
                type = FindImportType(target, candidate);
                if (type >= 0)
                    name = field.mid(space + 1);
            }
            if (type < 0) {
                type = FindImportType(target, field.trimmed());
                name.clear();
            }
        }

        // The element rows that follow an exported array.
        if (haveLast && name == lastName && record.ArraySize != -1 &&
            record.ArraySize < lastArraySize)
            continue;

        bool valid = type >= 0 && !record.Unreadable;
        if (valid) {
            RCompile *owner = type >= USER_TYPE_BASE && target->bookmarkCompile &&
                                      type - USER_TYPE_BASE < target->bookmarkCompile->UserTypeCount()
                                  ? target->bookmarkCompile
                                  : target->templateResults;
            valid = RangeFits(record.Start, ElementBytes(owner, type), record.ArraySize);
        }
        if (valid)
            valid = operations->CreateBookmark(target, record.Start, name, type,
                                               record.ArraySize, target->GetEndian() ? 1 : 0,
                                               record.Foreground, record.Background, 0) == 0;
        if (valid) {
            ++imported;
            lastName = name;
            lastArraySize = record.ArraySize;
            haveLast = true;
        } else if (!firstInvalid) {
            firstInvalid = recordLine;
        }
    }
    progress->End();
    fclose(file);
    operations->EndBatch();
    if (firstInvalid)
        host->ShowStatusWarning(QStringLiteral("Invalid data located on line %1 of import file.")
                                    .arg(firstInvalid));
    else
        host->ShowStatusMessage(QStringLiteral("Imported %1 bookmarks.").arg(imported));
    return 0;
}
