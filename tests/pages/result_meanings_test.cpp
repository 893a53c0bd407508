// The sample pages show the components' result codes with the meanings the components' own result
// targets give; pages/inc/results.inc holds them for script, and must say the same.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "export/export_result.h"
#include "import/import_result.h"

namespace {

std::string Include() {
  std::ifstream in(ZEMRA_TEST_RESULTS_INC);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ResultMeanings, ThePagesShowWhatTheComponentsSay) {
  const std::string inc = Include();
  ASSERT_FALSE(inc.empty());
  for (int code = 0; code <= 29; ++code)
    EXPECT_NE(inc.find("\"" + std::string(ExportResultMeaning(code)) + "\""), std::string::npos) << "export " << code;
  EXPECT_NE(inc.find("\"" + std::string(ExportResultMeaning(30)) + "\""), std::string::npos);
  for (int code : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 46, 47, 86, 87})
    EXPECT_NE(inc.find(std::to_string(code) + ": \"" + ImportResultMeaning(code) + "\""), std::string::npos)
        << "import " << code;
  EXPECT_NE(inc.find("\"" + std::string(ImportResultMeaning(3)) + "\""), std::string::npos);
}

}  // namespace
