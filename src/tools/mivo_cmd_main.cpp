/*
 * Passes the command line unchanged to run_mivo_cmd, whose result becomes the exit status.
 */
#include "tools/tools.h"

int main(int argc, char** argv) { return run_mivo_cmd(argc, argv); }
