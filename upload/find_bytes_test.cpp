// FindBytesNoCase's rule (first byte exact, the rest letter-blind, leftmost match) and the prepared
// search, which must give the same position for every input.
#include "upload/find_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zemra::upload {

namespace {

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Returns the position of the rule's match by brute force, or -1.
long BruteForce(const std::string& text, const std::string& pattern) {
  if (pattern.empty()) return -1;
  for (size_t at = 0; at + pattern.size() <= text.size(); ++at) {
    if (text[at] != pattern[0]) continue;
    bool same = true;
    for (size_t i = 1; i < pattern.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(text[at + i])) ==
             std::tolower(static_cast<unsigned char>(pattern[i]));
    }
    if (same) return static_cast<long>(at);
  }
  return -1;
}

long Position(const unsigned char* found, const std::string& text) {
  return found == nullptr ? -1 : static_cast<long>(found - Bytes(text));
}

struct Case {
  const char* text;
  const char* pattern;
  long expected;
};

TEST(FindBytesNoCase, FollowsTheRule) {
  const Case cases[] = {
      {"xx--aab03x--AaB03x", "--AaB03x", 2},  // letters after the first byte match in either case
      {"ab Ab", "Ab", 3},                      // the first byte is compared exactly
      {"--AB--ab", "--ab", 0},                 // leftmost match wins
      {"hello --XY", "--XY", 6},               // match ending at the region's end
      {"hello --X", "--XY", -1},               // a candidate too close to the end
      {"", "--", -1},
      {"abc", "", -1},                         // an empty pattern never matches
      {"-\r\n-\r\n--\r\n", "--\r\n", 6},       // no letters at all
      {"--a`--A@--aa", "--A@", 4},             // '@' and '`' are not a letter pair
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    EXPECT_EQ(Position(FindBytesNoCase(Bytes(text), text.size(), c.pattern), text), c.expected)
        << c.text << " / " << c.pattern;
    EXPECT_EQ(Position(BytePatternFinder(c.pattern).Find(Bytes(text), text.size()), text), c.expected)
        << c.text << " / " << c.pattern;
  }
}

TEST(FindBytesNoCase, StaysInsideTheRegion) {
  const std::string text = "0123--AB";
  // The match lies past the region's end: none, though the bytes are there in memory.
  EXPECT_EQ(FindBytesNoCase(Bytes(text), 7, "--AB"), nullptr);
  EXPECT_EQ(BytePatternFinder("--AB").Find(Bytes(text), 7), nullptr);
}

TEST(BytePatternFinder, AgreesWithTheRuleOnRandomInput) {
  // A small alphabet makes near-misses common; lengths cross the 16- and 64-byte blocks of the
  // filters, each of which must give the rule's answer.
  const std::string alphabet = "-aAbB\r\n@`";
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 200, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    std::string pattern(1 + random() % 5, ' ');
    for (char& c : pattern) c = alphabet[random() % alphabet.size()];
    const long expected = BruteForce(text, pattern);
    ASSERT_EQ(Position(FindBytesNoCase(Bytes(text), text.size(), pattern), text), expected)
        << "[" << text << "] [" << pattern << "]";
    const BytePatternFinder finder(pattern);
    ASSERT_EQ(Position(finder.Find(Bytes(text), text.size()), text), expected)
        << "[" << text << "] [" << pattern << "]";
    for (auto filter : {BytePatternFinder::Filter::kAvx2, BytePatternFinder::Filter::kSse2,
                        BytePatternFinder::Filter::kScalar})
      ASSERT_EQ(Position(finder.FindWith(filter, Bytes(text), text.size()), text), expected)
          << "[" << text << "] [" << pattern << "] filter " << static_cast<int>(filter);
  }
}

TEST(BytePatternFinder, AgreesWhenConfirmationsGetExpensive) {
  // Long patterns whose first and last bytes pass the filter everywhere make the search switch to its
  // linear form part-way; its answer must still be the rule's, first-byte case included.
  const size_t k = 300;
  const std::string dashes = std::string(k - 2, '-') + "a-";
  const std::string letters = std::string(k - 2, 'a') + "xa";
  const struct {
    std::string text;
    std::string pattern;
  } cases[] = {
      {std::string(20000, '-') + "A-", dashes},
      {std::string(20000, '-'), dashes},
      {std::string(20000, 'a') + "A" + std::string(k - 3, 'a') + "xa" + std::string(k - 2, 'a') + "xa", letters},
      {std::string(20000, 'a') + "A" + std::string(k - 3, 'a') + "xa", letters},
  };
  for (const auto& c : cases) {
    const long expected = BruteForce(c.text, c.pattern);
    for (auto filter : {BytePatternFinder::Filter::kAvx2, BytePatternFinder::Filter::kSse2,
                        BytePatternFinder::Filter::kScalar})
      EXPECT_EQ(Position(BytePatternFinder(c.pattern).FindWith(filter, Bytes(c.text), c.text.size()), c.text),
                expected);
    EXPECT_EQ(Position(FindBytesNoCase(Bytes(c.text), c.text.size(), c.pattern), c.text), expected);
  }
}

}  // namespace

}  // namespace zemra::upload
