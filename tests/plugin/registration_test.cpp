// Registration of the shader type and loading of the resources, and the one
// log line each of them writes when it fails.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "core/host_string.h"
#include "plugin_fixture.h"

namespace vapora_test {
namespace {

using vh::FaultOp;

constexpr const char* kRegisterFailed = "Failed to register the Vapora shader.";
constexpr const char* kResourcesFailed = "Vapora: failed to load resource file.";

// A last line without a newline counts as well. A file that cannot be opened gives 0, which makes
// the caller's range check fail for any positive line number.
int LineCount(const fs::path& file) {
  std::ifstream in(file);
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    ++lines;
  }
  return lines;
}

// A start-up failure line: the default logger, every audience, default meta
// data, and the place in the plug-in's own sources that wrote it.
void ExpectStartUpLogLine(const vh::LogLine& line, const std::string& text) {
  EXPECT_EQ(line.text, text);
  EXPECT_EQ(line.loggerId, "net.maxon.core.logger.default");
  EXPECT_EQ(line.audience, 14);
  EXPECT_EQ(line.writeMeta, 1);
  // Only the file name is looked up, directly under source/, because the build may have recorded
  // another leading path. The last folder in the recorded path must still be source.
  const fs::path file = line.file;
  const fs::path source = kSourceDir / "source" / file.filename();
  EXPECT_TRUE(fs::is_regular_file(source)) << line.file;
  EXPECT_TRUE(line.file.ends_with("source/" + file.filename().string())) << line.file;
  EXPECT_GT(line.line, 0);
  EXPECT_LE(line.line, LineCount(source));
}

// Keeps the order of logging, so comparing the result checks number, order and wording of the
// lines at once.
std::vector<std::string> LogTexts(const vh::Host& host) {
  std::vector<std::string> texts;
  for (const vh::LogLine& line : host.logLines()) {
    texts.push_back(line.text);
  }
  return texts;
}

// Starts without the plug-in, since faults have to be armed before its start-up.
class PluginRegistration : public HostTest {};

TEST_F(PluginRegistration, TheShaderTypeCarriesItsRecordAndNameFromTheStringTable) {
  vh::Plugin* plugin = load();
  ASSERT_NE(plugin, nullptr);
  EXPECT_TRUE(host.logLines().empty());

  // Reads the name from the resources independently of the registration, so that the two can be
  // compared.
  VhResource* res = host.tables().resource->load((kPluginDir / "res").string().c_str());
  ASSERT_NE(res, nullptr);
  VhString* name = host.tables().resource->loadString(res, 20000);
  // The text is copied out before the string and the resource are given back; both count as live
  // at tear-down until then.
  const std::string displayName = vh::StringText(name);
  host.tables().string->release(name);
  host.tables().resource->free(res);
  EXPECT_EQ(displayName, "Vapora");

  const vh::ShaderType* type = host.shaderType(kVaporaType);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->name, displayName);
  EXPECT_EQ(type->info, 0);
  EXPECT_EQ(type->description, "XVapora");
  EXPECT_EQ(type->diskLevel, 0);
  EXPECT_EQ(type->apiVersion, 2025100);
  EXPECT_EQ(type->plugin, plugin->index());
  // A neighbouring id finds nothing, so the lookup above did not simply answer for any number.
  EXPECT_EQ(host.shaderType(kVaporaType + 1), nullptr);
  // Demands at least two parts joined by dots, all in lower case: "a.b-c" matches, while "a" and
  // "A.b" do not.
  EXPECT_TRUE(std::regex_match(plugin->moduleId(), std::regex(R"([a-z0-9]+(\.[a-z0-9_-]+)+)")))
      << plugin->moduleId();
}

// startUp itself succeeds in every case. The failure shows in the answer to message 1, which is -1
// only for missing resources, and in start returning 0.
TEST_F(PluginRegistration, EachStartUpFailureWritesItsOwnTaggedLine) {
  const struct {
    const char* name;
    FaultOp fault;
    std::int32_t message;
    std::int32_t start;
    std::vector<std::string> log;
  } cases[] = {
      {"shader", FaultOp::RegisterShader, 1, 0, {kRegisterFailed}},
      {"description", FaultOp::RegisterDescription, 1, 0, {kRegisterFailed}},
      // Without resources there is no description to register either.
      {"resources", FaultOp::ResourceLoad, -1, 0, {kResourcesFailed, kRegisterFailed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is compared whole, so lines of the previous case have to go first.
    host.world().records.clear();
    vh::Plugin* plugin = open();
    ASSERT_NE(plugin, nullptr);
    // The fault is armed after opening and before startUp, so that it strikes during the start-up
    // and not while the library is being opened.
    host.faults().reset();
    host.faults().failOn(c.fault, 1);
    ASSERT_EQ(plugin->startUp(), 1);
    EXPECT_EQ(plugin->sendMessage(1), c.message);
    EXPECT_EQ(plugin->start(), c.start);
    EXPECT_EQ(host.shaderType(kVaporaType), nullptr);
    ASSERT_EQ(LogTexts(host), c.log);
    // The ASSERT above guarantees equal lengths, so the index is valid for both lists.
    for (std::size_t i = 0; i < c.log.size(); ++i) {
      ExpectStartUpLogLine(host.logLines()[i], c.log[i]);
    }
    // Unloading lets the next case open the plug-in afresh in the same host.
    host.unloadPlugin(plugin);
  }
}

TEST_F(PluginRegistration, AFolderWithoutResLogsTheResourceLineAndDoesNotLoad) {
  ScratchDir scratch;
  const fs::path folder = CopyPluginFolder(scratch.path() / "vapora", false);
  std::string error;
  // Calls the host directly because the fixture's load records a failure when it gets null.
  EXPECT_EQ(host.loadPlugin(folder, error), nullptr);
  EXPECT_NE(error.find("could not load its resources"), std::string::npos) << error;
  // Unlike the resources case above, no registration line follows: the load is given up at the
  // resource message, before registration is tried.
  ASSERT_EQ(LogTexts(host), std::vector<std::string>{kResourcesFailed});
  ExpectStartUpLogLine(host.logLines()[0], kResourcesFailed);
  EXPECT_EQ(host.shaderType(kVaporaType), nullptr);
  EXPECT_TRUE(host.plugins().empty());
}

}  // namespace
}  // namespace vapora_test
