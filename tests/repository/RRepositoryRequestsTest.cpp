// Update and submission requests against the test server.
#include "RepositoryTestSupport.h"

#include "config/RTemplateEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace repotest;

namespace {

// Runs against the test server. T builds a record with just an id, name, version and the hash of
// its bytes, "x" by default; update and submit are the two routes the tests script.
class RepoRequests : public RepoServerFixture
{
protected:
    Rec T(int id, const QString &name, const QString &version, const QByteArray &bytes = "x")
    {
        Rec r;
        r.id = id;
        r.filename = name;
        r.version = version;
        r.hash = Sha1(bytes);
        return r;
    }
    const QString update = QStringLiteral("/orvoeditor/repository/update.php");
    const QString submit = QStringLiteral("/orvoeditor/repository/submit.php");
};

// Field name of a part's content disposition.
QString PartName(const FormPart &p)
{
    // Takes the text after name=" up to the next quote; 6 is the length of name=". For the header
    // form-data; charset=UTF-8; name="Type", at points at the n, the field starts six characters
    // on, and the next quote ends it, giving "Type".
    const int at = p.headers.indexOf("name=\"");
    return QString::fromUtf8(p.headers.mid(at + 6, p.headers.indexOf('"', at + 6) - at - 6));
}

QMap<QString, QByteArray> PartsByName(const QList<FormPart> &parts)
{
    // A later part with the same name replaces an earlier one in the map.
    QMap<QString, QByteArray> m;
    for (const FormPart &p : parts)
        m[PartName(p)] = p.body;
    return m;
}

} // namespace

TEST_F(RepoRequests, UpdateAppendsReloadsAndSetsTheSettings)
{
    LoadUser({T(1, "a.bt", "1"), T(2, "b.bt", "1")});
    // Starts from -1 so the test can see the revision the update stores.
    gConfig->RepositoryLastRevision = -1;
    QByteArray reply = "<update></update>\n" + IndexXml({T(3, "c.bt", "1")}).mid(39);
    server->SetRoute(update, {200, reply});
    // UpdateFromServer(true) waits for the reply; 0 means the new record was appended and the
    // index reloaded.
    ASSERT_EQ(repo->UpdateFromServer(true), 0);
    // Entry 3 is the only record not held before, so one new item is pending.
    EXPECT_EQ(repo->GetNewestRecordId(), 3);
    EXPECT_EQ(gConfig->RepositoryNewItemsPending, 1);
    EXPECT_EQ(gConfig->RepositoryLastRevision, 2);
    EXPECT_TRUE(QFileInfo::exists(gConfig->ConfigFileName));
    // No ".new" file remains beside the index once the update is written, and the user index ends
    // with the reply exactly as the server sent it.
    EXPECT_FALSE(QFileInfo::exists(repo->GetIndexFileName(true) + ".new"));
    EXPECT_TRUE(orvotest::ReadBytes(repo->GetIndexFileName(true)).endsWith(reply));
    // The request carries one form part, ID, with the value 2: the highest id held before the
    // update.
    const QList<FormPart> parts = SplitMultipart(server->Requests().last());
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(PartName(parts[0]), "ID");
    EXPECT_EQ(parts[0].body, "2");
}

TEST_F(RepoRequests, UpdateOnTheDeliveredIndexBecomesTheUserIndex)
{
    // With only the delivered index loaded, an update writes a user index that holds the delivered
    // record plus the new one.
    LoadDelivered({T(4, "a.bt", "1")});
    server->SetRoute(update, {200, "<update></update>" + T(5, "b.bt", "1").Xml()});
    ASSERT_EQ(repo->UpdateFromServer(true), 0);
    EXPECT_TRUE(QFileInfo::exists(repo->GetIndexFileName(true)));
    EXPECT_EQ(repo->GetNumEntries(), 2);
}

