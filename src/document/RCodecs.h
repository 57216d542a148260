#pragma once
// The program's own text codecs for EBCDIC code page 037 and the PC code
// page 437 with the display symbols of its control positions. Both are
// driven by fixed 256-entry tables, so every byte string decodes and
// re-encodes unchanged.
//
// Qt with ICU has codecs of its own under the same or similar names ("IBM437",
// alias "cp437"), and once one of those exists Qt's lookup may answer with it
// even for our name. FindCodec therefore looks at our codecs first.
#include <QByteArray>
#include <QTextCodec>

class REbcdicCodec : public QTextCodec
{
public:
    REbcdicCodec();
    ~REbcdicCodec() override;
    QByteArray name() const override;
    QList<QByteArray> aliases() const override;
    int mibEnum() const override;
    // The table, byte to ISO-8859-1 code.
    static const uint8_t *Table();

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    QByteArray convertFromUnicode(const QChar *in, int length,
                                  ConverterState *state) const override;
};

class ROEMCodec : public QTextCodec
{
public:
    ROEMCodec();
    ~ROEMCodec() override;
    QByteArray name() const override;
    QList<QByteArray> aliases() const override;
    int mibEnum() const override;
    static const uint16_t *Table();

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    QByteArray convertFromUnicode(const QChar *in, int length,
                                  ConverterState *state) const override;
};

// Creates the two codecs once (later calls do nothing); Qt keeps them for
// the rest of the run. Safe to call from several threads.
void RegisterCodecs();

// The codec for a name: ours when the name is one of ours (case ignored),
// else Qt's, else null. Registers our codecs when that has not happened.
QTextCodec *FindCodec(const QByteArray &name);
