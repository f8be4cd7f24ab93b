// What an error line shows of the input's text: every control character and
// every byte that is not UTF-8 spelled out, the rest as it is.
#include "platform/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace hostile {
namespace {

using vh::platform::EscapedForMessage;
using vh::platform::QuotedForMessage;

TEST(MessageText, ControlsAndBytesThatAreNotUtf8AreSpelledOut) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain 'text' \\ as it is", "plain 'text' \\ as it is"},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"one\ntwo\rthree\tfour\x7f", "one\\x0atwo\\x0dthree\\x09four\\x7f"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"C1 \xc2\x9b"
       "31m and \xc2\x85",
       "C1 \\xc2\\x9b31m and \\xc2\\x85"},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 \xc2\xa0",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 \xc2\xa0"},
      {"lone \xff and \x80", "lone \\xff and \\x80"},
      {"cut \xe2\x82", "cut \\xe2\\x82"},
      {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapedForMessage(c.text), c.shown) << c.shown;
    EXPECT_EQ(EscapedForMessage(c.shown), c.shown) << "escaping twice changes nothing";
  }
}

TEST(MessageText, AQuotedTextIsCutBetweenCharacters) {
  EXPECT_EQ(QuotedForMessage("short", 8), "'short'");
  EXPECT_EQ(QuotedForMessage("exactly8", 8), "'exactly8'");
  EXPECT_EQ(QuotedForMessage("nine bytes", 8), "'nine byt...'");
  // The euro sign's three bytes would straddle the cut: it goes whole.
  EXPECT_EQ(QuotedForMessage("abcdef\xe2\x82\xac", 8), "'abcdef...'");
  EXPECT_EQ(QuotedForMessage("\n\n", 8), "'\\x0a\\x0a'");
}

}  // namespace
}  // namespace hostile
