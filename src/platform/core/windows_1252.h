// windows_1252.h: the show's texts in the code page of the Windows "A"
// functions.
//
//     std::string text = platform::windows1252FromUtf8("\xC3\x96ka");  // "\xD6ka"
//     MessageBoxA(owner, text.c_str(), ...);
//
// The show's texts are UTF-8, as SDL, the terminal and the page take
// them. MessageBoxA and its kin read bytes in the system's ANSI code page
// instead, Windows-1252 on the Western European systems the show's
// texts are written for: there "Ö" is the one byte 0xD6, and the two
// bytes of its UTF-8 form would show as "Ã–". Characters the code page
// lacks, and bytes that are not UTF-8, become '?', as Windows' own
// conversion gives them.
#pragma once

#include <string>

namespace platform {

std::string windows1252FromUtf8(const char* text);

}  // namespace platform
