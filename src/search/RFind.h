#pragma once
// The find and replace engine of one caller. It holds a copy of the find
// settings, the target page with its document, the searched range and the
// prepared values (byte patterns, wildcard programs, compiled regular
// expressions, replacement templates), and runs single finds, find all,
// replacements and replace all over a document's bytes window by window,
// plus find and replace in files.
#include "base/Types.h"
#include "base/containers/RRangeList.h"
#include "base/streams/RColor.h"
#include "search/RFindHost.h"
#include "search/RFindSettings.h"
#include "search/RLiteralScan.h"

#include <QObject>
#include <QString>
#include <set>
#include <utility>
#include <vector>

class RFile;
struct RDataBlock;
class RFindRanges;
class RProgress;
class RLineIndex;
struct re_registry;
struct re_pattern_buffer;
struct re_registers;

// A page over a bare document (scripts, the command line, tests): no view,
// with an optional text mode, byte-order mark and line index.
class RFindFilePage : public RFindPage
{
public:
    explicit RFindFilePage(RFile *file, bool textMode = false, int bomLength = 0,
                           RLineIndex *lines = nullptr)
        : m_file(file), m_textMode(textMode), m_bom(bomLength), m_lines(lines)
    {}
    RFile *GetFile() const override { return m_file; }
    bool IsTextMode() const override { return m_textMode; }
    int GetBOMLength() const override { return m_bom; }
    RLineIndex *GetLineIndex() const override { return m_lines; }

private:
    RFile *m_file;
    bool m_textMode;
    int m_bom;
    RLineIndex *m_lines;
};

// Comparison rules shared by every matcher.
bool IsWholeWordMatch(int wordFlags, int matchLength, int matchOffset, const uint8_t *buffer,
                      int bufferLength, int charSet, int endian);
bool CompareFolded(int length, const uint8_t *pattern, const uint8_t *data, int charSet,
                   int endian);
bool MatchesFloat(const uint8_t *data, const uint8_t *value, int size, int endian,
                  double tolerance);
// The text in a character set and byte order (no byte-order mark).
QByteArray EncodeFindText(const QString &text, int charSet, int endian);
QString DecodeFindText(const uint8_t *bytes, int length, int charSet, int endian);

class RFind : public QObject
{
    Q_OBJECT

public:
    explicit RFind(QObject *parent = nullptr);
    ~RFind() override;

    // ---- set-up (both return 0)
    int SetupFind(RFindPage *page, const RFindSettingsData &settings, const QString &value,
                  const uint8_t *bytes, int byteCount, int findType, int endian, int charSet,
                  Rint64 rangeStart, Rint64 rangeSize);
    int SetupReplace(RFindPage *page, const RFindSettingsData &settings, const QString &value,
                     const uint8_t *bytes, int byteCount, int findType, int endian, int charSet,
                     Rint64 rangeStart, Rint64 rangeSize, int replaceType,
                     const QString &replaceValue, const uint8_t *replaceBytes,
                     int replaceByteCount);

    // ---- values
    int SetFindValue(int findType, const QString &text, const uint8_t *bytes, int byteCount,
                     int endian, int charSet);
    int SetReplaceValue(int replaceType, const QString &text, const uint8_t *bytes, int byteCount,
                        int endian, int charSet);
    // Preview of a find value: hex pairs, the wildcard program, or the
    // encoded expression. error: 0, -1 invalid, -200 no bytes, -201 only
    // wildcards.
    static QString GetFindValueText(RFind *engine, const QString &value, int findType, int endian,
                                    int charSet, const RFindSettingsData &settings, int *error);
    static QString GetReplaceValueText(RFind *engine, const QString &value, int replaceType,
                                       int endian, int charSet, const RFindSettingsData &settings,
                                       int *error);
    // Fills ExpandedReplacement for one regular-expression match.
    void ExpandReplacement(const uint8_t *buffer, const re_registers *region);
    QString WildcardsToText() const;

