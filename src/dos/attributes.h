// The attributes of an entry as DOS keeps them, and whether two paths
// name one file.
#pragma once

#include <cstdint>

enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrLabel = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// Attributes of an existing entry; false when it does not exist.
bool dos_get_attributes(const char* path, uint8_t* attrib);

// Do the two paths name one and the same existing host file?
bool dos_same_file(const char* a, const char* b);
