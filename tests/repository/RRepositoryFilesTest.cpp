// Version files: the local folder, the delivered archive, patch chains and
// downloads, each checked by its digest.
#include "RepositoryTestSupport.h"

#include <QDir>
#include <QFileInfo>

using namespace repotest;

namespace {

class RepoFiles : public RepoServerFixture
{
protected:
    // FilePath builds the server path of a version or patch file. TotalHits counts every request
    // the test server received, so 0 proves no network was used.
    QString FilePath(const QString &name) const
    {
        return QStringLiteral("/orvoeditor/repository/files/") + name;
    }
    int TotalHits() const { return server->Requests().size(); }
};

// The three contents share the 200-byte middle and differ only in their first and last lines.
const QByteArray kV1 = QByteArray("// PNG template\n") + QByteArray(200, 'a') + "\nend one\n";
const QByteArray kV2 = QByteArray("// PNG template v2\n") + QByteArray(200, 'a') + "\nend two\n";
const QByteArray kV3 = QByteArray("// PNG template v3\n") + QByteArray(200, 'a') + "\nend three\n";

// updates names the version this one is patched from. diffhash is set only when patch bytes are
// given, and is the SHA-1 of those bytes.
Rec Version(int id, const QString &version, const QString &updates, const QByteArray &bytes,
            const QByteArray &diff = QByteArray())
{
    Rec r;
    r.id = id;
    r.filename = "PNG.bt";
    r.version = version;
    r.updates = updates;
    r.hash = Sha1(bytes);
    if (!diff.isEmpty())
        r.diffhash = Sha1(diff);
    return r;
}

} // namespace

TEST(RepoNames, VersionAndPatchFileNames)
{
    // The version goes before the last extension as ".v<version>", and a name without an extension
    // simply gets it appended. A patch name carries both versions and ends in ".bdiff".
    EXPECT_EQ(RRepository::GetVersionFileName("PNG.bt", "2.1"), "PNG.v2.1.bt");
    EXPECT_EQ(RRepository::GetPatchFileName("PNG.bt", "2.0", "2.1"), "PNG.v2.0-v2.1.bt.bdiff");
    EXPECT_EQ(RRepository::GetVersionFileName("name", "2"), "name.v2");
    EXPECT_EQ(RRepository::GetPatchFileName("name", "1", "2"), "name.v1-v2.bdiff");
}

TEST_F(RepoFiles, PresentFileUsesNoNetworkAndPatchChainRebuildsFromArchive)
{
    // Only version 1 is on disk, and both patches exist only in the delivered archive.
    const QByteArray d12 = MakeDiff(kV1, kV2), d23 = MakeDiff(kV2, kV3);
    LoadUser({Version(1, "1", "", kV1), Version(2, "2", "1", kV2, d12),
              Version(3, "3", "2", kV3, d23)});
    QDir().mkpath(Local());
    orvotest::WriteBytes(Local() + "PNG.v1.bt", kV1);
    ASSERT_TRUE(WriteZip(dataDir + "/OrvoRepository.zip",
                         {{"PNG.v1-v2.bt.bdiff", d12}, {"PNG.v2-v3.bt.bdiff", d23}}));
    QString path;
    EXPECT_EQ(repo->GetEntryFileById(1, path, false, true), 0);
    EXPECT_EQ(path, Local() + "PNG.v1.bt");
    // Asking for id 3 applies both patches in turn. Each result is checked against its record's
    // digest, the intermediate version 2 is kept in the local folder, and no request is made.
    EXPECT_EQ(repo->GetEntryFileById(3, path, false, true), 0);
    EXPECT_EQ(orvotest::ReadBytes(path), kV3);
    EXPECT_EQ(orvotest::ReadBytes(Local() + "PNG.v2.bt"), kV2);
    EXPECT_EQ(TotalHits(), 0);

    // A temporary copy lies in the private temporary folder.
    EXPECT_EQ(repo->GetEntryFileById(2, path, true, true), 0);
    // A temporary copy lands in the repository's own temp folder, and 0x0077 masks the group and
    // other permission bits, which must all be clear.
    EXPECT_TRUE(path.startsWith(repo->GetTempDirectory(true)));
    EXPECT_EQ(QFileInfo(repo->GetTempDirectory(false)).permissions() & 0x0077, 0);
    EXPECT_EQ(orvotest::ReadBytes(path), kV2);
}

TEST_F(RepoFiles, WrongPatchResultFallsBackToOneDownload)
{
    // The patch labelled v1 to v2 really yields v3, so its result fails the digest check for
    // version 2.
    const QByteArray bad = MakeDiff(kV1, kV3);
    LoadUser({Version(1, "1", "", kV1), Version(2, "2", "1", kV2, bad)});
    orvotest::WriteBytes(Local() + "PNG.v1.bt", kV1);
    server->SetRoute(FilePath("PNG.v1-v2.bt.bdiff"), {200, bad});
    server->SetRoute(FilePath("PNG.v2.bt"), {200, kV2});
    QString path;
    EXPECT_EQ(repo->GetEntryFileById(2, path, false, true), 0);
    EXPECT_EQ(orvotest::ReadBytes(path), kV2);
    // The failed patch costs one full download of version 2, not a repeat.
    EXPECT_EQ(server->Hits(FilePath("PNG.v2.bt")), 1);
}

