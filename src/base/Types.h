#pragma once
// Basic scalar names shared by every subsystem.
#include "RResult.h"
#include <cstdint>

typedef int64_t Rint64;
typedef uint64_t Ruint64;
