#pragma once
// The helper process of the process-memory tests (tests/helpers): started
// from beside the test executable, it holds a buffer of known bytes and
// answers peeks at it until its input closes.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

class MemChild
{
public:
    static QString Path()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/orvo_memchild");
    }
    static QString Name() { return QStringLiteral("orvo_memchild"); }

    // program: a copy of the helper under another name, or the helper.
    explicit MemChild(const QStringList &args = {}, const QString &program = QString())
    {
        m_process.setProgram(program.isEmpty() ? Path() : program);
        m_process.setArguments(args);
        m_process.start();
        if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(10000)) {
            m_error = QStringLiteral("could not start ") + m_process.program();
            return;
        }
        const QString line = QString::fromLatin1(m_process.readLine()).trimmed();
        const QRegularExpression re(
            QStringLiteral("^READY pid=(\\d+) addr=([0-9a-f]+) size=(\\d+)$"));
        const QRegularExpressionMatch m = re.match(line);
        if (!m.hasMatch()) {
            m_error = QStringLiteral("unexpected first line: ") + line;
            return;
        }
        pid = m.captured(1).toInt();
        address = m.captured(2).toULongLong(nullptr, 16);
        size = m.captured(3).toLongLong();
        marker = QByteArrayLiteral("ORVO-MEMCHILD-MARKER-5Q7Z"); // at offset 0x100
    }
    ~MemChild() { End(); }
    MemChild(const MemChild &) = delete;
    MemChild &operator=(const MemChild &) = delete;

    bool Ok() const { return m_error.isEmpty(); }
    const QString &Error() const { return m_error; }

    // The byte at the buffer offset as the child sees it, -1 when it does
    // not answer.
    int Peek(quint64 offset)
    {
        m_process.write(QByteArray("peek ") + QByteArray::number(offset, 16) + '\n');
        if (!m_process.waitForBytesWritten(5000))
            return -1;
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(5000))
                return -1;
        bool ok = false;
        const int v = m_process.readLine().trimmed().toInt(&ok, 16);
        return ok ? v : -1;
    }
    // Gives [offset, offset + length) of the buffer (whole pages) back to the
    // system; false when the child did not do it.
    bool Unmap(quint64 offset, quint64 length) { return Ask("unmap", offset, length, "unmapped"); }
    // Maps fresh (zero) pages there again.
    bool Map(quint64 offset, quint64 length) { return Ask("map", offset, length, "mapped"); }
    // The byte the child filled in at offset before anyone wrote to it.
    static unsigned char Pattern(quint64 offset) { return (unsigned char)(offset * 7 + 3); }

    // Closes the child's input and waits for it to end.
    void End()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    int pid = 0;
    quint64 address = 0;
    qint64 size = 0;
    QByteArray marker;

private:
    bool Ask(const char *command, quint64 offset, quint64 length, const char *answer)
    {
        m_process.write(QByteArray(command) + ' ' + QByteArray::number(offset, 16) + ' ' +
                        QByteArray::number(length, 16) + '\n');
        if (!m_process.waitForBytesWritten(5000))
            return false;
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(5000))
                return false;
        return m_process.readLine().trimmed() == answer;
    }

    QProcess m_process;
    QString m_error;
};
