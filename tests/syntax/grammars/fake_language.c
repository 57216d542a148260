/* A grammar library whose language record claims a layout the runtime does
   not read; only its version field is ever looked at. */
#include <stdint.h>

struct FakeLanguage
{
    uint32_t version;
    uint32_t rest[63];
};

static const struct FakeLanguage fake_language = {15, {0}};

const void *tree_sitter_abi15(void)
{
    return &fake_language;
}
