#pragma once
// The questions a run asks the user, until the worker bridge to the main
// window takes them over. The headless default answers as "-nowarnings"
// would and records what was asked.
#include <QString>
#include <QStringList>

class RBridgeStandIn
{
public:
    // Answers of the template permission question.
    enum PermissionAnswer { Allow = 0, Deny = 1, DenyAll = 2, Cancel = 3 };

    virtual ~RBridgeStandIn() = default;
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

    static RBridgeStandIn *Get();
    // Installs a replacement (null restores the default); not owned.
    static void Install(RBridgeStandIn *bridge);
};
