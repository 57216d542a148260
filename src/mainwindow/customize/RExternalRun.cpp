#include "mainwindow/customize/RExternalRun.h"

#include "base/files/RFolders.h"
#include "base/text/RTypedValue.h"
#include "config/records/RExternalProgram.h"
#include "document/RFile.h"
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"

#include <QProcess>
#include <vector>

namespace {

bool IsPlaceholder(QChar c)
{
    return c == QLatin1Char('f') || c == QLatin1Char('c') || c == QLatin1Char('s') ||
           c == QLatin1Char('z');
}

// Every "%" must be followed by one of the four letters.
bool PlaceholdersValid(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('%'))
            continue;
        if (i + 1 >= text.size() || !IsPlaceholder(text[i + 1]))
            return false;
        ++i;
    }
    return true;
}

QString FormatPosition(Rint64 value, bool hex)
{
    if (value < 0)
        return QString();
    return hex ? FormatInteger(value, DISPLAY_FORMAT_HEX, false, -1) : QString::number(value);
}

// The value of a placeholder from the current page; empty without one.
QString PlaceholderValue(const RExternalProgram *program, QChar which)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return QString();
    const bool hex = program && program->hexAddresses;
    switch (which.unicode()) {
    case 'f':
        return gCurrentFile ? gCurrentFile->Name() : QString();
    case 'c':
        return FormatPosition(page->GetCursorPosition(), hex);
    case 's':
        return FormatPosition(page->GetSelectionStart(), hex);
    case 'z':
        return FormatPosition(page->GetSelectionSize(), hex);
    }
    return QString();
}

// Whether the text names a path variable that the environment lacks; the
// expansion reports those itself.
bool NamesMissingVariable(const QString &text)
{
    static const char *const kOwn[] = {
        "PROGDIR",          "BASEDIR",        "TEMPLATEDIR", "SCRIPTDIR", "TEMPLATE_REPOS_DIR",
        "SCRIPT_REPOS_DIR", "SYNTAX_DLL_DIR", "SYNTAX_DIR"};
    for (int i = text.indexOf(QLatin1String("($")); i >= 0;
         i = text.indexOf(QLatin1String("($"), i + 2)) {
        const int end = text.indexOf(QLatin1Char(')'), i + 2);
        const QString name = text.mid(i + 2, end < 0 ? -1 : end - i - 2);
        bool own = false;
        for (const char *n : kOwn)
            own = own || name == QLatin1String(n);
        if (!own && GetEnvironmentVariable(name).isEmpty())
            return true;
    }
    return false;
}

// Expands the path variables of configured text; false when refused.
bool ExpandConfigured(const RExternalProgram *program, const QString &text, QString &out)
{
    if (ExpandPathVariables(text, out) == 0)
        return true;
    if (!NamesMissingVariable(text))
        TFormOrvoEd::ReportError(QStringLiteral("The command line of the program '") +
                                 program->name +
                                 QStringLiteral("' is too long after its path variables are "
                                                "expanded."));
    return false;
}

// One configured argument: path variables in its own text, then the
// placeholders, so nothing of the document's name is read as syntax.
bool ExpandArgument(const RExternalProgram *program, const QString &raw, QString &out)
{
    out.clear();
    QString literal;
    auto flush = [&]() {
        if (literal.isEmpty())
            return true;
        QString expanded;
        if (!ExpandConfigured(program, literal, expanded))
            return false;
        out += expanded;
        literal.clear();
        return true;
    };
    for (int i = 0; i < raw.size(); ++i) {
        if (raw[i] == QLatin1Char('%') && i + 1 < raw.size() && IsPlaceholder(raw[i + 1])) {
            if (!flush())
                return false;
            out += PlaceholderValue(program, raw[i + 1]);
            ++i;
            continue;
        }
        literal += raw[i];
    }
    return flush();
}

// A configured argument and whether quotes made it (so it stays even
// when its placeholders come out empty). Unlike the launcher's own split,
// quotes only group: the program never sees them.
struct RArgument
{
    QString text;
    bool quoted = false;
};

std::vector<RArgument> SplitConfiguredArguments(const QString &text)
{
    std::vector<RArgument> arguments;
    RArgument current;
    bool started = false;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                current.text += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            started = true;
            current.quoted = true;
        } else if (c == QLatin1Char(' ')) {
            if (started)
                arguments.push_back(current);
            current = RArgument();
            started = false;
        } else {
            current.text += c;
            started = true;
        }
    }
    if (started)
        arguments.push_back(current);
    return arguments;
}

} // namespace

int RunExternalProgram(RExternalProgram *program)
{
    if (!program)
        return -1;
    if (!PlaceholdersValid(program->arguments)) {
        TFormOrvoEd::ReportError(QStringLiteral("A problem occurred with the command line "
                                                "arguments '") +
                                 program->arguments + QStringLiteral("' for the program '") +
                                 program->name + QStringLiteral("'."));
        return -1;
    }
    // Each configured argument keeps its bounds whatever the document's
    // name holds: no second split, no variables read from the name.
    QStringList arguments;
    for (const RArgument &raw : SplitConfiguredArguments(program->arguments)) {
        QString expanded;
        if (!ExpandArgument(program, raw.text, expanded))
            return -1;
        // An unquoted placeholder with nothing to give adds no argument.
        if (!expanded.isEmpty() || raw.quoted)
            arguments << expanded;
    }
    QString command, folder;
    if (!ExpandConfigured(program, program->command, command) ||
        !ExpandConfigured(program, program->workingDir, folder))
        return -1;
    // Detached and without a shell.
    const bool started = RExternalLauncher::Hook
                             ? RExternalLauncher::Hook(command, arguments, folder)
                             : QProcess::startDetached(command, arguments, folder);
    if (!started) {
        TFormOrvoEd::ReportError(QStringLiteral("An error occurred running the program\n    ") +
                                 command + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        return -1;
    }
    return 0;
}
