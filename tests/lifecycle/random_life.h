// Random sequences of what a host does with Vapora nodes in a small scene:
// one standard material whose colour and alpha channels hold Vapora nodes,
// host noise shaders and (nested) layer shaders; nodes are created, cloned,
// reset (Init, Free), prepared and released, sampled from several threads,
// shown in the editor, have their buttons pressed and are destroyed. Every
// operation keeps to the host's side of the contract: nothing changes the
// scene while a render of it is open.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/host.h"

namespace lifecycle {

class RandomLife {
 public:
  RandomLife(vh::Host& host, std::uint32_t seed);

  // Runs one random operation and appends its name to the log.
  void step();
  // Releases every open render, as a host does before it changes the scene.
  void closeRenders();
  // Frees the scene and every node in no list.
  void tearDown();

  // "" or what is wrong now: a link to a freed node, more or fewer private
  // noise children than the live nodes own, or (with no render open)
  // preparations of the noise children that were not undone.
  std::string violation() const;

  const std::vector<std::string>& log() const { return log_; }

 private:
  struct NodeState {
    bool hasChild = true;
    int openRenders = 0;
  };

  bool rendering() const;
  void refresh();  // forgets freed nodes, adopts nodes the plug-in made
  std::vector<VhNode*> live(std::int32_t type) const;
  VhNode* pick(std::int32_t type);
  VhNode* pickOpen();
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  void place(VhNode* shader);
  void putIntoChannel(std::int32_t channel, VhNode* shader);
  void forgetLinksTo(const VhNode* node);
  void sampleOnThreads(VhNode* shader);

  void newVapora();
  void newLayerShader();
  void cloneVapora();
  void initVapora();
  void freeVapora();
  void destroyNode();
  void openRender();
  void closeRender();
  void sampleOpen();
  void renderChannel();
  void pressButton();
  void describe();
  void setParameter();
  void unlinkLayer();

  vh::Host& host_;
  std::mt19937 random_;
  VhNode* document_ = nullptr;
  VhNode* material_ = nullptr;
  std::map<std::uint64_t, NodeState> vapora_;  // by serial
  std::int64_t noisePreparations_ = 0;         // counters when the life began
  std::int64_t noiseReleases_ = 0;
  std::vector<std::string> log_;
};

}  // namespace lifecycle
