// Escaping of request and component text for the pages.
#include "host/pages/html.h"

#include <gtest/gtest.h>

namespace zemra::host::pages {

// Compares asp::HtmlEncode with exact outputs; the "&amp;" case pins that existing entities are
// encoded again.
TEST(HtmlEscape, ReplacesEveryMarkupCharacterAndKeepsTheRest) {
  // The NUL case gives its length of 3, since a plain literal would end at "a".
  const std::pair<std::string, std::string> cases[] = {
      {"<script>alert(\"x\")</script>", "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"},
      {"a & b 'c'", "a &amp; b &#39;c&#39;"},
      {"&amp;", "&amp;amp;"},
      {"Grüße, 日本", "Grüße, 日本"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(asp::HtmlEncode(in), out);
}

}  // namespace zemra::host::pages
