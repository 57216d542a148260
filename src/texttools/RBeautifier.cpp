/*
 * Runs a document range through one of several external formatting modules (Artistic Style for
 * C-like code, tidy-html, rapidjson or pugixml), each loaded on demand from a shared library, and
 * puts the result back in place of the range. BeautifyRange reads the range into a BeautifyInput,
 * rejects text with a zero unit, and hands it to BeautifyBuffer. BeautifyBuffer loads the module
 * and dispatches to BeautifyAStyle or BeautifyUtf8, which convert the character set where needed.
 * The entry points loaded so far and the module folder live in one process-wide cache, so every
 * RBeautifier shares them. The option catalogue is built once and lists, per page, the option
 * names shown for each module; options for a run are set with SetOptions before calling
 * BeautifyRange.
 */
#include "texttools/RBeautifier.h"

#include "base/RResult.h"
#include "base/files/RFolders.h"
#include "base/text/RCharSetIds.h"
#include "base/text/RFormat.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "base/threads/RUiHooks.h"
#include "document/RCharSet.h"
#include "document/RDataPage.h"
#include "document/RFile.h"

#include <QLibrary>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <sys/mman.h>

namespace {

// ---- module entries and the callbacks handed to them

using BeautifyMessageFn = void (*)(int, const char *);
using BeautifyMessageUtf16Fn = void (*)(int, const char16_t *);
using BeautifyAllocFn = char *(*)(unsigned long);
using AStyleMainFn = char *(*)(const char *, const char *, BeautifyMessageFn, BeautifyAllocFn);
using AStyleMainUtf16Fn = char16_t *(*)(const char16_t *, const char16_t *,
                                        BeautifyMessageUtf16Fn, BeautifyAllocFn);
using BeautifyHtmlFn = char *(*)(const char *, const char *, BeautifyMessageFn, BeautifyAllocFn);
using BeautifyIndentFn = char *(*)(const char *, const char *, uint32_t, BeautifyMessageFn,
                                   BeautifyAllocFn);

// Process-wide module state. A null pointer means "not loaded". The atomics let
// LoadBeautifyLibrary test them without the lock. The mutex serializes loading and guards
// moduleDir, which SetModuleDir rewrites.
struct BeautifyLibraryCache
{
    std::mutex mutex;
    std::atomic<AStyleMainFn> astyle{nullptr};
    std::atomic<AStyleMainUtf16Fn> astyleUtf16{nullptr};
    std::atomic<BeautifyHtmlFn> html{nullptr};
    std::atomic<BeautifyIndentFn> xml{nullptr};
    std::atomic<BeautifyIndentFn> json{nullptr};
    QString moduleDir;
};

// A function-local static is built on first use; since C++11 that construction is thread-safe, so
// threads racing on the first call share one cache.
BeautifyLibraryCache &BeautifyCache()
{
    static BeautifyLibraryCache cache;
    return cache;
}

// Allocator handed to the modules for their output. A zero request still gets one byte, and
// nothrow makes failure return null instead of throwing inside the module. Results are released
// with delete[] here, which must match this new[].
char *BeautifyAlloc(unsigned long n)
{
    return new (std::nothrow) char[n ? n : 1];
}

// Counts UTF-16 units rather than bytes: n = 10 gives 20 bytes. The result is later released
// through a char pointer with delete[], matching this char array.
char *BeautifyAllocUtf16(unsigned long n)
{
    return new (std::nothrow) char[2 * (n ? n : 1)];
}

// Turns a message that spans several lines into one line for the status bar.
QString BeautifyOneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// A null message is shown as an empty one instead of being read.
void AStyleErrorHandler(int number, const char *message)
{
    ShowStatusWarning(QStringLiteral("AStyle error: %1: %2")
                          .arg(number)
                          .arg(BeautifyOneLine(QString::fromUtf8(message ? message : ""))));
}

// The same report for the UTF-16 entry, whose messages come back in UTF-16.
void AStyleErrorHandlerUtf16(int number, const char16_t *message)
{
    ShowStatusWarning(QStringLiteral("AStyle error: %1: %2")
                          .arg(number)
                          .arg(BeautifyOneLine(message ? QString::fromUtf16(message) : QString())));
}

// Warnings of the XML, JSON and HTML modules go to the plain status message, e.g. "XML warning: 3:
// text", not to the warning line used for AStyle errors.
void BeautifyPlainWarning(const char *kind, int number, const char *message)
{
    ShowStatusMessage(QStringLiteral("%1 warning: %2: %3")
                          .arg(QLatin1String(kind))
                          .arg(number)
                          .arg(BeautifyOneLine(QString::fromUtf8(message ? message : ""))));
}

void XmlWarningHandler(int number, const char *message)
{
    BeautifyPlainWarning("XML", number, message);
}

void JsonWarningHandler(int number, const char *message)
{
    BeautifyPlainWarning("JSON", number, message);
}

void HtmlWarningHandler(int number, const char *message)
{
    BeautifyPlainWarning("HTML", number, message);
}

// Every mode that is not HTML, JSON or XML uses the astyle module. ModulePath turns the name into
// the library file name.
const char *BeautifyLibraryName(int mode)
{
    switch (mode) {
    case BEAUTIFY_MODE_HTML:
        return "tidy-html";
    case BEAUTIFY_MODE_JSON:
        return "rapidjson";
    case BEAUTIFY_MODE_XML:
        return "pugixml";
    default:
        return "astyle";
    }
}

// A null set counts as narrow, so it takes the byte path of AStyle.
bool IsWideSet(RCharSet *set)
{
    return set && set->unitSize >= 2;
}

// A null set is taken as UTF-8, so BeautifyUtf8 passes its bytes on without conversion.
bool IsUtf8Set(RCharSet *set)
{
    return !set || set->id == CHARSET_UTF8;
}

// The wait cursor of long runs, also from a script's thread.
class BeautifyWaitCursor
{
public:
    // When RunOnGuiThread reports false, the cursor is set on the calling thread instead.
    explicit BeautifyWaitCursor(bool on) : m_on(on)
    {
        if (m_on && !RUiHooks::RunOnGuiThread([] { SetWaitCursor(); }, false))
            SetWaitCursor();
    }
    ~BeautifyWaitCursor()
    {
        if (m_on && !RUiHooks::RunOnGuiThread([] { RestoreWaitCursor(); }, false))
            RestoreWaitCursor();
    }

private:
    // Remembers whether the constructor changed the cursor, so the destructor restores it only
    // then and the two calls stay paired on every return path.
    bool m_on;
};

// ---- the catalogue

struct BeautifyCatalogue
{
    // Groups are held by unique_ptr so the group pointers stored in options stay valid as the
    // vector grows.
    std::vector<std::unique_ptr<RBeautifyOptionGroup>> groups;
    std::vector<std::unique_ptr<RBeautifyOption>> options;
    // Non-owning pointers in insertion order. This is the list GetAStyleOptionList hands out,
    // covering every page, not only AStyle.
    std::vector<const RBeautifyOption *> optionList;

