/* An early-bound client in C: every member of the four classes called through the vtable that the
   type library's own source declares (the headers widl writes from each component's IDL), and the
   same call through IDispatch; the status and every out-parameter must agree. An out-parameter goes
   in holding a marker, so a member that leaves it unwritten shows. The answers are those the
   components give without a database, a request or a mail server. Prints the failure count last and
   exits with it. */
#define COBJMACROS
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <stdio.h>
#include <wchar.h>

#include <initguid.h>
#include "ORLOExport_c.h"
#include "ORLOImport_c.h"
#include "ZEMRAFileUpload_c.h"
#include "ZEMRAMailComponent_c.h"

/* As a LONG this is 1515870810. A member whose real answer was that number would be reported as
   not having written it. */
#define MARKER 0x5A5A5A5A

/* Counts failed checks, not failed members: one member can add more than one. */
static int failures = 0;

/* Records the failure and returns, so the remaining members are still checked. */
static void fail(const wchar_t *what, const char *why) {
  ++failures;
  wprintf(L"FAIL %ls: %hs\n", what, why);
}

/* The VARIANT owns its string. late clears its arguments, so a fresh one is built for each call. */
static VARIANT text(const wchar_t *s) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = SysAllocString(s);
  return v;
}

static VARIANT number(LONG n) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = n;
  return v;
}

/* Calls member `name` through IDispatch with `args` in script order (a put when `put`); the args
   are cleared afterwards. */
static HRESULT late(IDispatch *d, const wchar_t *name, int put, VARIANT *args, UINT n, VARIANT *result) {
  /* A property put passes its value as a named argument with the id DISPID_PROPERTYPUT; putId
     holds that id so that params can point to it. */
  DISPID id = DISPID_UNKNOWN, putId = DISPID_PROPERTYPUT;
  LPOLESTR names[1];
  /* Room for 12 arguments, and n is not checked against it. The longest call here, SendMail,
     passes 10. */
  VARIANT reversed[12];
  DISPPARAMS params;
  HRESULT hr;
  UINT i;
  names[0] = (LPOLESTR)name;
  /* Done before the name lookup, so the caller can read and clear result even when the lookup
     fails. */
  VariantInit(result);
  hr = IDispatch_GetIDsOfNames(d, &IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (SUCCEEDED(hr)) {
    /* IDispatch takes arguments last first: for SaveFileAs, with x and then the path, reversed[0]
       is the path and reversed[1] is x. The copies share their strings with args. */
    for (i = 0; i < n; ++i) reversed[i] = args[n - 1 - i];
    params.rgvarg = reversed;
    params.cArgs = n;
    params.rgdispidNamedArgs = put ? &putId : NULL;
    params.cNamedArgs = put ? 1 : 0;
    /* A read sets both the method and the property-get flag, so the same call serves methods and
       properties. */
    hr = IDispatch_Invoke(d, id, &IID_NULL, LOCALE_USER_DEFAULT,
                          put ? DISPATCH_PROPERTYPUT : DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, result, NULL,
                          NULL);
  }
  /* Only the originals are cleared; clearing reversed too would free each string twice. This also
     runs when the name was not found. */
  for (i = 0; i < n; ++i) VariantClear(&args[i]);
  return hr;
}

/* The codes must be identical, so S_OK against S_FALSE counts as a difference, while the same
   failure from both sides passes. */
static void same_status(const wchar_t *what, HRESULT early, HRESULT viaDispatch) {
  if (early != viaDispatch) fail(what, "the statuses differ");
}

/* A number out-parameter: written, and equal to what IDispatch gives. */
static void same_number(const wchar_t *what, HRESULT early, LONG value, HRESULT viaDispatch, VARIANT *result) {
  VARIANT n;
  same_status(what, early, viaDispatch);
  /* After a failure there is no value to compare; the statuses have been checked already. */
  if (FAILED(early)) return;
  if (value == MARKER) fail(what, "the out-parameter was not written");
  VariantInit(&n);
  /* Converting first compares by value, so an answer of another numeric type, such as VT_I2, still
     matches. */
  if (FAILED(VariantChangeType(&n, result, 0, VT_I4))) fail(what, "IDispatch gave no number");
  else if (V_I4(&n) != value) fail(what, "the values differ");
  VariantClear(result);
}

/* A text out-parameter: written (the marker text replaced), and equal to what IDispatch gives. */
static void same_text(const wchar_t *what, HRESULT early, BSTR value, BSTR marker, HRESULT viaDispatch,
                      VARIANT *result) {
  /* A NULL BSTR means an empty string, so NULL from one route and an empty text from the other
     agree. */
  const wchar_t *mine = value != NULL ? value : L"";
  const wchar_t *theirs = V_VT(result) == VT_BSTR && V_BSTR(result) != NULL ? V_BSTR(result) : L"";
  same_status(what, early, viaDispatch);
  if (SUCCEEDED(early)) {
    /* Compares pointers, not characters: a member that returned a new string reading "marker"
       would still count as having written. */
    if (value == marker) fail(what, "the out-parameter was not written");
    else if (V_VT(result) != VT_BSTR && V_VT(result) != VT_EMPTY) fail(what, "IDispatch gave no text");
    else if (wcscmp(mine, theirs) != 0) fail(what, "the texts differ");
  }
  /* The caller uses one marker for many calls and frees it at the end; only a string the member
     put in its place is freed here. */
  if (value != marker) SysFreeString(value);
  VariantClear(result);
}

/* Asks for the class's own interface at once, so the calls that follow go through its vtable. NULL
   stands for any failure. */
static void *create(const CLSID *clsid, const IID *iid) {
  void *object = NULL;
  if (FAILED(CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, iid, &object))) return NULL;
  return object;
}

