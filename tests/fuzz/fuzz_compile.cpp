// Compiling templates and scripts: preprocess, scan and parse. The first
// byte's low bit picks a template or a script; the rest is the source, in a
// folder of its own so that its includes find only what the input names.
// The compile leaves no temporary file behind.
#include "FuzzSupport.h"

#include "config/RConfig.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"

#include <QDir>

static QString gTempFolder;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    orvofuzz::Init(argc, argv);
    InstallLanguageBuiltins();
    // One settings record for every compile, as in the program.
    gConfig = new RConfig;
    gTempFolder = gConfig->GetTempDirectory(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool isTemplate = data[0] & 1;
    const QString path = orvofuzz::Write(
        isTemplate ? QStringLiteral("input.bt") : QStringLiteral("input.1sc"), data + 1, size - 1);
    int result;
    {
        RCompile compile;
        result = compile.Compile(path, isTemplate ? RUN_TEMPLATE : RUN_SCRIPT, path, nullptr,
                                 nullptr, 0, 0, 0, {}, 0, 0, false, 0);
    }
    if (result != 0 && result != -1 && result != -2 && result != -3 && result != R_CANCELLED)
        orvofuzz::Broken("the compile returned an unknown code");
    if (!QDir(gTempFolder).entryList({QStringLiteral("Orvo*.tmp")}, QDir::Files).isEmpty())
        orvofuzz::Broken("the compile left a temporary file behind");
    orvofuzz::EndInput();
    return 0;
}
