// The manual the build makes: a PDF beside the plug-in library, the very file
// the Help button opens, naming every label of the attribute editor and
// holding every picture its text shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "resources/resource_folder.h"
#include "support/host_command.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using vapora_test::HostCommandTest;
using vapora_test::ReadFile;

class ManualTest : public HostCommandTest {
 protected:
  void SetUp() override {
    HostCommandTest::SetUp();
#ifdef VAPORA_TEST_MANUAL_PDF
    pdf_ = VAPORA_TEST_MANUAL_PDF;
#else
    GTEST_SKIP() << "this build was configured without the manual (VAPORA_BUILD_MANUAL off)";
#endif
  }

  // Output of a poppler tool run on the manual (options, the file, then
  // what follows it); a failure when the tool is missing.
  std::string poppler(const std::string& tool, const std::string& options,
                      const std::string& after = "") {
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
      ADD_FAILURE() << tool << " is missing (Debian package poppler-utils; scripts/setup)";
      return {};
    }
    const auto result = vapora_test::RunShell(
        tool + " " + options + " '" + pdf_.string() + "' " + after, dir_ / "err");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
  }

  fs::path pdf_;
};

TEST_F(ManualTest, IsAPdfInThePluginFolderBesideTheLibraryAndItsResources) {
  EXPECT_EQ(fs::canonical(pdf_.parent_path()), fs::canonical(VAPORA_TEST_PLUGIN_DIR));
  EXPECT_EQ(pdf_.filename(), "vaporashader.pdf");
  ASSERT_TRUE(fs::is_regular_file(pdf_));
  EXPECT_THAT(ReadFile(pdf_), StartsWith("%PDF-"));
  EXPECT_TRUE(fs::is_directory(pdf_.parent_path() / "res"));
  bool library = false;
  for (const auto& entry : fs::directory_iterator(pdf_.parent_path())) {
    const std::string ext = entry.path().extension().string();
    library = library || ext == ".so" || ext == ".xdl64" || ext == ".xlib" || ext == ".dll";
  }
  EXPECT_TRUE(library) << "no plug-in library beside the manual";
}

TEST_F(ManualTest, TheHelpButtonOpensThisVeryFile) {
  const auto pressed = host("press VAPORA_BUTTON_HELP");
  ASSERT_EQ(pressed.exitCode, 0) << pressed.err;
  std::smatch match;
  const std::regex opened("asked the system to open: (.*)\n");
  ASSERT_TRUE(std::regex_search(pressed.out, match, opened)) << pressed.out;
  ASSERT_TRUE(fs::exists(match[1].str())) << match[1];
  EXPECT_EQ(fs::canonical(match[1].str()), fs::canonical(pdf_));
}

// Every text the editor can show for the node: parameter and group labels,
// drop-down items, and the band values' second label.
TEST_F(ManualTest, TextNamesEveryLabelOfTheEditor) {
  std::string error;
  const auto folder =
      vh::res::LoadResourceFolder(fs::path(VAPORA_TEST_PLUGIN_DIR) / "res", "en-US", error);
  ASSERT_TRUE(folder.has_value()) << error;
  const vh::res::Description* description = folder->findDescription("XVapora");
  ASSERT_NE(description, nullptr);
  std::set<std::string> labels{"Brightness"};
  for (const vh::res::DescParam& p : description->params) {
    labels.insert(p.label);
    for (const vh::res::CycleItem& item : p.cycle) {
      labels.insert(item.label);
    }
  }

  // Lines of the PDF's text joined with single spaces, words broken at a
  // hyphen joined again.
  std::string text = poppler("pdftotext", "-enc UTF-8", "-");
  text = std::regex_replace(text, std::regex("-\\s*\n\\s*"), "-");
  text = std::regex_replace(text, std::regex("\\s+"), " ");
  ASSERT_FALSE(text.empty());
  for (const std::string& label : labels) {
    EXPECT_THAT(text, HasSubstr(label)) << "the manual never names \"" << label << "\"";
  }
}