    const RBeautifyOptionGroup *AddGroup(const char *name)
    {
        groups.push_back(std::make_unique<RBeautifyOptionGroup>());
        groups.back()->name = QString::fromLatin1(name);
        return groups.back().get();
    }
    // Splits the space-separated names and adds one option per name on the given page. The group
    // may be null, as for page 1. The same name may appear on two pages, e.g. indent-attributes on
    // pages 1 and 3.
    void Add(int page, const RBeautifyOptionGroup *group, const char *names)
    {
        for (const QString &name : QString::fromLatin1(names).split(QLatin1Char(' '),
                                                                    Qt::SkipEmptyParts)) {
            auto o = std::make_unique<RBeautifyOption>();
            o->name = name;
            o->page = page;
            o->group = group;
            optionList.push_back(o.get());
            options.push_back(std::move(o));
        }
    }
    // Sets the first option matching page and name. An unknown name is ignored without notice, and
    // the bounds default to -1. The value string is stored as given.
    void SetValue(int page, const char *name, const char *value, int minimum = -1,
                  int maximum = -1)
    {
        for (auto &o : options)
            if (o->page == page && o->name == QLatin1String(name)) {
                o->value = QString::fromLatin1(value);
                o->minimum = minimum;
                o->maximum = maximum;
                return;
            }
    }
};

// Built once on first call. Page 0 holds AStyle options, 1 XML and 3 HTML, matching
// GetBeautifyPage; page 2 (JSON) gets no options. The SetValue calls must follow the Add calls,
// since SetValue only finds options already added.
const BeautifyCatalogue &Catalogue()
{
    static const BeautifyCatalogue catalogue = [] {
        BeautifyCatalogue c;
        c.Add(0, c.AddGroup("Brace Modify Options"),
              "attach-namespaces attach-classes attach-inlines attach-extern-c "
              "attach-closing-while");
        c.Add(0, c.AddGroup("Indentation Options"),
              "indent-classes indent-modifiers indent-switches indent-cases indent-namespaces "
              "indent-after-parens indent-continuation indent-labels indent-preproc-block "
              "indent-preproc-define indent-preproc-cond indent-col1-comments "
              "min-conditional-indent max-continuation-indent indent-lambda");
        c.Add(0, c.AddGroup("Padding Options"),
              "break-blocks pad-oper pad-comma pad-include pad-negation pad-paren "
              "pad-first-paren-out pad-header pad-empty-paren pad-brackets delete-empty-lines "
              "fill-empty-lines squeeze-lines squeeze-ws align-pointer align-reference");
        c.Add(0, c.AddGroup("Formatting Options"),
              "break-closing-braces break-elseifs break-one-line-headers add-braces "
              "add-one-line-braces remove-braces break-return-type attach-return-type "
              "keep-one-line-blocks keep-one-line-statements convert-tabs close-templates "
              "remove-comment-prefix max-code-length break-after-logical");
        c.Add(0, c.AddGroup("Objective-C Options"),
              "pad-method-prefix pad-return-type pad-param-type align-method-colon "
              "pad-method-colon");
        c.Add(1, nullptr, "indent-attributes force-xml-declaration single-quotes no-empty-tags");
        c.Add(3, c.AddGroup("Cleanup Options"),
              "bare clean drop-empty-elements drop-empty-paras drop-proprietary-attributes "
              "logical-emphasis merge-divs merge-spans word-2000");
        c.Add(3, c.AddGroup("Entities Options"),
              "ascii-chars ncr numeric-entities preserve-entities quote-ampersand quote-marks "
              "quote-nbsp");
        c.Add(3, c.AddGroup("Repair Options"),
              "alt-text anchor-as-name assume-xml-procins coerce-endtags css-prefix custom-tags "
              "enclose-block-text enclose-text escape-scripts fix-backslash fix-bad-comments "
              "fix-style-tags fix-uri literal-attributes lower-literals repeated-attributes "
              "skip-nested strict-tags-attributes uppercase-attributes uppercase-tags");
        c.Add(3, c.AddGroup("Transformation Options"),
              "decorate-inferred-ul escape-cdata hide-comments join-classes join-styles "
              "merge-emphasis replace-color");
        c.Add(3, c.AddGroup("Pretty Print Options"),
              "break-before-br indent-attributes indent-cdata indent-with-tabs keep-tabs "
              "omit-optional-tags punctuation-wrap sort-attributes tab-size tidy-mark "
              "vertical-space wrap wrap-asp wrap-attributes wrap-jste wrap-php "
              "wrap-script-literals wrap-sections");
        c.Add(3, c.AddGroup("Document Display Options"), "show-body-only");
        c.Add(3, c.AddGroup("Document In and Out Options "), "add-xml-decl doctype");

        c.SetValue(0, "indent-continuation", "1", 0, 4);
        c.SetValue(0, "min-conditional-indent", "2", 0, 3);
        c.SetValue(0, "max-continuation-indent", "40", 0, 120);
        c.SetValue(0, "break-blocks", "|all");
        c.SetValue(0, "pad-include", "|none");
        c.SetValue(0, "pad-negation", "|before");
        c.SetValue(0, "pad-paren", "|in|out|none");
        c.SetValue(0, "pad-brackets", "|in|out|none");
        c.SetValue(0, "squeeze-lines", "2", 1, 1000);
        c.SetValue(0, "align-pointer", "type|middle|name");
        c.SetValue(0, "align-reference", "none|type|middle|name");
        c.SetValue(0, "break-return-type", "|decl");
        c.SetValue(0, "attach-return-type", "|decl");
        c.SetValue(0, "max-code-length", "80", 50, 200);
        c.SetValue(0, "pad-method-prefix", "|none");
        c.SetValue(0, "pad-return-type", "|none");
        c.SetValue(0, "pad-param-type", "|none");
        c.SetValue(0, "pad-method-colon", "none|all|after|before");
        c.SetValue(3, "merge-divs", "yes|auto");
        c.SetValue(3, "merge-spans", "yes|auto");
        c.SetValue(3, "css-prefix", "c");
        c.SetValue(3, "custom-tags", "blocklevel|empty|inline|pre");
        c.SetValue(3, "fix-bad-comments", "yes|auto");
        c.SetValue(3, "repeated-attributes", "keep-last|keep-first");
        c.SetValue(3, "uppercase-attributes", "yes|preserve");
        c.SetValue(3, "tab-size", "4", 1, 32);
        c.SetValue(3, "vertical-space", "yes|auto");
        c.SetValue(3, "wrap", "68", 0, 1000);
        c.SetValue(3, "show-body-only", "yes|auto");
        c.SetValue(3, "doctype", "auto|omit|html5|strict|loose");
        return c;
    }();
    return catalogue;
}

// The copy of the range handed to a module. A large one is mapped on its
// own, for huge pages and away from the heap the module grows its output
// in: faulting in thousands of small pages on every run cost more than the
// copy itself.
class BeautifyInput
{
public:
    // A copy under twice the huge-page size (4 MiB) uses malloc. A larger one is rounded up to
    // whole 2 MiB pages and mapped: 5 MiB maps 6 MiB. If mmap fails, m_bytes stays null and the
    // object tests false.
    explicit BeautifyInput(size_t size)
    {
        // 2 << 20 is 2 MiB.
        constexpr size_t kHuge = size_t(2) << 20;
        if (size < 2 * kHuge) {
            m_bytes = static_cast<char *>(std::malloc(size));
            return;
        }
        m_mapped = (size + kHuge - 1) / kHuge * kHuge;
        void *p = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        if (p == MAP_FAILED) {
            m_mapped = 0;
            return;
        }
        // Only advice to the kernel; its result is ignored and the mapping works either way.
        madvise(p, m_mapped, MADV_HUGEPAGE);
        m_bytes = static_cast<char *>(p);
    }
    // m_mapped is nonzero only for a successful mapping, so it picks munmap over free; free of a
    // null pointer does nothing.
    ~BeautifyInput()
    {
        if (m_mapped)
            munmap(m_bytes, m_mapped);
        else
            std::free(m_bytes);
    }
    // Copying would release the same buffer twice.
    BeautifyInput(const BeautifyInput &) = delete;
    BeautifyInput &operator=(const BeautifyInput &) = delete;
    char *get() const { return m_bytes; }
    explicit operator bool() const { return m_bytes != nullptr; }

private:
    char *m_bytes = nullptr;
    size_t m_mapped = 0;
};

// A range holding a zero unit would be cut there by the modules.
bool HoldsZeroUnit(const char *text, Rint64 length, int unit)
{
    // For single-byte units, any zero byte counts.
    if (unit == 1)
        return std::memchr(text, 0, size_t(length)) != nullptr;
    // Checks each whole unit from the start, and a unit counts only if all its bytes are zero: the
    // zero high byte of a UTF-16 "A" does not count. With unit 2 and length 5, units at 0 and 2
    // are checked and the odd last byte is not.
    for (Rint64 i = 0; i + unit <= length; i += unit) {
        bool zero = true;
        for (int k = 0; k < unit && zero; ++k)
            zero = text[i + k] == 0;
        if (zero)
            return true;
    }
    return false;
}

} // namespace

