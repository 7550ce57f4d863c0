/*
 * Passes the command line unchanged to run_pkxarc, whose result becomes the exit status.
 */
#include "tools/tools.h"

int main(int argc, char** argv) { return run_pkxarc(argc, argv); }
