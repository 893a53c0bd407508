// The registered components as a COM client meets them: creation by ProgID, the frame's interfaces
// (error information, connection points, the free-threaded marshaler, aggregation refused), names
// to DISPIDs with parameter positions, dispatch failures, and the library's unload answer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/com/com_ptr.h"
#include "windows_test_support.h"

namespace {

using zemra::com::CComPtr;
using zemra::com::GuidFromString;
using zemra::com::InterfaceDesc;
using zemra::com::MemberDesc;
using zemra::frame::kExportIdentity;
using zemra::frame::kMailComponentIdentity;

// Each TEST_P body runs once per entry of kTestedComponents. SetUp enters an apartment and turns
// the identity's class id text into m_clsid, the body creates the component through COM and
// compares its answers with the identity and member table, and TearDown leaves the apartment.
// CoCreateInstance and the ProgID lookups go through the registry, so the components must be
// registered first. The last two tests stand outside the fixture: one manages its own apartment,
// the other loads a DLL by path and calls its exports directly.
class ObjectFrameTest : public ::testing::TestWithParam<TestedComponent> {
 protected:
  void SetUp() override {
    // SUCCEEDED also accepts S_FALSE, the answer on a thread whose apartment is already set up;
    // that answer needs its CoUninitialize too.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    m_clsid = GuidFromString(GetParam().identity->clsid);
  }
  // The smart pointers are locals of the test body, so their references are gone before the
  // apartment closes here.
  void TearDown() override { CoUninitialize(); }
  CLSID m_clsid{};
};

TEST_P(ObjectFrameTest, BothProgIdsNameTheClass) {
  CLSID found{};
  ASSERT_EQ(CLSIDFromProgID(WideOf(GetParam().identity->progId).c_str(), &found), S_OK);
  EXPECT_EQ(found, m_clsid);
  ASSERT_EQ(CLSIDFromProgID(WideOf(GetParam().identity->versionIndependentProgId).c_str(), &found), S_OK);
  EXPECT_EQ(found, m_clsid);
}

TEST_P(ObjectFrameTest, FrameInterfaces) {
  CComPtr<IDispatch> object;
  ASSERT_EQ(CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
            S_OK);
  CComPtr<IUnknown> own;
  EXPECT_EQ(object->QueryInterface(*GetParam().desc->iid, reinterpret_cast<void**>(&own)), S_OK);

  CComPtr<ISupportErrorInfo> errorInfo;
  ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&errorInfo)), S_OK);
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(*GetParam().desc->iid), S_OK);
  // Only the component's own interface claims rich errors. A question about IDispatch, its base,
  // gets S_FALSE, which is a success code, so the exact value is compared.
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);

  CComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  CComPtr<IConnectionPoint> point;
  // The container interface is there but offers no connection points: a lookup fails and leaves
  // the pointer null, while the enumeration below succeeds and is empty.
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point.p, nullptr);
  CComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
  IConnectionPoint* next = nullptr;
  // Starts at a value Next cannot return for a request of one, so the 0 checked below must have
  // been written by the call.
  ULONG fetched = 7;
  EXPECT_EQ(points->Next(1, &next, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);

  CComPtr<IUnknown> marshal;
  HRESULT hr = object->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal));
  // Compares both directions: a component whose identity denies the marshaler must refuse
  // IMarshal, not merely be allowed to.
  EXPECT_EQ(SUCCEEDED(hr), GetParam().identity->aggregatesFreeThreadedMarshaler);
}

// An outer object that only gives out its own IUnknown.
class Outer final : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    *ppv = riid == IID_IUnknown ? this : nullptr;
    return *ppv != nullptr ? S_OK : E_NOINTERFACE;
  }
  // The counts are constants because the object lives on the test's stack: no number of releases
  // may delete it.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

TEST_P(ObjectFrameTest, AggregationOnlyForIUnknown) {
  Outer outer;
  IDispatch* refused = nullptr;
  // COM lets an aggregating caller ask only for IUnknown at creation, since the outer object needs
  // the inner one's own IUnknown to control its lifetime.
  EXPECT_EQ(CoCreateInstance(m_clsid, &outer, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&refused)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);
  // Declared after outer, so it is destroyed first and the inner object is released while its
  // outer still exists.
  CComPtr<IUnknown> inner;
  EXPECT_EQ(CoCreateInstance(m_clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&inner)),
            S_OK);
}