// ---- catalogue

const std::vector<const RBeautifyOption *> &GetAStyleOptionList()
{
    // Forces the catalogue to be built on first call.
    return Catalogue().optionList;
}

// Linear search. The page tells apart names that occur on two pages.
const RBeautifyOption *FindBeautifyOption(int page, const QString &name)
{
    for (const RBeautifyOption *o : GetAStyleOptionList())
        if (o->page == page && o->name == name)
            return o;
    return nullptr;
}

// These page numbers must match the pages used when the catalogue is built.
int GetBeautifyPage(int mode)
{
    switch (mode) {
    case BEAUTIFY_MODE_HTML:
        return 3;
    case BEAUTIFY_MODE_JSON:
        return 2;
    case BEAUTIFY_MODE_XML:
        return 1;
    default:
        return 0;
    }
}

QString GetBeautifyPageName(int page)
{
    switch (page) {
    case 1:
        return QStringLiteral("XML");
    case 2:
        return QStringLiteral("JSON");
    case 3:
        return QStringLiteral("Tidy HTML");
    default:
        return QStringLiteral("Artistic Style");
    }
}

// The mode indexes the table directly, so the captions must follow the order of the mode values; a
// mode outside 0 to 7 gives an empty string.
QString GetBeautifyModeCaption(int mode)
{
    static const char *const captions[] = {"C/C++", "C#",   "HTML",        "Java",
                                           "JavaScript", "JSON", "Objective-C", "XML"};
    return mode >= 0 && mode < 8 ? QString::fromLatin1(captions[mode]) : QString();
}

