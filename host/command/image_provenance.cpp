/*
 * Builds the text records stored in a written image and reads the scene back out of one.
 * OverrideWords rebuilds the overriding part of a command line, which ImageRecords files beside
 * the version and the scene text. RecordedScene finds that scene again by the same key.
 */
#include "command/image_provenance.h"

#include "command/command_error.h"
#include "scene/scene_json.h"

#ifndef VAPORA_VERSION
#define VAPORA_VERSION "unknown"
#endif

namespace vh::command {

namespace {

// An empty word counts as not plain and becomes '', or it would vanish from the line. A single
// quote cannot stand inside single quotes, so it closes them, adds an escaped quote and reopens
// them: it's becomes 'it'\''s'.
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_=.,:/+-") == std::string::npos;
  if (plain) {
    return word;
  }
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace

std::string OverrideWords(const NodeOptions& options, const std::vector<std::string>& extra) {
  std::vector<std::string> words;
  if (!options.node.empty()) {
    words.insert(words.end(), {"--node", options.node});
  }
  for (const std::string& setting : options.settings) {
    words.insert(words.end(), {"--set", setting});
  }
  if (!options.gradient.empty()) {
    words.insert(words.end(), {"--gradient", options.gradient});
  }
  words.insert(words.end(), extra.begin(), extra.end());
  std::string line;
  // Words are quoted one by one, so the setting A=1 2 gives --set 'A=1 2' and stays one argument.
  for (const std::string& word : words) {
    if (!line.empty()) {
      line += ' ';
    }
    line += ShellWord(word);
  }
  return line;
}

std::vector<vh::img::ImageRecord> ImageRecords(Session& session, const std::string& overrides) {
  std::vector<vh::img::ImageRecord> records;
  records.push_back({vh::img::kSoftwareKey, std::string("vapora-host ") + VAPORA_VERSION});
  // The scene is captured at this call, so overrides must already be applied to the session to be
  // part of it.
  records.push_back(
      {vh::img::kSceneKey, vh::scene::SceneToText(session.capture(), [&session](std::int32_t id) {
         return session.parameterName(id);
       })});
  if (!overrides.empty()) {
    records.push_back({vh::img::kOverridesKey, overrides});
  }
  return records;
}

std::string RecordedScene(const std::string& image) {
  std::string error;
  const auto records = vh::img::ReadImageRecords(image, error);
  if (!records) {
    throw InputError(error);
  }
  for (const vh::img::ImageRecord& record : *records) {
    if (record.key == vh::img::kSceneKey) {
      return record.text;
    }
  }
  throw InputError(image +
                   ": the image records no scene (vapora-host records one in every "
                   "image it renders)");
}

}  // namespace vh::command
