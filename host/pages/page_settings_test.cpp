// The spellings a page-host limit accepts, from the option and from its variable: a number with at
// most one unit letter right after it for sizes, digits only otherwise, inside the limit's bounds.
#include "host/pages/page_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace zemra::host::pages {

namespace {

// Each row starts from fresh settings, so a value stored for one row cannot reach the next. Units
// are powers of 1024: "10k" must give 10 * 1024 = 10240, and "100M" 100 * 2^20.
TEST(SetPageLimit, TakesOnlyWholeSpellingsWithinBounds) {
  const struct {
    const char* option;
    const char* text;
    bool accepted;
    // Compared only in accepted rows. The 0 in a refused row is a filler, since there the field is
    // compared with what it held before the call.
    uint64_t value;
  } cases[] = {
      {"--max-body", "1048576", true, 1048576},
      {"--max-body", "10k", true, 10240},
      {"--max-body", "10K", true, 10240},
      {"--max-body", "100M", true, 100u << 20},
      {"--max-body", "1g", true, 1u << 30},
      {"--max-body", "0", true, 0},
      {"--max-body", "10kx", false, 0},
      {"--max-body", "10kk", false, 0},
      {"--max-body", "10 k", false, 0},
      {"--max-body", "10K ", false, 0},
      {"--max-body", " 10K", false, 0},
      {"--max-body", "10T", false, 0},
      {"--max-body", "k", false, 0},
      {"--max-body", "", false, 0},
      {"--max-body", "-1", false, 0},
      {"--max-body", "+1", false, 0},
      {"--max-body", "0x10", false, 0},
      {"--max-body", "2G", false, 0},  // above its bound
      {"--max-body", "99999999999999999999", false, 0},
      {"--body-min-rate", "1k", true, 1024},
      {"--body-min-rate", "1kB", false, 0},
      {"--workers", "12", true, 12},
      {"--workers", "12k", false, 0},  // counts take no unit
      {"--workers", "0", false, 0},
      {"--header-timeout", "10s", false, 0},
      {"--body-rate-window", "10", true, 10},
      {"--body-rate-window", "0", false, 0},
      {"--max-queue", "0", true, 0},
      {"--max-header-connections-per-address", "8", true, 8},
      {"--retry-after", "5x", false, 0},
  };
  for (const auto& c : cases) {
    const PageLimit* limit = FindPageLimit(c.option);
    // ASSERT_NE ends the whole test here because the lines below dereference the limit; the EXPECT
    // checks further down let the remaining rows run.
    ASSERT_NE(limit, nullptr) << c.option;
    PageSettings settings;
    const uint64_t before = settings.*limit->field;
    std::string error;
    EXPECT_EQ(SetPageLimit(*limit, c.text, &settings, &error), c.accepted) << c.option << " '" << c.text << "'";
    // A refused text must leave the field as it was, so "12k" for --workers may not leave 12
    // behind.
    EXPECT_EQ(settings.*limit->field, c.accepted ? c.value : before) << c.option << " '" << c.text << "'";
    if (!c.accepted) {
      // Position 0 means that the message starts with the option's name, not just that it holds it
      // somewhere.
      EXPECT_EQ(error.find(std::string(c.option) + " takes "), 0u) << error;
    }
  }
}

TEST(SetPageLimitsFromEnvironment, NamesTheVariableOfABadValue) {
  ::setenv("ZEMRA_SERVE_MAX_HEADER_CONNECTIONS", "10kx", 1);
  PageSettings settings;
  std::string error;
  EXPECT_FALSE(SetPageLimitsFromEnvironment(&settings, &error));
  EXPECT_EQ(error.find("ZEMRA_SERVE_MAX_HEADER_CONNECTIONS takes a number"), 0u) << error;
  ::setenv("ZEMRA_SERVE_MAX_HEADER_CONNECTIONS", "77", 1);
  // The settings and the error string from the failed call are used again: once the variable holds
  // a good number, the call must succeed whatever was left in them.
  EXPECT_TRUE(SetPageLimitsFromEnvironment(&settings, &error)) << error;
  EXPECT_EQ(settings.maxHeaderConnections, 77u);
  ::unsetenv("ZEMRA_SERVE_MAX_HEADER_CONNECTIONS");
}

}  // namespace

}  // namespace zemra::host::pages
