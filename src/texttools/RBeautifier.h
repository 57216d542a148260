#pragma once
// Reformats program text through the beautifier modules that sit beside the
// program: "astyle" (C family), "tidy-html", "pugixml" and "rapidjson". The
// program owns the option catalogue, the option text, the conversion of a
// document's bytes into the text a module reads and back, and the in-place
// replacement of the range.
#include "base/Types.h"

#include <QString>
#include <QStringList>
#include <vector>

class RCharSet;
class RDataPage;

enum {
    BEAUTIFY_MODE_C = 0,
    BEAUTIFY_MODE_C_SHARP = 1,
    BEAUTIFY_MODE_HTML = 2,
    BEAUTIFY_MODE_JAVA = 3,
    BEAUTIFY_MODE_JAVASCRIPT = 4,
    BEAUTIFY_MODE_JSON = 5,
    BEAUTIFY_MODE_OBJECTIVE_C = 6,
    BEAUTIFY_MODE_XML = 7,
};

struct RBeautifyOptionGroup
{
    QString name;
};

struct RBeautifyOption
{
    QString name;
    int32_t page = 0; // 0 AStyle, 1 XML, 2 JSON, 3 HTML
    QString value;    // empty, a "|" list of choices, or a default value
    int32_t minimum = -1;
    int32_t maximum = -1;
    const RBeautifyOptionGroup *group = nullptr;
};

// The catalogue, built once (thread-safe) and kept for the program's life.
const std::vector<const RBeautifyOption *> &GetAStyleOptionList();
const RBeautifyOption *FindBeautifyOption(int page, const QString &name);
int GetBeautifyPage(int mode);
QString GetBeautifyPageName(int page);
// The list caption ("C/C++" ...) and the "mode=" word (empty for HTML).
QString GetBeautifyModeCaption(int mode);
QString GetBeautifyModeWord(int mode);
// One line of option text: false for no entry (empty, "\" or "#").
bool ParseBeautifyOptionLine(const QString &line, QString *name, QString *value,
                             QString *number);

class RBeautifier
{
public:
    RBeautifier();
    ~RBeautifier();
    RBeautifier(const RBeautifier &) = delete;
    RBeautifier &operator=(const RBeautifier &) = delete;

    void SetOptions(const char *text);
    void SetOptions(const QString &text);
    const char *Options() const { return m_options; }

    // 0 when the mode's module is loaded (now or before), -1 when it cannot
    // be; name receives the library name when a load is tried.
    static int LoadBeautifyLibrary(int mode, QString *name);
    // text: length bytes followed by two zero bytes. A new[] buffer of
    // outLength bytes (not always NUL-terminated), or null.
    char *BeautifyBuffer(int mode, RCharSet *set, int endian, const char *text, Rint64 length,
                         Rint64 *outLength);
    // 0 replaced, 200 nothing changed, -1 refused or no result, -99 the
    // module cannot be loaded.
    int BeautifyRange(int mode, RDataPage *page, Rint64 start, Rint64 size, Rint64 *outLength,
                      bool inScript);
    // The HTML option text with every catalogue option it does not name
    // switched off.
    static QString BuildHtmlOptions(const QString &options);
    // The indent text and pugixml flags of an option text.
    static void ReadUtf8Options(const QString &options, QByteArray *indent, uint32_t *flags);

    // Where the modules are looked for (the program's folder by default).
    // Another folder forgets the entries found in the old one; a loaded
    // module itself is never unloaded.
    static QString ModuleDir();
    static void SetModuleDir(const QString &dir);
    static QString ModulePath(const QString &libraryName);

private:
    char *BeautifyAStyle(RCharSet *set, int endian, const char *text, Rint64 length,
                         Rint64 *outLength);
    char *BeautifyUtf8(int mode, RCharSet *set, int endian, const char *text, Rint64 length,
                       Rint64 *outLength);

    char *m_options = nullptr;
};
