// The command never loses a user's file: a render or a press that fails
// leaves the image or scene it would have written exactly as it was (and no
// temporary beside it), and a scene the command saves loads back as the same
// scene and saves again to the same text.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "imageio/image_io.h"
#include "scene/scene_json.h"
#include "support/host_command.h"

namespace {

namespace fs = std::filesystem;

class UserFiles : public vapora_test::HostCommandTest {
 protected:
  // The command's exit code; what it says on stderr is in stderr.txt.
  int run(const std::string& arguments) { return host(arguments).exitCode; }

  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.insert(entry.path().filename().string());
    }
    names.erase("stderr.txt");
    return names;
  }

  // Every run of arguments fails, and the folder holds the same files with
  // the same bytes afterwards.
  void expectFailuresKeepFiles(const std::vector<std::string>& runs) {
    const std::set<std::string> before = files();
    std::map<std::string, std::string> bytes;
    for (const std::string& name : before) {
      bytes[name] = read(name);
    }
    for (const std::string& arguments : runs) {
      EXPECT_NE(run(arguments), 0) << arguments;
      EXPECT_EQ(files(), before) << arguments;
      for (const auto& [name, content] : bytes) {
        EXPECT_EQ(read(name), content) << arguments << ": " << name << " changed";
      }
    }
  }
};

TEST_F(UserFiles, AFailedRenderLeavesThePreviousImageAsItWas) {
  std::vector<const char*> images = {"old.png"};
  if (vh::img::OpenExrAvailable()) {
    images.push_back("old.exr");
  }
  for (const char* image : images) {
    ASSERT_EQ(run("render -q --size 24x16 -o " + quoted(image)), 0);
  }
  write("broken.json", "{ \"format\": \"vapora-scene\", ");
  std::vector<std::string> runs;
  for (const char* image : images) {
    const std::string out = " -o " + quoted(image);
    for (const std::string& options : std::vector<std::string>{
             "--size 0", "--size 12x", "--threads -3", "--channel 3", "--channel 16", "--bits 12",
             "--set VAPORA_SCALE=wide", "--set NO_SUCH_PARAMETER=1", "--gradient '0:1,1'",
             "--node no-such-node", quoted("broken.json"), quoted("missing.json")}) {
      runs.push_back("render -q " + options + out);
    }
  }
  // An image path that is a folder, and a format the command does not write.
  fs::create_directories(dir_ / "folder.png");
  write("old.tiff", "not an image the command makes");
  runs.push_back("render -q --size 8 -o " + quoted("folder.png"));
  runs.push_back("render -q --size 8 -o " + quoted("old.tiff"));
  expectFailuresKeepFiles(runs);
}

TEST_F(UserFiles, AFailedPressLeavesThePreviousSceneAsItWas) {
  ASSERT_EQ(run("scene -o " + quoted("scene.json")), 0);
  ASSERT_EQ(run("scene --set VAPORA_SCALE=2 -o " + quoted("saved.json")), 0);
  write("broken.json", "{ \"format\": \"vapora-scene\", ");
  const std::string scene = " " + quoted("scene.json");
  std::vector<std::string> runs;
  for (const std::string& out : {quoted("saved.json"), quoted("scene.json")}) {
    for (const std::string& press :
         std::vector<std::string>{"press NO_SUCH_BUTTON" + scene, "press VAPORA_SCALE" + scene,
                                  "press VAPORA_BUTTON_ALPHA_COPY --node no-such-node" + scene,
                                  "press VAPORA_BUTTON_ALPHA_COPY --set VAPORA_SCALE=wide" + scene,
                                  "press VAPORA_BUTTON_ABOUT " + quoted("broken.json"),
                                  "press VAPORA_BUTTON_ABOUT " + quoted("missing.json")}) {
      runs.push_back(press + " -o " + out);
    }
    runs.push_back("scene " + quoted("broken.json") + " -o " + out);
    runs.push_back("scene --set VAPORA_SCALE=wide" + scene + " -o " + out);
  }
  expectFailuresKeepFiles(runs);
}

