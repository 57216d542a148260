// Real-time highlighting built-ins. They work on the arrays the page hands
// to a template's highlight function, in place: every index is bounded by
// the array it reaches, whatever lengths and positions the program gives.
#include "lang/builtins/RHighlightBuiltins.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RResultStructs.h"
#include "lang/interp/RType.h"
#include "lang/interp/RVariable.h"
#include "value/RValue.h"
#include <algorithm>
#include <atomic>
#include <vector>

// ---------------------------------------------------------------- styles

static std::atomic<RHighlightStyleTable *> gHighlightStyleTable{nullptr};

// Created on first use and kept for the rest of the run.
static RHighlightDefaultStyles &HighlightDefaultStyleTable()
{
    static RHighlightDefaultStyles table;
    return table;
}

RHighlightStyleTable *RHighlightStyleTable::Get()
{
    // A null pointer means no table was installed and the default table is used.
    RHighlightStyleTable *table = gHighlightStyleTable.load();
    return table ? table : &HighlightDefaultStyleTable();
}

void RHighlightStyleTable::Install(RHighlightStyleTable *table)
{
    // Only the pointer is stored, so the installed table stays owned by the caller; installing
    // null brings back the default.
    gHighlightStyleTable.store(table);
}

int RHighlightDefaultStyles::FindStyleIndex(const QString &name)
{
    // A linear scan under the lock; with duplicate names the first wins, and -1 means no match.
    std::lock_guard<std::mutex> hold(m_lock);
    for (int i = 0; i < m_styles.size(); ++i)
        if (m_styles[i].Name == name)
            return i;
    return -1;
}

int RHighlightDefaultStyles::AddStyle(const QString &name, int fore, int back, int darkFore,
                                      int darkBack)
{
    // Each pair stands in for the other when both of its colours are none.
    bool lightSet = fore != -1 || back != -1;
    bool darkSet = darkFore != -1 || darkBack != -1;
    // Example: in dark mode with only light colours given, useDark is false and the light pair is
    // used; in light mode with only dark colours given, useDark is true.
    bool useDark = Dark ? (darkSet || !lightSet) : (!lightSet && darkSet);
    Style style;
    style.Name = name;
    style.Fore = useDark ? darkFore : fore;
    style.Back = useDark ? darkBack : back;
    std::lock_guard<std::mutex> hold(m_lock);
    m_styles.append(style);
    // Names are not checked for duplicates; the index of the new entry is returned.
    return m_styles.size() - 1;
}

int RHighlightDefaultStyles::StyleColor(int style, bool back)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // An index outside the table has no colour and gives -1.
    if (style < 0 || style >= m_styles.size())
        return -1;
    return back ? m_styles[style].Back : m_styles[style].Fore;
}

// ---------------------------------------------------------------- arguments

namespace statebuiltins_highlight {

enum : int {
    // 0x1000000 is or-ed onto a type code to mark an argument passed by reference, whose RVariable
    // the handlers reach through Args::Var.
    RefInt = RV_INT | 0x1000000,
    RefInts = (RV_ARRAY + RV_INT) | 0x1000000,
    RefText = RV_WSTRING | 0x1000000,
};

// Appends an int default when the call left out its last argument.
void AppendDefault(RList *args, int missingAt, int value)
{
    // Only the slot at missingAt is filled, so calls with rising indexes fill successive gaps, as
    // FindStyle does.
    if (args->Count == missingAt) {
        RValue *v = new RValue;
        v->InitScalar(RV_INT, static_cast<uint32_t>(value));
        args->Append(v);
    }
}

// The check of a call whose last argument may be left out (its default is
// read in its place, so the call costs no extra value).
void CheckOptionalLast(RCompile *c, RNode *call, RList *args, const int *codes, int count)
{
    // Example: ApplyColor called with five arguments is checked against five codes, and
    // Args::Int(5) then gives Missing.
    c->CheckArgs(call, args, codes, args->Count == count - 1 ? count - 1 : count);
}

// A keyword list passed by reference is taken out of the argument list
// before the common check (which knows no struct references); the slot
// keeps an int in its place.
RVariable *TakeKeywordList(RCompile *c, RNode *call, RList *args, int index)
{
    // A call too short to hold the list gives null, which KeywordAt answers with 0.
    if (index >= args->Count)
        return nullptr;
    RValue *argument = args->At<RValue>(index);
    RVariable *variable =
        argument->Type == RV_REFERENCE ? static_cast<RVariable *>(argument->Ptr) : nullptr;
    if (!variable)
        c->Error(call, "For function '%s', argument %d required an l-value.", call->Name,
                 index + 1);
    // The type index is looked up once and then reused.
    static const int keywordListType = FindBuiltinType("TKeywordList");
    if (!(variable->Flags & VF_STRUCT) || variable->TypeIndex != keywordListType ||
        variable->IsTemporary())
        c->Error(call, "For function '%s', argument %d was an incompatible type.", call->Name,
                 index + 1);
    // The slot's code in the callers' tables is therefore RV_INT.
    argument->InitScalar(RV_INT, 0);
    return variable;
}

// The compile, call and argument list of one call, with readers that keep every index checked.
struct Args
{
    RCompile *C;
    RNode *Call;
    RList *List;
    // The value of a last argument the call left out.
    int Missing = 0;

