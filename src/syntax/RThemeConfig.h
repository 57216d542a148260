#pragma once
// The current theme in the configuration file: the record of row 52 is read
// by RThemeState, whose build and style-upgrade steps the theme answers, and
// is handed to the current theme once the whole file was read.
#include "config/RStateBlocks.h"

// Sets RThemeState's build and style-upgrade hooks (idempotent).
void InstallThemeStateHooks();

// The block of row 52 over the current theme, and the reader's step for
// files up to 15024 (rebuild as "Vurevi Vir" when dark, else "Bright
// Sky"); the application palette follows every theme read.
void InstallThemeConfig();
// Puts the built-in block and the empty hooks back.
void RemoveThemeConfig();

class RThemeStateBlock : public RStateBlockOf<RThemeState>
{
public:
    // Writes the current theme; reads into the block's own record.
    void Serialize(RStreamIO &io) override;
    // A record holding the current theme, to read into.
    RStateBlock *Clone() const override;
    // Hands a record read from a file to the current theme.
    void Assign(const RStateBlock &from) override;
};
