// The page objects' interfaces as this tree declares them against the SDK's own declaration of
// the web server's interfaces: the same identifiers, every member at the same vtable slot, with
// the same signature (checked when this file compiles).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "platform/asp/page_objects.h"

// The SDK's declarations, kept apart from ours: its interfaces in namespace sdk, its identifiers as
// constants named sdk_IID_... so that neither meets the ones the tree defines.
#undef DEFINE_GUID
// The name is pasted, not expanded, so DEFINE_GUID(IID_IRequest, ...) defines sdk_IID_IRequest. As
// a constexpr it has its value here and needs no library at link time. The macro stays redefined
// for the rest of the file, so a header that uses DEFINE_GUID in the usual way belongs above this
// point.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  constexpr GUID sdk_##name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};
namespace sdk {
// Declared first, so that the header's own forward declarations name these and not ours.
struct IStringList;
struct IRequestDictionary;
struct IRequest;
struct IReadCookie;
struct IWriteCookie;
struct IResponse;
struct IVariantDictionary;
struct ISessionObject;
struct IApplicationObject;
struct IASPError;
struct IServer;
struct IScriptingContext;
#include <asptlb.h>
}  // namespace sdk

namespace {

// Our interface types mapped to the SDK's, through pointers and member function pointers.
template <class T> struct Sdk { using type = T; };
// Strips one pointer at a time and puts it back: IRequest** goes through IRequest* to IRequest,
// then comes back as sdk::IRequest**. A type with no mapping, such as VARIANT or a number, stays
// itself.
template <class T> struct Sdk<T*> { using type = typename Sdk<T>::type*; };
// Each mapping must stand before the first use of Sdk for that interface, since a specialization
// may not follow an instantiation. An interface used in a slot entry without a mapping keeps the
// tree's type and fails the signature check.
#define ZEMRA_SDK_TYPE(I) template <> struct Sdk<::I> { using type = sdk::I; };
ZEMRA_SDK_TYPE(IStringList)
ZEMRA_SDK_TYPE(IRequestDictionary)
ZEMRA_SDK_TYPE(IRequest)
ZEMRA_SDK_TYPE(IReadCookie)
ZEMRA_SDK_TYPE(IWriteCookie)
ZEMRA_SDK_TYPE(IResponse)
ZEMRA_SDK_TYPE(IVariantDictionary)
ZEMRA_SDK_TYPE(ISessionObject)
ZEMRA_SDK_TYPE(IApplicationObject)
ZEMRA_SDK_TYPE(IASPError)
ZEMRA_SDK_TYPE(IServer)
ZEMRA_SDK_TYPE(IScriptingContext)
template <class M> struct SdkMember;
// Rewrites the class and each parameter but leaves the return type alone. A member of
// IScriptingContext taking IRequest** becomes one of sdk::IScriptingContext taking
// sdk::IRequest**. The primary template has no definition, so a member of another form, such as a
// const one, does not compile.
template <class R, class C, class... A>
struct SdkMember<R (STDMETHODCALLTYPE C::*)(A...)> {
  using type = R (STDMETHODCALLTYPE Sdk<C>::type::*)(typename Sdk<A>::type...);
};

// The vtable offset that a pointer to a virtual member holds (the C++ ABI the compiler follows
// stores it plus one).
template <class M>
std::ptrdiff_t SlotOf(M member) {
  // Mirrors the two words of a member pointer. Only the first is used; the adjustment is there to
  // make the sizes match.
  struct {
    std::ptrdiff_t pointer, adjust;
  } raw;
  // Stops the build under an ABI with member pointers of another size, as with Microsoft's
  // compiler for a class with single inheritance, where the copy below would read the wrong bytes.
  static_assert(sizeof raw == sizeof member);
  // A member pointer cannot be cast to an integer, so its bytes are copied.
  std::memcpy(&raw, &member, sizeof raw);
  // With 8-byte pointers slot 7 is stored as 7 * 8 + 1 = 57, and (57 - 1) / 8 gives 7 again. This
  // holds for virtual members only: for others the first word is the function's address. The cast
  // keeps the division signed.
  return (raw.pointer - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// One member's position in both declarations, counted from zero with IUnknown's three slots first.
struct Slot {
  const char* name;
  std::ptrdiff_t ours, theirs;
};

// The lambda, called on the spot, lets a static_assert stand inside an array initializer.
// Signatures are thus compared at compile time, while the slot numbers are left for the test to
// compare. A member missing from either declaration does not compile.
#define ZEMRA_SLOT(I, m)                                                                             \
  [] {                                                                                               \
    static_assert(std::is_same_v<SdkMember<decltype(&::I::m)>::type, decltype(&sdk::I::m)>, #I "::" #m); \
    return Slot{#I "::" #m, SlotOf(&::I::m), SlotOf(&sdk::I::m)};                                    \
  }()

// Only members listed here are checked, so one added to the tree's interfaces needs an entry too.
// The order of entries does not matter, as each is compared by itself.
const Slot kSlots[] = {
    ZEMRA_SLOT(IStringList, get_Item), ZEMRA_SLOT(IStringList, get_Count), ZEMRA_SLOT(IStringList, get__NewEnum),
    ZEMRA_SLOT(IRequestDictionary, get_Item), ZEMRA_SLOT(IRequestDictionary, get__NewEnum),
    ZEMRA_SLOT(IRequestDictionary, get_Count), ZEMRA_SLOT(IRequestDictionary, get_Key),
    ZEMRA_SLOT(IRequest, get_Item), ZEMRA_SLOT(IRequest, get_QueryString), ZEMRA_SLOT(IRequest, get_Form),
    ZEMRA_SLOT(IRequest, get_Body), ZEMRA_SLOT(IRequest, get_ServerVariables),
    ZEMRA_SLOT(IRequest, get_ClientCertificate), ZEMRA_SLOT(IRequest, get_Cookies),
    ZEMRA_SLOT(IRequest, get_TotalBytes), ZEMRA_SLOT(IRequest, BinaryRead),
    ZEMRA_SLOT(IReadCookie, get_Item), ZEMRA_SLOT(IReadCookie, get_HasKeys), ZEMRA_SLOT(IReadCookie, get__NewEnum),
    ZEMRA_SLOT(IReadCookie, get_Count), ZEMRA_SLOT(IReadCookie, get_Key),
    ZEMRA_SLOT(IWriteCookie, put_Item), ZEMRA_SLOT(IWriteCookie, put_Expires), ZEMRA_SLOT(IWriteCookie, put_Domain),
    ZEMRA_SLOT(IWriteCookie, put_Path), ZEMRA_SLOT(IWriteCookie, put_Secure), ZEMRA_SLOT(IWriteCookie, get_HasKeys),
    ZEMRA_SLOT(IWriteCookie, get__NewEnum),
    ZEMRA_SLOT(IResponse, get_Buffer), ZEMRA_SLOT(IResponse, put_Buffer), ZEMRA_SLOT(IResponse, get_ContentType),
    ZEMRA_SLOT(IResponse, put_ContentType), ZEMRA_SLOT(IResponse, get_Expires), ZEMRA_SLOT(IResponse, put_Expires),
    ZEMRA_SLOT(IResponse, get_ExpiresAbsolute), ZEMRA_SLOT(IResponse, put_ExpiresAbsolute),
    ZEMRA_SLOT(IResponse, get_Cookies), ZEMRA_SLOT(IResponse, get_Status), ZEMRA_SLOT(IResponse, put_Status),
    ZEMRA_SLOT(IResponse, Add), ZEMRA_SLOT(IResponse, AddHeader), ZEMRA_SLOT(IResponse, AppendToLog),
    ZEMRA_SLOT(IResponse, BinaryWrite), ZEMRA_SLOT(IResponse, Clear), ZEMRA_SLOT(IResponse, End),
    ZEMRA_SLOT(IResponse, Flush), ZEMRA_SLOT(IResponse, Redirect), ZEMRA_SLOT(IResponse, Write),
    ZEMRA_SLOT(IResponse, WriteBlock), ZEMRA_SLOT(IResponse, IsClientConnected), ZEMRA_SLOT(IResponse, get_CharSet),
    ZEMRA_SLOT(IResponse, put_CharSet), ZEMRA_SLOT(IResponse, Pics), ZEMRA_SLOT(IResponse, get_CacheControl),
    ZEMRA_SLOT(IResponse, put_CacheControl),
    ZEMRA_SLOT(IVariantDictionary, get_Item), ZEMRA_SLOT(IVariantDictionary, put_Item),
    ZEMRA_SLOT(IVariantDictionary, putref_Item), ZEMRA_SLOT(IVariantDictionary, get_Key),
    ZEMRA_SLOT(IVariantDictionary, get_Count), ZEMRA_SLOT(IVariantDictionary, get__NewEnum),
    ZEMRA_SLOT(IVariantDictionary, Remove), ZEMRA_SLOT(IVariantDictionary, RemoveAll),
    ZEMRA_SLOT(ISessionObject, get_SessionID), ZEMRA_SLOT(ISessionObject, get_Value),
    ZEMRA_SLOT(ISessionObject, put_Value), ZEMRA_SLOT(ISessionObject, putref_Value),
    ZEMRA_SLOT(ISessionObject, get_Timeout), ZEMRA_SLOT(ISessionObject, put_Timeout), ZEMRA_SLOT(ISessionObject, Abandon),
    ZEMRA_SLOT(ISessionObject, get_CodePage), ZEMRA_SLOT(ISessionObject, put_CodePage),
    ZEMRA_SLOT(ISessionObject, get_LCID), ZEMRA_SLOT(ISessionObject, put_LCID),
    ZEMRA_SLOT(ISessionObject, get_StaticObjects), ZEMRA_SLOT(ISessionObject, get_Contents),
    ZEMRA_SLOT(IApplicationObject, get_Value), ZEMRA_SLOT(IApplicationObject, put_Value),
    ZEMRA_SLOT(IApplicationObject, putref_Value), ZEMRA_SLOT(IApplicationObject, Lock),
    ZEMRA_SLOT(IApplicationObject, UnLock), ZEMRA_SLOT(IApplicationObject, get_StaticObjects),
    ZEMRA_SLOT(IApplicationObject, get_Contents),
    ZEMRA_SLOT(IASPError, get_ASPCode), ZEMRA_SLOT(IASPError, get_Number), ZEMRA_SLOT(IASPError, get_Category),
    ZEMRA_SLOT(IASPError, get_File), ZEMRA_SLOT(IASPError, get_Line), ZEMRA_SLOT(IASPError, get_Description),
    ZEMRA_SLOT(IASPError, get_ASPDescription), ZEMRA_SLOT(IASPError, get_Column), ZEMRA_SLOT(IASPError, get_Source),
    ZEMRA_SLOT(IServer, get_ScriptTimeout), ZEMRA_SLOT(IServer, put_ScriptTimeout), ZEMRA_SLOT(IServer, CreateObject),
    ZEMRA_SLOT(IServer, HTMLEncode), ZEMRA_SLOT(IServer, MapPath), ZEMRA_SLOT(IServer, URLEncode),
    ZEMRA_SLOT(IServer, URLPathEncode), ZEMRA_SLOT(IServer, Execute), ZEMRA_SLOT(IServer, Transfer),
    ZEMRA_SLOT(IServer, GetLastError),
    ZEMRA_SLOT(IScriptingContext, get_Request), ZEMRA_SLOT(IScriptingContext, get_Response),
    ZEMRA_SLOT(IScriptingContext, get_Server), ZEMRA_SLOT(IScriptingContext, get_Session),
    ZEMRA_SLOT(IScriptingContext, get_Application),
};

// Catches what the signature check cannot: two members of the same signature in swapped places.
// The fixed 7 at the end also guards SlotOf itself, since a misreading common to both sides would
// still compare equal.
TEST(PageObjectLayout, EveryMemberAtTheSdksSlot) {
  // EXPECT lets the loop go on, so one run names every misplaced member. A member left out shifts
  // all those after it, so look first at the lowest slot reported.
  for (const Slot& slot : kSlots) EXPECT_EQ(slot.ours, slot.theirs) << slot.name;
  // The first member of each follows IDispatch's seven slots.
  EXPECT_EQ(SlotOf(&::IScriptingContext::get_Request), 7);
}

// Separate from the layout because an interface can match slot for slot and still carry a wrong
// identifier, with which QueryInterface would ask for something else.
TEST(PageObjectLayout, TheSdksIdentifiers) {
  struct {
    const char* name;
    const IID& ours;
    const GUID& theirs;
  } const kIds[] = {
      {"IStringList", IID_IStringList, sdk::sdk_IID_IStringList},
      {"IRequestDictionary", IID_IRequestDictionary, sdk::sdk_IID_IRequestDictionary},
      {"IRequest", IID_IRequest, sdk::sdk_IID_IRequest},
      {"IReadCookie", IID_IReadCookie, sdk::sdk_IID_IReadCookie},
      {"IWriteCookie", IID_IWriteCookie, sdk::sdk_IID_IWriteCookie},
      {"IResponse", IID_IResponse, sdk::sdk_IID_IResponse},
      {"IVariantDictionary", IID_IVariantDictionary, sdk::sdk_IID_IVariantDictionary},
      {"ISessionObject", IID_ISessionObject, sdk::sdk_IID_ISessionObject},
      {"IApplicationObject", IID_IApplicationObject, sdk::sdk_IID_IApplicationObject},
      {"IASPError", IID_IASPError, sdk::sdk_IID_IASPError},
      {"IServer", IID_IServer, sdk::sdk_IID_IServer},
      {"IScriptingContext", IID_IScriptingContext, sdk::sdk_IID_IScriptingContext},
  };
  for (const auto& id : kIds) EXPECT_TRUE(IsEqualGUID(id.ours, id.theirs)) << id.name;
}

}  // namespace