    // Reference arguments carry their RVariable in the value's pointer.
    RVariable *Var(int i) const { return static_cast<RVariable *>(List->At<RValue>(i)->Ptr); }
    RValue *Array(int i) const
    {
        RVariable *v = Var(i);
        // The variable is loaded for change before its value is read; the value can still be null.
        C->LoadForChange(Call, v);
        return v->Value;
    }
    int Int(int i) const
    {
        // An index past the list's end gives Missing; only the last argument can be absent after
        // CheckOptionalLast.
        return i < List->Count ? static_cast<int>(List->At<RValue>(i)->ToInt64()) : Missing;
    }
    Rint64 Int64(int i) const { return List->At<RValue>(i)->ToInt64(); }
    int RefValue(int i) const
    {
        RValue *v = Array(i);
        // A null value reads as 0.
        return v ? static_cast<int>(v->ToInt64()) : 0;
    }
    void SetRef(int i, int value) const
    {
        // The int is converted to the variable's own type and written back; a variable with no
        // value is left untouched.
        RVariable *v = Var(i);
        C->LoadForChange(Call, v);
        if (!v->Value)
            return;
        RValue scalar;
        scalar.InitScalar(RV_INT, static_cast<uint32_t>(value));
        v->Value->AssignConverted(scalar);
        C->WriteVariable(Call, v, false);
    }
    // Writes a variable back after its array was changed in place through a pointer.
    void Written(int i) const { C->WriteVariable(Call, Var(i), false); }
    // A wide string argument (already converted by the check).
    const uint16_t *WStr(int i, int *n) const
    {
        const RValue *v = List->At<RValue>(i);
        *n = v->WStr ? v->WStrLen() : 0;
        return v->WStr;
    }
};

// The characters of a text argument; the length the program gave is cut to
// the array, and a negative one is taken as none.
struct Text
{
    const uint16_t *Chars = nullptr;
    int Length = 0;
    Text(const Args &a, int textIndex, int lengthIndex)
    {
        const RValue *v = a.Array(textIndex);
        int given = a.Int(lengthIndex);
        if (v && v->WStr) {
            Chars = v->WStr;
            // Example: a given length of 50 on a 40-character array gives 40, and -3 gives 0; with
            // no string Chars stays null and Length 0.
            Length = std::max(0, std::min(given, v->Length));
        }
    }
};

struct Colors
{
    // A missing array leaves its pointer null and its end 0; FillColors gets the ends along with
    // the pointers.
    int *Fore = nullptr, *Back = nullptr;
    int ForeEnd = 0, BackEnd = 0;
    const Args *A;
    int ForeIndex, BackIndex;
    Colors(const Args &a, int foreIndex, int backIndex)
        : A(&a), ForeIndex(foreIndex), BackIndex(backIndex)
    {
        if (RValue *f = a.Array(foreIndex); f && f->Ptr) {
            Fore = static_cast<int *>(f->Ptr);
            ForeEnd = f->Length;
        }
        if (RValue *b = a.Array(backIndex); b && b->Ptr) {
            Back = static_cast<int *>(b->Ptr);
            BackEnd = b->Length;
        }
    }
    void Color(int start, int count, int fore, int back) const
    {
        FillColors(Fore, ForeEnd, Back, BackEnd, start, count, fore, back);
    }
    void Style(int start, int count, int style) const;
    // Must follow the colouring so the changed arrays are written back to both variables.
    void Done() const
    {
        A->Written(ForeIndex);
        A->Written(BackIndex);
    }
};

// The keyword lookup: the map gives the last keyword with the character
// as its first one; the sorted keywords are tried from there downwards, so
// the longer of two with a common start comes first, and the first keyword
// with another first character ends the search.
int KeywordAt(RVariable *list, const uint16_t *text, int length, int pos, int flags)
{
    if (!list || !text || pos < 0 || pos >= length)
        return 0;
    // Member 0 holds the flags, member 1 the first-character map and the rest the sorted keywords,
    // as BuildKeywordList lays them out.
    RQuickList *members = list->Members;
    if (!members || members->Count < 3)
        return 0;
    const RValue *flagValue = members->At<RVariable>(0)->Value;
    // The list's own flags are added to the call's flags.
    if (flagValue)
        flags |= static_cast<int>(flagValue->ToInt64());
    const RValue *map = members->At<RVariable>(1)->Value;
    // The map must hold 256 two-byte entries.
    if (!map || !map->Ptr || map->Length < 256 || RValue::ElementSize(map->Type) != 2)
        return 0;
    // Characters above 255 are looked up at entry 0.
    int entry = text[pos] > 255 ? 0 : text[pos];
    int member = static_cast<const uint16_t *>(map->Ptr)[entry];
    // 0xFFFF means no keyword starts with this character.
    if (member == 0xFFFF)
        return 0;
    // The stored index is cut to the last member.
    member = std::min(member, members->Count - 1);
    for (int m = member; m >= 2; --m) {
        const RValue *word = members->At<RVariable>(m)->Value;
        if (!word || !word->WStr || RValue::ElementSize(word->Type) != 2 || word->Length <= 0)
            continue;
        // The comparison stops at the keyword's zero: one must lie inside
        // the array.
        if (std::find(word->WStr, word->WStr + word->Length, 0) == word->WStr + word->Length)
            continue;
        int result = CompareWordAt(text + pos, length - pos, word->WStr, flags);
        // A positive result is the match length; 0 moves on to the next lower keyword.
        if (result > 0)
            return result;
        if (result < 0)
            return 0;
    }
    return 0;
}

RValue AllowInstanceSharing(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    // Any positive value turns sharing on; every other value turns it off.
    c->HighlightSharing = args->At<RValue>(0)->ToInt64() > 0 ? 1 : 0;
    return RValue::MakeInt(0);
}

RValue ApplyColor(RCompile *c, RNode *call, RList *args)
{
    static const int codes[] = {RefInts, RefInts, RV_INT, RV_INT, RV_INT, RV_INT};
    CheckOptionalLast(c, call, args, codes, 6);
    // An omitted back colour reads as -1.
    Args a{c, call, args, -1};
    Colors colors(a, 0, 1);
    colors.Color(a.Int(2), a.Int(3), a.Int(4), a.Int(5));
    colors.Done();
    return RValue::MakeInt(0);
}

RValue ApplyStyle(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 5, RefInts, RefInts, RV_INT, RV_INT, RV_INT);
    Args a{c, call, args};
    Colors colors(a, 0, 1);
    colors.Style(a.Int(2), a.Int(3), a.Int(4));
    colors.Done();
    return RValue::MakeInt(0);
}

