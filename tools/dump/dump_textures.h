// dump_textures.h: the "textures" subcommand of ormel-dump.
//
// After the show's start-up, writes every catalogued texture as
// DIR/NAME.png (to look at) and DIR/NAME.rgba (the exact 8-bit RGBA bytes
// of the texture at its own size, row 0 first, as the upload converts
// them): the library's thirteen and the big scene's four, the latter as
// bigscene_checker, bigscene_difadd, bigscene_difdist and bigscene_marble.
#pragma once

#include <string>

// Returns the process exit status: 0 on success, 1 when the start-up could
// not run, 2 when a file cannot be written (the reason goes to standard
// error).
int dumpTextures(const std::string& directory);
