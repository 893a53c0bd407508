// The upload component from JScript through the test scripting context: the items of the request
// in ZEMRA_T_BODY and the file saved under another name. Prints the failure count last and quits with it.
var failures = 0;
var env = new ActiveXObject("WScript.Shell").Environment("PROCESS");

function check(what, got, expected) {
  if (got !== expected) {
    failures++;
    WScript.Echo("FAIL " + what + ": got [" + got + "], expected [" + expected + "]");
  }
}

var ctx = new ActiveXObject("ZemraTest.ScriptingContext");
ctx.SetVariable("REQUEST_METHOD", "POST");
ctx.SetVariable("CONTENT_TYPE", "multipart/form-data; boundary=XYZ");
ctx.LoadBody(env("ZEMRA_T_BODY"));
var up = new ActiveXObject("ZEMRA.FileUpload");
up.OnStartPage(ctx);
check("GetItemCount", up.GetItemCount(), 2);
check("GetValue", up.GetValue("a"), "hello\r\n");
check("GetFileName", up.GetFileName("f"), "data.bin");
check("GetFileSize", up.GetFileSize("f"), 780);
check("SaveFileAs", up.SaveFileAs("f", env("ZEMRA_T_SAVE") + "\\from-js.bin"), 1);
check("GetValue of no item", up.GetValue("none"), "");  // a null text reaches script as the empty one
up.OnEndPage();
check("page objects held after OnEndPage", ctx.HeldPageObjects, 0);

WScript.Echo("failures=" + failures);
WScript.Quit(failures);