QString GetBeautifyModeWord(int mode)
{
    // The HTML entry has an empty word.
    static const char *const words[] = {"c", "cs", "", "java", "js", "json", "objc", "xml"};
    return mode >= 0 && mode < 8 ? QString::fromLatin1(words[mode]) : QString();
}

// Splits a trimmed line at its first two '=' signs: "indent=spaces=4" gives name "indent", value
// "spaces" and number "4", and "pad-oper" gives only a name. Any later '=' stays in the number,
// and nothing around an '=' is trimmed. Outputs are cleared first, so a blank line or one starting
// with '\' or '#' returns false and leaves them empty.
bool ParseBeautifyOptionLine(const QString &line, QString *name, QString *value,
                             QString *number)
{
    const QString text = line.trimmed();
    name->clear();
    value->clear();
    if (number)
        number->clear();
    if (text.isEmpty() || text.startsWith(QLatin1Char('\\')) || text.startsWith(QLatin1Char('#')))
        return false;
    const int first = text.indexOf(QLatin1Char('='));
    if (first < 0) {
        *name = text;
        return true;
    }
    *name = text.left(first);
    const int second = text.indexOf(QLatin1Char('='), first + 1);
    if (second < 0) {
        *value = text.mid(first + 1);
        return true;
    }
    *value = text.mid(first + 1, second - first - 1);
    if (number)
        *number = text.mid(second + 1);
    return true;
}