TEST_F(RepoRequests, UpdateRepliesThatChangeNothing)
{
    ScriptedSink sink;
    LoadUser({T(1, "a.bt", "1")});
    const QByteArray before = orvotest::ReadBytes(repo->GetIndexFileName(true));
    // Each case gives the server reply, whether the server stalls instead of answering, the
    // expected result, and the message: lastMessage on success, otherwise the first Boxes(3)
    // message.
    struct Case
    {
        QByteArray reply;
        bool stall;
        int result;
        QString message;
    } cases[] = {
        {"<none>", false, 0, "The repository is up to date. No new records were downloaded."},
        {"<error>bad <b>id</b>", false, -1,
         "The repository was not updated successfully and the following error was returned: "
         "bad <b>id</b>"},
        {"garbage", false, -1,
         "The repository was not updated successfully. An invalid response was received from "
         "the server."},
        // Every element must be closed, or a record would be cut short.
        {"<update></update><template><id>9</id>", false, -1,
         "The repository was not updated successfully. An invalid response was received from "
         "the server."},
        {"<update></update>", true, -1,
         "Timed out connecting to the server. Please check that your internet connection is "
         "working properly."},
    };
    // A short timeout makes the stalled case fail after 400 ms.
    RRepositoryHttp::SetTimeoutMs(400);
    for (const Case &c : cases) {
        // Cleared for each case so value(0) is that case's own message.
        sink.boxes.clear();
        sink.icons.clear();
        server->SetRoute(update, {200, c.reply, c.stall});
        EXPECT_EQ(repo->UpdateFromServer(true), c.result) << c.reply.constData();
        if (c.result == 0)
            EXPECT_EQ(repo->lastMessage, c.message);
        else
            EXPECT_EQ(sink.Boxes(3).value(0), c.message);
        // None of these replies may change the user index on disk.
        EXPECT_EQ(orvotest::ReadBytes(repo->GetIndexFileName(true)), before);
    }
    // "<none>" set the time but did not write the settings file.
    EXPECT_NE(repo->GetLastUpdateText(), "(never)");
    EXPECT_FALSE(QFileInfo::exists(gConfig->ConfigFileName));
    // A reply cut short by the server.
    server->SetRoute(update, {200, "<update></update>", false, true});
    // Any negative result will do; the check is that a truncated body leaves the index as it was.
    EXPECT_LT(repo->UpdateFromServer(true), 0);
    EXPECT_EQ(orvotest::ReadBytes(repo->GetIndexFileName(true)), before);
}

TEST_F(RepoRequests, NonBlockingUpdateReachesTheSlot)
{
    LoadUser({T(1, "a.bt", "1")});
    server->SetRoute(update, {200, "<none>"});
    // Without waiting, the call returns 201 at once and the reply is handled later.
    // QTRY_COMPARE_WITH_TIMEOUT keeps the event loop running for up to 5000 ms until the slot has
    // set lastMessage.
    EXPECT_EQ(repo->UpdateFromServer(false), 201);
    QTRY_COMPARE_WITH_TIMEOUT(repo->lastMessage,
                              QString("The repository is up to date. No new records were "
                                      "downloaded."),
                              5000);
}

TEST_F(RepoRequests, SubmitSendsTheTextPartsInOrder)
{
    ScriptedSink sink;
    LoadUser({});
    // The ampersand shows that the address is entity-escaped in the form.
    gConfig->RepositoryEmail = "me&you@x";
    server->SetRoute(submit, {200, "<success>Thanks <b>now</b>"});
    SubmitFields fields;
    // Even an empty SubmitFields sends all sixteen text parts. The success reply's text becomes
    // the Boxes(1) message with its tags left in.
    ASSERT_EQ(repo->SubmitDeletion(0, fields), 0);
    EXPECT_EQ(sink.Boxes(1).value(0), "Thanks <b>now</b>");
    QList<FormPart> parts = SplitMultipart(server->Requests().last());
    const QStringList names{"Type",     "FileName", "VersionFileName", "Authors",   "Version",
                            "UpdatesVersion", "Description", "Category", "FileMask", "IDBytes",
                            "Override", "RequiresVersion", "Date", "ChangeAuthor", "Changes",
                            "Email"};
    // The parts must come in this exact order, each with the UTF-8 form-data header and without a
    // content type of its own.
    ASSERT_EQ(parts.size(), names.size());
    for (int i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(PartName(parts[i]), names[i]);
        EXPECT_TRUE(parts[i].headers.contains("form-data; charset=UTF-8; name=\"" +
                                              names[i].toUtf8() + "\""));
        EXPECT_FALSE(parts[i].headers.toLower().contains("content-type"));
    }
    QMap<QString, QByteArray> m = PartsByName(parts);
    EXPECT_EQ(m["Type"], "0");
    // With no file name and no version, the version file name is just ".v".
    EXPECT_EQ(m["VersionFileName"], ".v");
    EXPECT_EQ(m["Email"], "me&amp;you@x");

    fields = SubmitFields(SUBMIT_FIELD_COUNT);
    // With SUBMIT_DELETE set and the first argument 1, the request goes out with Type 3.
    fields[SUBMIT_DELETE] = "1";
    fields[SUBMIT_FILE] = "a.bt";
    ASSERT_EQ(repo->SubmitDeletion(1, fields), 0);
    m = PartsByName(SplitMultipart(server->Requests().last()));
    EXPECT_EQ(m["Type"], "3");
}

