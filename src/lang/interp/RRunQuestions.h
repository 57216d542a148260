#pragma once
// The questions a run asks when no bridge to the main window carries them:
// the re-runs of a template's results on the window's own thread (on-demand
// structures, Inspector and bookmark refreshes, watches). A "-noui" run
// still has the window's bridge, whose boxes answer without showing. The
// default asks nobody: it goes on past the many-variables and
// optimized-array questions, denies every permission, and records what was
// asked. Tests install their own.
#include <QString>
#include <QStringList>

class RRunQuestions
{
public:
    // Answers of the template permission question.
    enum PermissionAnswer { Allow = 0, Deny = 1, DenyAll = 2, Cancel = 3 };

    virtual ~RRunQuestions() = default;
    // The many-variables question: 0 continue, 1 cancel; dontAsk set when the
    // user ticked "Do not show this message again".
    virtual int AskManyVariables(bool *dontAsk);
    // Whether a template may use a function of a permission kind (0 read
    // other files, 1 write other files, 2 call library functions).
    virtual int AskPermission(const QString &templateName, const QString &function, int kind);
    // The optimised-array question: 0 continue, 1 show the code, 4 more
    // information.
    virtual int AskOptimizedArray(const QString &templateName, bool *dontAsk);
    // Switches a warning kind off in the settings.
    virtual void DisableWarning(int kind);

    QStringList Asked; // what was asked, in order

    static RRunQuestions *Get();
    // Installs a replacement (null restores the default); not owned.
    static void Install(RRunQuestions *bridge);
};
