// A script run without a window on a running process: "-noui -process:PID
// -script:" prints the heaps and finds and reads the child's marker.
#include "AppTestUtil.h"
#include "MemChild.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>

TEST(ProcessBatch, AScriptReadsTheHeapsAndTheMarker)
{
    ORVO_REQUIRE_PROGRAM();
    // MemChild supplies a running child's pid, the address of its buffer and the marker text it
    // holds.
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    orvotest::TempDir dir;
    const QString script = QDir(dir.path()).filePath(QStringLiteral("heaps.1sc"));
    // The script prints whether it runs on a process, the heap count, the heap address of the
    // marker's first match, and whether converting back gives the same local address. It then
    // reads 25 bytes there and finds the heap whose start and size enclose that address. The
    // marker is spliced into FindFirst as a string literal.
    ASSERT_TRUE(orvotest::WriteBytes(
        script, "Printf(\"process %d\\n\", IsProcess());\n"
                "int n = ProcessGetNumHeaps();\n"
                "Printf(\"heaps %d\\n\", n);\n"
                "int64 at = FindFirst(\"" +
                    child.marker +
                    "\");\n"
                    "Printf(\"address %LX\\n\", ProcessLocalToHeapAddress(at));\n"
                    "Printf(\"back %d\\n\", ProcessHeapToLocalAddress(ProcessLocalToHeapAddress(at)) "
                    "== at);\n"
                    "string s;\n"
                    "int i;\n"
                    "for (i = 0; i < 25; i++) SPrintf(s, \"%s%c\", s, ReadUByte(at + i));\n"
                    "Printf(\"marker %s\\n\", s);\n"
                    "int64 a = ProcessLocalToHeapAddress(at);\n"
                    "int h = 0;\n"
                    "while (h < n && !(ProcessGetHeapStartAddress(h) <= a && a < "
                    "ProcessGetHeapStartAddress(h) + ProcessGetHeapSize(h))) h++;\n"
                    "Printf(\"heap start %LX\\n\", ProcessGetHeapStartAddress(h));\n"));
    // -noui runs without a window, -script runs the file against the process, and -exit ends the
    // program. The run may take up to 60 seconds.
    const apptest::RunResult r =
        apptest::Run({QStringLiteral("-noui"), QStringLiteral("-process:%1").arg(child.pid),
                      QStringLiteral("-script:") + script, QStringLiteral("-exit")},
                     60000, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString out = r.out.join(QLatin1Char('\n'));
    EXPECT_TRUE(r.out.contains(QStringLiteral("process 1"))) << out.toStdString();
    int heaps = 0;
    // mid(6) skips "heaps" and the space after it.
    for (const QString &line : r.out)
        if (line.startsWith(QStringLiteral("heaps ")))
            heaps = line.mid(6).toInt();
    EXPECT_GT(heaps, 3) << out.toStdString();
    const auto hex = [](quint64 v) { return QString::number(v, 16).toUpper(); };
    // The expected address is the buffer address plus 0x100, printed by %LX as upper-case hex
    // without leading zeros.
    EXPECT_TRUE(r.out.contains(QStringLiteral("address ") + hex(child.address + 0x100)))
        << out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("back 1"))) << out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("marker ") + QString::fromLatin1(child.marker)))
        << out.toStdString();
    // The buffer lies between guard pages: its heap starts where it does.
    EXPECT_TRUE(r.out.contains(QStringLiteral("heap start ") + hex(child.address)))
        << out.toStdString();
}

TEST(ProcessBatch, AMissingProcessEndsTheRunWithOneLine)
{
    ORVO_REQUIRE_PROGRAM();
    orvotest::TempDir dir;
    const apptest::RunResult r = apptest::Run(
        {QStringLiteral("-noui"), QStringLiteral("-process:no_such_process_zz"), QStringLiteral("-exit")},
        60000, dir.path());
    // A process name that matches nothing makes the run exit with a nonzero code and the error on
    // stderr.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("Could not load process no_such_process_zz.")) << r.err.toStdString();
}
