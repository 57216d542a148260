// The configuration file reader. A failed read leaves the file as it was;
// what is read writes back, and that writes back to the same bytes.
#include "FuzzSupport.h"

#include "config/RConfig.h"
#include "config/RConfigFile.h"

// Reads the configuration at path and, on success, writes it to target and returns the bytes
// written. When the read fails, *read is false and the result is empty. A write that fails after a
// good read aborts through Broken.
static QByteArray WrittenFrom(const QString &path, const QString &target, bool *read)
{
    RConfig config;
    config.ConfigFileName = path;
    config.OldConfigNames.clear();
    bool cancel = false;
    *read = RConfigFile::Read(config, cancel);
    if (!*read)
        return QByteArray();
    config.ConfigFileName = target;
    if (!RConfigFile::Write(config))
        orvofuzz::Broken("a configuration that was read could not be written");
    return orvofuzz::Read(target);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    orvofuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const QString path = orvofuzz::Write(QStringLiteral("Config.cfg"), input);
    {
        RConfig startup;
        startup.ConfigFileName = path;
        // Runs the startup reader on the raw input in its own scope; its result is not checked,
        // only that it runs through.
        RConfigFile::ReadStartup(startup);
    }
    bool read = false;
    const QByteArray first = WrittenFrom(path, orvofuzz::Path(QStringLiteral("First.cfg")), &read);
    if (!read) {
        // The file is compared with the original input bytes, so any rewrite by a read that failed
        // is caught.
        if (orvofuzz::Read(path) != input)
            orvofuzz::Broken("a failed read changed the configuration file");
    } else {
        bool again = false;
        // Reads back First.cfg. Second.cfg must then match it byte for byte, so one round of
        // reading and writing settles the bytes.
        const QByteArray second = WrittenFrom(orvofuzz::Path(QStringLiteral("First.cfg")),
                                              orvofuzz::Path(QStringLiteral("Second.cfg")), &again);
        if (!again)
            orvofuzz::Broken("a written configuration could not be read back");
        if (second != first)
            orvofuzz::Broken("a configuration read back does not write the same bytes");
    }
    orvofuzz::EndInput();
    return 0;
}
