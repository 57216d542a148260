#pragma once
// Assertions for programming errors (bad container indexes and the like):
// they name the operation, the unit and the condition, then stop the program.
// They stay on in every build type, since the containers rely on them.

[[noreturn]] void RAssertFail(const char *condition, const char *where, const char *unit);

#define R_ASSERT_X(cond, where, unit)                                                   \
    do {                                                                               \
        if (!(cond))                                                                   \
            RAssertFail(#cond, where, unit);                                           \
    } while (0)
