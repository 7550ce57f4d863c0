// The environment and where the program and its tools are.
#pragma once

#include <string>

// The value of a variable; nullptr when it is not set or empty.
const char* dos_getenv(const char* name);
// Sets COMSPEC to the mivo-cmd that belongs to the running program when
// COMSPEC is unset or empty. self_exe is the host path of the executable.
void dos_default_comspec(const char* self_exe);
// The host path of the running executable; "" when it cannot be read.
std::string dos_self_executable();
// The folder of the external programs (the install configuration's
// libexec/mivo, relative to bin/), found from the host path of the running
// executable.
std::string dos_tools_dir(const char* self_exe);
