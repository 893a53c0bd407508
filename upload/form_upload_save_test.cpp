// The queries and saving methods after a real Start: answers for files, plain values and missing
// names, the name matching, and what each saving method writes and returns.
#include "upload/form_upload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "upload/upload_test_support.h"

namespace {

using Text = std::optional<std::string>;

// A started upload over `body` (delimiter --XYZ) whose spool folder doubles as a place to save into.
class StartedUpload : public ::testing::Test {
 protected:
  void StartWith(const std::string& body) {
    FakeRequest request("POST", "multipart/form-data; boundary=XYZ", body);
    ASSERT_EQ(m_upload.Start(request), 0);
  }
  std::string In(const std::string& name) const { return m_folder.m_path + "/" + name; }

  TempSpoolDir m_folder;
  FormUpload m_upload;
};

std::string FilePart(const std::string& field, const std::string& sentName, const std::string& content) {
  return Part("--XYZ", "Content-Disposition: form-data; name=\"" + field + "\"; filename=\"" + sentName + "\"",
              content);
}

TEST_F(StartedUpload, AnswersQueriesOnTheTwoPartExample) {
  StartWith(TwoPartBody());
  EXPECT_EQ(m_upload.GetItemCount(), 2);
  EXPECT_EQ(m_upload.GetValue("a"), Text("hello\r\n"));
  EXPECT_EQ(m_upload.GetValue("f"), Text());
  EXPECT_EQ(m_upload.GetFileName("F"), Text("x.txt"));
  EXPECT_EQ(m_upload.GetFileName("a"), Text());
  EXPECT_EQ(m_upload.GetFileType("f"), Text("txt"));
  EXPECT_EQ(m_upload.GetFileSize("f"), 8);
  EXPECT_EQ(m_upload.GetFileSize("a"), -1);
  EXPECT_EQ(m_upload.GetContentType("f"), Text(" text"));
  EXPECT_EQ(m_upload.GetContentType("a"), Text());
  EXPECT_EQ(m_upload.GetContentSubType("f"), Text("plain"));
  EXPECT_EQ(m_upload.GetEncType("f"), Text(""));
  EXPECT_EQ(m_upload.GetEncType("a"), Text());
  EXPECT_EQ(m_upload.GetCharSet("a"), Text("Us_Ascci"));
  EXPECT_EQ(m_upload.GetCharSet("f"), Text("Us_Ascci"));
  EXPECT_EQ(m_upload.GetFilePath("f"), Text());
  EXPECT_EQ(m_upload.GetValue(" a "), Text("hello\r\n"));  // blanks at the ends and case do not count
  EXPECT_EQ(m_upload.GetValue("\tA\r\n"), Text("hello\r\n"));
  for (const std::string missing : {"b", "", "a b"}) {
    EXPECT_EQ(m_upload.GetValue(missing), Text()) << missing;
    EXPECT_EQ(m_upload.GetCharSet(missing), Text()) << missing;
    EXPECT_EQ(m_upload.GetFileSize(missing), -1) << missing;
    EXPECT_EQ(m_upload.GetFileType(missing), Text()) << missing;
  }
}

TEST_F(StartedUpload, GivesFileTypesAndValuesAsText) {
  StartWith(FilePart("t1", "archive.tar.gz", "x") + FilePart("t2", "README", "x") + FilePart("t3", "name.", "x") +
            Part("--XYZ", "Content-Disposition: form-data; name=\"z\"", std::string("ab\0cd", 5)) + "--XYZ--\r\n");
  EXPECT_EQ(m_upload.GetFileType("t1"), Text("gz"));
  EXPECT_EQ(m_upload.GetFileType("t2"), Text("README"));
  EXPECT_EQ(m_upload.GetFileType("t3"), Text(""));
  EXPECT_EQ(m_upload.GetValue("z"), Text("ab"));  // a value reads as text up to its first zero byte
}

TEST_F(StartedUpload, SaveFileAsWritesAndOverwrites) {
  StartWith(TwoPartBody());
  const std::string path = In("saved.bin");
  EXPECT_EQ(m_upload.SaveFileAs("f", path), 1);
  EXPECT_EQ(ReadFileText(path), "FILEDATA");
  m_folder.Put("saved.bin", "something much longer than the file");
  EXPECT_EQ(m_upload.SaveFileAs("f", path), 1);
  EXPECT_EQ(ReadFileText(path), "FILEDATA");
  m_folder.Put("saved.bin", "keep");
  EXPECT_EQ(m_upload.CheckAndSaveFileAs("f", path), 2);
  EXPECT_EQ(ReadFileText(path), "keep");
  EXPECT_EQ(m_upload.CheckAndSaveFileAs("nobody", path), 2);  // tested before the lookup
  EXPECT_EQ(m_upload.CheckAndSaveFileAs("f", In("fresh.bin")), 1);
  EXPECT_EQ(ReadFileText(In("fresh.bin")), "FILEDATA");
}

TEST_F(StartedUpload, SavesNothingForPlainValuesOrMissingNames) {
  StartWith(TwoPartBody());
  EXPECT_EQ(m_upload.SaveFileAs("a", In("plain")), 0);
  EXPECT_EQ(m_upload.SaveFileAs("nobody", In("plain")), 0);
  EXPECT_EQ(m_upload.CheckAndSaveFileAs("a", In("plain")), 0);
  EXPECT_EQ(m_upload.SaveFileIn("a", m_folder.m_path), 0);
  EXPECT_EQ(m_upload.CheckAndSaveFileIn("nobody", m_folder.m_path), 0);
  m_folder.Put("a");
  EXPECT_EQ(m_upload.CheckAndSaveFileIn("a", m_folder.m_path), 0);  // a plain value, whatever is there
  EXPECT_EQ(m_folder.Entries(), std::set<std::string>{"a"});
}

TEST_F(StartedUpload, SaveFileInLandsDirectlyInTheFolder) {
  StartWith(TwoPartBody() + FilePart("d", "dir/a.txt", "AAA") + FilePart("up", "../../up.txt", "UP") +
            FilePart("dots", "..", "D") + "--XYZ--\r\n");
  EXPECT_EQ(m_upload.SaveFileIn("f", m_folder.m_path), 1);
  EXPECT_EQ(ReadFileText(In("x.txt")), "FILEDATA");
  EXPECT_EQ(m_upload.SaveFileIn("f", m_folder.m_path + "/"), 1);  // "//" names the same file
  EXPECT_EQ(m_upload.GetFileName("d"), Text("dir/a.txt"));
  EXPECT_EQ(m_upload.SaveFileIn("d", m_folder.m_path), 1);
  EXPECT_EQ(ReadFileText(In("a.txt")), "AAA");
  EXPECT_EQ(m_upload.SaveFileIn("up", m_folder.m_path + "/x.txt"), 0);  // not a folder
  const std::string sub = In("sub");
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  EXPECT_EQ(m_upload.SaveFileIn("up", sub), 1);
  EXPECT_EQ(ReadFileText(sub + "/up.txt"), "UP");
  EXPECT_EQ(m_upload.SaveFileIn("dots", sub), 0);
  EXPECT_EQ(m_folder.Entries(), (std::set<std::string>{"a.txt", "sub", "x.txt"}));
}

TEST_F(StartedUpload, CheckAndSaveFileInTestsTheJoinedPath) {
  StartWith(TwoPartBody());
  m_folder.Put("x.txt", "old");
  EXPECT_EQ(m_upload.CheckAndSaveFileIn("f", m_folder.m_path), 2);
  EXPECT_EQ(ReadFileText(In("x.txt")), "old");
  ASSERT_EQ(unlink(In("x.txt").c_str()), 0);
  EXPECT_EQ(m_upload.CheckAndSaveFileIn("f", m_folder.m_path), 1);
  EXPECT_EQ(ReadFileText(In("x.txt")), "FILEDATA");
  EXPECT_EQ(m_upload.CheckAndSaveFileIn("f", In("missing-folder")), 0);
}

TEST_F(StartedUpload, SavesAnEmptyFileAndReportsFailedWrites) {
  StartWith(FilePart("e", "empty.txt", "") + FilePart("f", "f.txt", "FILEDATA") + "--XYZ--\r\n");
  EXPECT_EQ(m_upload.GetFileSize("e"), 0);
  EXPECT_EQ(m_upload.SaveFileAs("e", In("e")), 1);
  EXPECT_EQ(ReadFileText(In("e")), "");
  EXPECT_EQ(m_upload.SaveFileAs("f", In("no/such/folder")), 0);
  struct stat info {};
  if (stat("/dev/full", &info) == 0) {
    EXPECT_EQ(m_upload.SaveFileAs("f", "/dev/full"), 0);  // a full disk is not a success
  }
}

TEST(FormUploadQueries, GiveNotFoundAnswersWithoutAnUpload) {
  FormUpload upload;
  EXPECT_EQ(upload.GetItemCount(), 0);
  EXPECT_EQ(upload.GetValue("a"), Text());
  EXPECT_EQ(upload.GetCharSet("a"), Text());
  EXPECT_EQ(upload.GetFileSize("a"), -1);
  EXPECT_EQ(upload.SaveFileAs("a", "/nonexistent/x"), 0);
  EXPECT_EQ(upload.CheckAndSaveFileIn("a", "/tmp"), 0);
}

}  // namespace
