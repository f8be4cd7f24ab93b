// Scene text that would cost more than it holds: every refusal is one line,
// and reading costs time linear in the text and memory within the stated
// budget, from files and pipes alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "scene/json_document.h"
#include "scene/scene_json.h"
#include "support/test_folder.h"
#include "support/text.h"

namespace hostile {
namespace {

using ::testing::StartsWith;
namespace fs = std::filesystem;
using vapora_test::Cat;

std::string Repeat(const std::string& piece, std::size_t n, const std::string& separator = "") {
  std::string out;
  out.reserve((piece.size() + separator.size()) * n);
  for (std::size_t i = 0; i < n; ++i) {
    out += i == 0 ? piece : separator + piece;
  }
  return out;
}

std::string Refusal(const std::string& text) {
  std::string error;
  EXPECT_FALSE(vh::scene::ParseScene(text, nullptr, "s.json", error)) << text.substr(0, 80);
  EXPECT_EQ(error.find('\n'), std::string::npos);
  return error;
}

// A folder of the test's own for any file it writes.
class SceneReading : public vapora_test::TestFolder {};

constexpr const char* kHead =
    R"({"format": "vapora-scene", "version": 1, "renderSettings": [{"parameters": []}], )";

TEST_F(SceneReading, ADuplicateKeyIsRefusedWithTheKeyAndItsPlace) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {Cat({kHead, R"("materials": [{"shaders": [{"ref": "v", "type": 1063482, "parameters": [
              {"id": 1020, "type": "float", "value": 1.0, "value": 3.0}]}]}]})"}),
       "s.json: materials[0].shaders[0].parameters[0]: duplicate key 'value'"},
      {R"({"format": "vapora-scene", "version": 1, "version": 1})",
       "s.json: duplicate key 'version'"},
      {Cat({kHead, R"("materials": [{}], "materials": []})"}), "s.json: duplicate key 'materials'"},
      // Past the first keys an object's keys are looked up in a set.
      {Cat({"{", R"("k": 0, )",
            [] {
              std::string keys;
              for (int i = 0; i < 40; ++i) {
                keys += "\"k" + std::to_string(i) + "\": 0, ";
              }
              return keys;
            }(),
            R"("k7": 1})"}),
       "s.json: duplicate key 'k7'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Refusal(c.text), c.error);
  }
}

// A large object's keys, those before its index was made and those after,
// each in the index of its own object.
TEST_F(SceneReading, ADuplicateInALargeObjectIsFoundWhereverItStands) {
  const auto keys = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
      text += "\"k" + std::to_string(i) + "\": 0, ";
    }
    return text;
  };
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {Cat({"{", keys(40), R"("k39": 1})"}), "s.json: duplicate key 'k39'"},
      {Cat({"{", keys(40), R"("k": 1, "k4": 1})"}), "s.json: duplicate key 'k4'"},
      // The first key used again is named, not the first in sorted order.
      {Cat({"{", keys(40), R"("k9": 1, "k10": 1})"}), "s.json: duplicate key 'k9'"},
      {Cat({"{", keys(40), R"("x": {)", keys(40), R"("k40": 0}, "k40": 1})"}),
       "s.json: unknown key 'k0'"},
      {Cat({"{", keys(40), R"("x": {)", keys(40), R"("k39": 1}})"}),
       "s.json: x: duplicate key 'k39'"},
      {Cat({"{", keys(1000), R"("k999x": 1})"}), "s.json: unknown key 'k0'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Refusal(c.text), c.error);
  }
}

// The library's own depth callback made it rescan the parent at every
// object's end: 400,000 objects took 50 s (bench_scene times the reading).
TEST_F(SceneReading, ManyObjectsAreReadToTheirEnd) {
  const std::string text = Cat({kHead, R"("x": [)", Repeat(R"({"a": 1})", 400000, ","), "]}"});
  EXPECT_EQ(Refusal(text), "s.json: unknown key 'x'");
}

TEST_F(SceneReading, WhatTheParserWouldHoldIsBounded) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {Cat({std::string(2 << 20, ' '), "{}"}),
       "s.json: not JSON: over 1 MiB without a string or number, at line 1"},
      {Cat({"[", Repeat("{}", 1 << 20, ","), "]"}),
       "s.json: not JSON: over 1 MiB without a string or number, at line 1"},
      {Cat({"/*", Repeat("\n", 2 << 20), "*/"}),
       "s.json: not JSON: over 1 MiB without a string or number, at line 1048576"},
      {Cat({kHead, R"("x": ")", std::string(2 << 20, 'a'), "\"}"}),
       "s.json: not JSON: a string longer than 1 MiB, at line 1"},
      {Cat({kHead, R"("x": 1)", std::string(2 << 20, '0'), "}"}),
       "s.json: not JSON: a number longer than 1 MiB, at line 1"},
      // A root that is no scene is read to its end for its syntax, not kept.
      {Cat({"[", Repeat("0", 1 << 22, ","), "]"}), "s.json: expected an object, got an array"},
      {Cat({"[", Repeat("0", 1 << 20, ","), ",]"}), "s.json: not JSON: parse error at line 1"},
      {Cat({std::string(150, '['), std::string(150, ']')}),
       "s.json: nested deeper than 100 levels"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(Refusal(c.text), StartsWith(c.error));
  }
}

