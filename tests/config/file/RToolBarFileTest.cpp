/*
 * Checks the writing and reading of toolbar files. The cases are a full round trip of every field,
 * refusals of missing, foreign and wrong-version files, a truncated body, and an unwritable path.
 * Warnings go to the headless UI recorder. Each case clears that record first, and
 * LastToolbarWarning reads the newest box. A failed read must leave the target record as it was.
 */
#include "TestUtil.h"
#include "base/threads/RUiHooks.h"
#include "config/records/RToolBarInfo.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Returns the text of the most recent recorded box with a leading "Warning: " removed (9
// characters), or an empty string when nothing was recorded.
QString LastToolbarWarning()
{
    const QList<RRecordedBox> boxes = RUiHooks::Headless()->Boxes();
    if (boxes.isEmpty())
        return QString();
    QString t = boxes.last().Text;
    if (t.startsWith(QStringLiteral("Warning: ")))
        t.remove(0, 9);
    return t;
}

void WriteBytes(const QString &path, const QByteArray &b)
{
    QFile f(path);
    // An ASSERT failure inside this void helper only returns from the helper; the calling test
    // carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}
} // namespace

TEST(ToolbarFile, ReadsBackEveryFieldAndRefusesOtherFiles)
{
    orvotest::TempDir dir;
    RToolBarInfo tb;
    tb.name = QStringLiteral("Mine");
    tb.visible = 0;
    tb.layout[3] = 42;
    tb.hasDefault = 1;
    tb.customised = 1;
    tb.deleted = 1;
    tb.items.push_back({QStringLiteral("ButtonFileNew"), nullptr, nullptr});
    tb.items.push_back({QStringLiteral("New File TypeC"), nullptr, nullptr});
    tb.defaultNames.Append(QStringLiteral("ActionFileOpen"));
    const QString path = dir.file("mine.tool");
    ASSERT_EQ(RToolBarInfo::WriteToolbarFile(tb, path), 0);
    // No .tmp sibling may remain after a successful write.
    EXPECT_FALSE(QFile::exists(path + ".tmp"));
    RToolBarInfo back;
    ASSERT_EQ(RToolBarInfo::ReadToolbarFile(back, path), 0);
    EXPECT_TRUE(back.SameStored(tb));
    EXPECT_EQ(back.defaultNames.GetCount(), 1);
    EXPECT_EQ(back.deleted, 1);

    RToolBarInfo keep;
    keep.name = QStringLiteral("keep");
    keep.items.push_back({QStringLiteral("ActionFileSave"), nullptr, nullptr});
    const struct
    {
        QByteArray bytes;
        const char *warning;
    } cases[] = {
        {QByteArray(), nullptr},
        {QByteArray("%CON\x01\0\0\0", 8), "File does not appear to be a macro."},
        {QByteArray("%TOOL\x02\0\0\0", 9), "ToolBar was a different version than expected."},
    };
    for (const auto &c : cases) {
        // The case with no warning uses a file that is never created, so the expected message is
        // the open failure.
        const QString file = c.warning ? dir.file("bad.tool") : dir.file("missing.tool");
        if (c.warning)
            WriteBytes(file, c.bytes);
        RUiHooks::Headless()->ClearRecord();
        // Every case must fail with -1 and leave keep's name unchanged.
        EXPECT_EQ(RToolBarInfo::ReadToolbarFile(keep, file), -1);
        if (c.warning)
            EXPECT_EQ(LastToolbarWarning(), QString::fromLatin1(c.warning));
        else
            EXPECT_EQ(LastToolbarWarning(), QStringLiteral("Could not open file ") + file);
        EXPECT_EQ(keep.name, QStringLiteral("keep"));
    }

    // A damaged body leaves the record as it was.
    QFile good(path);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    // Cuts the last six bytes off the good file written above, so that the read fails partway
    // through the body.
    WriteBytes(dir.file("short.tool"), bytes.left(bytes.size() - 6));
    EXPECT_EQ(RToolBarInfo::ReadToolbarFile(keep, dir.file("short.tool")), -1);
    EXPECT_EQ(keep.name, QStringLiteral("keep"));
    EXPECT_EQ(keep.ItemNames(), QStringList{QStringLiteral("ActionFileSave")});

    RUiHooks::Headless()->ClearRecord();
    // The folder does not exist under dir, so opening the file for writing fails.
    const QString nowhere = dir.file("no/such/folder.tool");
    EXPECT_EQ(RToolBarInfo::WriteToolbarFile(tb, nowhere), -1);
    EXPECT_EQ(LastToolbarWarning(), QStringLiteral("Could not write to file ") + nowhere);
}
