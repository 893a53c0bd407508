// Dispatch over a small table: selection by DISPID and flags, argument order, coercion, errors.
#include "platform/com/dispatch.h"

#include <gtest/gtest.h>

#include <string>

namespace zemra::com {

namespace {

// The component behind the thunks: `last` backs the property, and `joined` records the string that
// Add received.
struct Calc {
  LONG last = 0;
  std::u16string joined;
};

// Three declared parameters but two inputs, because the trailing Sum carries the retval flag.
const ParamDesc kAddParams[] = {{u"A", VT_I4, PARAMFLAG_FIN}, {u"B", VT_BSTR, PARAMFLAG_FIN},
                                {u"Sum", VT_INT, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}};
const ParamDesc kGetParams[] = {{u"pVal", VT_I4, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}};
const ParamDesc kPutParams[] = {{nullptr, VT_I4, PARAMFLAG_FIN}};

// The result mixes both arguments, the number plus the string's length, so swapped or unconverted
// arguments would show up in the sum.
HRESULT CallAdd(void* self, VARIANT* args, VARIANT* result) {
  auto* c = static_cast<Calc*>(self);
  // The string is copied because DispatchInvoke clears its arguments once the thunk returns.
  c->joined.assign(args[1].bstrVal, SysStringLen(args[1].bstrVal));
  result->vt = VT_INT;
  result->intVal = args[0].lVal + static_cast<int>(c->joined.size());
  return S_OK;
}
HRESULT CallGet(void* self, VARIANT*, VARIANT* result) {
  result->vt = VT_I4;
  result->lVal = static_cast<Calc*>(self)->last;
  return S_OK;
}
HRESULT CallPut(void* self, VARIANT* args, VARIANT*) {
  static_cast<Calc*>(self)->last = args[0].lVal;
  return S_OK;
}

// The getter and the putter share DISPID 2 and differ only in kind, so the flags of a call must
// decide between them.
const MemberDesc kMembers[] = {
    {1, u"Add", INVOKE_FUNC, kAddParams, 3, u"method Add", CallAdd},
    {2, u"Last", INVOKE_PROPERTYGET, kGetParams, 1, u"property Last", CallGet},
    {2, u"Last", INVOKE_PROPERTYPUT, kPutParams, 1, u"property Last", CallPut},
};
const IID kIid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
const InterfaceDesc kDesc = {u"ICalc", &kIid, u"ICalc Interface", kMembers, 3};

// Invokes through the table with positional arguments only. They are listed last parameter first,
// as DISPPARAMS expects.
HRESULT Call(Calc* c, DISPID id, WORD flags, std::initializer_list<VARIANT> reversed, VARIANT* result,
             UINT* argErr = nullptr) {
  // This copies the VARIANT structures but not the strings they point to, so ownership stays with
  // the caller.
  std::vector<VARIANT> args(reversed);
  DISPPARAMS p{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  return DispatchInvoke(kDesc, c, id, IID_NULL, flags, &p, result, nullptr, argErr);
}

// A real BSTR (dispatch reads its length prefix), freed at the end of the call's full expression.
CComVariant Str(const char16_t* s) { return CComVariant(reinterpret_cast<const OLECHAR*>(s)); }

}  // namespace

TEST(Dispatch, NamesMatchWithoutCase) {
  OLECHAR name[] = u"aDD";
  // B is the second parameter of Add, so its id is position 1, which happens to equal the DISPID
  // of Add itself.
  OLECHAR param[] = u"b";
  LPOLESTR names[] = {name, param};
  DISPID ids[2];
  EXPECT_EQ(DispatchGetIDsOfNames(kDesc, names, 2, ids), S_OK);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 1);
  // ids[0] still holds 1 from the first lookup, so the last check shows that a failed lookup
  // overwrites the slot.
  OLECHAR unknown[] = u"Subtract";
  LPOLESTR bad[] = {unknown};
  EXPECT_EQ(DispatchGetIDsOfNames(kDesc, bad, 1, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
}

TEST(Dispatch, ArgumentsArriveInDeclaredOrderAndAreCoerced) {
  Calc c;
  BSTR b = SysAllocString(u"xyz");
  VARIANT second;
  VariantInit(&second);
  second.vt = VT_BSTR;
  second.bstrVal = b;
  BSTR number = SysAllocString(u"40");
  VARIANT first;
  VariantInit(&first);
  first.vt = VT_BYREF | VT_BSTR;  // by reference, and text for an integer parameter
  first.pbstrVal = &number;
  CComVariant result;
  // `first` stands last in the list because the order is reversed. The text "40" becomes 40, and
  // "xyz" adds its length of 3, giving 43.
  ASSERT_EQ(Call(&c, 1, DISPATCH_METHOD, {second, first}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_INT);
  EXPECT_EQ(result.intVal, 43);
  EXPECT_EQ(c.joined, u"xyz");
  // Dispatch worked on its own converted copies, so both original strings still belong to the
  // test.
  SysFreeString(b);
  SysFreeString(number);
}

TEST(Dispatch, ReportsCountTypeAndMemberErrors) {
  Calc c;
  CComVariant result;
  VARIANT i;
  VariantInit(&i);
  i.vt = VT_I4;
  // One argument is given where Add takes two inputs.
  EXPECT_EQ(Call(&c, 1, DISPATCH_METHOD, {i}, &result), DISP_E_BADPARAMCOUNT);
  UINT argErr = 99;
  EXPECT_EQ(Call(&c, 1, DISPATCH_METHOD, {Str(u"x"), Str(u"notanumber")}, &result, &argErr), DISP_E_TYPEMISMATCH);
  // Parameter A is converted first and sits at index 1 of the reversed array, so that is the index
  // reported.
  EXPECT_EQ(argErr, 1u);
  // The text is a number but too large for 32 bits, so the overflow code comes through instead of
  // the general type mismatch.
  EXPECT_EQ(Call(&c, 1, DISPATCH_METHOD, {Str(u"x"), Str(u"99999999999")}, &result, &argErr), DISP_E_OVERFLOW);
  // The member is looked up before the arguments are counted, so the empty list has no influence
  // on this error or the next.
  EXPECT_EQ(Call(&c, 9, DISPATCH_METHOD, {}, &result), DISP_E_MEMBERNOTFOUND);
  // DISPID 1 exists, but only as a method, so a pure property read doesn't find it.
  EXPECT_EQ(Call(&c, 1, DISPATCH_PROPERTYGET, {}, &result), DISP_E_MEMBERNOTFOUND);
}

TEST(Dispatch, PropertiesGetAndPut) {
  Calc c;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = 5;
  // A put must name its single argument DISPID_PROPERTYPUT; the second call below leaves the name
  // out and is refused.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put{&v, &named, 1, 1};
  ASSERT_EQ(DispatchInvoke(kDesc, &c, 2, IID_NULL, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
  DISPPARAMS unnamed{&v, nullptr, 1, 0};
  EXPECT_EQ(DispatchInvoke(kDesc, &c, 2, IID_NULL, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
            DISP_E_PARAMNOTOPTIONAL);
  CComVariant result;
  // Script engines ask for METHOD|PROPERTYGET when they cannot tell which one is meant.
  ASSERT_EQ(Call(&c, 2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result.lVal, 5);
}

TEST(Dispatch, TypeInfoListsMembersFromTheTable) {
  ITypeInfo* ti = nullptr;
  ASSERT_EQ(CreateDispatchTypeInfo(kDesc, &ti), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(ti->GetTypeAttr(&attr), S_OK);
  // Rows are counted, not distinct names, so the getter and the putter of Last count separately.
  EXPECT_EQ(attr->cFuncs, 3);
  EXPECT_EQ(attr->guid, kIid);
  ti->ReleaseTypeAttr(attr);
  FUNCDESC* fd = nullptr;
  ASSERT_EQ(ti->GetFuncDesc(0, &fd), S_OK);
  EXPECT_EQ(fd->memid, 1);
  // The retval is included here, although a caller of Invoke passes only two arguments.
  EXPECT_EQ(fd->cParams, 3);
  EXPECT_EQ(fd->lprgelemdescParam[2].paramdesc.wParamFlags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
  ti->ReleaseFuncDesc(fd);
  // Room for the member name and its three parameters, the retval among them.
  BSTR names[4];
  UINT count = 0;
  ASSERT_EQ(ti->GetNames(1, names, 4, &count), S_OK);
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(std::u16string(names[0]), u"Add");
  EXPECT_EQ(std::u16string(names[3]), u"Sum");
  // GetNames allocates each string, and the caller frees them.
  for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
  BSTR name = nullptr, doc = nullptr;
  ASSERT_EQ(ti->GetDocumentation(2, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(std::u16string(doc), u"property Last");
  SysFreeString(name);
  SysFreeString(doc);
  ti->Release();
}

}  // namespace zemra::com