TEST_F(ManualTest, HoldsEveryPictureItsTextShows) {
  const std::string source =
      ReadFile(fs::path(VAPORA_TEST_SOURCE_DIR) / "docs" / "manual" / "vaporashader.md");
  std::set<std::string> pictures;
  const std::regex reference("\\]\\((images/[^)]+)\\)");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), reference);
       it != std::sregex_iterator(); ++it) {
    pictures.insert((*it)[1]);
  }
  ASSERT_FALSE(pictures.empty());

  // pdfimages -list: two header lines, then one line per image drawn.
  const std::string list = poppler("pdfimages", "-list");
  const auto lines = std::count(list.begin(), list.end(), '\n');
  EXPECT_GE(lines - 2, static_cast<long>(pictures.size())) << list;
}

// Sharp in print: every picture at 200 pixels an inch or more at the size the
// page prints it (pdfimages' x-ppi and y-ppi columns).
TEST_F(ManualTest, PrintsEveryPictureAtTwoHundredPixelsAnInchOrMore) {
  const auto lines = vapora_test::Lines(poppler("pdfimages", "-list"));
  ASSERT_GT(lines.size(), 2u);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    std::istringstream row(lines[i]);
    std::vector<std::string> columns;
    for (std::string column; row >> column;) {
      columns.push_back(column);
    }
    ASSERT_GE(columns.size(), 14u) << lines[i];
    EXPECT_GE(std::stoi(columns[12]), 200) << lines[i];
    EXPECT_GE(std::stoi(columns[13]), 200) << lines[i];
  }
}

// The reader is an artist in the host: no leftover placeholder, no address
// made up for an example.
TEST_F(ManualTest, HoldsNoPlaceholders) {
  const std::string text = poppler("pdftotext", "-enc UTF-8", "-");
  for (const char* word :
       {"example.org", "example.com", "TODO", "FIXME", "XXX", "lorem", "{{", "}}", "placeholder"}) {
    EXPECT_THAT(text, ::testing::Not(HasSubstr(word))) << word;
  }
}

// Artists read labels: a parameter's name (VAPORA_...) appears only in the
// tables' id column, which ends a row, and in the appendix of command lines.
TEST_F(ManualTest, NamesParametersOnlyInTheIdColumnAndTheAppendix) {
  std::string page = ReadFile(fs::path(pdf_).replace_extension(".html"));
  const auto appendix = page.find("<section id=\"appendix");
  const auto about = page.find("<section id=\"about");
  ASSERT_NE(appendix, std::string::npos);
  ASSERT_NE(about, std::string::npos);
  ASSERT_LT(appendix, about);
  page.erase(appendix, about - appendix);
  int inIdColumn = 0;
  for (auto at = page.find("VAPORA_"); at != std::string::npos; at = page.find("VAPORA_", at + 1)) {
    const auto cellStart = page.rfind("<td>", at);
    const auto cellEnd = page.find("</td>", at);
    ASSERT_NE(cellStart, std::string::npos);
    ASSERT_NE(cellEnd, std::string::npos);
    const std::string cell = page.substr(cellStart, cellEnd - cellStart);
    const auto rowEnd = page.find_first_not_of(" \n", cellEnd + 5);
    const bool lastCell = rowEnd != std::string::npos && page.compare(rowEnd, 5, "</tr>") == 0;
    EXPECT_TRUE(lastCell && cell.find("</td>") == std::string::npos &&
                cell.find("<tr") == std::string::npos)
        << "a parameter name outside the id column: ..." << page.substr(at - 80, 160);
    ++inIdColumn;
  }
  EXPECT_GE(inIdColumn, 29);  // every id of the tables
  EXPECT_EQ(page.find("vapora-host"), std::string::npos) << "a command line outside the appendix";
}

// The same manual as one HTML file beside the PDF, its pictures inside it.
TEST_F(ManualTest, HasItsHtmlTwinBesideIt) {
  const fs::path html = fs::path(pdf_).replace_extension(".html");
  ASSERT_TRUE(fs::is_regular_file(html));
  const std::string page = ReadFile(html);
  EXPECT_THAT(page, HasSubstr("<title>Vapora Shader manual</title>"));
  EXPECT_THAT(page, HasSubstr("Copy to Alpha Channel"));
  EXPECT_THAT(page, HasSubstr("src=\"data:image/png;base64,"));
  EXPECT_THAT(page, ::testing::Not(HasSubstr("src=\"images/")));
}

}  // namespace
