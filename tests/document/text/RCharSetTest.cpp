/*
 * Tests the program's own codecs and character sets: the EBCDIC and OEM byte tables registered
 * beside Qt's codecs, lookup of the thirty built-in sets by id with a fallback to ANSI, how a set
 * classifies itself from its encoding name, custom byte tables with their file load and save, and
 * the binary configuration record. The fixture tests read and replace gConfig->CharSets, the list
 * that GetCharSet searches. Enc and Dec drive a set's FromUnicode and ToUnicode with a slot
 * argument; for UTF-16 slot 0 reads little endian and slot 1 big endian.
 */
#include "TestUtil.h"
#include "TextTestSupport.h"

#include "base/containers/RList.h"
#include "base/text/RCharSetIds.h"
#include "config/RConfigFile.h"
#include "document/RCodecs.h"

#include <QFile>
#include <initializer_list>

// Declared here so their addresses can be compared with what GetRegexEncoding returns.
extern "C" struct OnigEncodingTypeST OnigEncodingUTF16_LE, OnigEncodingUTF16_BE, OnigEncodingSJIS,
    OnigEncodingISO_8859_1;

namespace {

// A null state uses the codec's default replacement; a ConvertInvalidToNull state turns unmappable
// characters into 0 bytes.
QByteArray Enc(RCharSet *cs, const QString &s, int slot = 0,
               QTextCodec::ConverterState *state = nullptr)
{
    return cs->FromUnicode(slot, s.constData(), int(s.size()), state);
}
// Builds a string from raw UTF-16 units, for characters beyond Latin-1.
QString U(std::initializer_list<ushort> units)
{
    QString s;
    for (ushort u : units)
        s.append(QChar(u));
    return s;
}
QString Dec(RCharSet *cs, const QByteArray &b, int slot = 0)
{
    return cs->ToUnicode(slot, b.constData(), int(b.size()));
}

} // namespace

// ---- codecs

TEST(CodecsTest, EbcdicAndOemTables)
{
    // RegisterCodecs must run before FindCodec can return these tables.
    RegisterCodecs();
    QTextCodec *ebc = FindCodec("EBCDIC 037");
    QTextCodec *oem = FindCodec("CP437");
    ASSERT_NE(ebc, nullptr);
    ASSERT_NE(oem, nullptr);
    EXPECT_EQ(ebc->mibEnum(), 3501);
    EXPECT_EQ(oem->mibEnum(), 3500);

    EXPECT_EQ(ebc->toUnicode(QByteArray("\xC1\x81\x40")), QStringLiteral("Aa "));
    EXPECT_EQ(ebc->fromUnicode(QStringLiteral("Aa ")), QByteArray("\xC1\x81\x40"));
    // The euro sign has no byte in this table, so it encodes to the replacement byte.
    EXPECT_EQ(ebc->fromUnicode(QString(QChar(0x20AC))), QByteArray("\x3F"));
    QTextCodec::ConverterState toNull(QTextCodec::ConvertInvalidToNull);
    // With ConvertInvalidToNull the same character becomes a single 0 byte instead.
    EXPECT_EQ(ebc->fromUnicode(QString(QChar(0x20AC)).constData(), 1, &toNull),
              QByteArray(1, '\0'));

    // This table decodes byte 0x0A as a graphic symbol, so a real U+000A has no byte and takes the
    // replacement, while U+0000 still maps to 0.
    EXPECT_EQ(oem->toUnicode(QByteArray("\x0A")), QString(QChar(0x25D9)));
    EXPECT_EQ(oem->fromUnicode(QString(QChar(0x000A))), QByteArray("\x3F"));
    EXPECT_EQ(oem->fromUnicode(QString(QChar(0x25D9))), QByteArray("\x0A"));
    EXPECT_EQ(oem->fromUnicode(QString(QChar(0))), QByteArray(1, '\0'));

    // Every byte string survives a round trip through both codecs.
    QByteArray all(256, 0);
    // All 256 byte values in order; the round trip holds only if no two bytes decode to the same
    // character.
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    for (QTextCodec *c : {ebc, oem}) {
        QString s = c->toUnicode(all);
        ASSERT_EQ(s.size(), 256);
        EXPECT_EQ(c->fromUnicode(s), all) << c->name().constData();
    }
    // EBCDIC decodes into Latin-1 only.
    for (QChar ch : ebc->toUnicode(all))
        EXPECT_LE(ch.unicode(), 0xFF);
}

