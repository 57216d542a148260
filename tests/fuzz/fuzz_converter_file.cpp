// The converter file reader ("%CON"). A failed load changes nothing; what is
// loaded saves, loads back the same and saves to the same bytes.
#include "FuzzSupport.h"

#include "config/records/RConverter.h"

// A converter with one byte mapping, 0x41 to 0x61, so a failed load that clears or alters it shows
// up in its saved bytes.
static RConverter Sample()
{
    RConverter converter;
    converter.name = QStringLiteral("sample");
    converter.AddByteMapping(0x41, 0x61);
    return converter;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    orvofuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = orvofuzz::Write(QStringLiteral("input.1cv"), data, size);
    RConverter converter = Sample();
    if (converter.LoadFile(path) != 0) {
        const QString sample = orvofuzz::Path(QStringLiteral("sample.1cv"));
        const QString after = orvofuzz::Path(QStringLiteral("after.1cv"));
        // A fresh Sample is saved beside the converter that refused the input. Both files must
        // save, and their bytes must be equal.
        if (Sample().SaveFile(sample) != 0 || converter.SaveFile(after) != 0 ||
            orvofuzz::Read(after) != orvofuzz::Read(sample))
            orvofuzz::Broken("a failed load changed the converter");
    } else {
        const QString first = orvofuzz::Path(QStringLiteral("first.1cv"));
        const QString second = orvofuzz::Path(QStringLiteral("second.1cv"));
        if (converter.SaveFile(first) != 0)
            orvofuzz::Broken("a loaded converter could not be saved");
        // Starts empty rather than from Sample, so what it holds after loading comes only from
        // first's bytes.
        RConverter again;
        if (again.LoadFile(first) != 0)
            orvofuzz::Broken("a saved converter could not be loaded");
        if (again.SaveFile(second) != 0 || orvofuzz::Read(second) != orvofuzz::Read(first))
            orvofuzz::Broken("a converter loaded back does not save the same bytes");
    }
    orvofuzz::EndInput();
    return 0;
}
