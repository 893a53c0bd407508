// Every member of the four classes reached by name from JScript: the same answers as members.vbs,
// argument count and coercion failures as exceptions. Prints the failure count last and quits with it.
var failures = 0;

function check(what, got, expected) {
  if (got !== expected && !(got == null && expected == null)) {
    failures++;
    WScript.Echo("FAIL " + what + ": got " + got + " (" + typeof got + "), expected " + expected);
  }
}

// Calls f, which must throw; number is the HRESULT the exception carries.
function checkThrows(what, f, number) {
  try {
    f();
    failures++;
    WScript.Echo("FAIL " + what + ": no error");
  } catch (e) {
    if ((e.number >>> 0) != (number >>> 0)) {
      failures++;
      WScript.Echo("FAIL " + what + ": error " + (e.number >>> 0).toString(16) + ", expected " + (number >>> 0).toString(16));
    }
  }
}

var ids = ["", ".1"];
for (var i = 0; i < ids.length; i++) {
  var e = new ActiveXObject("ZEMRA.Export" + ids[i]);
  check("ExportData", e.ExportData("nodsn", "", "", "nodsn", "", "", 1), 1);
  check("IsODBCValid", e.IsODBCValid("nodsn", "", ""), 0);

  var im = new ActiveXObject("ZEMRA.Import" + ids[i]);
  check("Import", im.Import("a", "b", "c", "d", "e", "f", "g"), 0);
  check("ImportToORLO", im.ImportToORLO("nodsn", "", "", "nodsn", "", "", 1), 1);
  check("ZARareID", im.ZARareID, -1);
  check("DupResName", im.DupResName, "");
  check("DupCalName", im.DupCalName, "");
  check("NullCalName", im.NullCalName, "");
  check("NullResName", im.NullResName, "");
  check("IsODBCValid", im.IsODBCValid("nodsn", "", ""), 0);
  im.ZARareID = 5;
  im.DupCalName = "x";
  check("ZARareID after put", im.ZARareID, -1);
  check("DupCalName after put", im.DupCalName, "");

  var u = new ActiveXObject("ZEMRA.FileUpload" + ids[i]);
  check("GetItemCount", u.GetItemCount(), 0);
  check("GetValue", u.GetValue("x") == null || u.GetValue("x") === "", true);
  check("GetFileName", u.GetFileName("x") == null || u.GetFileName("x") === "", true);
  check("GetFileSize", u.GetFileSize("x"), -1);
  check("SaveFileAs", u.SaveFileAs("x", "c:\\nowhere.txt"), 0);
  check("SaveFileIn", u.SaveFileIn("x", "c:\\"), 0);
  check("CheckAndSaveFileAs", u.CheckAndSaveFileAs("x", "c:\\nowhere.txt"), 0);
  check("CheckAndSaveFileIn", u.CheckAndSaveFileIn("x", "c:\\"), 0);

  var m = new ActiveXObject("ZEMRA.MailComponent" + ids[i]);
  check("SendMail", m.SendMail("127.0.0.9", "to@example.org", "", "me@example.org", "", "s", "t", "", "", ""), 0);
}

var DISP_E_BADPARAMCOUNT = 0x8002000E, DISP_E_TYPEMISMATCH = 0x80020005;
var ex = new ActiveXObject("ZEMRA.Export");
checkThrows("IsODBCValid with one argument", function () { ex.IsODBCValid("only one"); }, DISP_E_BADPARAMCOUNT);
checkThrows("ExportData with a text ProjectID", function () { ex.ExportData("a", "b", "c", "d", "e", "f", "seven"); },
            DISP_E_TYPEMISMATCH);
checkThrows("ZARareID put with a text", function () { new ActiveXObject("ZEMRA.Import").ZARareID = "many"; },
            DISP_E_TYPEMISMATCH);

WScript.Echo("failures=" + failures);
WScript.Quit(failures);
