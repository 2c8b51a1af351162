// read_file.h: a whole input file into memory, with a reason on failure.
//
//     std::string text, why;
//     if (!readWholeFile("song.song", text, &why)) fail(why);   // "song.song: Is a directory"
//
//     if (sameFile("song.song", blockPath)) fail("would overwrite the source");
//
// Any input a tool is given may be missing, unreadable or a directory; each
// of these gives false and the system's reason, never an exception. The
// memory is taken once, at the file's size.
#pragma once

#include <string>

bool readWholeFile(const std::string& path, std::string& out, std::string* error);

// Whether the two names lead to one file (an output that would replace an
// input): the same file under another spelling or through a link too.
bool sameFile(const std::string& a, const std::string& b);
