// The two-part example through the registered FileUpload component: every query answer, the saving
// methods, and the spool folder left empty, by name through `zemra call --request` and through the
// component's own interface.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "frame/definitions/interfaces.h"
#include "platform/asp/memory_context.h"
#include "platform/com/com_ptr.h"
#include "platform/com/creation.h"
#include "platform/com/utf.h"
#include "tests/support/process.h"

namespace {

using zemra::com::CComPtr;
using zemra::com::NarrowUtf16;
using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

using zemra::asp::MemoryScriptingContext;

// Sends one small multipart body, with a text field a and a file f, to the component and pins down
// what each call answers. Three tests work through child processes: SetUp registers the component
// in a registry file under the test's own folder, and later runs find it there because m_env gives
// each child the same paths. The last test loads the component into the test process instead, so
// it sets the same two variables in its own environment and plays the web server's part, from
// OnStartPage to OnEndPage.
const char kBody[] =
    "--XYZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nhello\r\n"
    "--XYZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"C:\\t\\x.txt\"\r\n"
    "Content-Type: text/plain\r\n\r\nFILEDATA\r\n--XYZ--\r\n";

class UploadComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(m_dir.File("spool"));
    std::filesystem::create_directory(m_dir.File("in"));
    m_env = {{"ZEMRA_REGISTRY", m_dir.File("registry.reg")}, {"ZEMRA_SPOOL_DIR", m_dir.File("spool")}};
    WriteFile(m_dir.File("body"), kBody);
    // Registration runs in a process of its own, so its result must reach the later calls through
    // the registry file. When it fails, the ASSERT makes gtest skip the test body.
    ProcessResult r = Zemra({"register", ZEMRA_TEST_UPLOAD_LIB});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // Takes args by value because the host program's path has to go in front as the command to run.
  ProcessResult Zemra(std::vector<std::string> args) {
    args.insert(args.begin(), ZEMRA_TEST_HOST);
    return RunProcess(args, m_env);
  }
  // zemra call with the example as a POST body; members separated by "--".
  ProcessResult Post(std::vector<std::string> members) {
    // The method is in lower case here and in capitals in the other tests, so both spellings have
    // to work. The header names the boundary XYZ; the delimiter lines in the body put two dashes
    // before it.
    std::vector<std::string> args = {"call",  "--json",  "--request", m_dir.File("body"),
                                     "--var", "REQUEST_METHOD=post", "--var",
                                     "CONTENT_TYPE=multipart/form-data; boundary=XYZ", "ZEMRA.FileUpload"};
    args.insert(args.end(), members.begin(), members.end());
    return Zemra(args);
  }
  TempDir m_dir;
  std::map<std::string, std::string> m_env;
};

}  // namespace

