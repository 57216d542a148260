// The program runs as a child on the test process's private HOME. A child a
// test kills on purpose leaves its recovery data and locks there, and a
// settings reset leaves a moved-aside file: the next test's window would
// stop on the Recover Changes dialog or find a different configuration.
// Every test starts from empty program folders instead.
#include "base/files/RFolders.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

class ProgramFoldersReset : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        for (const QString &dir : {GetConfigDir(false), GetRecoveryDir(false, false),
                                   GetRecoveryDir(false, true)})
            if (dir.startsWith(QDir::homePath() + QLatin1Char('/')))
                QDir(dir).removeRecursively();
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramFoldersReset);
    return true;
}();

} // namespace
