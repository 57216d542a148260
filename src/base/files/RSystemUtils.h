#pragma once
// Small services around the operating system: memory size, running other
// programs, a program-wide clock, random numbers and integer helpers.
#include "base/Types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Physical memory in bytes; 2147483647 when it cannot be found.
Rint64 GetPhysicalMemorySize();

// True when the effective user is root.
bool IsRoot();

// Runs program with the arguments split from argText, never through a shell.
// wait: waits up to 30 s; 0 when the program ran and exited normally (its
// exit code goes to exitCode), else -1. asAdministrator (without wait): runs
// this program's own executable through pkexec; -1 when that is not offered.
// Otherwise starts it detached. 0 when started, -1 otherwise.
int RunAsAdministrator(const QString &program, const QString &argText, const QString &workingDir,
                       bool wait, int *exitCode = nullptr, bool asAdministrator = false);

// Splits at spaces outside single or double quotes; quotes stay, except one
// enclosing pair of an argument that holds a space.
QStringList SplitArguments(const QString &text);

// Appends "NAME=value" when the variable is set and not empty.
void AddEnvironmentVariable(QStringList &environment, const QString &name);

void SleepMs(int ms);
// Milliseconds since the first use of the program-wide clock.
Rint64 GetElapsedMs();
void SeedRandom();
int RandomInt(int n);
QDateTime GetCurrentDateTime();

// floor(x + 0.5): halves go up, also below zero (-2.5 gives -2).
int RoundToInt(double x);

Rint64 Min(Rint64 a, Rint64 b);
Rint64 Max(Rint64 a, Rint64 b);