TEST_P(ObjectFrameTest, NamesGiveTheDispidsAndParameterPositions) {
  CComPtr<IDispatch> object;
  ASSERT_EQ(CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
            S_OK);
  const InterfaceDesc& desc = *GetParam().desc;
  for (UINT i = 0; i < desc.memberCount; ++i) {
    const MemberDesc& m = desc.members[i];
    if (m.kind == INVOKE_PROPERTYPUT) continue;  // same name and DISPID as its get
    // Entry 0 is the member, the rest its named parameters without the return value, which a
    // caller does not pass. A method with two inputs and a return value gives three names and
    // expects its DISPID, then 0 and 1.
    std::vector<std::wstring> names{m.name};
    for (SHORT p = 0; p < m.paramCount; ++p)
      if (m.params[p].name != nullptr && !(m.params[p].flags & PARAMFLAG_FRETVAL)) names.emplace_back(m.params[p].name);
    // Any case finds the member, as script does.
    for (auto& c : names[0]) c = static_cast<wchar_t>(towlower(c));
    std::vector<LPOLESTR> pointers;
    // Taken only once names has its final size, because a growing vector may move its strings and
    // leave these pointers dangling.
    for (auto& n : names) pointers.push_back(&n[0]);
    // The filler makes an id that the call leaves unwritten fail the comparisons below.
    std::vector<DISPID> ids(names.size(), 12345);
    ASSERT_EQ(object->GetIDsOfNames(IID_NULL, pointers.data(), static_cast<UINT>(pointers.size()), 0x409, ids.data()),
              S_OK)
        << "member " << i;
    EXPECT_EQ(ids[0], m.dispid) << "member " << i;
    for (size_t p = 1; p < ids.size(); ++p) EXPECT_EQ(ids[p], static_cast<DISPID>(p - 1)) << "member " << i;
  }
  LPOLESTR unknown = const_cast<LPOLESTR>(L"NoSuchMember");
  DISPID id = 0;
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &unknown, 1, 0x409, &id), DISP_E_UNKNOWNNAME);
  // The failing call must still write the id: it was 0 before and has to be DISPID_UNKNOWN, which
  // is -1, afterwards.
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST_P(ObjectFrameTest, DispatchFailures) {
  CComPtr<IDispatch> object;
  ASSERT_EQ(CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
            S_OK);
  // A component with page hooks is tested with the third entry of its table, the others with the
  // first. The member chosen must take fewer than twelve arguments for the count to be wrong.
  const MemberDesc& first = GetParam().desc->members[GetParam().identity->pageHooks ? 2 : 0];
  VARIANT args[12];
  for (auto& a : args) {
    VariantInit(&a);
    a.vt = VT_I4;  // coerces to every declared type, so only the count is wrong
    a.lVal = 1;
  }
  VARIANT result;
  VariantInit(&result);
  UINT argErr = 99;
  DISPPARAMS tooMany{args, nullptr, 12, 0};
  EXPECT_EQ(object->Invoke(first.dispid, IID_NULL, 0x409, DISPATCH_METHOD, &tooMany, &result, nullptr, &argErr),
            DISP_E_BADPARAMCOUNT);
  // The argument list is still too long, so this also fixes the order of the checks: an unknown
  // DISPID is reported ahead of a bad count. No table may use 999.
  EXPECT_EQ(object->Invoke(999, IID_NULL, 0x409, DISPATCH_METHOD, &tooMany, &result, nullptr, &argErr),
            DISP_E_MEMBERNOTFOUND);
  VariantClear(&result);
}

TEST(ExportDispatch, ATextThatIsNoNumberFailsItsCoercion) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  {
    // The inner block ends the object's life before CoUninitialize; at function scope the release
    // would come after it.
    CComPtr<IDispatch> object;
    ASSERT_EQ(CoCreateInstance(GuidFromString(kExportIdentity.clsid), nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    // The count has to be right for this member, otherwise the call would stop at
    // DISP_E_BADPARAMCOUNT and never reach the coercion.
    VARIANT args[7];
    for (auto& a : args) {
      VariantInit(&a);
      a.vt = VT_BSTR;
      a.bstrVal = SysAllocString(L"");
    }
    // The loop already stored a string here, which would leak if the pointer were simply
    // overwritten.
    SysFreeString(args[0].bstrVal);
    args[0].bstrVal = SysAllocString(L"seven");  // ProjectID, the last argument, comes first
    VARIANT result;
    VariantInit(&result);
    UINT argErr = 99;
    DISPPARAMS params{args, nullptr, 7, 0};
    EXPECT_EQ(object->Invoke(1, IID_NULL, 0x409, DISPATCH_METHOD, &params, &result, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);  // Wine's type information leaves argErr as it was; Windows points it at 0
    // Invoke leaves the arguments to its caller, so their strings are freed here.
    for (auto& a : args) VariantClear(&a);
  }
  CoUninitialize();
}

TEST(ComponentLibrary, CanUnloadOnlyWithoutObjectsOrLocks) {
  HMODULE library = LoadLibraryW((ProgramFolder() + L"ZEMRAMailComponent.dll").c_str());
  ASSERT_NE(library, nullptr);
  // The cast goes through void* because GCC can warn about a direct cast between unlike function
  // pointer types.
  auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllCanUnloadNow")));
  auto getClass = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
  ASSERT_NE(canUnload, nullptr);
  ASSERT_NE(getClass, nullptr);
  EXPECT_EQ(canUnload(), S_OK);
  IClassFactory* factory = nullptr;
  // An interface id serves as a class id that the library does not have.
  EXPECT_EQ(getClass(IID_IDispatch, IID_IClassFactory, reinterpret_cast<void**>(&factory)), CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(getClass(GuidFromString(kMailComponentIdentity.clsid), IID_IClassFactory,
                     reinterpret_cast<void**>(&factory)),
            S_OK);
  IUnknown* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  object->Release();
  // The factory is still held at this point, so S_OK shows that a reference to it does not count;
  // only live objects and server locks do.
  EXPECT_EQ(canUnload(), S_OK);
  factory->LockServer(TRUE);
  EXPECT_EQ(canUnload(), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(canUnload(), S_OK);
}

// googletest needs these suffixes to be unique and made of letters, digits and underscores, so the
// library names must be too.
std::string ComponentName(const testing::TestParamInfo<TestedComponent>& info) {
  return info.param.identity->library;
}

INSTANTIATE_TEST_SUITE_P(Components, ObjectFrameTest, testing::ValuesIn(kTestedComponents), ComponentName);

}  // namespace