// ---- RBeautifier

RBeautifier::RBeautifier()
{
    // Builds the option catalogue now instead of at its first lookup.
    GetAStyleOptionList();
}

RBeautifier::~RBeautifier()
{
    // m_options is owned by the object and released here.
    delete[] m_options;
}

// A null text is stored as an empty one. The previous buffer is released before the new one is
// set.
void RBeautifier::SetOptions(const char *text)
{
    delete[] m_options;
    m_options = StrDup(text ? text : "");
}

void RBeautifier::SetOptions(const QString &text)
{
    SetOptions(text.toUtf8().constData());
}

// The lock is needed because SetModuleDir may rewrite the folder from another thread. An empty
// folder means the program's folder.
QString RBeautifier::ModuleDir()
{
    BeautifyLibraryCache &cache = BeautifyCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.moduleDir.isEmpty() ? GetProgramDir(true) : cache.moduleDir;
}

// Adds a trailing slash, so "/opt/mods" becomes "/opt/mods/". Setting the same folder again keeps
// the loaded modules. A new folder clears every entry point, so the next LoadBeautifyLibrary loads
// from it; an empty folder falls back to the program's folder.
void RBeautifier::SetModuleDir(const QString &dir)
{
    BeautifyLibraryCache &cache = BeautifyCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    const QString folder =
        dir.isEmpty() || dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    if (folder == cache.moduleDir)
        return;
    cache.moduleDir = folder;
    cache.astyle = nullptr;
    cache.astyleUtf16 = nullptr;
    cache.html = nullptr;
    cache.xml = nullptr;
    cache.json = nullptr;
}

// For "astyle" this gives the folder followed by "liborvo-beautify-astyle.so".
QString RBeautifier::ModulePath(const QString &libraryName)
{
    return ModuleDir() + QStringLiteral("liborvo-beautify-") + libraryName + QStringLiteral(".so");
}

// Returns 0 when the mode's entry point is available and -1 otherwise. The name is reported only
// when a load is attempted. The first check runs without the lock for the common case; the second
// one, under the lock, keeps two threads from loading the same module.
int RBeautifier::LoadBeautifyLibrary(int mode, QString *name)
{
    BeautifyLibraryCache &cache = BeautifyCache();
    auto loaded = [&] {
        switch (mode) {
        case BEAUTIFY_MODE_HTML:
            return cache.html.load() != nullptr;
        case BEAUTIFY_MODE_JSON:
            return cache.json.load() != nullptr;
        case BEAUTIFY_MODE_XML:
            return cache.xml.load() != nullptr;
        default:
            return cache.astyle.load() != nullptr;
        }
    };
    if (loaded())
        return 0;
    const QString library = QString::fromLatin1(BeautifyLibraryName(mode));
    if (name)
        *name = library;
    // Computed before taking the lock: ModulePath calls ModuleDir, which locks the same
    // non-recursive mutex and would deadlock if called under it.
    const QString path = ModulePath(library);
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (loaded())
        return 0;
    // By absolute path only: a bare name would let the search path decide
    // which code runs.
    QLibrary lib(path);
    // A file that is missing or fails to load gives -1. A module that loads but lacks its symbol
    // leaves the pointer null, so the final check also gives -1.
    if (!lib.load())
        return -1;
    switch (mode) {
    case BEAUTIFY_MODE_HTML:
        cache.html = reinterpret_cast<BeautifyHtmlFn>(lib.resolve("beautify_html"));
        break;
    case BEAUTIFY_MODE_JSON:
        cache.json = reinterpret_cast<BeautifyIndentFn>(lib.resolve("rapidjson_beautify_json"));
        break;
    case BEAUTIFY_MODE_XML:
        cache.xml = reinterpret_cast<BeautifyIndentFn>(lib.resolve("pugixml_beautify_xml"));
        break;
    default:
        // The UTF-16 entry is optional and may stay null. It is stored before AStyleMain, so a
        // thread that sees astyle set without the lock also sees the wide pointer.
        if (auto main = reinterpret_cast<AStyleMainFn>(lib.resolve("AStyleMain"))) {
            cache.astyleUtf16 =
                reinterpret_cast<AStyleMainUtf16Fn>(lib.resolve("AStyleMainUtf16"));
            cache.astyle = main;
        }
        break;
    }
    return loaded() ? 0 : -1;
}

