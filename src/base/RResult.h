#pragma once
// Result codes of the engines: 0 success, negative a refusal or a failure.
// A number means what its area says, so one number may carry several names
// (-2 is a bad character to the number parser and a document that needs a
// disk file to the document model); name a code after its area.
// The value type keeps its own codes (RValueResult in RValue.h).

enum RResult : int {
    R_OK = 0,
    R_FAIL = -1,
    R_CANCELLED = -90,

    // Number parser.
    R_PARSE_EMPTY = -1,
    R_PARSE_BAD_CHARACTER = -2,
    R_PARSE_TOO_MANY_DIGITS = -3,
    // Typed values read from text: the number does not fit the type.
    R_VALUE_OUT_OF_RANGE = -2,

    // Document model.
    R_NEEDS_DISK_FILE = -2,
    R_NO_TEMP_NAME = -2, // a save in place found no temporary name near the file
    R_LF_SCAN_CANCELLED = -9,
    R_NOT_DISK_FILE = -98,
    R_OPEN_FAILED = -99,
    R_DRIVE_FIRST_SECTOR = -100,
    R_SHORT_READ = -101,
    R_SHORT_WRITE = -102,
    R_OPEN_WRITE_FAILED = -104,
    R_TEMP_CREATE_FAILED = -105,
    R_TRUNCATE_FAILED = -106,
    R_LOCK_VOLUME_FAILED = -107,
    R_NO_MEMORY = -400, // no buffer for the edit's bytes

    // Edits a document refuses.
    R_READ_ONLY = -88,  // read-only or busy
    R_SIZE_FIXED = -89, // a drive or process cannot change size

    // Find and replace.
    R_NOT_FOUND = -1,
    R_COUNT_TOO_SLOW = -87,      // counting the files took too long: search without a total
    R_NO_OTHER_OCCURRENCE = -91, // the selection is the only hit and wrapping is off
    R_FIND_EMPTY_VALUE = -200,
    R_FIND_ONLY_WILDCARDS = -201,
    R_NO_FILE_MATCHED = -202,
    R_OCCURRENCE_LIMIT = -203,
    R_READ_ERROR = -204,

    // Data tools, checksums, import and export.
    R_TOOL_CANCELLED = -9,
    R_SKIP_TOO_LARGE = -2, // byte operations skip at most 0xFFFFFF elements
    R_NO_DATA = -2,        // import: the text held nothing to import
    R_UNKNOWN_FORMAT = -3,
    R_OUTPUT_TOO_LARGE = -2, // export: output or addresses too large for the format
    R_WRITE_FAILED = -3,
    R_ODD_ROW_FOR_SHORTS = -4,
    R_ROW_NOT_MULTIPLE_OF_3 = -5,
    R_ROW_TOO_LONG_FOR_UUENCODE = -6,

    // Running templates and scripts.
    R_RUN_ERROR = -2,  // a run-time error was reported
    R_RUN_FAILED = -3, // any other failure
    R_WRONG_RETURN_TYPE = -4,
    R_WRITE_FUNCTION_FAILED = -5, // an attribute write function returned a negative code
    R_ROW_OUT_OF_RANGE = -90,     // setting a row value: no row at that index
    R_BAD_PATTERN = -2,           // RegExSearch: the pattern does not compile

    // Loading a shared library (grammars, beautifiers).
    R_LIBRARY_LOAD_FAILED = -99, // the library did not load
    R_LIBRARY_NO_ENTRY = -100,   // it loaded but exports no entry point of ours
    R_LIBRARY_VERSION = -101,    // minus its version: a layout this runtime cannot read

    // Compare.
    R_COMPARE_FAILED = -100, // the comparison threw
};
