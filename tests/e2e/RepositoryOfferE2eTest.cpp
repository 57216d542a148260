// Opening a file for which the repository has a template brings up the
// install offer. Whatever the user answers (the terms refused, the
// template installed and run, the offer ignored) the keys go back to the
// document, and an ignored offer is in the settings file at once.
#include "E2eSession.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>

namespace {

class RepositoryOfferE2e : public E2eTest
{};

QString DataFolder(const QString &home)
{
    return home + QStringLiteral("/.local/share/Quorvane/Orvo Editor/");
}

QByteArray Record(int id, const char *name, const char *mask, const QByteArray &bytes)
{
    const QByteArray hash =
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    return "<template><id>" + QByteArray::number(id) + "</id><filename>" + name +
           "</filename><version>1.0</version><hash>" + hash +
           "</hash><category>Misc</category><filemask>" + mask +
           "</filemask><date>2024-01-02</date><description>Reads it.</description></template>\n";
}

// The name in the settings file, in whichever encoding the file keeps texts.
bool Holds(const QByteArray &bytes, const QString &text)
{
    QByteArray le, be;
    for (QChar c : text) {
        le += char(c.unicode() & 0xFF), le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
    }
    return bytes.contains(text.toUtf8()) || bytes.contains(le) || bytes.contains(be);
}

bool OpenByDialog(E2eSession &s, const QString &name)
{
    const quint64 open = s.openDialog({QStringLiteral("ctrl+o")},
                                      QRegularExpression(QStringLiteral("Open")),
                                      E2eSession::DefaultTimeoutMs, E2eSession::Kind::Dialog);
    return open && s.typeInDialog(open, s.file(name)) &&
           s.closeDialog(open, {QStringLiteral("Return")});
}

TEST_F(RepositoryOfferE2e, EveryAnswerGivesTheKeysBackToTheDocument)
{
    // A first start makes the settings; the index goes in before the second.
    E2eOptions o;
    E2eSession first(o);
    ASSERT_TRUE(first.started()) << first.error();
    ASSERT_TRUE(first.quit());
    ASSERT_EQ(first.waitForExit(), 0);

    const QByteArray zzq = "uchar first;\n";
    const QByteArray yyq = "uchar other;\n";
    const QString local = DataFolder(first.home()) + QStringLiteral("Repository/");
    ASSERT_TRUE(QDir().mkpath(local));
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(local + QStringLiteral("OrvoRepository170.xml"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
                          Record(1, "Zzq.bt", "*.zzq", zzq) + Record(2, "Yyq.bt", "*.yyq", yyq)));
    ASSERT_TRUE(write(local + QStringLiteral("Zzq.v1.0.bt"), zzq));
    ASSERT_TRUE(write(local + QStringLiteral("Yyq.v1.0.bt"), yyq));

    o.home = first.home();
    o.files[QStringLiteral("a.zzq")] = QByteArray(16, '\0');
    o.files[QStringLiteral("b.yyq")] = QByteArray(16, '\0');
    o.files[QStringLiteral("c.zzq")] = QByteArray(16, '\0');
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    const QRegularExpression offer(QStringLiteral("^Repository - Install$"));
    const QRegularExpression terms(QStringLiteral("^Repository - Terms$"));

    // Install, then the terms refused.
    ASSERT_TRUE(OpenByDialog(s, QStringLiteral("a.zzq")));
    quint64 offered = s.waitForDialog(offer);
    ASSERT_NE(offered, 0u);
    ASSERT_TRUE(s.dialogKeys(offered, {QStringLiteral("alt+i")},
                             [&] { return s.findWindow(terms) != 0; }, QStringLiteral("the terms")));
    quint64 asked = s.waitForDialog(terms);
    ASSERT_NE(asked, 0u);
    ASSERT_TRUE(s.closeDialog(asked, {QStringLiteral("Escape")}));
    ASSERT_TRUE(s.waitForNoWindow(terms));
    ASSERT_TRUE(s.waitForNoWindow(offer));
    s.type(QStringLiteral("41"));
    EXPECT_TRUE(s.waitForTitle(QRegularExpression(QStringLiteral("^a\\.zzq\\* - "))))
        << "typed into the document after the terms were refused";

    // Ignore: the settings file holds the name before the run ends.
    ASSERT_TRUE(OpenByDialog(s, QStringLiteral("b.yyq")));
    offered = s.waitForDialog(offer);
    ASSERT_NE(offered, 0u);
    ASSERT_TRUE(s.closeDialog(offered, {QStringLiteral("alt+g")}));
    ASSERT_TRUE(s.waitForNoWindow(offer));
    const QString settings = DataFolder(s.home()) + QStringLiteral("OrvoEditor170.cfg");
    EXPECT_TRUE(s.waitFor([&] { return Holds(E2eSession::readFile(settings), QStringLiteral("Yyq.bt")); },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("the ignored name saved")));
    s.type(QStringLiteral("42"));
    EXPECT_TRUE(s.waitForTitle(QRegularExpression(QStringLiteral("^b\\.yyq\\* - "))));

    // Install with the terms agreed: the template runs, the keys still go
    // to the document.
    ASSERT_TRUE(OpenByDialog(s, QStringLiteral("c.zzq")));
    offered = s.waitForDialog(offer);
    ASSERT_NE(offered, 0u);
    ASSERT_TRUE(s.dialogKeys(offered, {QStringLiteral("alt+i")},
                             [&] { return s.findWindow(terms) != 0; }, QStringLiteral("the terms")));
    asked = s.waitForDialog(terms);
    ASSERT_NE(asked, 0u);
    ASSERT_TRUE(s.closeDialog(asked, {QStringLiteral("alt+a")}));
    ASSERT_TRUE(s.waitForNoWindow(terms));
    ASSERT_TRUE(s.waitForNoWindow(offer));
    ASSERT_TRUE(s.waitFor(
        [&] {
            return QFile::exists(DataFolder(s.home()) + QStringLiteral("Templates/Zzq.bt")) ||
                   Holds(E2eSession::readFile(settings), QStringLiteral("Zzq.bt"));
        },
        E2eSession::DefaultTimeoutMs, QStringLiteral("the template installed")));
    s.type(QStringLiteral("43"));
    EXPECT_TRUE(s.waitForTitle(QRegularExpression(QStringLiteral("^c\\.zzq\\* - "))))
        << "typed into the document after the template ran";
}

} // namespace
