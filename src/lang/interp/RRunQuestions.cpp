/*
 * Gives the default answers for a run: each question method appends a line to Asked. The two
 * questions with a "do not ask again" box clear dontAsk and answer 0. AskPermission always answers
 * Deny. Get returns the installed object, or the static default when none is installed; Install
 * swaps that pointer atomically and does not take ownership.
 */
#include "lang/interp/RRunQuestions.h"
#include <atomic>

static RRunQuestions gDefaultRunQuestions;
static std::atomic<RRunQuestions *> gInstalledRunQuestions{nullptr};

int RRunQuestions::AskManyVariables(bool *dontAsk)
{
    Asked.append(QStringLiteral("many variables"));
    if (dontAsk)
        *dontAsk = false;
    return 0;
}

int RRunQuestions::AskPermission(const QString &templateName, const QString &function, int kind)
{
    Asked.append(QStringLiteral("permission %1 %2 %3").arg(templateName, function).arg(kind));
    // Without anyone to ask, templates do not reach other files or libraries.
    return Deny;
}

int RRunQuestions::AskOptimizedArray(const QString &templateName, bool *dontAsk)
{
    Asked.append(QStringLiteral("optimized array %1").arg(templateName));
    if (dontAsk)
        *dontAsk = false;
    return 0;
}

void RRunQuestions::DisableWarning(int kind)
{
    Asked.append(QStringLiteral("disable warning %1").arg(kind));
}

RRunQuestions *RRunQuestions::Get()
{
    // The pointer is loaded once, so the null test and the returned object come from the same
    // Install.
    RRunQuestions *installed = gInstalledRunQuestions.load();
    return installed ? installed : &gDefaultRunQuestions;
}

void RRunQuestions::Install(RRunQuestions *bridge)
{
    gInstalledRunQuestions.store(bridge);
}