static void export_members(void) {
  IExport *e = create(&CLSID_Export, &IID_IExport);
  /* The interface derives from IDispatch, so its vtable begins with IDispatch's and the same
     pointer serves both routes. The cast adds no reference; one Release at the end is enough. */
  IDispatch *d = (IDispatch *)e;
  VARIANT r, a[7];
  HRESULT hr;
  INT n;
  BSTR nodsn = SysAllocString(L"nodsn"), empty = SysAllocString(L"");
  if (e == NULL) { fail(L"Export", "not created"); return; }
  n = MARKER;
  hr = IExport_ExportData(e, nodsn, empty, empty, nodsn, empty, empty, 1, &n);
  a[0] = text(L"nodsn"); a[1] = text(L""); a[2] = text(L""); a[3] = text(L"nodsn"); a[4] = text(L"");
  a[5] = text(L""); a[6] = number(1);
  /* late runs while the arguments are being evaluated, so r is filled before same_number looks at
     it. */
  same_number(L"Export.ExportData", hr, n, late(d, L"ExportData", 0, a, 7, &r), &r);
  n = MARKER;
  hr = IExport_IsODBCValid(e, nodsn, empty, empty, &n);
  a[0] = text(L"nodsn"); a[1] = text(L""); a[2] = text(L"");
  same_number(L"Export.IsODBCValid", hr, n, late(d, L"IsODBCValid", 0, a, 3, &r), &r);
  SysFreeString(nodsn);
  SysFreeString(empty);
  IExport_Release(e);
}