    // ---- operations
    int FindNext(int down, Rint64 &position, Rint64 &length);
    int ReplaceNext(int down, Rint64 &position, Rint64 &length);
    int FindAll(RFindRanges *set, Rint64 from);
    // Number of replacements (> 0), else the core's code; -1 when an edit
    // was refused before anything was replaced. A refusal part way keeps the
    // count and leaves its code in the set (RefusalCode) and in
    // LastRefusal.
    int ReplaceAll(RFindRanges *set, Rint64 &position, Rint64 *lastLength, bool keepResults,
                   int *limitFlag);
    int ReplaceAt(int undoMode, Rint64 position, Rint64 *adjust, int down, Rint64 matchLength,
                  Rint64 *replacementLength, RFindRanges *set, int *limitFlag);
    void ClampRange();
    int MarkPageClosing(RFindPage *page);
    int Search(int down, Rint64 &position, Rint64 endBound, Rint64 rangeStart, Rint64 rangeSize,
               int &wrapped, Rint64 &length, RFindRanges *set, RProgress *progress);

    // ---- find in files: 0 hits, -1 none, -90, -202 no file, -203 limit
    int FindInFiles(RFindRanges *set, const QString &folder, const QString &masks, bool replace);
    static int GetScopeCount() { return 2; }
    static QString GetScopeName(int index);
    static bool IsScopeName(const QString &text);
    static int GetScopeIndex(const QString &text);

    // ---- state read by callers
    RFindSettings Settings{1};
    double ToleranceValue = 0;
    int32_t Endian = 0;
    int32_t CharSet = 1;
    int32_t FindType = -1;
    int32_t ReplaceType = -1;
    QString FindText;
    QString ReplaceText;
    int32_t WordFlags = 0;
    std::vector<uint8_t> Pattern;
    std::vector<uint8_t> FoldedPattern;
    int32_t PatternLength = 0;
    bool HasFoldedPattern = false;
    std::vector<uint8_t> Replacement; // the bytes, or the template's tokens
    int32_t ReplacementLength = 0;
    std::vector<uint8_t> ExpandedReplacement;
    int32_t HasGroupReferences = 0;
    QString GroupError;
    // wildcards
    int32_t WildcardsOn = 0;
    int32_t WildcardMax = 24;
    int32_t LeadContext = 0;
    int32_t TrailContext = 0;
    int32_t FirstToken = -1;
    int32_t ProgramLength = 0;
    int32_t LiteralCount = 0;
    std::vector<uint8_t> Program;
    // regular expressions
    int32_t RegexOn = 0;
    int32_t RegexError = 0;
    QString RegexErrorText;
    int32_t RegexUnit = 1;
    int32_t RegexMaxLength = 1024;
    int32_t LookBehindLength = 0;
    int32_t HasCaret = 0;
    int32_t HasDollar = 0;
    // search
    RColor HitColor{-1, 0x00FFFF};
    int32_t Mode = 0;
    Rint64 LastUpdateMs = 0;
    Rint64 LastSearchingFileMs = 0;
    RFile *File = nullptr;
    RFindPage *Page = nullptr;
    RFindPage *ClosingPage = nullptr;
    int32_t ResidentReads = 1;
    Rint64 RangeStart = 0;
    Rint64 RangeSize = 0;
    int32_t Wrapped = 0;
    int32_t HitInsertIndex = 0;
    int32_t HasLastFind = 0;
    int32_t HasLastReplace = 0;
    Rint64 ReadErrorPosition = -1;
    int32_t LastRefusal = 0;
    // Size of the read window: bounded, and large enough that the context
    // read around each window costs little.
    int32_t WindowSize = 262144;

signals:
    void FindRangesUpdated(RFindPage *page, RFindRanges *set, Rint64 start, Rint64 size);
    void ShowSearchingFile(int files, QString name);
    void ShowSavingFile(QString name);
    void ShowSavingFileError(QString name, int code);

private:
    friend class RFindWalker;
    void ClearPatternState();
    int BuildFindPattern(const QString &text, int findType, int endian, int charSet, bool keepCase);
    int BuildReplacePattern(const QString &text, int replaceType, int endian, int charSet);
    int CompileWildcards(const QString &text, int findType, int charSet, int endian);
    int CompileRegex(const QString &text, int findType, int endian, int charSet);
    int BuildTemplate(const QString &text, int replaceType, int endian, int charSet);
    void FreeRegex();
    void SetHitColor();
    int RecordHit(RFindRanges *set, Rint64 position, Rint64 length, int down);
    // Hands the hits held back by RecordHit to the set.
    void FlushHits(RFindRanges *set);
    // One window: the file position of the first match (down: lowest, up:
    // highest) with its length, -1 when none; with a set every hit of the
    // window is recorded and *next receives where the search goes on.
    Rint64 MatchWindow(const uint8_t *buf, Rint64 bufPos, int bufLen, Rint64 cLo, Rint64 cHi,
                       int down, RFindRanges *set, Rint64 *matchLength, Rint64 *next, int *code);
    int MatchWildcardsAt(const uint8_t *buf, int bufLen, int offset, int *matchLength) const;
    int SearchRegexWindow(const uint8_t *buf, Rint64 bufPos, int bufLen, Rint64 cLo, Rint64 cHi,
                          int down, RFindRanges *set, Rint64 *matchLength, Rint64 *next, int *code,
                          Rint64 *found);
    bool PlainMatchAt(const uint8_t *p, bool fold) const;
    // Sets the vector filter up for the pattern in this case mode.
    void PrepareScan(bool fold);
    // The bytes from `position` to the end of the piece holding them when
    // that piece is in memory (loaded first when this search keeps what it
    // reads), with the piece's end and block (*piece); else null, and
    // *seamEnd receives where the next piece that can be matched in place
    // begins (-1: none near). Called with the document's lock held.
    const uint8_t *PieceInPlace(Rint64 position, Rint64 least, Rint64 *pieceEnd,
                                Rint64 *seamEnd, RDataBlock **piece);
    // Matches forward from the piece PieceInPlace gave for bufStart: each
    // piece where it lies, each seam to the next piece on a small copy,
    // until cHi or a piece that is not in memory. Walking the pieces in
    // one hold of the document's lock spares a lookup, a lock and a hand-
    // over per piece. *next receives where the search goes on; the result
    // is MatchWindow's. Called with the document's lock held.
    Rint64 MatchPiecesInPlace(RDataBlock *piece, Rint64 pieceStart, Rint64 bufStart, Rint64 cLo,
                              Rint64 cHi, Rint64 rEnd, Rint64 before, Rint64 after, Rint64 least,
                              RFindRanges *set, Rint64 *matchLength, Rint64 *next, int *code);
    bool LineStartsAt(Rint64 position);
    void EmitSearchingFile(int files);
    int SearchDocument(RFile *doc, bool wasOpen, bool replace, RFindRanges *set);
    int VisitFile(const QString &path, bool counting, bool replace, RFindRanges *set);
    int WalkFolder(const QString &folder, const QString &masks, bool recursive, bool counting,
                   bool replace, RFindRanges *set);
    int WalkProject(const std::vector<RFindProjectItem> &items, const QString &masks, bool counting,
                    bool replace, RFindRanges *set);
    int WalkScope(const QString &folder, const QString &masks, bool counting, bool replace,
                  RFindRanges *set);
    void BuildHitTexts(RFindRanges *set, RFile *doc, bool wasOpen);

