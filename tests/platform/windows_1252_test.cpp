// The bytes a box's text reaches MessageBoxA in: the show's UTF-8 texts in
// Windows-1252, with '?' for what that code page lacks and for bytes that
// are not UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/windows_1252.h"

namespace {

TEST(Windows1252, TextsReachTheCodePageByteForByte) {
  struct Case {
    const char* utf8;
    std::string expected;
  };
  const Case cases[] = {
      {"Could not create dx8 object", "Could not create dx8 object"},
      {"The Requested Fullscreen Mode Is Not Supported By\nYour Video Card.",
       "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card."},
      {"\xC3\x96ka maxframes i precalc din fjant", "\xD6ka maxframes i precalc din fjant"},
      // Latin-1's range keeps its values, both ends of it included.
      {"\xC2\xA0\xC3\xA5\xC3\xA4\xC3\xB6\xC3\xBF", "\xA0\xE5\xE4\xF6\xFF"},
      // The code page's own letters and signs between 0x80 and 0x9F.
      {"\xE2\x82\xAC \xC5\x92 \xE2\x80\x94 \xE2\x84\xA2 \xC5\xB8", "\x80 \x8C \x97 \x99 \x9F"},
      // What the code page lacks: a C1 control, an arrow, a CJK letter, an emoji.
      {"\xC2\x81|\xE2\x86\x92|\xE6\xBC\xA2|\xF0\x9F\x8E\xB5", "?|?|?|?"},
      // Not UTF-8: a stray continuation, an overlong slash, a surrogate, a
      // code point past U+10FFFF, a sequence cut short by the end.
      {"a\x80z", "a?z"},
      {"\xC0\xAF", "??"},
      {"\xED\xA0\x80", "???"},
      {"\xF4\x90\x80\x80", "????"},
      {"ok\xE2\x82", "ok??"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(platform::windows1252FromUtf8(c.utf8), c.expected);
  }
}

}  // namespace
