/*
 * Exits with run_pkarc's status, such as 130 (128 + 2) after a SIGINT.
 */
#include "tools/tools.h"

int main(int argc, char** argv) { return run_pkarc(argc, argv); }
