// The script and template list reader: whatever it accepts lies inside the
// file, extracts without error, and writes a list that reads back the same.
#include "FuzzSupport.h"

#include "config/RTemplateEntry.h"
#include "options/RListFile.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    orvofuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = orvofuzz::Write(QStringLiteral("in.1tl"), data, size);
    // Each input is read once as a script list and once as a template list.
    for (int kind : {R_LIST_FILE_SCRIPTS, R_LIST_FILE_TEMPLATES}) {
        RListFileReader reader;
        if (!reader.Load(kind, path)) {
            if (reader.Count() != 0 || !reader.Table.empty())
                orvofuzz::Broken("a refused list kept records");
            continue;
        }
        if (reader.Count() <= 0 || size_t(reader.Count()) != reader.Table.size())
            orvofuzz::Broken("an accepted list has no records or a table of another size");
        // Opened again because ExtractFile takes an open FILE.
        FILE *list = std::fopen(path.toLocal8Bit().constData(), "rb");
        if (!list)
            orvofuzz::Broken("an accepted list cannot be opened again");
        for (int i = 0; i < reader.Count(); ++i) {
            const RListFileEntry e = reader.Entry(i);
            // Entries with offset 0 are skipped, so their size and extraction are not checked.
            if (e.offset == 0)
                continue;
            // The sum is taken in 64 bits. For example, offset 100 with size 50 in a 120-byte
            // input ends at 150 and breaks the property.
            if (e.size < 0 || qint64(e.offset) + e.size > qint64(size))
                orvofuzz::Broken("an accepted entry lies outside the file");
            const QString out = orvofuzz::Path(QStringLiteral("out%1").arg(i));
            // The extracted file must hold exactly e.size bytes.
            if (!reader.ExtractFile(list, i, out) || orvofuzz::Read(out).size() != e.size)
                orvofuzz::Broken("an accepted entry does not extract whole");
        }
        std::fclose(list);
        const QString again = orvofuzz::Path(QStringLiteral("again.1tl"));
        QString error;
        QStringList unreadable;
        // Writes the records that were read; a nonzero result is a failure.
        if (WriteListFileTo(kind, reader.Records, again, error, unreadable) != 0)
            orvofuzz::Broken("accepted records could not be written");
        RListFileReader second;
        if (!second.Load(kind, again) || second.Count() != reader.Count())
            orvofuzz::Broken("written records do not read back");
        // Each record must keep its name and file path after the round trip.
        for (int i = 0; i < reader.Count(); ++i)
            if (second.Name(i) != reader.Name(i) || second.FilePath(i) != reader.FilePath(i))
                orvofuzz::Broken("a record read back differs");
    }
    orvofuzz::EndInput();
    return 0;
}
