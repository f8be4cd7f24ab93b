// The JSON reader's limits at their edges: nesting to exactly its bound, a
// duplicate key found wherever the object's index of keys begins, every
// byte of text charged to the memory budget, a root that is not an object
// never built, the stretches the parser would hold counted through escapes
// and comments, and a text in memory held to the input limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "scene/json_document.h"

namespace vh::scene {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

JsonLimits Generous() {
  JsonLimits limits;
  limits.memoryBudget = std::size_t{1} << 30;
  return limits;
}

std::string Refusal(const std::string& text, const JsonLimits& limits = Generous()) {
  std::string error;
  EXPECT_FALSE(ParseJsonDocument(text, limits, error)) << text.substr(0, 60);
  return error;
}

bool Reads(const std::string& text, const JsonLimits& limits = Generous()) {
  std::string error;
  const bool read = ParseJsonDocument(text, limits, error).has_value();
  EXPECT_TRUE(read) << text.substr(0, 60) << ": " << error;
  return read;
}

std::string Repeat(const std::string& piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += piece;
  }
  return out;
}

// The smallest budget under which the text reads.
std::size_t SmallestBudget(const std::string& text) {
  std::size_t low = 0;
  std::size_t high = std::size_t{1} << 24;
  while (low < high) {
    JsonLimits limits;
    limits.memoryBudget = (low + high) / 2;
    std::string error;
    if (ParseJsonDocument(text, limits, error)) {
      high = limits.memoryBudget;
    } else {
      low = limits.memoryBudget + 1;
    }
  }
  return low;
}

TEST(JsonLimits, NestingReadsToExactlyItsBound) {
  EXPECT_TRUE(Reads(Repeat("[", 100) + Repeat("]", 100)));
  EXPECT_EQ(Refusal(Repeat("[", 101) + Repeat("]", 101)), "nested deeper than 100 levels");
  EXPECT_TRUE(Reads("[" + Repeat("[[]],", 200) + "[]]"));  // siblings are no deeper
}

// An object's first 16 keys are looked through, later ones found through an
// index built at the 17th: a duplicate of each key is found, before, at and
// after that point.
TEST(JsonLimits, ADuplicateKeyIsFoundWhereverTheIndexBegins) {
  for (const int keys : {15, 16, 17, 18}) {
    for (int duplicate = 0; duplicate < keys; ++duplicate) {
      SCOPED_TRACE(std::to_string(duplicate) + " of " + std::to_string(keys));
      std::string text = "{\"o\": {";
      for (int k = 0; k < keys; ++k) {
        text += "\"k" + std::to_string(k) + "\": 0, ";
      }
      text += "\"k" + std::to_string(duplicate) + "\": 1}}";
      EXPECT_EQ(Refusal(text), "o: duplicate key 'k" + std::to_string(duplicate) + "'");
    }
  }
}

TEST(JsonLimits, TheBudgetChargesEveryByteOfTextAndEveryContainer) {
  const std::string text(1000, 't');
  EXPECT_GE(SmallestBudget("{\"" + text + "\": 0}") - SmallestBudget("{\"t\": 0}"), 999u);
  EXPECT_GE(SmallestBudget("[\"" + text + "\"]") - SmallestBudget("[\"t\"]"), 999u);
  // A thousand empty arrays take more than a thousand numbers, by at least
  // an empty vector each (each in a list of its own, so that what the outer
  // list takes while it grows is the same for both).
  EXPECT_GE(SmallestBudget("[" + Repeat("[[]],", 999) + "[[]]]") -
                SmallestBudget("[" + Repeat("[0],", 999) + "[0]]"),
            1000 * sizeof(std::vector<int>));
  JsonLimits tight;
  tight.memoryBudget = SmallestBudget("{\"" + text + "\": 0}") - 1;
  EXPECT_EQ(Refusal("{\"" + text + "\": 0}", tight),
            "takes more than " + std::to_string(tight.memoryBudget) + " bytes of memory");
}

TEST(JsonLimits, ARootThatIsNotAnObjectIsCheckedButNeverBuilt) {
  JsonLimits limits;
  limits.memoryBudget = 4096;
  limits.rootMustBeObject = true;
  EXPECT_EQ(Refusal("[" + Repeat("0,", 100000) + "0]", limits), "expected an object, got an array");
  EXPECT_EQ(Refusal("\"" + std::string(100000, 's') + "\"", limits),
            "expected an object, got a string");
}

TEST(JsonLimits, StretchesAreCountedThroughEscapesAndComments) {
  const struct {
    std::string text;
    std::string error;  // "" when it reads
  } cases[] = {
      {"[\"\\\"" + std::string(kMiB + 10, 's') + "\"]",
       "not JSON: a string longer than 1 MiB, at line 1"},
      {"{// a \"quote\n" + std::string(kMiB + 10, ' ') + "}",
       "not JSON: over 1 MiB without a string or number, at line 2"},
      {"[\"" + std::string(kMiB - 1, 's') + "\"]", ""},
      {"[" + std::string(kMiB + 2, '7') + "]", "not JSON: a number longer than 1 MiB, at line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    if (c.error.empty()) {
      EXPECT_TRUE(Reads(c.text));
    } else {
      EXPECT_EQ(Refusal(c.text), c.error);
    }
  }
}

TEST(JsonLimits, ATextInMemoryIsHeldToTheInputLimit) {
  JsonLimits limits = Generous();
  limits.maxInputBytes = 1024;
  EXPECT_EQ(Refusal("[" + std::string(2000, ' ') + "]", limits), "cannot read: larger than 1 KiB");
  EXPECT_TRUE(Reads("[" + std::string(1000, ' ') + "]", limits));
}

}  // namespace
}  // namespace vh::scene
