// The headless default on its own, out of the unity build: a test program
// defines RUiHooks::Headless itself, and the linker then never takes this
// file from the library.
#include "base/threads/RUiHooks.h"

RHeadlessUi *RUiHooks::Headless()
{
    // Never freed: reporters and workers may still ask it at process exit.
    static RHeadlessUi *headless = new RHeadlessUi;
    return headless;
}