// Qt with ICU answers its own IBM437 (0x0A stays a line feed) once that codec
// exists; our lookup must still hand back the program's table.
TEST(CodecsTest, OwnCodecsWinOverQtsOwn)
{
    // Queried before RegisterCodecs, so any codec Qt provides under this name already exists when
    // ours is registered.
    QTextCodec *icu = QTextCodec::codecForName("IBM437");
    RegisterCodecs();
    QTextCodec *qtCp437 = QTextCodec::codecForName("CP437");
    QTextCodec *ours = FindCodec("CP437");
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->mibEnum(), 3500);
    EXPECT_EQ(ours->toUnicode(QByteArray("\x0A\x01")), U({0x25D9, 0x263A}));
    // FindCodec ignores case, for both table names.
    EXPECT_EQ(FindCodec("cp437"), ours);
    EXPECT_EQ(FindCodec("ebcdic 037")->mibEnum(), 3501);
    if (icu)
        EXPECT_NE(icu, ours);
    (void)qtCp437;
}

// ---- character sets

TEST_F(CharSetFixture, EveryBuiltInSetResolves)
{
    // The settings list holds exactly the thirty built-in sets.
    ASSERT_EQ(gConfig->CharSets.Count, 30);
    for (int i = 0; i < gConfig->CharSets.Count; ++i) {
        RCharSet *cs = gConfig->CharSets.At<RCharSet>(i);
        // Each set must be found by its own id without the fallback.
        EXPECT_EQ(GetCharSet(cs->id, true), cs) << cs->name.toStdString();
        QTextCodec *codec = cs->GetCodec(0);
        ASSERT_NE(codec, nullptr) << cs->encoding.toStdString();
        // A codec other than Windows-1252 giving Windows-1252's mibEnum means the encoding name
        // was not found and the set fell back.
        if (cs->encoding != QLatin1String("Windows-1252"))
            EXPECT_NE(codec->mibEnum(), QTextCodec::codecForName("Windows-1252")->mibEnum())
                << "fell back: " << cs->encoding.toStdString();
        // Plain ASCII text must survive a round trip through every set.
        EXPECT_EQ(Dec(cs, Enc(cs, QStringLiteral("Text 1"), 0), 0), QStringLiteral("Text 1"))
            << cs->encoding.toStdString();
    }
    RCharSet *ebc = GetCharSet(CHARSET_EBCDIC);
    EXPECT_EQ(Dec(ebc, QByteArray("\xC1\x81\x40")), QStringLiteral("Aa "));
    EXPECT_EQ(Enc(ebc, QStringLiteral("Aa ")), QByteArray("\xC1\x81\x40"));
    EXPECT_EQ(Dec(GetCharSet(CHARSET_OEM), QByteArray("\x0A")), QString(QChar(0x25D9)));
    RCharSet *uni = GetCharSet(CHARSET_UNICODE);
    // The same character in two byte orders: slot 0 reads "A\0", slot 1 reads "\0A".
    EXPECT_EQ(Dec(uni, QByteArray("A\0", 2), 0), QStringLiteral("A"));
    EXPECT_EQ(Dec(uni, QByteArray("\0A", 2), 1), QStringLiteral("A"));
}

TEST_F(CharSetFixture, LookupFallsBackToAnsi)
{
    // With true a missing id gives null; without it the ANSI set answers.
    RCharSet *ansi = GetCharSet(CHARSET_ANSI, true);
    ASSERT_NE(ansi, nullptr);
    EXPECT_EQ(GetCharSet(CHARSET_KOREAN_W, true), nullptr);
    EXPECT_EQ(GetCharSet(CHARSET_KOREAN_W), ansi);
    // A fallback answer is not remembered under the missing id.
    EXPECT_EQ(GetCharSet(CHARSET_KOREAN_W, true), nullptr); // not answered from the fallback
    EXPECT_EQ(GetCharSet(5000), ansi);
    // A negative id finds nothing either.
    EXPECT_EQ(GetCharSet(-1, true), nullptr);
}

