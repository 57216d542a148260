#pragma once
// The scalar settings of the record in their stored order, in the three
// runs that the configuration file keeps apart (the lists stand between the
// first two, the state blocks between the last two). Each run names every
// field once with the version that brought it and, where older files held
// another value, the step that upgrades it after reading. The same walk
// reads, writes, and copies a record that was read into the live one.
#include "base/containers/RStringList.h"
#include "base/streams/RStreamIO.h"

#include <QFont>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class RConfig;

// Upgrades a value read from a file of an older version.
using RConfigFix = void (*)(RConfig &, int version);

class RSettingsIO
{
public:
    // Reads or writes the stream.
    RSettingsIO(RConfig &c, RStreamIO &io) : m_c(c), m_io(&io) {}

    // A field that came with version `since`.
    template<class T> void Field(T &x, int since = 0, RConfigFix fix = nullptr)
    {
        if (Copied(x))
            return;
        if (!m_io->Since(since))
            return;
        m_io->Value(x);
        AfterRead(fix);
    }
    // A font. Files before keepFrom hold one that is read and not taken; an
    // empty one, or one without a family, keeps ours.
    void Font(QFont &x, int since, int keepFrom = 0);
    // A fixed number of values; files before keepFrom hold values that are
    // read and not taken.
    template<size_t N> void Array(int32_t (&x)[N], int since = 0, int keepFrom = 0)
    {
        if (Copied(x) || !m_io->Since(since))
            return;
        for (int32_t &value : x) {
            int32_t stored = value;
            m_io->Value(stored);
            if (m_io->IsWriting() || m_io->Since(keepFrom))
                value = stored;
        }
    }
    // A stored count, then that many values, of which the array keeps the
    // first; the writer stores all of them.
    template<size_t N> void CountedArray(int32_t (&x)[N], int since, RConfigFix fix = nullptr)
    {
        if (Copied(x) || !m_io->Since(since))
            return;
        int32_t count = int32_t(N);
        if (!m_io->Count(count, 4))
            return;
        m_io->Prefix(x, int(N), count);
        AfterRead(fix);
    }
    // The start-folder modes of the file dialogs: eight in files up to
    // 13004, ten after.
    void DirectoryModes(int32_t (&x)[10], int since);
    // The remembered states of recently closed files.
    void FileStates(int since);

    // Copies the settings of one record into another, every run.
    static void Copy(RConfig &from, RConfig &to);

private:
    enum Job { Streaming, Collecting, Applying };
    RSettingsIO(RConfig &c, Job job, std::vector<void *> &copied)
        : m_c(c), m_job(job), m_copied(&copied)
    {}
    void AfterRead(RConfigFix fix);

    // Copying takes the fields' addresses in the source record, then
    // assigns in the same order to the target record.
    template<class T> bool Copied(T &x)
    {
        if (m_job == Collecting)
            m_copied->push_back(&x);
        else if (m_job == Applying)
            CopyValue(x, *static_cast<const T *>((*m_copied)[m_next++]));
        return m_job != Streaming;
    }
    template<class T> static void CopyValue(T &to, const T &from) { to = from; }
    template<class T, size_t N> static void CopyValue(T (&to)[N], const T (&from)[N])
    {
        std::copy(from, from + N, to);
    }
    static void CopyValue(RStringList &to, const RStringList &from);
    static void CopyValue(RHistoryList &to, const RHistoryList &from);

    RConfig &m_c;
    RStreamIO *m_io = nullptr;
    Job m_job = Streaming;
    std::vector<void *> *m_copied = nullptr;
    size_t m_next = 0;
};

// The fields that the start-up read needs before anything else: the
// instance flag, the template and script folders, the splash flag and the
// screen scaling. They open the first run.
void SerializeInstanceSettings(RConfig &c, RSettingsIO &s);
// First run: start-up and start page, messages, version checks, opening
// files and tabs, the file bar, folders, identifiers and recent files.
void SerializeStartupAndFileSettings(RConfig &c, RSettingsIO &s);
// Second run: the find, goto, select and sort histories, date and time
// formats, and the repository.
void SerializeHistoryAndRepositorySettings(RConfig &c, RSettingsIO &s);
// Third run: colours, clipboard, backups, memory, recovery and caches, the
// editor's display and editing, import and export, scripts and debugger,
// the workspace panel and the fonts.
void SerializeEditorAndToolSettings(RConfig &c, RSettingsIO &s);