// Keys that all share one value of the standard library's string hash
// (two 16-byte units that collide from any state, in every mix): a hash
// index of them would make reading quadratic. The fuzzer's regression input
// holds 512 of them and, at its end, the first again.
TEST_F(SceneReading, KeysOfOneStringHashAreReadAndTheirDuplicateFound) {
  std::ifstream in(
      fs::path(VAPORA_TEST_SOURCE_DIR) / "fuzz/regressions/scene/keys_of_one_string_hash.json",
      std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  vh::scene::JsonLimits limits;
  limits.memoryBudget = 64 << 20;
  std::string error;
  EXPECT_FALSE(vh::scene::ParseJsonDocument(text, limits, error));
  const std::size_t last = text.rfind(",\"");
  ASSERT_NE(last, std::string::npos);
  const std::string repeated = text.substr(last + 2, text.rfind("\":") - last - 2);
  EXPECT_THAT(error, StartsWith("duplicate key '" + repeated.substr(0, 16)));

  auto document = vh::scene::ParseJsonDocument(text.substr(0, last) + "}", limits, error);
  ASSERT_TRUE(document) << error;
  ASSERT_EQ(document->size(), 512u);
  std::set<std::size_t> hashes;
  for (const auto& [key, value] : document->items()) {
    hashes.insert(std::hash<std::string_view>{}(key));
  }
  // Only where the standard library's hash is the one the keys were made for.
  if (hashes.size() != 1) {
    std::printf("the keys' hashes differ here: %zu values\n", hashes.size());
  }
  vh::scene::ReleaseJsonDocument(*document);
}

TEST_F(SceneReading, TheMemoryBudgetStopsTheDocument) {
  vh::scene::JsonLimits limits;
  limits.memoryBudget = 64 << 10;
  std::string error;
  EXPECT_FALSE(vh::scene::ParseJsonDocument("[" + Repeat("1", 8192, ",") + "]", limits, error));
  EXPECT_EQ(error, "takes more than 64 KiB of memory");
  EXPECT_FALSE(vh::scene::ParseJsonDocument(
      "[" + Repeat(R"({"a long key for the budget": "and a longer text value"})", 1000, ",") + "]",
      limits, error));
  EXPECT_EQ(error, "takes more than 64 KiB of memory");
  auto small = vh::scene::ParseJsonDocument("[" + Repeat("1", 1000, ",") + "]", limits, error);
  ASSERT_TRUE(small) << error;
  EXPECT_EQ(small->size(), 1000u);
  vh::scene::ReleaseJsonDocument(*small);
  EXPECT_TRUE(small->empty());
}

// A pipe tells no size: the cap is counted as it is read.
TEST_F(SceneReading, APipeIsCountedAsItIsRead) {
  vh::scene::JsonLimits limits;
  limits.memoryBudget = 1 << 30;
  limits.maxInputBytes = 64 << 10;
  std::FILE* pipe = ::popen("echo [; yes '\"a\",'", "r");
  ASSERT_NE(pipe, nullptr);
  std::string error;
  EXPECT_FALSE(vh::scene::ReadJsonDocument(pipe, limits, error));
  EXPECT_EQ(error, "cannot read: larger than 64 KiB");
  ::pclose(pipe);
}

// A read that fails without setting errno is named as an input error, not
// after whatever failed last in the process.
TEST_F(SceneReading, AFailedReadIsNotNamedAfterAnEarlierError) {
  cookie_io_functions_t failing{};
  failing.read = [](void*, char*, std::size_t) -> ssize_t { return -1; };
  std::FILE* file = ::fopencookie(nullptr, "r", failing);
  ASSERT_NE(file, nullptr);
  vh::scene::JsonLimits limits;
  limits.memoryBudget = 1 << 20;
  limits.maxInputBytes = 1 << 20;
  std::string error;
  errno = ENOSPC;
  EXPECT_FALSE(vh::scene::ReadJsonDocument(file, limits, error));
  EXPECT_EQ(error, std::string("cannot read: ") + std::strerror(EIO));
  std::fclose(file);
}

TEST_F(SceneReading, AFileThatTellsItsSizeIsRefusedUnread) {
  const fs::path file = dir_ / "sparse.json";
  std::ofstream(file) << "{";
  fs::resize_file(file, vh::scene::kMaxSceneFileBytes + 1);
  // Read, its zero bytes would end the text: "not JSON".
  std::string error;
  EXPECT_FALSE(vh::scene::LoadScene(file, nullptr, error));
  EXPECT_EQ(error, file.string() + ": cannot read: larger than 256 MiB");
}

}  // namespace
}  // namespace hostile
