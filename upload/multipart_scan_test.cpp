// The multipart scan on bodies built in memory: item fields, header lines and their parameters, file content
// starting right after the blank line, parts without a blank line, and texts of any length.
#include "upload/multipart_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "upload/upload_test_support.h"

namespace zemra::upload {

namespace {

ItemTable Scan(const std::string& body, const std::string& delimiter = "--XYZ", size_t maxHeader = 65536) {
  ItemTable items;
  EXPECT_EQ(ScanMultipart(reinterpret_cast<const unsigned char*>(body.data()), body.size(), delimiter, maxHeader, &items),
            ScanResult::kComplete);
  return items;
}

// Returns the bytes a save of the item would write.
std::string SavedBytes(const std::string& body, const UploadItem& item) {
  return body.substr(item.ContentStart, item.ContentEnd - item.ContentStart - 2);
}

const std::string kForm = "Content-Disposition: form-data";

TEST(MultipartScan, SplitsTheTwoPartExample) {
  const std::string body = TwoPartBody();
  const ItemTable items = Scan(body);
  ASSERT_EQ(items.size(), 2u);

  EXPECT_EQ(items[0].Name, "a");
  EXPECT_EQ(items[0].Value, "hello\r\n");
  EXPECT_FALSE(items[0].FileName);
  EXPECT_EQ(items[0].FileSize, -1);
  EXPECT_FALSE(items[0].ContentType);
  EXPECT_FALSE(items[0].CharSet);
  EXPECT_EQ(items[0].EncType, "");
  EXPECT_EQ(items[0].HeaderStart, 5u);  // right after "--XYZ"
  EXPECT_EQ(body.substr(items[0].HeaderEnd, 4), "\r\n\r\n");

  EXPECT_EQ(items[1].Name, "f");
  EXPECT_EQ(items[1].FileName, "x.txt");
  EXPECT_EQ(items[1].ContentType, " text");
  EXPECT_EQ(items[1].ContentSubType, "plain");
  EXPECT_EQ(items[1].FileSize, 8);
  EXPECT_FALSE(items[1].Value);
  EXPECT_EQ(SavedBytes(body, items[1]), "FILEDATA");
  EXPECT_EQ(body.compare(items[1].ContentEnd, 5, "--XYZ"), 0);
}

TEST(MultipartScan, FileContentStartsRightAfterTheBlankLine) {
  // A file that begins with empty lines keeps them; its size is exact.
  const std::string content = "\r\n\r\nline3\r\n";
  const std::string body =
      Part("--XYZ", kForm + "; name=\"f\"; filename=\"a.txt\"", content) +
      Part("--XYZ", kForm + "; name=\"e\"; filename=\"e.bin\"", "") + "--XYZ--\r\n";
  const ItemTable items = Scan(body);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].FileSize, static_cast<int64_t>(content.size()));
  EXPECT_EQ(SavedBytes(body, items[0]), content);
  EXPECT_EQ(items[1].FileSize, 0);  // a selected file of zero bytes
  EXPECT_EQ(SavedBytes(body, items[1]), "");
}

TEST(MultipartScan, PlainValuesPassOverLeadingEmptyLines) {
  const std::string body = Part("--XYZ", kForm + "; name=\"empty\"", "") +
                           Part("--XYZ", kForm + "; name=\"lead\"", "\r\n\r\nv") +
                           Part("--XYZ", kForm + "; name=\"up\"; filename=\"\"", "") + "--XYZ--\r\n";
  const ItemTable items = Scan(body);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Value, "");  // an empty field gives an empty value, without CR LF
  EXPECT_EQ(items[1].Value, "v\r\n");
  // A file input left empty: no file name, so a plain value, and an empty one.
  EXPECT_FALSE(items[2].FileName);
  EXPECT_EQ(items[2].Value, "");
}

struct HeaderCase {
  std::string headers;
  std::string name;
  std::optional<std::string> fileName, type, subType, charSet;
  std::string encoding;
};