RValue FindStyle(RCompile *c, RNode *call, RList *args)
{
    // Each missing colour is filled with -1 in turn, so a call with only a name gets four -1
    // values.
    for (int i = 1; i <= 4; ++i)
        AppendDefault(args, i, -1);
    c->CheckArgs(call, args, nullptr, 5, RV_STRING, RV_INT, RV_INT, RV_INT, RV_INT);
    Args a{c, call, args};
    const RValue *nameValue = args->At<RValue>(0);
    QString name =
        nameValue->Str ? QString::fromUtf8(nameValue->Str, nameValue->CStrLen()) : QString();
    // The derived name drops a "code-" prefix, turns "data-type" into "type" and dashes into dots:
    // "code-string-escape" gives "string.escape".
    QString derived = name;
    if (derived.startsWith(QLatin1String("code-")))
        derived.remove(0, 5);
    if (derived == QLatin1String("data-type"))
        derived = QStringLiteral("type");
    derived.replace(QLatin1Char('-'), QLatin1Char('.'));
    RHighlightStyleTable *table = RHighlightStyleTable::Get();
    // The derived name is tried first, then the name as given; only when both miss is a new style
    // added under the given name with the call's colours.
    int index = table->FindStyleIndex(derived);
    if (index < 0)
        index = table->FindStyleIndex(name);
    if (index < 0)
        index = table->AddStyle(name, a.Int(1), a.Int(2), a.Int(3), a.Int(4));
    return RValue::MakeInt(index);
}