TEST_F(CharSetFixture, ClassifiesByEncodingName)
{
    struct Case
    {
        const char *enc;
        int fixed, order, unit, bom, lf;
    };
    const Case cases[] = {
        {"Windows-1252", 1, 0, 1, 0, 0}, {"GBK", 0, 0, 1, 0, 0},       {"GB2312", 0, 0, 1, 0, 0},
        {"EUC-JP", 0, 0, 1, 0, 0},       {"Shift_JIS", 0, 0, 1, 0, 0}, {"UTF-8", 0, 0, 1, 3, 0},
        {"EBCDIC 037", 1, 0, 1, 0, 1},   {"UTF-16", 0, 1, 2, 2, 2},    {"UTF-32", 1, 1, 4, 4, 0},
        {"utf-16", 1, 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        // All five fields come from the encoding name alone; lower-case "utf-16" classifies like
        // Windows-1252, so the names match by case.
        RCharSet cs(99, "x", QString::fromLatin1(c.enc), "X", 1, 0, 0);
        EXPECT_EQ(cs.fixedWidth, c.fixed) << c.enc;
        EXPECT_EQ(cs.hasByteOrder, c.order) << c.enc;
        EXPECT_EQ(cs.unitSize, c.unit) << c.enc;
        EXPECT_EQ(cs.bomKind, c.bom) << c.enc;
        EXPECT_EQ(cs.lineFeedClass, c.lf) << c.enc;
    }
    uint8_t bom[4];
    // UTF-32 writes no BOM here, UTF-16 writes two bytes with 0xFE first when asked, UTF-8 writes
    // three ending in 0xBF.
    EXPECT_EQ(RCharSet(1, "", "UTF-32", "", 0, 0, 0).WriteBOM(bom, false), 0);
    EXPECT_EQ(RCharSet(1, "", "UTF-16", "", 0, 0, 0).WriteBOM(bom, true), 2);
    EXPECT_EQ(bom[0], 0xFE);
    EXPECT_EQ(RCharSet(1, "", "UTF-8", "", 0, 0, 0).WriteBOM(bom, false), 3);
    EXPECT_EQ(bom[2], 0xBF);

    // Unknown codecs fall back to Windows-1252.
    RCharSet unknown(77, "u", "No-Such-Codec", "U", 1, 0, 0);
    // The codec name is the fallback's; 0x80 then decodes to the euro sign, as in Windows-1252.
    EXPECT_EQ(unknown.GetCodec(0)->name(), QTextCodec::codecForName("Windows-1252")->name());
    EXPECT_EQ(Dec(&unknown, QByteArray("\x80")), QString(QChar(0x20AC)));

    RCharSet *uni = GetCharSet(CHARSET_UNICODE);
    EXPECT_EQ(uni->GetRegexEncoding(false), &OnigEncodingUTF16_LE);
    EXPECT_EQ(uni->GetRegexEncoding(true), &OnigEncodingUTF16_BE);
    EXPECT_EQ(GetCharSet(CHARSET_JAPANESE)->GetRegexEncoding(false), &OnigEncodingSJIS);
    EXPECT_EQ(GetCharSet(CHARSET_EBCDIC)->GetRegexEncoding(false), &OnigEncodingISO_8859_1);
}

TEST_F(CharSetFixture, CustomTables)
{
    RCharSet cs;
    // The custom set takes the ANSI set as its base under id 1000.
    cs.MakeCustom(GetCharSet(CHARSET_ANSI), 1000);
    EXPECT_EQ(cs.kind, 2);
    EXPECT_EQ(cs.status, QStringLiteral("CUST"));
    EXPECT_EQ(cs.usesTable, 0);
    // Two bytes may share one code point; each SetTableEntry returns 1.
    EXPECT_EQ(cs.SetTableEntry(0x41, 0x263A), 1);
    EXPECT_EQ(cs.SetTableEntry(0x42, 0x263A), 1);
    // Bytes without a table entry, here C and 0x80, decode through the base codec.
    EXPECT_EQ(Dec(&cs, QByteArray("ABC\x80")), U({0x263A, 0x263A, 'C', 0x20AC}));
    // Two bytes with one code point encode to the higher byte.
    EXPECT_EQ(Enc(&cs, U({0x263A, 'C', 0x4E00})), QByteArray("BC?"));
    QTextCodec::ConverterState toNull(QTextCodec::ConvertInvalidToNull);
    EXPECT_EQ(Enc(&cs, QString(QChar(0x4E00)), 0, &toNull), QByteArray(1, '\0'));

    // A table mapping every byte to 0: still decodes, nothing but U+0000 encodes.
    RCharSet zero;
    zero.MakeCustom(GetCharSet(CHARSET_ANSI), 1001);
    for (int b = 0; b < 256; ++b)
        zero.SetTableEntry(b, 0);
    // Every byte decodes to U+0000, so U+0000 encodes to the highest byte 0xFF and A has no byte.
    EXPECT_EQ(Enc(&zero, U({0, 'A'})), QByteArray("\xFF?", 2));

    // Resetting then releasing frees the table when no entry is left set.
    cs.ResetTable();
    cs.ReleaseTableIfUnset();
    EXPECT_EQ(cs.table, nullptr);
    EXPECT_EQ(cs.usesTable, 0);

    // Clone copies the table into new storage, so the copy keeps entry 1 as 5 without sharing cs's
    // array.
    RCharSet *copy = [&] {
        cs.SetTableEntry(1, 5);
        return cs.Clone();
    }();
    EXPECT_EQ(copy->GetTableEntry(1), 5);
    EXPECT_NE(copy->table, cs.table);
    delete copy;
}

TEST_F(CharSetFixture, TableFiles)
{
    orvotest::TempDir dir;
    RCharSet cs;
    cs.MakeCustom(GetCharSet(CHARSET_ANSI), 1000);
    QString path = dir.file("t.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Garbage tokens are skipped and do not move later numbers.
        f.write("U+00E9, 0xE9,233\r\n junk 0x41 ,,\t-1\n");
        for (int i = 0; i < 300; ++i)
            f.write("7,");
    }
    // 305 counts every number read, 5 plus 300, although only 256 fit the table.
    EXPECT_EQ(cs.LoadTable(path), 305);
    EXPECT_EQ(cs.GetTableEntry(0), 233);
    EXPECT_EQ(cs.GetTableEntry(1), 233);
    EXPECT_EQ(cs.GetTableEntry(2), 233);
    EXPECT_EQ(cs.GetTableEntry(3), 0x41);
    EXPECT_EQ(cs.GetTableEntry(4), -1);
    EXPECT_EQ(cs.GetTableEntry(5), 7);
    EXPECT_EQ(cs.GetTableEntry(255), 7);
    EXPECT_EQ(cs.usesTable, 1);

    QString out = dir.file("out.csv");
    // Saving writes the code each byte decodes to, 16 per line in 0x%04X form with CR LF; entry 4,
    // stored as -1, is written as 0x0004, the base set's code for byte 4.
    ASSERT_EQ(cs.SaveTable(out), 0);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray first = f.readLine();
    EXPECT_EQ(first, QByteArray("0x00E9,0x00E9,0x00E9,0x0041,0x0004,0x0007,0x0007,0x0007,"
                                "0x0007,0x0007,0x0007,0x0007,0x0007,0x0007,0x0007,0x0007,\r\n"));
    RCharSet back;
    back.MakeCustom(GetCharSet(CHARSET_ANSI), 1002);
    // The saved file holds exactly 256 entries and reloads to the same decoding.
    EXPECT_EQ(back.LoadTable(out), 256);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(back.GetTableEntry(b), cs.GetCharCode(b)) << b;

    // The Unicode set has no byte table to save and answers -1; a missing file or folder gives
    // R_OPEN_FAILED.
    EXPECT_EQ(GetCharSet(CHARSET_UNICODE)->SaveTable(out), -1);
    EXPECT_EQ(cs.LoadTable(dir.file("missing.csv")), R_OPEN_FAILED);
    EXPECT_EQ(cs.SaveTable(dir.file("no/such/folder/t.csv")), R_OPEN_FAILED);
}

TEST_F(CharSetFixture, DisplayNamesAndConfigurationRecord)
{
    RCharSet *uni = GetCharSet(CHARSET_UNICODE);
    QStringList names;
    // Unicode adds both byte-order names, ANSI one; the three names must come out in this order.
    uni->AddDisplayNames(names, true, true);
    GetCharSet(CHARSET_ANSI)->AddDisplayNames(names, false, true);
    EXPECT_EQ(names,
              QStringList({"Unicode (Little Endian)", "Unicode (Big Endian)", "ASCII+A&NSI"}));
    // With these flags the big-endian name is found at index 1; with the others nothing matches
    // and -1 comes back.
    EXPECT_EQ(uni->FindDisplayName(names, true, true, true), 1);
    EXPECT_EQ(uni->FindDisplayName(names, false, true, false), -1);

    orvotest::TempDir dir;
    QString path = dir.file("cs.bin");
    RCharSet cs;
    cs.MakeCustom(GetCharSet(CHARSET_EBCDIC), 1234);
    cs.name = QStringLiteral("&Mine");
    cs.limit128 = 1;
    cs.SetTableEntry(0x40, 0x2423);
    // Two records are written back to back and read in the same order from one stream.
    FILE *f = fopen(path.toLocal8Bit().constData(), "wb");
    cs.Write(f);
    GetCharSet(CHARSET_ASCII)->Write(f);
    fclose(f);
    f = fopen(path.toLocal8Bit().constData(), "rb");
    RCharSet a, b;
    // Both reads take the same second argument, 17013, and 0 means success.
    EXPECT_EQ(a.Read(f, 17013), 0);
    EXPECT_EQ(b.Read(f, 17013), 0);
    fclose(f);
    EXPECT_EQ(a.name, cs.name);
    EXPECT_EQ(a.id, 1234);
    EXPECT_EQ(a.encoding, QStringLiteral("EBCDIC 037"));
    EXPECT_EQ(a.lineFeedClass, 1);
    EXPECT_EQ(a.limit128, 1);
    EXPECT_EQ(a.usesTable, 1);
    // The record keeps the table: byte 0x40 decodes to the entry set above, while 0xC1 still goes
    // through the EBCDIC codec.
    EXPECT_EQ(Dec(&a, QByteArray("\x40\xC1")), U({0x2423, 'A'}));
    // The ASCII set had no table, and reading it creates none.
    EXPECT_EQ(b.table, nullptr);
    EXPECT_EQ(b.limit128, 1);
}

// A replaced settings list never answers from the old one's records.
TEST_F(CharSetFixture, LookupFollowsAReplacedList)
{
    // Found in the original list before it is replaced.
    RCharSet *before = GetCharSet(CHARSET_EBCDIC, true);
    ASSERT_NE(before, nullptr);
    RList replaced;
    AppendDefaultCharSets(&replaced);
    // The old records stay alive until the end, so a lookup still answering from them would return
    // a live pointer to compare against, not freed memory.
    RList old;
    for (int i = 0; i < gConfig->CharSets.Count; ++i)
        old.Append(gConfig->CharSets.Items[i]);
    gConfig->CharSets.Clear();
    // Reversed, so a lookup remembering an old index or pointer would find the wrong set.
    for (int i = replaced.Count - 1; i >= 0; --i) // another order as well
        gConfig->CharSets.Append(replaced.Items[i]);
    RCharSet *after = GetCharSet(CHARSET_EBCDIC, true);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->id, CHARSET_EBCDIC);
    EXPECT_GE(gConfig->CharSets.IndexOf(after), 0);
    for (int i = 0; i < old.Count; ++i)
        delete static_cast<RCharSet *>(old.Items[i]);
}

