// The editor as the built command shows it in English and in German: every
// label, group and drop-down item comes from the language's string tables,
// the band values' relabelling too, and the columns line up by characters.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "support/host_command.h"

namespace {

using vapora_test::CommandResult;
using vapora_test::Lines;

// A line as its characters, each the UTF-8 bytes of one code point.
std::vector<std::string> Characters(const std::string& line) {
  std::vector<std::string> out;
  for (const char c : line) {
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !out.empty()) {
      out.back() += c;
    } else {
      out.emplace_back(1, c);
    }
  }
  return out;
}

std::string Join(const std::vector<std::string>& characters, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < characters.size(); ++i) {
    out += characters[i];
  }
  return out;
}

// The words of a text: runs of letters, a byte of a non-ASCII letter
// counting as a letter.
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80) {
      word += c;
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  return words;
}

struct EditorText {
  std::set<std::string> words;  // of the labels, groups and drop-down items
  std::vector<std::string> bandValueLabels;
};

// Reads the editor's table, checking that every row's columns begin where
// the heading's do.
EditorText Read(const CommandResult& r) {
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  EditorText text;
  if (lines.empty()) {
    ADD_FAILURE() << "no output";
    return text;
  }
  const std::vector<std::string> heading = Characters(lines[0]);
  const std::string head = Join(heading, 0, heading.size());
  const std::size_t label = head.find("label");
  const std::size_t type = head.find("type");
  const std::size_t value = head.find("value");
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line.rfind("-- ", 0) == 0) {
      const std::set<std::string> group = Words(line.substr(3));
      text.words.insert(group.begin(), group.end());
      continue;
    }
    const std::vector<std::string> row = Characters(line);
    SCOPED_TRACE(line);
    if (row.size() < value) {
      ADD_FAILURE() << "a row shorter than the heading";
      continue;
    }
    EXPECT_EQ(row[type - 1], " ");
    EXPECT_NE(row[type], " ");
    EXPECT_NE(row[label], " ");
    const std::string name = Join(row, 7, label);
    const std::string rowType = Join(row, type, type + 9);
    const std::string shown = Join(row, value, row.size());
    const std::string labelText = Join(row, label, type);
    const std::set<std::string> labelWords = Words(labelText);
    text.words.insert(labelWords.begin(), labelWords.end());
    // A drop-down shows its item's label; other values are numbers or the
    // command's own on and off.
    if (rowType.rfind("int32", 0) == 0) {
      const std::set<std::string> item = Words(shown);
      text.words.insert(item.begin(), item.end());
    }
    if (name.find("_VALUE ") != std::string::npos && name.rfind("VAPORA_BAND", 0) == 0) {
      text.bandValueLabels.push_back(labelText.substr(0, labelText.find_last_not_of(' ') + 1));
    }
  }
  return text;
}

class EditorLanguages : public vapora_test::HostCommandTest {};

TEST_F(EditorLanguages, TheGermanEditorShowsNoEnglishWordButNames) {
  // Words both languages share: names, and words German has taken over.
  const std::set<std::string> names = {"Shader", "Band",   "Radial", "Material",
                                       "Alpha",  "Render", "U",      "V"};
  const struct {
    const char* mode;
    const char* english;
    const char* german;
  } modes[] = {{"0", "Color Offset", "Farbversatz"}, {"1", "Brightness", "Helligkeit"}};
  for (const auto& m : modes) {
    SCOPED_TRACE(std::string("gradient mode ") + m.mode);
    const std::string set = std::string(" --set VAPORA_GRADIENT_MODE=") + m.mode;
    const EditorText english = Read(host("editor" + set));
    const EditorText german = Read(host("--language de-DE editor" + set));
    EXPECT_EQ(english.bandValueLabels, std::vector<std::string>(4, m.english));
    EXPECT_EQ(german.bandValueLabels, std::vector<std::string>(4, m.german));
    for (const std::string& word : german.words) {
      EXPECT_TRUE(english.words.count(word) == 0 || names.count(word) == 1)
          << "\"" << word << "\" is English";
    }
    // The English editor has the words the check compares with.
    EXPECT_GT(english.words.size(), 40u);
  }
}

}  // namespace