int DefaultTableColor(int style, bool back)
{
    return HighlightDefaultStyleTable().StyleColor(style, back);
}

int StyleColorOf(int style, bool back)
{
    // The theme code installs the colour provider with its style table;
    // without it the default table answers.
    if (RHighlightStyleTable::Get() == &HighlightDefaultStyleTable())
        return DefaultTableColor(style, back);
    return GetStyleColor(style, back);
}

void Colors::Style(int start, int count, int style) const
{
    FillColors(Fore, ForeEnd, Back, BackEnd, start, count, StyleColorOf(style, false),
               StyleColorOf(style, true));
}

RValue GetStyleForeColor(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    return RValue::MakeInt(StyleColorOf(Args{c, call, args}.Int(0), false));
}

RValue GetStyleBackColor(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    return RValue::MakeInt(StyleColorOf(Args{c, call, args}.Int(0), true));
}

RValue BuildKeywordList(RCompile *c, RNode *call, RList *args)
{
    if (args->Count < 1)
        c->Error(call, "Function '%s' requires at least %d arguments but only %d were received.",
                 call->Name, 1, args->Count);
    // The first argument is the int flags and every later one a keyword.
    std::vector<int> codes(args->Count, RV_WSTRING);
    codes[0] = RV_INT;
    c->CheckArgs(call, args, codes.data(), args->Count);
    int flags = static_cast<int>(args->At<RValue>(0)->ToInt64());
    std::vector<std::u16string> words;
    for (int i = 1; i < args->Count; ++i) {
        const RValue *v = args->At<RValue>(i);
        QString word =
            v->WStr ? QString::fromUtf16(reinterpret_cast<const char16_t *>(v->WStr), v->WStrLen())
                    : QString();
        // With the ignore-case flag keywords are stored in upper case.
        if (flags & HIGHLIGHT_IGNORE_CASE)
            word = word.toUpper();
        words.push_back(word.toStdU16String());
    }
    // Sorted by UTF-16 code units, so words with a common first character sit next to each other.
    std::sort(words.begin(), words.end());

    RResultStruct list(c, call, "TKeywordList");
    RVariable *root = list.Root();
    list.AddInt(nullptr, "flags", flags);
    static const int ushortType = FindBuiltinType("ushort");
    static const int wcharType = FindBuiltinType("wchar_t");
    RVariable *map = c->CreateVariable(call, "map", ushortType, RV_USHORT, VF_LOCAL | VF_TEMPORARY,
                                       256, true, nullptr, false);
    map->Parent = root;
    AddToList(root->Members, map, true);
    // 0xFFFF marks a first character that no keyword has.
    std::vector<uint16_t> entries(256, 0xFFFF);
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].empty())
            continue;
        // The member index is the word's place plus 2, after the flags and map, capped at 0xFFFE
        // so it can never read as "none"; a later word with the same first character overwrites an
        // earlier one, so each entry holds the last. Example: "if", "int" and "else" sort to
        // "else", "if", "int", giving map['e'] = 2 and map['i'] = 4.
        uint16_t member = static_cast<uint16_t>(std::min<size_t>(i + 2, 0xFFFE));
        QChar first(words[i][0]);
        if (flags & HIGHLIGHT_IGNORE_CASE) {
            // With the ignore-case flag both cases of the first character get the entry: "ELSE"
            // sets map['E'] and map['e'].
            for (QChar form : {first.toUpper(), first.toLower()})
                if (form.unicode() < 256)
                    entries[form.unicode()] = member;
        } else if (first.unicode() < 256) {
            entries[first.unicode()] = member;
        }
    }
    if (map->Value && map->Value->Ptr)
        std::copy(entries.begin(), entries.end(), static_cast<uint16_t *>(map->Value->Ptr));
    for (size_t i = 0; i < words.size(); ++i) {
        // One more unit for the zero that KeywordAt requires inside each keyword.
        int size = static_cast<int>(words[i].size()) + 1;
        RVariable *word = c->CreateVariable(call, "keyword", wcharType, RV_USHORT,
                                            VF_LOCAL | VF_TEMPORARY, size, true, nullptr, false);
        word->DuplicateIndex = static_cast<int>(i);
        word->Parent = root;
        // Every word, empty ones included, is added in sorted order, so member i + 2 is always
        // word i, as the map assumes.
        AddToList(root->Members, word, true);
        if (word->Value && word->Value->WStr) {
            std::copy(words[i].begin(), words[i].end(), word->Value->WStr);
            word->Value->WStr[size - 1] = 0;
        }
    }
    return list.Result();
}

