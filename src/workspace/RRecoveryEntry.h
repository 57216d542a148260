#pragma once
// What the recovery manager knows of one document with recovery data, or of
// one recovery file found in the recovery folder.
#include "base/Types.h"
#include "document/RDocumentServices.h"

#include <QString>
#include <QtGlobal>
#include <cstdint>

class RFile;
class RRecoveryManager;

struct RRecoveryEntry : RRecoveryRecord
{
    enum Type : uint8_t { TypeNone = 0, TypeKeep = 1, TypeAuto = 2 };

    RFile *document = nullptr; // not owned; null once the document closed
    QString name;              // RFile::GetNameWithUuid, or the name of a file's header
    QString recoveryPath;      // empty while there is no file
    uint64_t modifiedTime = 0; // ms, of the document's file on disk
    uint64_t diskSize = 0;
    Rint64 writeTime = 0; // ms since the epoch of the last write
    Rint64 editCount = 0;
    Rint64 size = 0; // bytes of the recovery file
    uint8_t headerValid = 0;
    // state: in RRecoveryRecord (0 none, 1 pending, 2 and 3 available, 4 error)
    uint8_t type = TypeNone;
    int8_t errorCode = 0; // the last failed auto-recovery write
    RRecoveryManager *owner = nullptr;

    // A request arrived that no write has taken up yet (guarded by the list
    // lock): the writer drops a request for the document it is writing.
    bool requested = false;
    // The user agreed that this keep may delete files kept for later.
    bool mayEvictKept = false;
    // Tells a queued state change whether its entry still lives.
    quint64 serial = 0;
};
