// The per-thread error object: what a callee leaves is read once by a caller on the same thread,
// never by another thread, and a cleared slot reads as none.
#include "platform/com/error_info.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace zemra::com {

namespace {

// A new error object with that description and help context, handed to SetErrorInfo.
void Leave(const char16_t* description, DWORD context) {
  CComPtr<ICreateErrorInfo> created;
  ASSERT_EQ(S_OK, CreateErrorInfo(&created));
  ASSERT_EQ(S_OK, created->SetSource(const_cast<LPOLESTR>(u"ZEMRA.Test")));
  ASSERT_EQ(S_OK, created->SetDescription(const_cast<LPOLESTR>(description)));
  ASSERT_EQ(S_OK, created->SetHelpContext(context));
  CComPtr<IErrorInfo> info;
  ASSERT_EQ(S_OK, created.QueryInterface(IID_IErrorInfo, &info.p));
  ASSERT_EQ(S_OK, SetErrorInfo(0, info));
}

std::u16string Description(IErrorInfo* info) {
  CComBSTR text;
  EXPECT_EQ(S_OK, info->GetDescription(&text));
  return std::u16string(text.m_str, text.Length());
}

}  // namespace

TEST(ErrorInfo, IsReadOnceOnTheThreadThatLeftIt) {
  CComPtr<IErrorInfo> none;
  EXPECT_EQ(S_FALSE, GetErrorInfo(0, &none));
  EXPECT_EQ(nullptr, none.p);

  Leave(u"first", 3);
  Leave(u"step: the reason", 2);  // replaces the first
  std::thread other([] {
    CComPtr<IErrorInfo> seen;
    EXPECT_EQ(S_FALSE, GetErrorInfo(0, &seen));
  });
  other.join();

  CComPtr<IErrorInfo> info;
  ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
  ASSERT_NE(nullptr, info.p);
  EXPECT_EQ(u"step: the reason", Description(info));
  CComBSTR source;
  EXPECT_EQ(S_OK, info->GetSource(&source));
  EXPECT_EQ(u"ZEMRA.Test", std::u16string(source.m_str, source.Length()));
  DWORD context = 0;
  EXPECT_EQ(S_OK, info->GetHelpContext(&context));
  EXPECT_EQ(2u, context);

  CComPtr<IErrorInfo> again;
  EXPECT_EQ(S_FALSE, GetErrorInfo(0, &again));  // taken: the slot is empty

  Leave(u"cleared", 1);
  EXPECT_EQ(S_OK, SetErrorInfo(0, nullptr));
  EXPECT_EQ(S_FALSE, GetErrorInfo(0, &again));
}

TEST(ErrorInfo, AnswersOnlyItsOwnInterfaces) {
  CComPtr<ICreateErrorInfo> created;
  ASSERT_EQ(S_OK, CreateErrorInfo(&created));
  CComPtr<IDispatch> dispatch;
  EXPECT_EQ(E_NOINTERFACE, created.QueryInterface(IID_IDispatch, &dispatch.p));
  EXPECT_EQ(nullptr, dispatch.p);
  CComPtr<IUnknown> unknown;
  EXPECT_EQ(S_OK, created.QueryInterface(IID_IUnknown, &unknown.p));
  // A null description reads back as the empty text, as the platform's does.
  EXPECT_EQ(S_OK, created->SetDescription(nullptr));
  CComPtr<IErrorInfo> info;
  ASSERT_EQ(S_OK, created.QueryInterface(IID_IErrorInfo, &info.p));
  EXPECT_EQ(u"", Description(info));
}

}  // namespace zemra::com