RValue MatchKeyword(RCompile *c, RNode *call, RList *args)
{
    // The list is taken out before the check, so slot 0's code is RV_INT.
    RVariable *list = TakeKeywordList(c, call, args, 0);
    static const int codes[] = {RV_INT, RefText, RV_INT, RV_INT, RV_INT};
    CheckOptionalLast(c, call, args, codes, 5);
    // An omitted flags argument reads as 0.
    Args a{c, call, args, 0};
    Text text(a, 1, 2);
    return RValue::MakeInt(KeywordAt(list, text.Chars, text.Length, a.Int(3), a.Int(4)));
}

RValue MatchString(RCompile *c, RNode *call, RList *args)
{
    static const int codes[] = {RefText, RV_INT, RV_WSTRING, RV_INT, RV_INT};
    CheckOptionalLast(c, call, args, codes, 5);
    Args a{c, call, args, 0};
    Text text(a, 0, 1);
    int n = 0;
    const uint16_t *s = a.WStr(2, &n);
    return RValue::MakeInt(MatchStringAt(text.Chars, text.Length, a.Int(3), s, n, a.Int(4)));
}

RValue FindString(RCompile *c, RNode *call, RList *args)
{
    static const int codes[] = {RefText, RV_INT, RV_WSTRING, RV_INT, RefInt, RV_INT};
    CheckOptionalLast(c, call, args, codes, 6);
    Args a{c, call, args, 0};
    Text text(a, 0, 1);
    int n = 0;
    const uint16_t *s = a.WStr(2, &n);
    int matchLength = 0;
    int found = FindStringInText(text.Chars, text.Length, s, n, a.Int(3), &matchLength, a.Int(5));
    // The match length is written only when the string was found.
    if (found >= 0)
        a.SetRef(4, matchLength);
    return RValue::MakeInt(found);
}

RValue GetNextToken(RCompile *c, RNode *call, RList *args)
{
    static const int codes[] = {RefText, RV_INT, RV_INT, RV_INT};
    CheckOptionalLast(c, call, args, codes, 4);
    // An omitted last argument reads as 1, so that option is on.
    Args a{c, call, args, 1};
    Text text(a, 0, 1);
    return RValue::MakeInt(GetTokenEnd(text.Chars, text.Length, a.Int(2), a.Int(3) != 0));
}

