// An error number in the words of a message.
#pragma once

#include <string>

// Why a call failed, in words for a message after a colon: the errno that
// it left ("permission denied", "no such file or directory", "the disk is
// full", ...).
std::string dos_error_words(int err);
