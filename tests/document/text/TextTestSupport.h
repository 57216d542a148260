/*
 * Gives each test global settings that hold the built-in character sets, then undoes only what it
 * added. The character-set cache is dropped on both sides, so no cached set outlives the list.
 */
#pragma once
// Settings with the built-in character sets for the text tests.
#include "config/RConfig.h"
#include "document/RCharSet.h"

#include <gtest/gtest.h>

class CharSetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_created = gConfig == nullptr;
        if (m_created)
            CreateSettings();
        if (gConfig->CharSets.Count == 0) {
            AppendDefaultCharSets(&gConfig->CharSets);
            m_filled = true;
        }
        FreeCharSetCache();
    }
    void TearDown() override
    {
        FreeCharSetCache();
        if (m_created) {
            delete gConfig;
        } else if (m_filled) {
            for (int i = 0; i < gConfig->CharSets.Count; ++i)
                delete gConfig->CharSets.At<RCharSet>(i);
            gConfig->CharSets.Clear();
        }
    }

private:
    bool m_created = false;
    bool m_filled = false;
};
