// The destination folder of an HTML conversion: made when it is missing, with every missing
// parent, before the conversion starts (the HTML agent and the HTML wizard's file page call it).
#pragma once

#include <string>

// Makes sure the folder exists. A relative path is taken against the current folder, with "."
// and ".." resolved in the name (the folder the converter enters); a trailing "/" is ignored. The
// walk goes up from the path to the first level that exists, then creates the missing levels from
// the top down, each keeping its whole name ("a.b" stays "a.b"). Throws tk_exception "The program
// cannot resolve the path specified" when no existing level is found, and tk_exception_ex (the
// system's message, level 1) when a level cannot be created; the levels made before stay.
void common_create_path(const std::string& path);
