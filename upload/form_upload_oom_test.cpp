// Start when memory runs out: every allocation of one upload is made to fail in turn, and each
// outcome must be a clean 1 (or 0 once nothing fails) with the items made so far and the spool file
// left as the failure table says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "upload/form_upload.h"
#include "upload/upload_test_support.h"

namespace {

long g_allocationsLeft = -1;  // -1: never fail

}  // namespace

// free() on what this operator new returned is right: it came from malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
  if (g_allocationsLeft == 0) throw std::bad_alloc();
  if (g_allocationsLeft > 0) --g_allocationsLeft;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace zemra::upload {
namespace {

TEST(FormUploadOutOfMemory, EveryFailedAllocationGivesOneAndKeepsEarlierItems) {
  const std::string body = TwoPartBody() + Part("--XYZ", "Content-Disposition: form-data; name=\"" +
                                                             std::string(64, 'n') + "\"", std::string(64, 'v')) +
                           "--XYZ--\r\n";
  TempSpoolDir spool;
  bool succeeded = false;
  int partialScans = 0;
  for (long failAt = 0; !succeeded && failAt < 10000; ++failAt) {
    FakeRequest request("POST", "multipart/form-data; boundary=XYZ", body);
    FormUpload upload;
    g_allocationsLeft = failAt;
    const int result = upload.Start(request);
    g_allocationsLeft = -1;

    ASSERT_TRUE(result == 0 || result == 1) << failAt;
    succeeded = result == 0;
    const std::set<std::string> left = spool.Entries();
    if (succeeded) {
      EXPECT_EQ(upload.GetItemCount(), 3) << failAt;
      EXPECT_TRUE(left.empty()) << failAt;
    } else {
      ASSERT_LE(upload.GetItemCount(), 2) << failAt;
      // The items kept are exactly the first ones, complete.
      if (upload.GetItemCount() >= 1) {
        EXPECT_EQ(upload.GetValue("a"), "hello\r\n") << failAt;
        partialScans++;
      }
      if (upload.GetItemCount() == 2) {
        EXPECT_EQ(upload.GetFileSize("f"), 8) << failAt;
      }
      // A spool file, once made, stays for inspection; cleared here so the next round starts at 1.
      for (const std::string& name : left) ::unlink((spool.m_path + "/" + name).c_str());
      ASSERT_LE(left.size(), 1u) << failAt;
    }
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GT(partialScans, 0);  // some failures fell inside the scan, after items were made
}

}  // namespace

}  // namespace zemra::upload