TEST_F(UploadComponent, AnswersEveryQueryByName) {
  // The names vary on purpose: "F" must find f and " a " must find a, so case and outer blanks
  // don't count in a lookup.
  ProcessResult r = Post({"GetItemCount",     "--", "GetValue",      "a",  "--", "GetValue",     "f", "--",
                          "GetFileName",      "F",  "--",            "GetFileType", "f", "--",    "GetFileSize",
                          "f",                "--", "GetContentType", "f", "--",   "GetContentSubType", "f",
                          "--",               "GetEncType", "f",     "--", "GetCharSet", "a", "--", "GetCharSet",
                          "f",                "--", "GetFileSize",   "a",  "--", "GetValue", " a ", "--",
                          "GetFilePath",      "f",  "--",            "GetFileName", "nothing"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[2,\"hello\\r\\n\",null,\"x.txt\",\"txt\",8,\" text\",\"plain\",\"\",\"Us_Ascci\",\"Us_Ascci\",-1,"
            "\"hello\\r\\n\",null,null]\n");
  EXPECT_TRUE(std::filesystem::is_empty(m_dir.File("spool")));  // the spool file went with the scan
}

TEST_F(UploadComponent, SavesFilesByName) {
  const std::string target = m_dir.File("saved.txt");
  ProcessResult r = Post({"SaveFileAs", "f", target, "--", "SaveFileAs", "f", target, "--", "CheckAndSaveFileAs",
                          "f", target, "--", "CheckAndSaveFileAs", "nothing", target, "--", "SaveFileAs", "a",
                          m_dir.File("value.txt"), "--", "SaveFileIn", "f", m_dir.File("in"), "--",
                          "CheckAndSaveFileIn", "f", m_dir.File("in"), "--", "CheckAndSaveFileIn", "nothing",
                          m_dir.File("in")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Here 1 means saved, 2 that the destination was already there, and 0 that nothing was saved.
  // The fourth call names no item of the form but still gets 2, because the target exists; its
  // counterpart for a folder, the last call, gets 0.
  EXPECT_EQ(r.out, "[1,1,2,2,0,1,2,0]\n");
  EXPECT_EQ(ReadFile(target), "FILEDATA");
  EXPECT_EQ(ReadFile(m_dir.File("in/x.txt")), "FILEDATA");
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("value.txt")));
}

TEST_F(UploadComponent, GetOrEmptyBodyHoldsNoUpload) {
  // The first round is a GET, the second a POST without body or content type. Both must answer
  // like a form with no items instead of failing.
  for (const std::vector<std::string>& vars :
       {std::vector<std::string>{"--var", "REQUEST_METHOD=GET"}, std::vector<std::string>{"--var", "REQUEST_METHOD=POST"}}) {
    std::vector<std::string> args = {"call", "--json"};
    args.insert(args.end(), vars.begin(), vars.end());
    for (const char* m : {"ZEMRA.FileUpload", "GetItemCount", "--", "GetValue", "a", "--", "GetFileSize", "f"})
      args.push_back(m);
    ProcessResult r = Zemra(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[0,null,-1]\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(m_dir.File("spool")));
}

// The same component through its method table, as a web server's page calls it.
TEST_F(UploadComponent, WorksThroughItsOwnInterface) {
  setenv("ZEMRA_REGISTRY", m_dir.File("registry.reg").c_str(), 1);
  setenv("ZEMRA_SPOOL_DIR", m_dir.File("spool").c_str(), 1);
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgIDA("ZEMRA.FileUpload.1", &clsid), S_OK);
  CComPtr<IFileUpload> upload;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IFileUpload, reinterpret_cast<void**>(&upload)),
            S_OK);
  auto* page = new MemoryScriptingContext;
  page->Request()->SetServerVariable("REQUEST_METHOD", "POST");
  page->Request()->SetServerVariable("CONTENT_TYPE", "multipart/form-data; boundary=XYZ");
  page->Request()->SetBody(kBody);
  ASSERT_EQ(upload->OnStartPage(page), S_OK);
  // The component must ask for the whole body in a single read. The 1 taken off is the array's
  // closing NUL, which is not part of the body.
  EXPECT_EQ(page->Request()->ReadsAsked(), std::vector<long>{static_cast<long>(sizeof kBody - 1)});
  INT count = 0;
  ASSERT_EQ(upload->GetItemCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  std::u16string wideName = u"f";
  BSTR name = SysAllocString(wideName.c_str());
  BSTR fileName = nullptr;
  ASSERT_EQ(upload->GetFileName(name, &fileName), S_OK);
  EXPECT_EQ(NarrowUtf16(fileName, SysStringLen(fileName)), "x.txt");
  // Starts as a non-null dummy, so the null check below passes only if GetValue really writes its
  // out parameter.
  BSTR value = reinterpret_cast<BSTR>(0x1);
  ASSERT_EQ(upload->GetValue(name, &value), S_OK);
  EXPECT_EQ(value, nullptr);  // a file has no value: a null text, not an empty one
  SysFreeString(fileName);
  SysFreeString(name);
  EXPECT_EQ(upload->OnEndPage(), S_OK);
  ASSERT_EQ(upload->GetItemCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  // After OnEndPage only the context's own reference to the request may be left; a higher count
  // would mean that the component still holds it.
  EXPECT_EQ(page->Request()->RefCount(), 1u);
  page->Release();
}