    // Replace all collects the hits of one window, then replaces them.
    struct Collected
    {
        Rint64 position;
        Rint64 length;
        std::vector<uint8_t> replacement; // the expanded template, when one is used
    };
    std::vector<Collected> *m_collect = nullptr;
    // Replaces a window's hits that all keep their length in one edit of
    // the document; 0, or -88 / -204 with nothing replaced.
    int ReplaceRuns(const std::vector<Collected> &hits, RFindRanges *set, int *limitFlag,
                    int *count, Rint64 *lastEnd, Rint64 *lastLength);
    std::vector<uint8_t> m_buffer;
    // Where the bytes of m_buffer were last read from.
    Rint64 m_bufferStart = 0;
    Rint64 m_bufferLength = 0;
    re_pattern_buffer *m_regex = nullptr;
    std::vector<RRangeItem> m_pendingHits;
    // Hits of a window matched in place, recorded once the document's lock
    // is given back (the set's lock is never taken under it).
    std::vector<std::pair<Rint64, Rint64>> m_inPlaceHits;
    bool m_deferHits = false;
    // The bytes around a seam between two pieces matched in place.
    std::vector<uint8_t> m_seam;
    RLiteralScan m_scan;
    int m_scanKind = -1; // the fold state m_scan was set for, -1 none
    // find in files
    int m_files = 0;
    int m_filesWithHits = 0;
    Rint64 m_totalBytes = 0;
    Rint64 m_countStartMs = 0;
    int m_ticks = 0;
    std::set<std::pair<quint64, quint64>> m_visited;
    std::set<std::pair<quint64, quint64>> m_visitedFolders;
    RProgress *m_progress = nullptr;
    // The progress of the running search, and what a window reported of
    // its own while it was matched.
    RProgress *m_windowProgress = nullptr;
    Rint64 m_windowReported = 0;
};