TEST(MultipartScan, ReadsHeaderLinesAndTheirParameters) {
  const HeaderCase cases[] = {
      {kForm + "; name=\"f\"; filename=\"C:\\t\\x.txt\"", "f", "x.txt", {}, {}, {}, ""},  // bare backslashes stay
      {kForm + "; name=\"f\"; filename=\"dir/a.txt\"", "f", "dir/a.txt", {}, {}, {}, ""},  // only backslashes cut
      {kForm + "; name=\"f\"; filename=\"C:\\dir\\\\\"", "f", "dir", {}, {}, {}, ""},
      // A quoted string keeps its semicolons; a backslash before a quote or a backslash escapes it.
      {kForm + "; name=\"ab;c\"", "ab;c", {}, {}, {}, {}, ""},
      {kForm + "; name=\"f\"; filename=\"a;b.txt\"", "f", "a;b.txt", {}, {}, {}, ""},
      {kForm + "; name=\"f\"; filename=\"say \\\"hi\\\"; x=y.txt\"", "f", "say \"hi\"; x=y.txt", {}, {}, {}, ""},
      {kForm + "; name=f; filename=plain.txt", "f", "plain.txt", {}, {}, {}, ""},  // tokens need no quotes
      {kForm + "; name=\"f\"; filename=\"a\"\r\nContent-Type: application", "f", "a", " application", {}, {}, ""},
      {kForm + "; name=\"f\"; filename=\"a\"\r\nContent-Type: image/gif/x", "f", "a", " image", "gif", {}, ""},
      {kForm + "; name=\"f\"; filename=\"a\"\r\nContent-Transfer-Encoding: binary\r\nCharset: utf-8", "f", "a", {},
       {}, " utf-8", " binary"},
      {kForm + "; name=\"f\"; filename=\"a\"\r\nCharset:", "f", "a", {}, {}, {}, ""},  // empty charset is none
      {kForm + "; name=\"t\"\r\nContent-Type: text/plain; CharSet=\"ISO-8859-2\"", "t", {}, " text", "plain",
       "ISO-8859-2", ""},
      // Header and parameter names in any letter case.
      {"content-disposition: form-data; NAME=\"n\"; Filename=\"a\"\r\ncontent-type: text/plain", "n", "a", " text",
       "plain", {}, ""},
      {"CONTENT-DISPOSITION : form-data; name=\"n\"\r\ncontent-transfer-encoding: 8bit", "n", {}, {}, {}, {}, " 8bit"},
      // Names come from Content-Disposition only, never from another header's parameters.
      {kForm + "; name=\"f\"; filename=\"a\"\r\nContent-Type: application/x; name=\"other\"", "f", "a",
       " application", "x", {}, ""},
      {kForm + "; filename*=utf-8''x.txt; name=\"f\"", "f", {}, {}, {}, {}, ""},  // filename* is not filename
      {kForm + ";\r\n name=\"folded\"", "folded", {}, {}, {}, {}, ""},
      {kForm + "; name=\"x\"\r\n" + kForm + "; name=\"y\"", "y", {}, {}, {}, {}, ""},  // a later line overwrites
      {kForm + "; name=\"unclosed", "unclosed", {}, {}, {}, {}, ""},
  };
  for (const HeaderCase& c : cases) {
    const std::string body = Part("--XYZ", c.headers, "data") + "--XYZ--\r\n";
    const ItemTable items = Scan(body);
    ASSERT_EQ(items.size(), 1u) << c.headers;
    EXPECT_EQ(items[0].Name, c.name) << c.headers;
    EXPECT_EQ(items[0].FileName, c.fileName) << c.headers;
    EXPECT_EQ(items[0].ContentType, c.type) << c.headers;
    EXPECT_EQ(items[0].ContentSubType, c.subType) << c.headers;
    EXPECT_EQ(items[0].CharSet, c.charSet) << c.headers;
    EXPECT_EQ(items[0].EncType, c.encoding) << c.headers;
  }
}

TEST(MultipartScan, KeepsBodyOrderAndDuplicateNames) {
  const std::string body = Part("--XYZ", kForm + "; name=\"n\"", "1") + Part("--XYZ", kForm + "; name=\"n\"", "2") +
                           "--XYZ--\r\n";
  const ItemTable items = Scan(body);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Value, "1\r\n");
  EXPECT_EQ(items[1].Value, "2\r\n");
}

TEST(MultipartScan, FindsDelimitersInEitherLetterCase) {
  const std::string body = TwoPartBody("--aab03x");
  EXPECT_EQ(Scan(body, "--AaB03x").size(), 2u);
}

