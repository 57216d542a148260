// The difference file reader ("BDIF"), applied to a fixed source. A refused
// patch leaves the output as it was; an applied one writes what its records
// describe.
#include "FuzzSupport.h"

#include "analysis/RCompare.h"

#include <QFile>

static QString gSource;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    orvofuzz::Init(argc, argv);
    QByteArray source(4096, '\0');
    for (int i = 0; i < source.size(); ++i)
        source[i] = char(i * 7 + i / 256);
    gSource = orvofuzz::Scratch() + QStringLiteral("/../source.bin");
    QFile file(gSource);
    if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size())
        orvofuzz::Broken("cannot write the source");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString patch = orvofuzz::Write(QStringLiteral("patch.bdiff"), data, size);
    const QByteArray old("old output");
    const QString output = orvofuzz::Write(QStringLiteral("output.bin"), old);
    const int result = ApplyBinaryDiff(patch, gSource, output);
    const QByteArray written = orvofuzz::Read(output);
    if (result != 0 && result != -1)
        orvofuzz::Broken("ApplyBinaryDiff returned neither 0 nor -1");
    if (result != 0 && written != old)
        orvofuzz::Broken("a refused patch changed the output");
    // Each record of n bytes takes at least n bytes of the patch or the
    // source, so the output cannot outgrow both together.
    if (result == 0 && Rint64(written.size()) > Rint64(size) + 4096)
        orvofuzz::Broken("the output is larger than the patch and source can give");
    orvofuzz::EndInput();
    return 0;
}
