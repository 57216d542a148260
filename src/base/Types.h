#pragma once
// Basic scalar names shared by every subsystem.
#include <cstdint>

typedef int64_t Rint64;
typedef uint64_t Ruint64;

// Result codes shared across the engines.
enum RResult : int {
    R_OK = 0,
    R_FAIL = -1,
    R_NEEDS_DISK_FILE = -2,
    R_LF_SCAN_CANCELLED = -9,
    R_CANCELLED = -90,
    R_NOT_DISK_FILE = -98,
    R_OPEN_FAILED = -99,
    R_DRIVE_FIRST_SECTOR = -100,
    R_SHORT_READ = -101,
    R_SHORT_WRITE = -102,
    R_OPEN_WRITE_FAILED = -104,
    R_TEMP_CREATE_FAILED = -105,
    R_TRUNCATE_FAILED = -106,
    R_LOCK_VOLUME_FAILED = -107,
};