TEST_F(RepoRequests, SubmitWithAPageSendsFileHashAndPatch)
{
    ScriptedSink sink;
    // The two versions share the header and 300 filler bytes and differ only in their last line.
    const QByteArray v1 = QByteArray("// header\n") + QByteArray(300, 'q') + "\nold\n";
    const QByteArray v2 = QByteArray("// header\n") + QByteArray(300, 'q') + "\nnew\n";
    QDir().mkpath(Local());
    // A local copy of version 1, stored under the name of that version, is what the patch is made
    // against.
    orvotest::WriteBytes(Local() + "a.v1.bt", v1);
    LoadUser({T(1, "a.bt", "1", v1)});
    const QString page = root.file("a.bt"), empty = root.file("e.bt");
    orvotest::WriteBytes(page, v2);
    orvotest::WriteBytes(empty, "");
    server->SetRoute(submit, {200, "<success>ok"});
    // Version 2 updating version 1 is the pair the patch is built for.
    SubmitFields fields(SUBMIT_FIELD_COUNT);
    fields[SUBMIT_FILE] = "a.bt";
    fields[SUBMIT_VERSION] = "2";
    fields[SUBMIT_UPDATES_VERSION] = "1";
    ASSERT_EQ(repo->Submit(0, fields, page), 0);
    QList<FormPart> parts = SplitMultipart(server->Requests().last());
    QMap<QString, QByteArray> m = PartsByName(parts);
    // The page's bytes go out as the File part, together with their hash.
    EXPECT_EQ(m["File"], v2);
    EXPECT_EQ(m["Hash"], Sha1(v2).toUtf8());
    // Part 16 is the first one after the sixteen text parts: the file, with its name and a
    // text/plain type.
    EXPECT_TRUE(parts[16].headers.contains("filename=\"a.bt\""));
    EXPECT_TRUE(parts[16].headers.contains("text/plain"));
    ASSERT_TRUE(m.contains("DiffFile"));
    // The patch is sent with its own hash and is also saved locally as "a.v1-v2.bt.bdiff".
    EXPECT_EQ(m["DiffHash"], Sha1(m["DiffFile"]).toUtf8());
    EXPECT_TRUE(QFileInfo::exists(Local() + "a.v1-v2.bt.bdiff"));

    // An older updates-version makes no patch; an empty page no digest.
    fields[SUBMIT_UPDATES_VERSION] = "0.9";
    // Version 0.9 has neither an entry in the index nor a version file in Local(), and the page is
    // empty, yet a File part is still sent.
    ASSERT_EQ(repo->Submit(0, fields, empty), 0);
    m = PartsByName(SplitMultipart(server->Requests().last()));
    EXPECT_TRUE(m.contains("File"));
    EXPECT_FALSE(m.contains("Hash"));
    EXPECT_FALSE(m.contains("DiffFile"));
}

TEST_F(RepoRequests, SubmitRepliesAndFailures)
{
    ScriptedSink sink;
    LoadUser({});
    // Each reply must fail with -1 and show its message. "<SUCCESS>" in capitals is not taken as
    // success, and an error's text is shown with its tags as sent.
    struct Case
    {
        QByteArray reply;
        QString error;
    } cases[] = {
        {"<SUCCESS>yes", "Your submission was not uploaded successfully. An invalid response was "
                         "received from the server."},
        {"<error>too <i>big</i>", "Your submission was not uploaded successfully and the "
                                  "following error was returned: too <i>big</i>"},
    };
    for (const Case &c : cases) {
        sink.boxes.clear();
        sink.icons.clear();
        server->SetRoute(submit, {200, c.reply});
        EXPECT_EQ(repo->SubmitDeletion(0, SubmitFields()), -1);
        EXPECT_EQ(sink.Boxes(3).value(0), c.error);
    }
    // A certificate for another host is refused, never ignored.
    TestServer wrong(true);
    RRepository::SetBaseAddress(wrong.Base());
    sink.boxes.clear();
    sink.icons.clear();
    EXPECT_EQ(repo->SubmitDeletion(0, SubmitFields()), -1);
    EXPECT_EQ(sink.Boxes(3).value(0),
              "Your submission could not be uploaded to the server. Error code: (6).");
    EXPECT_EQ(wrong.Hits(submit), 0);
}

TEST_F(RepoRequests, InstallByNamePrefersTheDeliveredVersion)
{
    QDir().mkpath(Local());
    for (const char *v : {"1", "2"})
        orvotest::WriteBytes(Local() + QString("d.v%1.bt").arg(v), QByteArray("v") + v);
    LoadDelivered({T(1, "d.bt", "1", "v1")});
    // The user index adds version 2 of the same file to the delivered version 1.
    ASSERT_TRUE(orvotest::WriteBytes(repo->GetIndexFileName(true),
                                     IndexXml({T(1, "d.bt", "1", "v1"), T(2, "d.bt", "2", "v2")})));
    repo->LoadIndex();
    // GetBaseId reports 1 here, the only id in the delivered index.
    ASSERT_EQ(repo->GetBaseId(), 1);
    RList list;
    QStringList log;
    // By name, the delivered version 1 is installed rather than the newer version 2, and the new
    // record is appended to list.
    ASSERT_EQ(repo->InstallByName(0, "d.bt", list, &log, false), 0);
    ASSERT_EQ(list.Count, 1);
    EXPECT_EQ(static_cast<RTemplateEntry *>(list.Items[0])->repositoryId, 1);
    // A name absent from both indexes fails with -1.
    EXPECT_EQ(repo->InstallByName(0, "none.bt", list, &log, false), -1);
    delete static_cast<RTemplateEntry *>(list.Items[0]);
}