RValue CheckKeywordRule(RCompile *c, RNode *call, RList *args)
{
    RVariable *list = TakeKeywordList(c, call, args, 2);
    static const int codes[] = {RefText, RV_INT, RV_INT, RefInt, RefInts, RefInts, RV_INT, RV_INT};
    CheckOptionalLast(c, call, args, codes, 8);
    Args a{c, call, args, 0};
    Text text(a, 0, 1);
    // The position is read from argument 3; on a match it is moved past the keyword and 1 is
    // returned, and otherwise nothing changes and 0 is returned.
    int pos = a.RefValue(3);
    int length = KeywordAt(list, text.Chars, text.Length, pos, a.Int(7));
    if (length <= 0)
        return RValue::MakeInt(0);
    Colors colors(a, 4, 5);
    colors.Style(pos, length, a.Int(6));
    colors.Done();
    a.SetRef(3, pos + length);
    return RValue::MakeInt(1);
}

RValue CheckCommentRule(RCompile *c, RNode *call, RList *args)
{
    static const int codes[] = {RefText, RV_INT,  RV_WSTRING, RefInt,
                                RefInts, RefInts, RV_INT,     RV_INT};
    CheckOptionalLast(c, call, args, codes, 8);
    Args a{c, call, args, 0};
    Text text(a, 0, 1);
    int n = 0;
    const uint16_t *start = a.WStr(2, &n);
    int pos = a.RefValue(3);
    // When the comment start matches at the position, the rest of the line is styled and the
    // position moved to the line's end.
    if (MatchStringAt(text.Chars, text.Length, pos, start, n, a.Int(7)) <= 0)
        return RValue::MakeInt(0);
    Colors colors(a, 4, 5);
    colors.Style(pos, text.Length - pos, a.Int(6));
    colors.Done();
    a.SetRef(3, text.Length);
    return RValue::MakeInt(1);
}

// The end of a construct from a position: its end after the end string, or
// the line's end when the end string is not found (or is no valid pattern).
int ConstructEnd(const Text &text, const uint16_t *end, int n, int from, int flags, bool *found)
{
    int matchLength = 0;
    int m = FindStringInText(text.Chars, text.Length, end, n, from, &matchLength, flags);
    *found = m >= 0;
    // The end is cut to the text's length.
    return m >= 0 ? std::min(text.Length, m + matchLength) : text.Length;
}

RValue CheckSingleLineRule(RCompile *c, RNode *call, RList *args)
{
    static const int codes[] = {RefText, RV_INT,  RV_WSTRING, RV_WSTRING, RefInt,
                                RefInts, RefInts, RV_INT,     RV_INT};
    CheckOptionalLast(c, call, args, codes, 9);
    Args a{c, call, args, 0};
    Text text(a, 0, 1);
    int ns = 0, ne = 0;
    const uint16_t *start = a.WStr(2, &ns);
    const uint16_t *end = a.WStr(3, &ne);
    int flags = a.Int(8);
    int pos = a.RefValue(4);
    int d = MatchStringAt(text.Chars, text.Length, pos, start, ns, flags);
    if (d <= 0)
        return RValue::MakeInt(0);
    bool found = false;
    int stop = ConstructEnd(text, end, ne, pos + d, flags, &found);
    // The stop is never before the end of the start string. Example: text "a 'bc" from position 2,
    // with "'" as both start and end, finds no end and styles 2 to 5.
    stop = std::max(stop, pos + d);
    Colors colors(a, 5, 6);
    colors.Style(pos, stop - pos, a.Int(7));
    colors.Done();
    a.SetRef(4, stop);
    return RValue::MakeInt(1);
}

