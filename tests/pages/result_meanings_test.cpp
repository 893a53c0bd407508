// The sample pages show the components' result codes with the meanings the components' own result
// targets give; pages/inc/results.inc holds them for the JScript pages and results_vb.inc for the
// VBScript ones, and both must say the same.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "export/export_result.h"
#include "import/import_result.h"

namespace {

using zemra::exporting::ExportResultMeaning;
using zemra::importing::ImportResultMeaning;

// Holds the components' compiled meanings against the text of the two page includes, so a wording
// changed on one side alone fails here. Include reads a whole file into a string, and each test
// builds the text it expects from the meaning functions and searches for it. A path that cannot be
// opened gives an empty string, which the tests reject before any search.
std::string Include(const char* path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ResultMeanings, ThePagesShowWhatTheComponentsSay) {
  const std::string inc = Include(ZEMRA_TEST_RESULTS_INC);
  ASSERT_FALSE(inc.empty());
  // Looks for the quoted meaning alone, without its code, so the order of the texts is not checked
  // here; the import loop below does tie the two, as in 4: "...".
  for (int code = 0; code <= 29; ++code)
    EXPECT_NE(inc.find("\"" + std::string(ExportResultMeaning(code)) + "\""), std::string::npos) << "export " << code;
  EXPECT_NE(inc.find("\"" + std::string(ExportResultMeaning(30)) + "\""), std::string::npos);
  for (int code : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 46, 47, 86, 87})
    EXPECT_NE(inc.find(std::to_string(code) + ": \"" + ImportResultMeaning(code) + "\""), std::string::npos)
        << "import " << code;
  EXPECT_NE(inc.find("\"" + std::string(ImportResultMeaning(3)) + "\""), std::string::npos);
}

TEST(ResultMeanings, TheVBScriptPagesShowWhatTheComponentsSay) {
  const std::string inc = Include(ZEMRA_TEST_RESULTS_VB_INC);
  ASSERT_FALSE(inc.empty());
  for (int code = 0; code <= 29; ++code)
    EXPECT_NE(inc.find("exportMeanings(" + std::to_string(code) + ") = \"" + ExportResultMeaning(code) + "\""),
              std::string::npos)
        << "export " << code;
  // Code 30 is expected as a direct assignment to ExportMeaning, not as an element of
  // exportMeanings like 0 to 29.
  EXPECT_NE(inc.find("ExportMeaning = \"" + std::string(ExportResultMeaning(30)) + "\""), std::string::npos);
  for (int code : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 46, 47, 86, 87})
    EXPECT_NE(inc.find("Case " + std::to_string(code) + ": ImportMeaning = \"" + ImportResultMeaning(code) + "\""),
              std::string::npos)
        << "import " << code;
  // Code 3 is left out of the list above because its meaning belongs to the Case Else branch.
  EXPECT_NE(inc.find("Case Else: ImportMeaning = \"" + std::string(ImportResultMeaning(3)) + "\""), std::string::npos);
}

}  // namespace
