// Host failures while the plug-in starts: every call of every operation the
// start-up and shut-down make fails once in turn. Registration and resource
// failures write their one log line and leave no node type behind; nothing
// else is logged; the plug-in stops cleanly and loads again afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "reliability/reliability_host.h"

namespace {

using reliability::Balance;
using vh::FaultOp;

struct StartUp {
  bool loaded = false;
  bool typeRegistered = false;
  std::vector<vh::LogLine> logs;
};

StartUp LoadAndUnload(vh::Host& host) {
  StartUp s;
  const std::size_t logsBefore = host.logLines().size();
  std::string error;
  vh::Plugin* plugin = host.loadPlugin(VAPORA_TEST_PLUGIN_DIR, error);
  s.loaded = plugin != nullptr;
  s.typeRegistered = host.shaderType(reliability::kVaporaType) != nullptr;
  if (plugin != nullptr) {
    host.unloadPlugin(plugin);
  }
  const auto logs = host.logLines();
  s.logs.assign(logs.begin() + static_cast<std::ptrdiff_t>(logsBefore), logs.end());
  return s;
}

constexpr const char* kRegistrationFailed = "Failed to register the Vapora shader.";
constexpr const char* kResourcesFailed = "Vapora: failed to load resource file.";

// The one line a failed start writes, or nullptr when the start succeeds.
const char* ExpectedLine(FaultOp op) {
  switch (op) {
    case FaultOp::ResourceLoad:
      return kResourcesFailed;
    case FaultOp::RegisterDescription:
    case FaultOp::RegisterShader:
      return kRegistrationFailed;
    default:
      return nullptr;
  }
}

TEST(StartUpFaults, EveryFailingCallOfAStartEndsCleanly) {
  vh::Host host;
  host.faults().reset();
  const Balance before = Balance::Of(host);
  const StartUp clean = LoadAndUnload(host);
  ASSERT_TRUE(clean.loaded);
  EXPECT_TRUE(clean.logs.empty());
  std::int64_t calls[vh::kFaultOpCount];
  for (int op = 0; op < vh::kFaultOpCount; ++op) {
    calls[op] = host.faults().calls(static_cast<FaultOp>(op));
  }
  // The sweep must reach the three operations a start can fail on.
  for (const FaultOp op :
       {FaultOp::ResourceLoad, FaultOp::RegisterDescription, FaultOp::RegisterShader}) {
    EXPECT_GE(calls[static_cast<int>(op)], 1) << vh::FaultOpName(op);
  }

  int points = 0;
  for (int op = 0; op < vh::kFaultOpCount; ++op) {
    const auto fop = static_cast<FaultOp>(op);
    for (std::int64_t index = 1; index <= calls[op]; ++index) {
      SCOPED_TRACE(std::string(vh::FaultOpName(fop)) + " call " + std::to_string(index));
      host.faults().reset();
      host.faults().failOn(fop, index);
      const StartUp s = LoadAndUnload(host);
      host.faults().reset();
      const char* line = ExpectedLine(fop);
      EXPECT_EQ(s.loaded, line == nullptr);
      EXPECT_EQ(s.typeRegistered, line == nullptr);
      EXPECT_EQ(s.logs.size(), line == nullptr ? 0u : 1u);
      if (line != nullptr && s.logs.size() == 1) {
        const vh::LogLine& l = s.logs[0];
        EXPECT_EQ(l.text, line);
        EXPECT_EQ(l.loggerId, VH_LOGGER_DEFAULT);
        EXPECT_EQ(l.audience, 14);  // TARGETAUDIENCE ALL
        EXPECT_EQ(l.writeMeta, 1);  // WRITEMETA DEFAULT
        EXPECT_EQ(std::filesystem::path(l.file).filename(), "main.cpp");
        EXPECT_GT(l.line, 0);
      }
      EXPECT_EQ(Balance::Of(host), before);
      // Nothing of the failed start sticks: the next one succeeds.
      EXPECT_TRUE(LoadAndUnload(host).loaded);
      ++points;
    }
  }
  std::cout << "[ fault sweep ] " << points << " fault points over start-up and shut-down\n";
  RecordProperty("faultPoints", points);
}

}  // namespace