RValue CheckMultiLineRule(RCompile *c, RNode *call, RList *args)
{
    static const int codes[] = {RefText, RV_INT, RV_WSTRING, RV_WSTRING, RefInt, RefInt,
                                RV_INT,  RV_INT, RefInts,    RefInts,    RV_INT, RV_INT};
    CheckOptionalLast(c, call, args, codes, 12);
    Args a{c, call, args, 0};
    Text text(a, 0, 1);
    int ns = 0, ne = 0;
    const uint16_t *start = a.WStr(2, &ns);
    const uint16_t *end = a.WStr(3, &ne);
    int pos = a.RefValue(4);
    int state = a.RefValue(5);
    int outside = a.Int(6), inside = a.Int(7);
    int style = a.Int(10), flags = a.Int(11);
    Colors colors(a, 8, 9);
    // The start string is tried only when the state is the outside value; when it is the inside
    // value the construct goes on from the position.
    int d = state == outside ? MatchStringAt(text.Chars, text.Length, pos, start, ns, flags) : 0;
    if (d > 0) {
        colors.Style(pos, d, style);
        pos += d;
    } else if (state != inside) {
        // Neither starting nor inside: nothing is coloured or changed.
        return RValue::MakeInt(0);
    }
    pos = std::max(pos, 0);
    bool found = false;
    int stop = std::max(pos, ConstructEnd(text, end, ne, pos, flags, &found));
    colors.Style(pos, stop - pos, style);
    // A found end returns to the outside state; otherwise the state stays inside for the next
    // line, except that with the C string flag the construct closes at the line's end unless the
    // line ends in a backslash.
    if (found) {
        state = outside;
    } else {
        state = inside;
        if ((flags & HIGHLIGHT_C_STRING) &&
            (text.Length == 0 || text.Chars[text.Length - 1] != '\\'))
            state = outside;
    }
    colors.Done();
    a.SetRef(4, stop);
    a.SetRef(5, state);
    return RValue::MakeInt(1);
}

RValue CheckTagRule(RCompile *c, RNode *call, RList *args)
{
    static const int codes[] = {RefText, RV_INT,  RV_WSTRING, RV_WSTRING, RefInt, RefInt, RV_INT,
                                RV_INT,  RefInts, RefInts,    RV_INT,     RefInt, RV_INT};
    CheckOptionalLast(c, call, args, codes, 13);
    Args a{c, call, args, 0};
    Text text(a, 0, 1);
    int ns = 0, ne = 0;
    const uint16_t *start = a.WStr(2, &ns);
    const uint16_t *end = a.WStr(3, &ne);
    int pos = a.RefValue(4);
    int state = a.RefValue(5);
    int outside = a.Int(6), tagState = a.Int(7);
    int style = a.Int(10), flags = a.Int(12);
    int d = 0;
    int newState = state;
    // Outside, the start string opens a tag; inside a tag, the end string closes it; any other
    // state gives d = 0 and the call returns 0.
    if (state == outside) {
        d = MatchStringAt(text.Chars, text.Length, pos, start, ns, flags);
        newState = tagState;
    } else if (state == tagState) {
        d = MatchStringAt(text.Chars, text.Length, pos, end, ne, flags);
        newState = outside;
    }
    if (d <= 0)
        return RValue::MakeInt(0);
    Colors colors(a, 8, 9);
    colors.Style(pos, d, style);
    colors.Done();
    // Opening a tag resets argument 11 to 0.
    if (state == outside)
        a.SetRef(11, 0);
    a.SetRef(4, pos + d);
    a.SetRef(5, newState);
    return RValue::MakeInt(1);
}

RValue CheckTagTokenRule(RCompile *c, RNode *call, RList *args)
{
    static const int codes[] = {RefText, RV_INT, RefInt, RefInts, RefInts,
                                RV_INT,  RV_INT, RV_INT, RefInt,  RV_INT};
    CheckOptionalLast(c, call, args, codes, 10);
    Args a{c, call, args, 0};
    Text text(a, 0, 1);
    int pos = a.RefValue(2);
    // A position outside the text returns 0 with nothing changed.
    if (pos < 0 || pos >= text.Length)
        return RValue::MakeInt(0);
    int stop = GetTokenEnd(text.Chars, text.Length, pos, false);
    int style = a.Int(5);
    // For a character of class 0, the first such token gets argument 6's style and sets argument 8
    // to 1, and later ones get argument 7's; other tokens get argument 5's.
    if (HighlightCharClass(text.Chars[pos]) == 0) {
        if (a.RefValue(8) == 0) {
            style = a.Int(6);
            a.SetRef(8, 1);
        } else {
            style = a.Int(7);
        }
    }
    Colors colors(a, 3, 4);
    colors.Style(pos, stop - pos, style);
    colors.Done();
    a.SetRef(2, stop);
    return RValue::MakeInt(1);
}

