// The eight import decoders and the format detection. The first byte picks
// a decoder (0 to 7) or the detection (8 and above); the rest is the file.
// The import goes into a document, as the editor's does.
#include "FuzzSupport.h"

#include "document/RFile.h"
#include "io/RImport.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    orvofuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString path = orvofuzz::Write(QStringLiteral("import.txt"), data + 1, size - 1);
    RImport import;
    int type = data[0] % 9;
    if (type == 8)
        type = import.DetectFormat(path);
    if (type < -1 || type > 7)
        orvofuzz::Broken("the detection gave an unknown type");
    if (type >= 0) {
        std::unique_ptr<RFile> document(NewFileObject(RFile::KindTemporary, 0));
        document->New(QStringLiteral("import.bin"), false);
        const int result = import.ImportFile(type, path, document.get());
        if (result < -3 && result != -9)
            orvofuzz::Broken("the import returned an unknown code");
    }
    orvofuzz::EndInput();
    return 0;
}
