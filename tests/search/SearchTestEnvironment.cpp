// Settings with the built-in character sets for every search test.
#include "config/RConfig.h"
#include "document/RCharSet.h"

#include <gtest/gtest.h>

class RSearchTestEnvironment : public ::testing::Environment
{
public:
    // Runs once before any test: it makes the settings if none exist, adds the built-in character
    // sets only to an empty list, then frees the character set cache.
    void SetUp() override
    {
        if (!gConfig)
            CreateSettings();
        if (gConfig->CharSets.Count == 0)
            AppendDefaultCharSets(&gConfig->CharSets);
        FreeCharSetCache();
    }
};

static ::testing::Environment *const kSearchTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new RSearchTestEnvironment);
