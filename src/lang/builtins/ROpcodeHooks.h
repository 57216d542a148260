#pragma once
// Installs the disassembler behind template Opcode variables: the size of
// the instruction at the cursor and the instruction text of a variable.
void InstallOpcodeHooks();