// The settings make their character sets through the factory this library
// installs, so every set in the settings list converts.
TEST_F(CharSetFixture, SettingsMakeCharSetsOfThisLibrary)
{
    // Both the factory and the settings reader's Create must make RCharSet objects, the type
    // GetCharSet hands out.
    std::unique_ptr<RCharSetRecord> made(RCharSetRecord::Create());
    EXPECT_NE(dynamic_cast<RCharSet *>(made.get()), nullptr);
    const RConfigListIO &io = RConfigFile::GetListIO(R_CFG_CHAR_SETS);
    void *read = io.Create();
    EXPECT_NE(dynamic_cast<RCharSet *>(static_cast<RCharSetRecord *>(read)), nullptr);
    // Memory from io.Create is returned through io.Free.
    io.Free(read);
    RList defaults;
    AppendDefaultCharSets(&defaults);
    ASSERT_EQ(defaults.Count, 30);
    for (int i = 0; i < defaults.Count; ++i) {
        auto *set = dynamic_cast<RCharSet *>(defaults.At<RCharSetRecord>(i));
        ASSERT_NE(set, nullptr) << i;
        std::unique_ptr<RCharSetRecord> copy(set->Clone());
        EXPECT_NE(dynamic_cast<RCharSet *>(copy.get()), nullptr);
        // The defaults list owns its records, so each is deleted by hand; the clones go with their
        // unique_ptr.
        delete set;
    }
}
