#pragma once
// Character-set ids: the numbers of the built-in character sets of the
// settings, which the template and script language also names as
// predefined constants.

// Character sets. Ids 16 (CHARSET_KOREAN_W) and 30 have no built-in set.
enum : int {
    CHARSET_ASCII = 0,
    CHARSET_ANSI = 1,
    CHARSET_OEM = 2,
    CHARSET_EBCDIC = 3,
    CHARSET_UNICODE = 4,
    CHARSET_MAC = 5,
    CHARSET_ARABIC = 6,
    CHARSET_BALTIC = 7,
    CHARSET_CHINESE_S = 8,
    CHARSET_CHINESE_T = 9,
    CHARSET_CYRILLIC = 10,
    CHARSET_EASTEUROPE = 11,
    CHARSET_GREEK = 12,
    CHARSET_HEBREW = 13,
    CHARSET_JAPANESE = 14,
    CHARSET_KOREAN_J = 15,
    CHARSET_KOREAN_W = 16,
    CHARSET_THAI = 17,
    CHARSET_TURKISH = 18,
    CHARSET_VIETNAMESE = 19,
    CHARSET_UTF8 = 20,
    CHARSET_ARABIC_ISO = 21,
    CHARSET_BALTIC_ISO = 22,
    CHARSET_CYRILLIC_KOI8R = 23,
    CHARSET_CYRILLIC_KOI8U = 24,
    CHARSET_CYRILLIC_ISO = 25,
    CHARSET_EASTEUROPE_ISO = 26,
    CHARSET_GREEK_ISO = 27,
    CHARSET_HEBREW_ISO = 28,
    CHARSET_JAPANESE_EUCJP = 29,
    CHARSET_TURKISH_ISO = 31,
};
