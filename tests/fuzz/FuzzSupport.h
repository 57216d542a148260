#pragma once
// What every harness shares: a Qt application object and a private HOME made
// once, a scratch folder emptied after each input, the input written to a
// file there, and a way to stop on a broken property.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace orvofuzz {

// Called from LLVMFuzzerInitialize (and the seed generator's main).
void Init(int *argc, char ***argv);
// The scratch folder (ends without "/"); emptied by EndInput.
QString Scratch();
QString Path(const QString &name);
// Writes bytes to a file of the scratch folder and returns its path.
QString Write(const QString &name, const uint8_t *data, size_t size);
QString Write(const QString &name, const QByteArray &bytes);
QByteArray Read(const QString &path);
// Empties the scratch folder and what the headless interface recorded.
void EndInput();
// A property of a reader failed: prints it and aborts, so libFuzzer keeps
// the input as a crash.
[[noreturn]] void Broken(const char *what);

} // namespace orvofuzz
