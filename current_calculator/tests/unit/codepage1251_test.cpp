/*
 * Checks the conversion between code page 1251 and UTF-8: a round trip keeps each byte value, and
 * malformed UTF-8 gives no string at all.
 */
#include "tools/codepage1251.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Codepage1251, RoundTripsEveryByte) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const auto back = codepage1251::from_utf8(codepage1251::to_utf8(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(Codepage1251, CyrillicAndMissingCharacters) {
  EXPECT_EQ(*codepage1251::from_utf8("Ток: А"), "\xD2\xEE\xEA: \xC0");
  EXPECT_EQ(*codepage1251::from_utf8("€ Ёё №"), "\x88 \xA8\xB8 \xB9");
  // One question mark stands for one character, so the four-byte emoji gives one too.
  EXPECT_EQ(*codepage1251::from_utf8("日本 😀"), "?? ?");
}

TEST(Codepage1251, RejectsInvalidUtf8) {
  for (const char* bad : {"\xC0\x80", "\xE2\x82", "\xED\xA0\x80", "\xFF", "a\x80", "\xF4\x90\x80\x80"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(codepage1251::from_utf8(bad).has_value());
  }
}

}  // namespace
