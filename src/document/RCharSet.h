#pragma once
// The document's character set: a settings record of config (the stored
// fields, the class fields and the custom table) with the codecs that turn
// the bytes of a document into characters and back, and the conversion
// tables a custom table builds. GetCharSet finds one in the settings list.
#include "config/records/RCharSetRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

class RList;
struct OnigEncodingTypeST;

class RCharSet : public RCharSetRecord
{
public:
    RCharSet() = default;
    RCharSet(int32_t id, const QString &name, const QString &encoding, const QString &status,
             int32_t kind, int32_t keepOnTop, int32_t limit128);
    ~RCharSet() override;

    // A new set with the stored fields, previousId and a copy of the table;
    // codecs and derived tables are looked up again when needed.
    RCharSet *Clone() const override;

    // ---- custom table
    int SetTableEntry(int byte, int32_t value);
    void ReleaseTableIfUnset();
    void DropDerivedTables();
    // The code point of one byte: the table entry, else the codec's single
    // code point for the byte, else -1.
    int32_t GetCharCode(int byte);
    // 0, -1 for a set that is not single-byte, -99 when the file cannot be opened.
    int SaveTable(const QString &path);
    // Count of numbers read, -1 for a set that is not single-byte, -99.
    int LoadTable(const QString &path);

    // ---- conversion (slot 0: little-endian or only form, 1: big-endian)
    QString ToUnicode(int slot, const char *bytes, int length,
                      QTextCodec::ConverterState *state = nullptr);
    QByteArray FromUnicode(int slot, const QChar *units, int count,
                           QTextCodec::ConverterState *state = nullptr);
    // Writes the byte-order mark (at most 3 bytes); returns its length.
    int WriteBOM(uint8_t *buffer, bool bigEndian) const;
    // The Oniguruma encoding for searches in this set.
    OnigEncodingTypeST *GetRegexEncoding(bool bigEndian);
    QTextCodec *GetCodec(int slot);

protected:
    // Codecs, the regular-expression encoding and the conversion tables.
    void ForgetDerived() override;

private:
    void CreateCodecs();
    void BuildTables();

    std::atomic<QTextCodec *> m_codecs[2] = {nullptr, nullptr};
    std::atomic<OnigEncodingTypeST *> m_regexEncoding{nullptr};
    // Derived tables of a custom set, built once under m_buildMutex.
    std::mutex m_buildMutex;
    std::atomic<int32_t *> m_forward{nullptr};
    uint16_t *m_reverse = nullptr;
    int32_t m_reverseLength = 0;
};

// The set with this id in the settings list; without a match and with
// fallback allowed the ANSI set (id 1), else the first set; null when the
// list is empty or fallback is refused.
RCharSet *GetCharSet(int id, bool noFallback = false);
// Must be called whenever the settings list of sets is replaced.
void FreeCharSetCache();
