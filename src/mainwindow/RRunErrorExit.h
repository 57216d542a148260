#pragma once
// A program that asked to end with a negative code (Exit): the window's
// error flag is set and the run does not finish as a success (GUI thread).
class RCompile;

void NoteRunErrorExit(const RCompile *program);
// Whether the program's last run asked so; the mark is taken.
bool TakeRunErrorExit(const RCompile *program);