TEST(MultipartScan, GivesNoItemsWithoutDelimiters) {
  EXPECT_TRUE(Scan("just some text\r\n\r\nwithout parts").empty());
  EXPECT_TRUE(Scan(TwoPartBody(), "--OTHER").empty());
  EXPECT_TRUE(Scan("").empty());
  EXPECT_TRUE(Scan("--XYZ\r\nname=\"a\"\r\n\r\nunterminated").empty());  // no second delimiter
}

TEST(MultipartScan, SkipsAPartWithoutABlankLine) {
  const std::string body = "--XYZ\r\n" + kForm + "; name=\"broken\"\r\nno blank line\r\n" +
                           Part("--XYZ", kForm + "; name=\"ok\"", "fine") + "--XYZ--\r\n";
  const ItemTable items = Scan(body);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Name, "ok");
  EXPECT_EQ(items[0].Value, "fine\r\n");
}

TEST(MultipartScan, TakesTextsAndBoundariesOfAnyLength) {
  const std::string delimiter = "--" + std::string(300, 'B') + "q";
  const std::string name(2000, 'n');
  const std::string fileName = std::string(600, 'd') + "\\" + std::string(700, 'f') + ".dat";
  const std::string type = std::string(400, 't') + "/" + std::string(300, 's');
  const std::string headers = kForm + "; name=\"" + name + "\"; filename=\"" + fileName + "\"\r\nContent-Type: " + type +
                              "\r\nX-Padding: " + std::string(5000, 'p');
  const std::string body = Part(delimiter, headers, "content") + delimiter + "--\r\n";
  const ItemTable items = Scan(body, delimiter);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Name, name);
  EXPECT_EQ(items[0].FileName, std::string(700, 'f') + ".dat");
  EXPECT_EQ(items[0].ContentType, " " + std::string(400, 't'));
  EXPECT_EQ(items[0].ContentSubType, std::string(300, 's'));
  EXPECT_EQ(SavedBytes(body, items[0]), "content");
}

TEST(MultipartScan, PassesOverAPartWhoseHeaderBlockIsTooLong) {
  const std::string header = kForm + "; name=\"long\"; filename=\"" + std::string(200, 'f') + "\"";
  const std::string body = Part("--XYZ", header, "content") + Part("--XYZ", kForm + "; name=\"ok\"", "fine") + "--XYZ--\r\n";
  // The header block runs from after the delimiter (its CR LF included) to the blank line.
  const size_t length = header.size() + 2;
  ASSERT_EQ(Scan(body, "--XYZ", length).size(), 2u);
  const ItemTable items = Scan(body, "--XYZ", length - 1);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Name, "ok");
}

TEST(MultipartScan, WritesControlCharactersOfAFileNameAsPercentEscapes) {
  const struct {
    const char* sent;
    const char* name;
  } cases[] = {
      {"a\nb.txt", "a%0Ab.txt"},
      {"a\rb.txt", "a%0Db.txt"},
      {"tab\there\x1b[31m.txt", "tab%09here%1B[31m.txt"},
      {"del\x7f.txt", "del%7F.txt"},
      {"100% sure.txt", "100% sure.txt"},  // a sent percent sign stays as it is
      {"C:\\docs\\n\x01.txt", "n%01.txt"},
  };
  for (const auto& c : cases) {
    const std::string headers = kForm + "; name=\"f\"; filename=\"" + c.sent + "\"\r\nContent-Type: text/plain";
    const ItemTable items = Scan(Part("--XYZ", headers, "x") + "--XYZ--\r\n");
    ASSERT_EQ(items.size(), 1u) << c.sent;
    EXPECT_EQ(items[0].FileName, c.name) << c.sent;
    EXPECT_EQ(items[0].ContentType, " text") << c.sent;  // the line after the name is still read
  }
}

TEST(MultipartScan, ShortBoundariesEndWithoutAnItemAfterTheClose) {
  // With "--" alone every "--" delimits; the scan must still end and never read past the body.
  for (const std::string delimiter : {"--", "--X"}) {
    const std::string body = Part(delimiter, kForm + "; name=\"a\"", "v") + delimiter + "--\r\n";
    const ItemTable items = Scan(body, delimiter);
    ASSERT_GE(items.size(), 1u) << delimiter;
    EXPECT_EQ(items[0].Name, "a") << delimiter;
    for (const UploadItem& item : items) EXPECT_LE(item.ContentEnd, body.size());
  }
}

}  // namespace

}  // namespace zemra::upload