TEST_F(RepoFiles, WrongDownloadLeavesNothingAndSaysSo)
{
    ScriptedSink sink;
    LoadUser({Version(1, "2.1", "", kV2)});
    server->SetRoute(FilePath("PNG.v2.1.bt"), {200, "wrong bytes"});
    QString path;
    // A digest mismatch returns -1 but still sets path to the target. Neither that file nor any
    // hidden partial file whose name contains PNG may remain, and exactly one message is shown.
    EXPECT_EQ(repo->GetEntryFileById(1, path, false, true), -1);
    EXPECT_EQ(path, Local() + "PNG.v2.1.bt");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(Local()).entryList(QDir::Files | QDir::Hidden).filter("PNG"), QStringList());
    ASSERT_EQ(sink.Boxes(3).size(), 1);
    EXPECT_EQ(sink.Boxes(3).first(),
              "The file 'PNG.v2.1.bt' was successfully downloaded but the file hashes did not "
              "properly match. The operation could not be completed.");
}

TEST_F(RepoFiles, OddNamesArePercentEncodedOnTheWire)
{
    Rec r = Version(1, "1", "", kV1);
    r.filename = "a b#c.bt";
    LoadUser({r});
    // The space and the '#' are sent as %20 and %23, so the route matches only when the name is
    // percent-encoded.
    server->SetRoute(FilePath("a%20b%23c.v1.bt"), {200, kV1});
    QString path;
    EXPECT_EQ(repo->GetEntryFileById(1, path, false, false), 0);
    EXPECT_EQ(orvotest::ReadBytes(path), kV1);
}

TEST_F(RepoFiles, ArchiveLinksAndOversizedEntriesAreRefused)
{
    LoadUser({Version(1, "1", "", kV1)});
    // A link entry of the right name whose target's bytes would match.
    const QString target = root.file("outside.bt");
    // The archive entry is a link whose target holds bytes matching the digest. Refusing it
    // therefore shows that links are rejected for what they are, not for what they contain, and
    // nothing is created under that name.
    orvotest::WriteBytes(target, kV1);
    ASSERT_TRUE(WriteZip(dataDir + "/OrvoRepository.zip", {}, {{"PNG.v1.bt", target}}));
    QString error;
    EXPECT_EQ(repo->DownloadFile("PNG.v1.bt", Local(), Sha1(kV1), error), -1);
    EXPECT_FALSE(QFileInfo(Local() + "PNG.v1.bt").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(Local() + "PNG.v1.bt"));

    // Over the cap, whatever the digest says.
    const QByteArray big(int(RRepository::MaxDownloadBytes) + 1, 'z');
    // The entry is one byte over MaxDownloadBytes. After the archive copy is refused, the server
    // is tried exactly once and that copy is refused too.
    ASSERT_TRUE(WriteZip(dataDir + "/OrvoRepository.zip", {{"big.v1", big}}));
    server->SetRoute(FilePath("big.v1"), {200, big});
    EXPECT_EQ(repo->DownloadFile("big.v1", Local(), Sha1(big), error), -1);
    EXPECT_FALSE(QFileInfo::exists(Local() + "big.v1"));
    EXPECT_EQ(server->Hits(FilePath("big.v1")), 1);
}

TEST_F(RepoFiles, TransportFailuresGiveThePartsTexts)
{
    LoadUser({Version(1, "1", "", kV1)});
    QString error;
    // Plain http is never contacted.
    RRepository::SetBaseAddress(server->Base().replace("https:", "http:"));
    // An http base address fails before any request is made, with the connection-error text
    // followed by an error code.
    EXPECT_EQ(repo->DownloadFile("PNG.v1.bt", Local(), Sha1(kV1), error), -1);
    EXPECT_TRUE(error.startsWith("Could not download the file from the server. Please check your "
                                 "internet connection. Error code: ("))
        << error.toStdString();
    EXPECT_EQ(TotalHits(), 0);

    // A certificate for another host, and one nobody trusts.
    TestServer wrong(true);
    // A server whose certificate names another host, and then the right server once its CA is
    // cleared, both fail with the same code 6, and no file is left behind.
    RRepository::SetBaseAddress(wrong.Base());
    EXPECT_EQ(repo->DownloadFile("PNG.v1.bt", Local(), Sha1(kV1), error), -1);
    EXPECT_TRUE(error.contains("Error code: (6)")) << error.toStdString();
    RRepositoryHttp::ClearCaCertificates();
    RRepository::SetBaseAddress(server->Base());
    server->SetRoute(FilePath("PNG.v1.bt"), {200, kV1});
    EXPECT_EQ(repo->DownloadFile("PNG.v1.bt", Local(), Sha1(kV1), error), -1);
    EXPECT_TRUE(error.contains("Error code: (6)")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Local() + "PNG.v1.bt"));

    // A stall with a short limit.
    RRepositoryHttp::AddCaCertificates({Certs().good});
    // Trust is restored and the limit is set to 300 ms. The route's third field makes the server
    // stall, so the timeout text is expected instead of the connection text.
    RRepositoryHttp::SetTimeoutMs(300);
    server->SetRoute(FilePath("PNG.v1.bt"), {200, kV1, true});
    EXPECT_EQ(repo->DownloadFile("PNG.v1.bt", Local(), Sha1(kV1), error), -1);
    EXPECT_EQ(error, "Timed out connecting to the server. Please check that your internet "
                     "connection is working properly.");
}