// Starts from an indent of four spaces and flags 9, then applies each option line in order, so a
// later indent line overrides an earlier one. "tab" or "force-tab" gives one tab. Otherwise the
// number is used if it lies in 1 to 32, else 4: "indent=spaces=2" gives two spaces,
// "indent=spaces=40" gives four. Unknown names are ignored.
void RBeautifier::ReadUtf8Options(const QString &options, QByteArray *indent, uint32_t *flags)
{
    *indent = QByteArray(4, ' ');
    *flags = 9;
    for (const QString &line : options.split(QLatin1Char('\n'))) {
        QString name, value, number;
        if (!ParseBeautifyOptionLine(line, &name, &value, &number))
            continue;
        if (name == QLatin1String("indent-attributes"))
            *flags |= 0x40;
        else if (name == QLatin1String("single-quotes"))
            *flags |= 0x200;
        else if (name == QLatin1String("no-empty-tags"))
            *flags |= 0x80;
        else if (name == QLatin1String("force-xml-declaration"))
            *flags &= ~0x8u;
        else if (name == QLatin1String("indent")) {
            if (value == QLatin1String("tab") || value == QLatin1String("force-tab")) {
                *indent = QByteArray("\t");
            } else {
                bool ok = false;
                const int n = number.toInt(&ok, 10);
                *indent = QByteArray(ok && n >= 1 && n <= 32 ? n : 4, ' ');
            }
        }
    }
}

// Appends a line for every page-3 option the text does not name, switching it off: wrap gets "0",
// sort-attributes "none" and the rest "no". For "indent=auto" this gives
// "indent=auto\nbare=no\nclean=no\n..." with one line per catalogue option. A line naming an
// option with any value keeps it out of the added list.
QString RBeautifier::BuildHtmlOptions(const QString &options)
{
    QString result = options;
    QStringList named;
    for (const QString &line : options.split(QLatin1Char('\n'))) {
        QString name, value;
        if (ParseBeautifyOptionLine(line, &name, &value, nullptr))
            named << name;
    }
    // Ensures the added lines start on a line of their own.
    if (!result.isEmpty() && !result.endsWith(QLatin1Char('\n')))
        result += QLatin1Char('\n');
    for (const RBeautifyOption *o : GetAStyleOptionList()) {
        if (o->page != 3 || named.contains(o->name))
            continue;
        const char *off = o->name == QLatin1String("wrap")              ? "0"
                          : o->name == QLatin1String("sort-attributes") ? "none"
                                                                        : "no";
        result += o->name + QLatin1Char('=') + QLatin1String(off) + QLatin1Char('\n');
    }
    return result;
}

// Returns a buffer allocated with new[], by the module through BeautifyAlloc or by the conversion
// code, which the caller releases with delete[]. It returns null if the module cannot be loaded or
// fails.
char *RBeautifier::BeautifyBuffer(int mode, RCharSet *set, int endian, const char *text,
                                  Rint64 length, Rint64 *outLength)
{
    *outLength = 0;
    if (LoadBeautifyLibrary(mode, nullptr) != 0)
        return nullptr;
    if (mode == BEAUTIFY_MODE_HTML || mode == BEAUTIFY_MODE_JSON || mode == BEAUTIFY_MODE_XML)
        return BeautifyUtf8(mode, set, endian, text, length, outLength);
    return BeautifyAStyle(set, endian, text, length, outLength);
}

