/*
 * Ends the program by an exception, so local destructors still run.
 */
#include "dos/exit.h"

void dos_exit(int status) { throw ProgramExit{status}; }
