#pragma once
// The scanner of the template and script language. Its state (counters,
// input, current compile) is process-wide and unlocked: one parse runs at a
// time, on the GUI thread.
#include <cstdio>

class RParseHost;

// The compile that the scanner and the parser actions work on; the compile
// entry sets it before a parse and clears it afterwards.
RParseHost *GetCurrentCompile();
void SetCurrentCompile(RParseHost *compile);

// 1-based line of the preprocessed text the scanner is on.
int ScannerLine();
// Characters since the last line break.
int ScannerColumn();
// Line and column to 0; called before every parse.
void ResetScanner();

// Scans a stream from its current position (the preprocessed file, opened
// without text translation).
void ScannerStartFile(FILE *file);
// Scans a copy of `length` bytes of text (a watch or debug expression). The
// returned buffer is current until ScannerEndText deletes it.
void *ScannerStartText(const char *text, int length);
void ScannerEndText(void *buffer);

// True once the scanner has returned the end of the input.
bool ScannerAtEnd();
// Text of the last token returned; empty at the end of the input.
const char *ScannerTokenText();

// Reports a syntax error of the parser at the scanner's line and column; at
// the end of the input the message is "Unexpected end of file." instead.
void ReportParseError(const char *message);
// Reports a scanner warning through the current compile.
void ReportScanWarning(int line, int column, const char *message);
// Whether the current compile knows the name as a type.
bool IsTypeName(const char *name);
