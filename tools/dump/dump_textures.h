// dump_textures.h: the "textures" subcommand of ormel-dump.
//
// Writes every catalogued texture as DIR/NAME.png (to look at) and
// DIR/NAME.rgba (the exact 8-bit RGBA bytes of the texture at its own
// size, row 0 first, as the upload converts them).
#pragma once

#include <string>

// Returns the process exit status: 0 on success, 2 when a file cannot be
// written (the reason goes to standard error).
int dumpTextures(const std::string& directory);