RValue ColorPattern(RCompile *c, RNode *call, RList *args)
{
    if (args->Count < 4)
        c->Error(call, "Function '%s' requires at least %d arguments but only %d were received.",
                 call->Name, 4, args->Count);
    // Arguments 0 and 1 are int64, 2 and 3 are the colour arrays, and the rest are ints.
    std::vector<int> codes(args->Count, RV_INT);
    codes[0] = codes[1] = RV_INT64;
    codes[2] = codes[3] = RefInts;
    c->CheckArgs(call, args, codes.data(), args->Count);
    Args a{c, call, args};
    // Fewer than six arguments hold no group, so nothing is coloured.
    if (args->Count < 6)
        return RValue::MakeInt(0);
    struct Group
    {
        int Size, Fore, Back;
    };
    std::vector<Group> groups;
    Rint64 total = 0;
    // Groups are triples from argument 5: size, fore and back, with a missing colour read as -1.
    for (int i = 5; i < args->Count; i += 3) {
        Group g{a.Int(i), i + 1 < args->Count ? a.Int(i + 1) : -1,
                i + 2 < args->Count ? a.Int(i + 2) : -1};
        // Groups of no width would never move the walk on.
        if (g.Size <= 0)
            continue;
        groups.push_back(g);
        total += g.Size;
    }
    if (groups.empty())
        return RValue::MakeInt(0);
    Colors colors(a, 2, 3);
    // The stop is the smaller of argument 1 and argument 4, cut to the longer colour array.
    Rint64 stop = std::min(a.Int64(1), Rint64(a.Int(4)));
    stop = std::min<Rint64>(stop, std::max(colors.ForeEnd, colors.BackEnd));
    // The start is cut to 32 bits before use.
    Rint64 p = static_cast<int32_t>(a.Int64(0));
    if (p < 0)
        p %= total;
    // Every kept group has a positive size, so the walk always reaches the stop. Example: sizes 3
    // and 2 from -2 with stop 6 colour 0 to 1, 1 to 3 and 3 to 6.
    for (size_t g = 0; p < stop; g = (g + 1) % groups.size()) {
        const Group &group = groups[g];
        // A group with both colours -1 colours nothing but still moves the walk on.
        if (group.Fore != -1 || group.Back != -1) {
            Rint64 from = std::max<Rint64>(p, 0);
            Rint64 to = std::min<Rint64>(p + group.Size, stop);
            if (to > from)
                colors.Color(int(from), int(to - from), group.Fore, group.Back);
        }
        p += group.Size;
    }
    colors.Done();
    return RValue::MakeInt(0);
}

} // namespace statebuiltins_highlight

void AddHighlightBuiltins(RBuiltinHandlerMap &map)
{
    using namespace statebuiltins_highlight;
    // Each handler is registered under its name with the "Highlight" prefix.
    map.emplace("HighlightAllowInstanceSharing", &AllowInstanceSharing);
    map.emplace("HighlightApplyColor", &ApplyColor);
    map.emplace("HighlightApplyStyle", &ApplyStyle);
    map.emplace("HighlightFindStyle", &FindStyle);
    map.emplace("HighlightGetStyleForeColor", &GetStyleForeColor);
    map.emplace("HighlightGetStyleBackColor", &GetStyleBackColor);
    map.emplace("HighlightBuildKeywordList", &BuildKeywordList);
    map.emplace("HighlightMatchKeyword", &MatchKeyword);
    map.emplace("HighlightMatchString", &MatchString);
    map.emplace("HighlightFindString", &FindString);
    map.emplace("HighlightGetNextToken", &GetNextToken);
    map.emplace("HighlightCheckKeywordRule", &CheckKeywordRule);
    map.emplace("HighlightCheckCommentRule", &CheckCommentRule);
    map.emplace("HighlightCheckSingleLineRule", &CheckSingleLineRule);
    map.emplace("HighlightCheckMultiLineRule", &CheckMultiLineRule);
    map.emplace("HighlightCheckTagRule", &CheckTagRule);
    map.emplace("HighlightCheckTagTokenRule", &CheckTagTokenRule);
    map.emplace("HighlightColorPattern", &ColorPattern);
}
