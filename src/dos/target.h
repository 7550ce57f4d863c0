// The entry that a copy or a move writes, as the host file it would
// really replace.
#pragma once

#include <cstdint>
#include <string>

#include "dos/fixed_text.h"
#include "dos/pinned.h"

// The entry that a copy or a move writes: the host file that it would
// really replace, never a file that happens to have the alias.
struct DosTarget {
  std::string host;  // host path
};
// The entry of the host name kept from a source in a DOS folder; false when
// the folder does not exist or the name is not one entry's name.
bool dos_target_named(const char* dos_folder, const std::string& host_name, DosTarget* target);
// The same in two steps, for a batch into one folder: the folder, looked up
// once (false when it does not exist), then each host name in it.
bool dos_target_folder(const char* dos_folder, DosTarget* folder);
bool dos_target_in(const DosTarget& folder, const std::string& host_name, DosTarget* target);
// The entry that a typed DOS path names: an existing file by its DOS name
// (an alias included), else a new one under the name's lower-case form.
bool dos_target_typed(const char* path, DosTarget* target);
// Is something there? Its attributes when so.
bool dos_target_exists(const DosTarget& target, uint8_t* attrib);
// The DOS path that names the target now, or would name it once written.
bool dos_target_dos_path(const DosTarget& target, PathText* out);
// Is the target the pinned file itself (also through a link)?
bool dos_target_is(const DosTarget& target, const DosPinned& pin);