char *RBeautifier::BeautifyAStyle(RCharSet *set, int endian, const char *text, Rint64 length,
                                  Rint64 *outLength)
{
    BeautifyLibraryCache &cache = BeautifyCache();
    // Options were stored as UTF-8 by SetOptions.
    const char *options = m_options ? m_options : "";
    // The module repeats the line break it finds in the text between the
    // lines it makes: a text without one gets one, taken off again after.
    if (!IsWideSet(set)) {
        // Only a nonempty text with neither '\n' nor '\r' gets the extra break. "int a;" (6 bytes)
        // is sent as 7 bytes, and a result ending in '\n' is cut back by one.
        const bool addBreak = length > 0 && !std::memchr(text, '\n', size_t(length)) &&
                              !std::memchr(text, '\r', size_t(length));
        std::string withBreak;
        if (addBreak) {
            withBreak.assign(text, size_t(length));
            withBreak += '\n';
            text = withBreak.c_str();
        }
        // The module reads up to a zero byte. A text without the extra break is passed as it is,
        // so it must be zero-terminated; BeautifyRange zeroes four bytes after the range for this.
        char *result = cache.astyle.load()(text, options, &AStyleErrorHandler, &BeautifyAlloc);
        if (!result)
            return nullptr;
        *outLength = Rint64(std::strlen(result));
        // Only the single break that was added is removed.
        if (addBreak && *outLength > 0 && result[*outLength - 1] == '\n')
            result[--*outLength] = 0;
        return result;
    }
    AStyleMainUtf16Fn utf16 = cache.astyleUtf16.load();
    if (!utf16)
        return nullptr; // a module without the wide entry cannot take wide text
    const QString optionText = QString::fromUtf8(options);
    // A nonzero endian selects slot 1 of the set's conversions, both here and on the way back.
    const int slot = endian ? 1 : 0;
    // UTF-32 reaches the module as UTF-16 in host order and comes back.
    const bool units32 = set->unitSize >= 4;
    std::vector<char16_t> input;
    if (units32) {
        const QString decoded = set->ToUnicode(slot, text, int(length));
        input.assign(reinterpret_cast<const char16_t *>(decoded.utf16()),
                     reinterpret_cast<const char16_t *>(decoded.utf16()) + decoded.size());
    } else {
        input.assign(reinterpret_cast<const char16_t *>(text),
                     reinterpret_cast<const char16_t *>(text) + length / 2);
        if (endian)
            SwapUInt16Array(input.data(), int(input.size() * 2));
    }
    // The same rule as the byte path, checked on UTF-16 units.
    const bool addBreak = !input.empty() &&
                          std::find_if(input.begin(), input.end(), [](char16_t u) {
                              return u == u'\n' || u == u'\r';
                          }) == input.end();
    if (addBreak)
        input.push_back(u'\n');
    // The module reads up to a zero unit, so one is appended after the text.
    input.push_back(0);
    char16_t *result = utf16(input.data(), reinterpret_cast<const char16_t *>(optionText.utf16()),
                             &AStyleErrorHandlerUtf16, &BeautifyAllocUtf16);
    if (!result)
        return nullptr;
    // The module returns no length; it is counted up to the terminating zero.
    Rint64 units = 0;
    while (result[units])
        ++units;
    if (addBreak && units > 0 && result[units - 1] == u'\n')
        result[--units] = 0;
    // The module's buffer came from BeautifyAllocUtf16 as a char array, so it is released through
    // a char pointer. The text is re-encoded through the set into a new buffer with a trailing
    // zero.
    if (units32) {
        const QString back = QString::fromUtf16(result, qsizetype(units));
        delete[] reinterpret_cast<char *>(result);
        const QByteArray bytes = set->FromUnicode(slot, back.constData(), int(back.size()));
        char *copy = new char[size_t(bytes.size()) + 1];
        std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
        copy[bytes.size()] = 0;
        *outLength = bytes.size();
        return copy;
    }
    // Swapped back to the page's byte order in place. The length is in bytes: 10 units give 20.
    if (endian)
        SwapUInt16Array(result, int(units * 2));
    *outLength = units * 2;
    return reinterpret_cast<char *>(result);
}

// Reads indent and flags from the options, converts non-UTF-8 text to UTF-8, runs the module and
// converts the result back into the page's set. The HTML module gets the full option text from
// BuildHtmlOptions. XML gets the indent and the flags. JSON gets the indent but flags 0.
char *RBeautifier::BeautifyUtf8(int mode, RCharSet *set, int endian, const char *text,
                                Rint64 length, Rint64 *outLength)
{
    BeautifyLibraryCache &cache = BeautifyCache();
    const QString options = QString::fromUtf8(m_options ? m_options : "");
    QByteArray indent;
    uint32_t flags = 9;
    ReadUtf8Options(options, &indent, &flags);
    const int slot = endian ? 1 : 0;
    // Every set but UTF-8 is converted, 8-bit ones too: the modules read
    // UTF-8 only.
    const bool convert = !IsUtf8Set(set);
    QByteArray converted;
    const char *input = text;
    if (convert) {
        // A QByteArray's data is zero-terminated, so the converted input ends properly.
        // Unconverted input relies on the caller's terminator. The int cast is within range
        // because BeautifyRange caps the size below INT32_MAX.
        converted = set->ToUnicode(slot, text, int(length)).toUtf8();
        input = converted.constData();
    }
    char *result = nullptr;
    if (mode == BEAUTIFY_MODE_HTML) {
        const QByteArray html = BuildHtmlOptions(options).toUtf8();
        result = cache.html.load()(input, html.constData(), &HtmlWarningHandler, &BeautifyAlloc);
    } else if (mode == BEAUTIFY_MODE_XML) {
        result = cache.xml.load()(input, indent.constData(), flags, &XmlWarningHandler,
                                  &BeautifyAlloc);
    } else {
        result = cache.json.load()(input, indent.constData(), 0, &JsonWarningHandler,
                                   &BeautifyAlloc);
    }
    if (!result)
        return nullptr;
    *outLength = Rint64(std::strlen(result));
    if (!convert)
        return result;
    // The module's buffer came from BeautifyAlloc, so delete[] matches it. The copy keeps a
    // trailing zero like the module's output.
    const QString back = QString::fromUtf8(result, qsizetype(*outLength));
    delete[] result;
    const QByteArray bytes = set->FromUnicode(slot, back.constData(), int(back.size()));
    char *copy = new char[size_t(bytes.size()) + 1];
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    copy[bytes.size()] = 0;
    *outLength = bytes.size();
    return copy;
}

