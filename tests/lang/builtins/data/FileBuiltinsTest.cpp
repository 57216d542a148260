/*
 * Runs script source through RunSource and checks the file and folder built-ins by the run's
 * Result code, ReturnText and message Text. TextAddressToLine runs over a small in-memory
 * document, once plainly and once with a start offset. FindFiles, MakeDir and DirectoryExists work
 * on empty files and folders the tests create in a temporary folder. Two runs given permission
 * flag words must end in R_RUN_ERROR without listing or creating anything.
 */
#include "DataBuiltinTestUtil.h"
#include <QDir>
#include <gtest/gtest.h>

using databuiltintest::RunSource;

namespace {

// Wraps a path in double quotes so QString::arg can splice it into the script source as a string
// literal.
QString Quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// No line holds an address past the end or before the start; the end
// itself is where the last line's caret stands. With a start offset the
// addresses are the program's, the lines the document's.
TEST(FileBuiltins, TextAddressToLineOutsideTheDocumentIsMinusOne)
{
    const QByteArray bytes("a\tb\nxy\n");
    auto run = RunSource(QStringLiteral("return Str(\"%Ld %Ld %Ld %Ld %Ld %Ld\", TextAddressToLine(0), "
                                        "TextAddressToLine(6), TextAddressToLine(7), "
                                        "TextAddressToLine(8), TextAddressToLine(100), "
                                        "TextAddressToLine(-1));\n"),
                         &bytes);
    ASSERT_EQ(run->Result, 0) << run->Text().toStdString();
    EXPECT_EQ(run->ReturnText.toStdString(), "0 1 2 -1 -1 -1");
    auto shifted = RunSource(QStringLiteral("return Str(\"%Ld %Ld %Ld\", TextAddressToLine(-2), "
                                            "TextAddressToLine(-3), TextAddressToLine(6));\n"),
                             &bytes, false, 0, 2);
    ASSERT_EQ(shifted->Result, 0) << shifted->Text().toStdString();
    EXPECT_EQ(shifted->ReturnText.toStdString(), "0 -1 -1");
}

TEST(FileBuiltins, FindFilesListsMatchingFilesAndEveryFolder)
{
    orvotest::TempDir dir;
    // Only a.txt matches "*.txt"; c.txt.bak contains ".txt" but does not end with it. Opening each
    // QFile for writing creates it empty.
    for (const char *name : {"a.txt", "b.bin", "c.txt.bak"}) {
        QFile f(dir.file(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The folder "sub" does not match "*.txt", yet the script expects dircount 1 and its name as
    // dir[0].
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    auto run =
        RunSource(QStringLiteral("TFileList f = FindFiles(%1, \"*.txt\");\n"
                                 "if (f.filecount != 1 || f.dircount != 1) return \"counts\";\n"
                                 "return f.file[0].filename + \"|\" + f.dir[0].dirname;\n")
                      .arg(Quoted(dir.path())),
                  nullptr);
    EXPECT_EQ(run->Result, 0) << run->Text().toStdString() << run->ReturnText.toStdString();
    EXPECT_EQ(run->ReturnText.toStdString(), "a.txt|sub");
}

TEST(FileBuiltins, FindFilesOfAMissingFolderCountsNothing)
{
    orvotest::TempDir dir;
    // The folder "none" is never created. The result packs filecount * 10 + dircount, so "0" means
    // both counts are zero.
    auto run = RunSource(QStringLiteral("TFileList f = FindFiles(%1, \"*\");\n"
                                        "return f.filecount * 10 + f.dircount;\n")
                             .arg(Quoted(dir.file(QStringLiteral("none")))),
                         nullptr);
    EXPECT_EQ(run->Result, 0) << run->Text().toStdString() << run->ReturnText.toStdString();
    EXPECT_EQ(run->ReturnText.toStdString(), "0");
}

TEST(FileBuiltins, ElementsAreFoundByTheirIndex)
{
    orvotest::TempDir dir;
    for (const char *name : {"a.txt", "b.txt"}) {
        QFile f(dir.file(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto run = RunSource(QStringLiteral("TFileList f = FindFiles(%1, \"*.txt\");\n"
                                        "return f.file[0].filename + f.file[1].filename;\n")
                             .arg(Quoted(dir.path())),
                         nullptr);
    EXPECT_EQ(run->Result, 0) << run->Text().toStdString() << run->ReturnText.toStdString();
    QString text = run->ReturnText;
    // The test accepts either order of the two names, so it relies on no listing order.
    EXPECT_TRUE(text == QLatin1String("a.txtb.txt") || text == QLatin1String("b.txta.txt"))
        << text.toStdString();
}

TEST(FileBuiltins, MakeDirReportsWhetherTheFolderExists)
{
    orvotest::TempDir dir;
    QFile plain(dir.file(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // The file must exist before the run so that plain/q has a plain file, not a folder, as its
    // parent.
    plain.close();
    // The result packs made * 100 + blocked * 10 + exists. "101" means MakeDir created x/y/z
    // together with its missing parents, returned 0 for a path below a file, and DirectoryExists
    // then found the new folder.
    auto run = RunSource(QStringLiteral("int made = MakeDir(%1);\n"
                                        "int blocked = MakeDir(%2);\n"
                                        "return made * 100 + blocked * 10 + DirectoryExists(%1);\n")
                             .arg(Quoted(dir.file(QStringLiteral("x/y/z"))),
                                  Quoted(dir.file(QStringLiteral("plain/q")))),
                         nullptr);
    EXPECT_EQ(run->Result, 0) << run->Text().toStdString() << run->ReturnText.toStdString();
    EXPECT_EQ(run->ReturnText.toStdString(), "101");
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("x/y/z"))).exists());
}

TEST(FileBuiltins, TemplatesNeedPermissionToListOrCreateFolders)
{
    orvotest::TempDir dir;
    QByteArray bytes("ab");
    // Denied read and write permissions (the headless answer refuses).
    auto list = RunSource(
        QStringLiteral("local TFileList f = FindFiles(%1, \"*\");\n").arg(Quoted(dir.path())),
        &bytes, true, 0x2);
    EXPECT_EQ(list->Result, R_RUN_ERROR);
    EXPECT_TRUE(list->Text().contains(QLatin1String("does not have permission")))
        << list->Text().toStdString();
    auto make =
        RunSource(QStringLiteral("MakeDir(%1);\n").arg(Quoted(dir.file(QStringLiteral("n")))),
                  &bytes, true, 0x20);
    EXPECT_EQ(make->Result, R_RUN_ERROR);
    // Checking the disk as well as the result shows that the refused MakeDir created nothing.
    EXPECT_FALSE(QDir(dir.file(QStringLiteral("n"))).exists());
}

} // namespace
