// DOS paths: their parts, their full form, and the way to and from the
// host paths they stand for. Host paths never leave the DOS layer except
// through dos_host_path.
#pragma once

#include <string>

#include "dos/fixed_text.h"

// The usual DOS split of a path into drive, directory, name and extension.
// dir runs up to and including the last backslash; ext begins at the last
// dot of the final component and includes it. name holds at most 8 and ext
// at most 4 characters (the dot and 3); longer parts are cut, as the DOS
// split does.
struct DosPathSplit {
  char drive[3];  // "C:" or ""
  char dir[kDosPathMax];
  char name[9];
  char ext[5];
  bool has_drive;
  bool has_dir;
  bool has_name;
  bool has_ext;
  bool has_wildcard;  // * or ? anywhere in the path
  bool cut;           // the final part's name passed 8 or its extension 3 characters
};
DosPathSplit split_dos_path(const char* path);

// The full form of a DOS path: drive letter, colon, backslash, components
// separated by single backslashes, upper case, "." and ".." resolved
// (never above the root), relative parts taken from the drive's current
// directory. The root is "C:\". False when the drive is invalid or the
// result does not fit kDosPathMax.
bool dos_canonical(const char* path, PathText* out);

// The host path of a DOS path. Every folder on the way must exist (found
// through the 8.3 mapping, case-insensitively); the last component may be
// missing, and then gets the lower-case form of its DOS name. False when
// the path cannot name a host file (invalid drive, a folder missing, an
// invalid name, too long).
bool dos_host_path(const char* path, std::string* host);

// Why a host path has no DOS form.
enum class DosHostPathError { kNone, kNoFolder, kNoDrive, kNoDosName, kTooLong };

// The DOS form of a host path (absolute or relative to the working
// directory) through the drive map: /home/u/arcs -> C:\HOME\U\ARCS.
// False when its folder does not exist, it lies inside no drive, a
// component has no DOS name or the result does not fit; why tells which.
bool dos_from_host_path(const char* host_path, PathText* out, DosHostPathError* why = nullptr);

// Does the host path (absolute or relative to the working directory) name
// an existing file or folder?
bool dos_host_exists(const char* host_path);