// A scene with what a save could lose: values that print badly (NaN, -0,
// the smallest subnormal, infinities, Int32 limits), text, empty and
// forward links, ids nobody knows, a node of a type the host does not know,
// knots out of order and a nested layer shader whose child no layer links.
constexpr const char* kDemandingScene = R"({
  "format": "vapora-scene", "version": 1, "activeRenderSettings": 1,
  "renderSettings": [
    {"name": "draft", "parameters": [{"id": 5300, "type": "int32", "value": 1023342}]},
    {"name": "final", "parameters": [{"id": 6006, "type": "float", "value": 5e-324},
                                     {"id": 77, "type": "string", "value": "a \"quoted\" é"}]}],
  "materials": [
    {"type": 5703, "name": "M", "parameters": [
        {"id": 1020, "type": "bool", "value": true}, {"id": 8000, "type": "link", "value": "v"},
        {"id": 1027, "type": "bool", "value": true}, {"id": 8007, "type": "link", "value": "l"},
        {"id": 8003, "type": "link", "value": null}],
     "shaders": [
       {"ref": "v", "type": 1063482, "name": "Vapora", "parameters": [
          {"id": 1020, "type": "float", "value": "nan"}, {"id": 1021, "type": "float", "value": -0.0},
          {"id": 1022, "type": "float", "value": "-inf"}, {"id": 1023, "type": "float", "value": 1e300},
          {"id": 6505, "type": "int32", "value": -2147483648},
          {"id": 5002, "type": "int32", "value": 2147483647},
          {"id": 424242, "type": "float", "value": 0.1},
          {"id": 6504, "type": "gradient", "value": {
             "settings": [{"id": 1002, "type": "int32", "value": 0}],
             "knots": [{"position": 1.0, "color": [1, 0.5, "inf"], "interpolation": 3},
                       {"position": 0.0, "color": [0, 0, 0], "bias": 0.25, "index": 7}]}}]},
       {"ref": "l", "type": 1011123, "layers": [
          {"kind": 1, "parameters": []},
          {"kind": 2, "parameters": [{"id": 2002, "type": "link", "value": "inner"}]}],
        "children": [
          {"ref": "inner", "type": 1011123, "children": [
             {"ref": "lost", "type": 1063482, "parameters": [{"id": 6004, "type": "float", "value": 2}]}]}]}]},
    {"type": 5702, "name": "other material", "parameters": []}]
})";

// What the file form keeps though the host cannot build it: a node of a type
// nobody knows.
constexpr const char* kForeignScene = R"({
  "format": "vapora-scene", "version": 1,
  "renderSettings": [{"parameters": []}],
  "materials": [{"type": 5703, "parameters": [{"id": 8000, "type": "link", "value": "stranger"}],
     "shaders": [{"ref": "stranger", "type": 987654,
                  "parameters": [{"id": 1, "type": "link", "value": "stranger"}]}]}]
})";

TEST_F(UserFiles, ASavedSceneLoadsBackAsTheSameScene) {
  write("demanding.json", kDemandingScene);
  std::string error;
  struct Save {
    std::string arguments;
    std::string file;
  };
  for (const Save& save :
       {Save{"scene " + quoted("demanding.json"), "first.json"},
        Save{"press VAPORA_BUTTON_ALPHA_COPY " + quoted("demanding.json"), "pressed.json"}}) {
    SCOPED_TRACE(save.arguments);
    ASSERT_EQ(run(save.arguments + " -o " + quoted(save.file)), 0) << read("stderr.txt");
    ASSERT_EQ(run("scene " + quoted(save.file) + " -o " + quoted("again.json")), 0)
        << read("stderr.txt");
    EXPECT_EQ(read("again.json"), read(save.file));
    const auto saved = vh::scene::LoadScene(dir_ / save.file, nullptr, error);
    ASSERT_TRUE(saved) << error;
    const auto again = vh::scene::LoadScene(dir_ / "again.json", nullptr, error);
    ASSERT_TRUE(again) << error;
    EXPECT_TRUE(*saved == *again);
  }
}

// The file form alone, without the host: the demanding scene survives a
// save and a load unchanged, bit for bit.
TEST_F(UserFiles, TheFileFormKeepsEveryValue) {
  for (const char* text : {kDemandingScene, kForeignScene}) {
    write("original.json", text);
    std::string error;
    const auto original = vh::scene::LoadScene(dir_ / "original.json", nullptr, error);
    ASSERT_TRUE(original) << error;
    ASSERT_EQ(vh::scene::SaveScene(dir_ / "saved.json", *original, nullptr), "");
    const auto saved = vh::scene::LoadScene(dir_ / "saved.json", nullptr, error);
    ASSERT_TRUE(saved) << error;
    EXPECT_TRUE(*saved == *original);
    ASSERT_EQ(vh::scene::SaveScene(dir_ / "again.json", *saved, nullptr), "");
    EXPECT_EQ(read("again.json"), read("saved.json"));
  }
}

}  // namespace
