// The Base Converter: one value in nine notations.
#include "DataToolsTestSupport.h"

#include "config/RStateBlocks.h"
#include "tools/TFormBaseConverter.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include <cstring>

using namespace dttools;

namespace {

// Four little-endian bytes read as a float, as the field writes it.
QString FloatOf(const QByteArray &bytes)
{
    float f;
    std::memcpy(&f, bytes.constData(), 4);
    return QString::number(f, 'g', 7);
}

class BaseConverterTest : public DataToolsWindowTest
{
protected:
    TFormBaseConverter *d = nullptr;

    void SetUp() override
    {
        DataToolsWindowTest::SetUp();
        TFormBaseConverter::State()->byteOrder = 0;
        d = w->BaseConverterDialog(true);
        d->show();
    }

    void Edit(int field, const QString &text)
    {
        d->Fields[field]->setText(text);
        // The edited signal: only the user's typing converts.
        QMetaObject::invokeMethod(d->Fields[field], "textEdited", Q_ARG(QString, text));
    }

    QStringList Texts() const
    {
        QStringList t;
        for (QLineEdit *f : d->Fields)
            t << f->text();
        return t;
    }
};

TEST_F(BaseConverterTest, ValuesShowInEveryNotation)
{
    struct Case
    {
        int field;
        const char *text;
        bool big;
        QStringList expected; // decimal hex octal binary float double ascii ebcdic unicode
    } cases[] = {
        {0, "99", false, {"99", "63", "143", "01100011", "", "", "c", "", ""}},
        {1, "3F800000", false,
         {"1065353216", "3F800000", "7740000000", "00111111 10000000 00000000 00000000", "1", "",
          "", "", ""}},
        {6, "co", false,
         {"99 111", "63 6F", "143 157", "01100011 01101111", "", "", "co", "", QString(QChar(0x6F63))}},
        {1, "63 6F 6E 76", false,
         {"99 111 110 118", "63 6F 6E 76", "143 157 156 166",
          "01100011 01101111 01101110 01110110", FloatOf(QByteArray::fromHex("636f6e76")), "", "conv",
          "", QString(QChar(0x6F63)) + QChar(0x766E)}},
        // A negative value shows its sign and magnitude; no text or float reading.
        {0, "-9223372036854775808", false,
         {"-9223372036854775808", "-8000000000000000", "-1000000000000000000000",
          "-10000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000", "", "", "",
          "", ""}},
        {0, "", false, {"", "", "", "", "", "", "", "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Edit(c.field, QLatin1String(c.text));
        EXPECT_EQ(Texts(), c.expected);
    }
}

// Text typed as EBCDIC or as UTF-16 becomes those bytes; EBCDIC bytes read
// back as their letters.
TEST_F(BaseConverterTest, EbcdicAndUnicodeTextBecomeTheirBytes)
{
    Edit(7, QStringLiteral("Hi"));
    EXPECT_EQ(d->Fields[1]->text(), QStringLiteral("C8 89"));
    Edit(8, QStringLiteral("A\u20AC"));
    EXPECT_EQ(d->Fields[1]->text(), QStringLiteral("41 00 AC 20"));
    d->RadioBigEndian->click();
    Edit(8, QStringLiteral("A\u20AC"));
    EXPECT_EQ(d->Fields[1]->text(), QStringLiteral("00 41 20 AC"));
    d->RadioLittleEndian->click();
    Edit(1, QStringLiteral("C8 89"));
    EXPECT_EQ(d->Fields[7]->text(), QStringLiteral("Hi"));
}

TEST_F(BaseConverterTest, ByteOrderBytesListsAndOverflow)
{
    Edit(1, QStringLiteral("3F800000"));
    EXPECT_EQ(d->EditFloat->text(), QStringLiteral("1"));
    // Big endian reverses the four bytes: the pattern 0x0000803F.
    d->RadioBigEndian->click();
    EXPECT_TRUE(d->RadioBigEndian->isChecked());
    EXPECT_FALSE(d->RadioLittleEndian->isChecked());
    float expected;
    const uint32_t bits = 0x0000803F;
    std::memcpy(&expected, &bits, 4);
    EXPECT_EQ(d->EditFloat->text(), QString::number(expected, 'g', 7));
    d->RadioLittleEndian->click();

    // A binary field filled from bytes reads as bytes again.
    Edit(6, QStringLiteral("co"));
    Edit(3, d->EditBinary->text());
    EXPECT_EQ(d->EditDecimal->text(), QStringLiteral("99 111"));

    Edit(0, QStringLiteral("123456789012345678901"));
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Numeric overflow on conversion."));
    EXPECT_EQ(Texts().mid(1), QStringList(8, QString()));

    // Hiding unchecks the Tools action.
    w->ActionToolsBaseConverter->setChecked(true);
    d->hide();
    EXPECT_FALSE(w->ActionToolsBaseConverter->isChecked());
}

// The Tools menu entry, as the menu shows it, opens and closes the window.
TEST_F(BaseConverterTest, ToolsMenuEntryShowsAndHidesTheWindow)
{
    QAction *entry = nullptr;
    for (QAction *a : w->MenuTools->actions())
        if (a->text() == QStringLiteral("&Base Converter..."))
            entry = a;
    ASSERT_TRUE(entry) << "Tools > Base Converter...";
    EXPECT_EQ(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+F11")));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Base Converter"));
    d->hide();
    EXPECT_FALSE(entry->isChecked());
    entry->trigger();
    EXPECT_TRUE(d->isVisible());
    entry->trigger();
    EXPECT_FALSE(d->isVisible());
}

} // namespace
