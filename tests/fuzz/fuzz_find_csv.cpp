// The import of exported find results (CSV). The first byte's low bit picks
// the Find in Files form (no document) or the Find Results form (with one).
#include "FuzzSupport.h"

#include "document/RFile.h"
#include "search/RFindRanges.h"

#include <memory>

static RFile *gDocument = nullptr;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    orvofuzz::Init(argc, argv);
    gDocument = NewFileObject(RFile::KindTemporary, 0);
    gDocument->New(QStringLiteral("document.bin"), false);
    gDocument->InsertBytes(0, 1 << 16, nullptr, 0x20, RFile::UndoNone);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString path = orvofuzz::Write(QStringLiteral("results.csv"), data + 1, size - 1);
    const bool inFiles = data[0] & 1;
    RFindRanges set;
    const int result = set.ImportCSV(path, inFiles ? nullptr : gDocument, inFiles ? 1 : 0);
    if (result != 1 && result != -1)
        orvofuzz::Broken("the import returned neither 1 nor -1");
    // The rows that the panel shows of what was read.
    for (int row = 0; row < set.GetRowCount() && row < 64; ++row) {
        set.GetResultText(row, true);
        set.GetValueText(row);
        set.GetRowLineNumber(row);
    }
    orvofuzz::EndInput();
    return 0;
}
