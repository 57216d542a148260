#pragma once
// Fonts in the program's binary files: their QFont::toString text, written
// as a string of the stream format.
#include <cstdio>

class QFont;

// Reads the text and applies it to font; 0 when both worked, -1 otherwise
// (the font then stays as it was).
int ReadFont(QFont &font, FILE *stream);
// Writes the font's text; returns 0.
int WriteFont(const QFont &font, FILE *stream);