static void import_members(void) {
  IImport *o = create(&CLSID_Import, &IID_IImport);
  IDispatch *d = (IDispatch *)o;
  VARIANT r, a[7];
  HRESULT hr;
  INT n;
  LONG l;
  BSTR s, marker = SysAllocString(L"marker"), nodsn = SysAllocString(L"nodsn"), empty = SysAllocString(L""),
           x = SysAllocString(L"x");
  int i;
  static const wchar_t *lists[] = {L"DupResName", L"DupCalName", L"NullCalName", L"NullResName"};
  if (o == NULL) { fail(L"Import", "not created"); return; }
  n = MARKER;
  hr = IImport_Import(o, x, x, x, x, x, x, x, &n);
  for (i = 0; i < 7; ++i) a[i] = text(L"x");
  same_number(L"Import.Import", hr, n, late(d, L"Import", 0, a, 7, &r), &r);
  n = MARKER;
  hr = IImport_ImportToORLO(o, nodsn, empty, empty, nodsn, empty, empty, 1, &n);
  a[0] = text(L"nodsn"); a[1] = text(L""); a[2] = text(L""); a[3] = text(L"nodsn"); a[4] = text(L"");
  a[5] = text(L""); a[6] = number(1);
  same_number(L"Import.ImportToORLO", hr, n, late(d, L"ImportToORLO", 0, a, 7, &r), &r);
  n = MARKER;
  hr = IImport_IsODBCValid(o, nodsn, empty, empty, &n);
  a[0] = text(L"nodsn"); a[1] = text(L""); a[2] = text(L"");
  same_number(L"Import.IsODBCValid", hr, n, late(d, L"IsODBCValid", 0, a, 3, &r), &r);
  /* The puts are accepted and change nothing, either way. */
  a[0] = number(5);
  /* C leaves open which of these two puts runs first, and the check does not depend on it. */
  same_status(L"Import.ZARareID put", IImport_put_ZARareID(o, 5), late(d, L"ZARareID", 1, a, 1, &r));
  l = MARKER;
  hr = IImport_get_ZARareID(o, &l);
  same_number(L"Import.ZARareID", hr, l, late(d, L"ZARareID", 0, a, 0, &r), &r);
  /* The vtable macros cannot be picked by index, so the switches do it. Their cases must keep the
     order of lists, whose entries are both the dispatch name and the label of a failure. */
  for (i = 0; i < 4; ++i) {
    a[0] = text(L"x");
    switch (i) {
      case 0: hr = IImport_put_DupResName(o, x); break;
      case 1: hr = IImport_put_DupCalName(o, x); break;
      case 2: hr = IImport_put_NullCalName(o, x); break;
      default: hr = IImport_put_NullResName(o, x); break;
    }
    same_status(lists[i], hr, late(d, lists[i], 1, a, 1, &r));
    /* Set again in each round, because the getter before has replaced s. */
    s = marker;
    switch (i) {
      case 0: hr = IImport_get_DupResName(o, &s); break;
      case 1: hr = IImport_get_DupCalName(o, &s); break;
      case 2: hr = IImport_get_NullCalName(o, &s); break;
      default: hr = IImport_get_NullResName(o, &s); break;
    }
    same_text(lists[i], hr, s, marker, late(d, lists[i], 0, a, 0, &r), &r);
  }
  SysFreeString(marker);
  SysFreeString(nodsn);
  SysFreeString(empty);
  SysFreeString(x);
  IImport_Release(o);
}

