// read_file.h: a whole input file into memory, with a reason on failure.
//
//     std::string text, why;
//     if (!readWholeFile("song.song", text, &why)) fail(why);   // "song.song: Is a directory"
//
// Any input a tool is given may be missing, unreadable or a directory; each
// of these gives false and the system's reason, never an exception.
#pragma once

#include <string>

bool readWholeFile(const std::string& path, std::string& out, std::string* error);