// Returns R_LIBRARY_LOAD_FAILED if the module is missing and -1 on other failures. It returns 200
// when nothing changes: an empty range, or a result equal to the input. It returns 0 after the
// range was replaced, with outLength set to the new length.
int RBeautifier::BeautifyRange(int mode, RDataPage *page, Rint64 start, Rint64 size,
                               Rint64 *outLength, bool inScript)
{
    *outLength = 0;
    QString name;
    if (LoadBeautifyLibrary(mode, &name) != 0) {
        ShowStatusWarning(QStringLiteral("Could not load %1 DLL.").arg(name));
        return R_LIBRARY_LOAD_FAILED;
    }
    // A module without the wide entry cannot take wide text: as good as
    // missing for such a page.
    RCharSet *pageSet = page ? page->GetCharSet() : nullptr;
    // Without this check, wide text on page 0 would reach BeautifyAStyle, which returns null for
    // it with no message.
    if (GetBeautifyPage(mode) == 0 && IsWideSet(pageSet) && !BeautifyCache().astyleUtf16.load()) {
        ShowStatusWarning(QStringLiteral("Could not load %1 DLL.").arg(QLatin1String("astyle")));
        return R_LIBRARY_LOAD_FAILED;
    }
    RFile *doc = page ? page->GetFile() : nullptr;
    // A blocked or read-only document fails with -1 and no message.
    if (!doc || doc->IsEditBlocked(0) || !doc->CanInsertBytes(0))
        return -1;
    if (size < 1)
        return 200;
    // The range plus the four padding bytes must fit in a 32-bit int, which the later int casts of
    // the length rely on; the largest accepted size is INT32_MAX - 4.
    if (size > INT32_MAX - 4) {
        ShowStatusWarning(QStringLiteral("Could not beautify: the range is too large."));
        return -1;
    }
    // The cursor changes only for ranges of 100000 bytes and more, and is restored when wait goes
    // out of scope on any return.
    BeautifyWaitCursor wait(size >= 100000);
    // Four spare bytes, zeroed below, end the text for modules that read up to a zero. Four bytes
    // also cover one zero unit of a four-byte set.
    BeautifyInput input(size_t(size) + 4);
    if (!input || doc->ReadBytes(start, size, input.get()) != size)
        return -1;
    std::memset(input.get() + size, 0, 4);
    RCharSet *set = page->GetCharSet();
    // A null set, or a unit size under one, is checked byte by byte.
    const int unit = set ? std::max(1, int(set->unitSize)) : 1;
    if (HoldsZeroUnit(input.get(), size, unit)) {
        ShowStatusWarning(
            QStringLiteral("Could not beautify since the text contains a null character."));
        return -1;
    }
    // The modules read the input only (wide text is swapped in a copy).
    Rint64 length = 0;
    std::unique_ptr<char[]> result(
        BeautifyBuffer(mode, set, page->GetEndian(), input.get(), size, &length));
    if (!result)
        return -1;
    *outLength = length;
    // An output identical to the input leaves the document alone and reports nothing to do.
    if (length == size && std::memcmp(result.get(), input.get(), size_t(size)) == 0)
        return 200;
    // The range is deleted first and the result inserted at the same start. The delete passes
    // UndoCompound. The insert passes UndoCompound inside a script and UndoSingle otherwise.
    if (doc->DeleteBytes(start, size, RFile::UndoCompound) != size)
        return -1;
    const int mode2 = inScript ? RFile::UndoCompound : RFile::UndoSingle;
    if (length > 0 && doc->InsertBytes(start, length, result.get(), 0, mode2) != length) {
        doc->CommitEdit(-1);
        return -1;
    }
    // An empty result inserts nothing, so outside a script CommitEdit(-1) is called here in place
    // of the insert.
    if (length == 0 && !inScript)
        doc->CommitEdit(-1);
    return 0;
}