static void upload_members(void) {
  IFileUpload *u = create(&CLSID_FileUpload, &IID_IFileUpload);
  IDispatch *d = (IDispatch *)u;
  VARIANT r, a[2];
  HRESULT hr;
  INT n;
  LONG l;
  BSTR s, marker = SysAllocString(L"marker"), x = SysAllocString(L"x"),
           file = SysAllocString(L"c:\\nowhere.txt"), folder = SysAllocString(L"c:\\");
  int i;
  /* Same order as the cases below, and the loop's bound of 8 is its length: a new entry needs all
     three changed. */
  static const wchar_t *texts[] = {L"GetFileName", L"GetContentType", L"GetContentSubType", L"GetEncType",
                                   L"GetCharSet",  L"GetValue",       L"GetFilePath",       L"GetFileType"};
  if (u == NULL) { fail(L"FileUpload", "not created"); return; }
  for (i = 0; i < 8; ++i) {
    s = marker;
    switch (i) {
      case 0: hr = IFileUpload_GetFileName(u, x, &s); break;
      case 1: hr = IFileUpload_GetContentType(u, x, &s); break;
      case 2: hr = IFileUpload_GetContentSubType(u, x, &s); break;
      case 3: hr = IFileUpload_GetEncType(u, x, &s); break;
      case 4: hr = IFileUpload_GetCharSet(u, x, &s); break;
      case 5: hr = IFileUpload_GetValue(u, x, &s); break;
      case 6: hr = IFileUpload_GetFilePath(u, x, &s); break;
      default: hr = IFileUpload_GetFileType(u, x, &s); break;
    }
    a[0] = text(L"x");
    same_text(texts[i], hr, s, marker, late(d, texts[i], 0, a, 1, &r), &r);
  }
  n = MARKER;
  hr = IFileUpload_GetItemCount(u, &n);
  same_number(L"GetItemCount", hr, n, late(d, L"GetItemCount", 0, a, 0, &r), &r);
  l = MARKER;
  hr = IFileUpload_GetFileSize(u, x, &l);
  a[0] = text(L"x");
  same_number(L"GetFileSize", hr, l, late(d, L"GetFileSize", 0, a, 1, &r), &r);
  l = MARKER;
  /* Calls through lpVtbl directly, the form the other macros expand to, with the object passed
     again as first argument. */
  hr = u->lpVtbl->SaveFileAs(u, x, file, &l);
  a[0] = text(L"x"); a[1] = text(L"c:\\nowhere.txt");
  same_number(L"SaveFileAs", hr, l, late(d, L"SaveFileAs", 0, a, 2, &r), &r);
  l = MARKER;
  hr = u->lpVtbl->SaveFileIn(u, x, folder, &l);
  a[0] = text(L"x"); a[1] = text(L"c:\\");
  same_number(L"SaveFileIn", hr, l, late(d, L"SaveFileIn", 0, a, 2, &r), &r);
  n = MARKER;
  hr = IFileUpload_CheckAndSaveFileAs(u, x, file, &n);
  a[0] = text(L"x"); a[1] = text(L"c:\\nowhere.txt");
  same_number(L"CheckAndSaveFileAs", hr, n, late(d, L"CheckAndSaveFileAs", 0, a, 2, &r), &r);
  n = MARKER;
  hr = IFileUpload_CheckAndSaveFileIn(u, x, folder, &n);
  a[0] = text(L"x"); a[1] = text(L"c:\\");
  same_number(L"CheckAndSaveFileIn", hr, n, late(d, L"CheckAndSaveFileIn", 0, a, 2, &r), &r);
  same_status(L"FileUpload.OnEndPage", IFileUpload_OnEndPage(u), late(d, L"OnEndPage", 0, a, 0, &r));
  /* same_status does not touch r, so it is cleared here. */
  VariantClear(&r);
  SysFreeString(marker);
  SysFreeString(x);
  SysFreeString(file);
  SysFreeString(folder);
  IFileUpload_Release(u);
}

static void mail_members(void) {
  IMailComponent *m = create(&CLSID_MailComponent, &IID_IMailComponent);
  IDispatch *d = (IDispatch *)m;
  VARIANT r, a[10];
  HRESULT hr;
  LONG l;
  int i;
  /* In SendMail's parameter order. Each text is turned into a BSTR for the vtable call and a
     VARIANT for late, which clears its own set; the BSTRs are freed at the end. */
  static const wchar_t *args[10] = {L"127.0.0.9", L"to@example.org", L"", L"me@example.org", L"", L"s", L"t",
                                    L"", L"", L""};
  BSTR b[10];
  if (m == NULL) { fail(L"MailComponent", "not created"); return; }
  for (i = 0; i < 10; ++i) b[i] = SysAllocString(args[i]);
  /* Nothing listens on port 9 of the loopback: the mail is not sent. */
  l = MARKER;
  hr = IMailComponent_SendMail(m, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], &l);
  for (i = 0; i < 10; ++i) a[i] = text(args[i]);
  same_number(L"SendMail", hr, l, late(d, L"SendMail", 0, a, 10, &r), &r);
  same_status(L"MailComponent.OnEndPage", IMailComponent_OnEndPage(m), late(d, L"OnEndPage", 0, a, 0, &r));
  VariantClear(&r);
  for (i = 0; i < 10; ++i) SysFreeString(b[i]);
  IMailComponent_Release(m);
}

int main(void) {
  /* Must come before the first create. Each function releases its object before it returns, so
     none is left when CoUninitialize runs. */
  CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
  export_members();
  import_members();
  upload_members();
  mail_members();
  CoUninitialize();
  printf("failures=%d\n", failures);
  /* Zero when every check passed, so a script can go by the exit code alone. */
  return failures;
}
