/*
 * Throws the exit status as a ProgramExit for a caller to catch.
 */
#include "dos/dos.h"

void dos_exit(int status) { throw ProgramExit{status}; }
