/*
 * Turns a typed DOS path into a search pattern, a folder and a mode that says whether an archive,
 * a list of archives or nothing was meant. The pattern is built in a wide buffer from the typed
 * pieces, with gaps filled from ListDir, and disk searches along the way settle the mode. Only a
 * result that fits is handed back, and resolve_source_spec then stores it in the shared state. The
 * remaining helpers split, join and cut path text.
 */
#include "state/paths.h"

#include <cstring>

#include "dos/find.h"
#include "dos/fixed_text.h"
#include "dos/paths.h"

namespace {

// Room for a path that has grown past its buffer, so it can be refused
// whole instead of cut.
using WideText = FixedText<kDosPathMax * 3>;

[[nodiscard]] bool append_backslash_if_missing(WideText* t) {
  return t->ends_with("\\") || t->append("\\");
}

// The final part of a path as typed, after its drive and folders.
const char* final_part(const char* path) {
  const char* last = path[0] != '\0' && path[1] == ':' ? path + 2 : path;
  for (const char* p = last; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/') last = p + 1;
  return last;
}

}  // namespace

bool matches_ordinary_file(const char* search_spec) {
  DosFind find;
  DosFindResult hit;
  return dos_find_first(search_spec, 0, &find, &hit);
}

bool analyse_source_path(const char* path, SourcePath* out) {
  // C:\UTIL splits into C: and \UTIL; a bare C: or an empty ListDir leaves list_path empty.
  char list_drive[3] = {ListDir[0], ListDir[0] ? ListDir[1] : '\0', '\0'};
  const char* list_path = ListDir.size() > 2 ? ListDir.c_str() + 2 : "";

  DosPathSplit split = split_dos_path(path);
  WideText search_spec;
  // A piece that does not fit makes the whole path too long: refused below.
  bool fits = search_spec.assign(split.has_drive ? split.drive : list_drive);

  // A typed folder goes straight after the drive, so UTIL\SUB becomes C:UTIL\SUB and stays
  // relative to that drive's current folder.
  if (split.has_dir) {
    fits &= search_spec.append(split.dir);
  } else if (std::strncmp(search_spec.c_str(), list_drive, 2) == 0) {
    fits &= search_spec.append(list_path);
  } else {
    fits &= search_spec.append("\\");
  }

  InitialMode mode = InitialMode::NothingMatched;
  bool found = false;
  if (split.has_name) {
    fits &= append_backslash_if_missing(&search_spec);
    // A name longer than 8.3 is kept whole, so it finds nothing rather than
    // the file that its first eight characters name.
    fits &= search_spec.append(split.cut ? final_part(path) : split.name);
    if (split.has_ext) {
      mode = InitialMode::ArchiveNamed;
      // When the name was cut, final_part has already brought the extension along.
      if (!split.cut) fits &= search_spec.append(split.ext);
      found = matches_ordinary_file(search_spec.c_str());
    } else {
      // Tried on a copy, so that a miss leaves search_spec without .ARC for the folder mask below.
      WideText as_archive = search_spec;
      if (as_archive.append(".ARC") && matches_ordinary_file(as_archive.c_str())) {
        search_spec = as_archive;
        mode = InitialMode::ArchiveNamed;
        found = true;
      } else {
        fits &= search_spec.append("\\*.ARC");
        if (matches_ordinary_file(search_spec.c_str())) {
          mode = InitialMode::FileList;
          found = true;
        }
      }
    }
  } else {
    fits &= append_backslash_if_missing(&search_spec);
    fits &= search_spec.append("*.ARC");
    if (matches_ordinary_file(search_spec.c_str())) {
      mode = InitialMode::FileList;
      found = true;
    }
  }

  if (search_spec.size() >= 4 && search_spec[2] == '\\' && search_spec[3] == '\\') search_spec.erase_at(2);
  // With a match, *.TXT turns from ArchiveNamed into FileList; without one the mode chosen above
  // stands.
  if (split.has_wildcard && found) mode = InitialMode::FileList;

  SourcePath result;
  if (!fits || !result.path.assign(search_spec.c_str())) return false;
  result.folder = result.path;
  // For D:\*.ARC this leaves D:, without a backslash.
  cut_at_last_backslash(&result.folder);
  result.kind = mode;
  *out = result;
  return true;
}

bool resolve_source_spec(const char* path) {
  SourcePath found;
  if (!analyse_source_path(path, &found)) {
    ShellState.initial_mode = InitialMode::NothingMatched;
    return false;
  }
  // ListDir may change only now, since the analysis reads it to fill in a missing drive or folder.
  SourceSpec = found.path;
  ListDir = found.folder;
  ShellState.initial_mode = found.kind;
  return true;
}

FixedText<13> take_entry_name(const char* line) {
  FixedText<13> name;
  size_t n = 0;
  while (n < name.capacity() && line[n] != '\0' && line[n] != ' ') ++n;
  (void)name.assign_prefix(line, n);  // n is within its capacity
  return name;
}

bool join_path(PathText* out, const char* dir, const char* name) {
  size_t n = std::strlen(dir);
  // An empty dir has no last character to test, and gives \NAME.
  bool has_slash = n > 0 && dir[n - 1] == '\\';
  return out->format(has_slash ? "%s%s" : "%s\\%s", dir, name);
}

const char* path_file_name(const char* path) {
  // Only a backslash counts here, so C:NAME comes back whole, unlike in final_part.
  const char* last = std::strrchr(path, '\\');
  return last ? last + 1 : path;
}

void cut_at_last_backslash(PathText* path) {
  const char* last = std::strrchr(path->c_str(), '\\');
  if (last) path->cut(static_cast<size_t>(last - path->c_str()));
}

void cut_to_drive_if_wild(PathText* dir) {
  // Keeps the first two characters: C:\UT* becomes C:.
  if (dir->contains_any("*?")) dir->cut(2);
}
