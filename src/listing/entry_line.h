// The lines of the active list, made from its records when they are shown.
#pragma once

// The line of entry i of the active list: MemberTable while an archive is
// the active list, else FileTable; "" outside the list. The text stays
// until entry_line is asked for an entry 64 places away or the entry
// changes.
const char* entry_line(int i);
// The name of entry i of the active list as stored in its record; "" outside
// the list.
const char* entry_record_name(int i);
