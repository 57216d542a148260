#pragma once
// The one way the program replaces a file whole: the new content goes to a
// file of its own in the target's folder, made exclusively with mode 0600
// and never through a link (unnamed where the file system allows, see
// RUnnamedFile), is synced, takes the target's mode, is renamed over the
// target and the folder is synced. Until then the target stays as it was;
// a failure removes the new file and says why in the system's words.
#include <QByteArray>
#include <QString>
#include <cstdio>

class RAtomicFile
{
public:
    // Where a failure happened.
    enum Stage { NoFailure = 0, CreateFailed, WriteFailed, SyncFailed, ReplaceFailed };

    explicit RAtomicFile(const QString &target);
    // Abandons a file that was not committed.
    ~RAtomicFile();
    RAtomicFile(const RAtomicFile &) = delete;
    RAtomicFile &operator=(const RAtomicFile &) = delete;

    // With followTargetLink, a target that is a link to a file is replaced
    // where the link points; otherwise the rename replaces the link itself.
    // Call before Open.
    void SetFollowTargetLink(bool follow) { m_followLink = follow; }
    // The mode a target that does not exist yet gets; by default what the
    // umask leaves of 0666. An existing target keeps its own mode.
    void SetNewFileMode(unsigned mode) { m_newMode = int(mode); }

    // Makes the new file; false (with the reason kept) when it cannot.
    bool Open();
    bool IsOpen() const { return m_fd >= 0; }
    int Handle() const { return m_fd; }
    // A stdio stream over the new file, made on first use and owned here:
    // never close it.
    FILE *Stream();
    // Writes all of the bytes at the current position, through Stream().
    bool Write(const char *data, qint64 size);
    bool Write(const QByteArray &bytes) { return Write(bytes.constData(), bytes.size()); }

    // Flushes, syncs and puts the file in place of the target. False leaves
    // the target as it was (the new file is removed); a stream error seen
    // before counts as a write failure.
    bool Commit();
    // Drops the new file; the target is left alone.
    void Abandon();

    const QString &Target() const { return m_target; }
    Stage FailedStage() const { return m_stage; }
    // The errno of the failure, 0 without one.
    int Error() const { return m_errno; }
    // The failure in words with the target's name and the system's reason,
    // e.g. "Could not replace '/a/b.cfg': Is a directory"; empty without one.
    QString ErrorString() const;

private:
    bool Fail(Stage stage, int error);
    void Close();

    QString m_target;
    QString m_fallbackPath; // the named temporary of an unnamed file, if any
    FILE *m_stream = nullptr;
    int m_fd = -1;
    int m_newMode = -1;
    bool m_followLink = false;
    Stage m_stage = NoFailure;
    int m_errno = 0;
};

// Replaces target by bytes through an RAtomicFile; on failure *error (when
// given) receives its ErrorString().
bool WriteFileAtomically(const QString &target, const QByteArray &bytes, QString *error = nullptr);
// Replaces target by a copy of source the same way; a source that cannot
// be read fully counts as a failure (target untouched). newFileMode as in
// SetNewFileMode when not -1.
bool CopyFileAtomically(const QString &source, const QString &target, QString *error = nullptr,
                        int newFileMode = -1);
