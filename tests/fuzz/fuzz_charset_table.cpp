// The character-set table reader: the text of 256 numbers that a custom set
// loads. What is loaded saves, and that loads back and saves the same bytes.
#include "FuzzSupport.h"

#include "document/RCharSet.h"

static RCharSet *NewSet()
{
    return new RCharSet(1000, QStringLiteral("Custom"), QStringLiteral("ISO-8859-1"), QString(),
                        RCharSet::KindCustom, 0, 0);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    orvofuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = orvofuzz::Write(QStringLiteral("table.txt"), data, size);
    RCharSet *set = NewSet();
    if (set->LoadTable(path) < 0)
        orvofuzz::Broken("a single-byte set refused a table file");
    // The set converts with whatever it read.
    const char sample[] = "\x00\x41\x7F\x80\xFF";
    const QString text = set->ToUnicode(0, sample, 5);
    set->FromUnicode(0, text.constData(), int(text.size()));
    const QString first = orvofuzz::Path(QStringLiteral("first.txt"));
    const QString second = orvofuzz::Path(QStringLiteral("second.txt"));
    if (set->SaveTable(first) != 0)
        orvofuzz::Broken("a loaded table could not be saved");
    RCharSet *again = NewSet();
    if (again->LoadTable(first) != 256)
        orvofuzz::Broken("a saved table does not load 256 numbers");
    if (again->SaveTable(second) != 0 || orvofuzz::Read(second) != orvofuzz::Read(first))
        orvofuzz::Broken("a table loaded back does not save the same bytes");
    delete again;
    delete set;
    orvofuzz::EndInput();
    return 0;
}
