#pragma once
// A running process's memory as a document (device 3): the readable regions
// of an RProcess laid end to end, read and written in the process through
// RProcessMemory. The size is fixed; bytes reach the process only when the
// document is saved.
#include "document/RFile.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class RProcess;

class RFileProcess : public RFile
{
public:
    explicit RFileProcess(int kind);
    ~RFileProcess() override;

    // Takes over a loaded (and narrowed) process; call before Open.
    void SetProcess(RProcess *process);
    RProcess *Process() const override { return m_process.get(); }

    int Open(const QString &name, bool readOnly) override;
    bool IsOpen() const override;
    int ReadAt(void *buffer, Rint64 offset, Rint64 count, Rint64 *countRead) override;
    int WriteAt(const void *data, Rint64 offset, Rint64 count, Rint64 *countWritten) override;
    int OpenHandle(bool write, bool create) override;
    void ReportReadError() override;
    int ReportOpenError(int code) override;

    // "Could not read data from process NAME (ID)." and why, when known.
    QString ReadErrorText() const;

    // A failed read still fills the pages it could read and records the
    // ones it could not, until a later read gets them.
    bool RecordsUnreadable() const override { return true; }
    bool SourceUnreadable(Rint64 offset, Rint64 count, uint8_t *mask) override;

private:
    struct Span
    {
        Rint64 local;
        Rint64 size;
        Rint64 address;
    };
    // Calls f(address, offsetInBuffer, length) for each stretch of
    // [offset, offset + count); false as soon as f fails or a byte lies in
    // no region.
    template<typename F> bool ForEachStretch(Rint64 offset, Rint64 count, F f) const;
    void NoteFailure(int error);
    // Reads one stretch of a region page by page past pages that fail;
    // those are zeroed and recorded. The bytes read.
    Rint64 ReadStretch(int pid, uint64_t address, uint8_t *dest, Rint64 count, Rint64 local,
                       int *error);
    void RecordUnreadable(Rint64 start, Rint64 end);
    void ForgetUnreadable(Rint64 start, Rint64 end);

    std::unique_ptr<RProcess> m_process;
    std::vector<Span> m_spans; // the readable regions in document order
    std::atomic<int> m_lastError{0};
    std::atomic<bool> m_failureReported{false};
    // Document positions [start, end) that failed at their last read.
    std::mutex m_unreadableMutex;
    std::map<Rint64, Rint64> m_unreadable;
    std::atomic<bool> m_anyUnreadable{false};
};
