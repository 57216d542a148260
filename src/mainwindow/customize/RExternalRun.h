#pragma once
// Starting the user's external programs.
class RExternalProgram;

// 0 when the program was started, -1 otherwise; reports its own errors.
int RunExternalProgram(RExternalProgram *program);
