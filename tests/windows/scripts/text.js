// Text beyond ASCII through the page components (the test server ZemraTest.ScriptingContext): a
// form value and a file name posted in UTF-8 read as UTF-8, a value and a name in the ANSI code page
// read through it, both files saved under their names, and a mail whose subject, names, body and
// attachment name hold Latin, Cyrillic, CJK and emoji text. The request body is ZEMRA_T_TEXT_BODY,
// the files go to ZEMRA_T_TEXT_SAVE. Prints the failure count last and quits with it.
var failures = 0;
var env = new ActiveXObject("WScript.Shell").Environment("PROCESS");

function check(what, got, expected) {
  if (got !== expected) {
    failures++;
    WScript.Echo("FAIL " + what + ": got [" + got + "], expected [" + expected + "]");
  }
}

var privet = "\u041f\u0440\u0438\u0432\u0435\u0442", nihon = "\u65e5\u672c", smile = "\ud83d\ude00";
var fileName = "r\u00e9sum\u00e9 \u043f\u0440\u0438\u0432\u0435\u0442 " + nihon + " " + smile + ".txt";
var save = env("ZEMRA_T_TEXT_SAVE");

var ctx = new ActiveXObject("ZemraTest.ScriptingContext");
ctx.SetVariable("REQUEST_METHOD", "POST");
ctx.SetVariable("CONTENT_TYPE", "multipart/form-data; boundary=XYZ");
ctx.LoadBody(env("ZEMRA_T_TEXT_BODY"));
var up = new ActiveXObject("ZEMRA.FileUpload");
up.OnStartPage(ctx);
check("UTF-8 form value", up.GetValue("u"), "Caf\u00e9 " + privet + " " + nihon + " " + smile + "\r\n");
check("ANSI form value", up.GetValue("a"), "caf\u00e9\r\n");
check("UTF-8 file name", up.GetFileName("f"), fileName);
check("ANSI file name", up.GetFileName("g"), "caf\u00e9.txt");
check("UTF-8 file saved", up.SaveFileIn("f", save), 1);
check("ANSI file saved", up.SaveFileIn("g", save), 1);
check("a second save finds the first", up.CheckAndSaveFileIn("f", save), 2);
up.OnEndPage();

var mail = new ActiveXObject("ZEMRA.MailComponent");
mail.OnStartPage(ctx);
check("SendMail with text beyond ASCII",
      mail.SendMail("127.0.0.1", "to@example.org", "Zo\u00eb \u03a9mega", "me@example.org",
                    "\u0418\u0432\u0430\u043d \u5c71\u7530 " + smile, "Gr\u00fc\u00dfe " + privet + " " + nihon + " " + smile,
                    "Body: na\u00efve caf\u00e9\r\n\u0412\u0442\u043e\u0440\u0430\u044f \u4e8c\u884c\u76ee " + smile,
                    "\u2014 Sig \u2713", "(c) 2026", save + "\\" + fileName), 1);
mail.OnEndPage();
check("page objects held after OnEndPage", ctx.HeldPageObjects, 0);

WScript.Echo("failures=" + failures);
WScript.Quit(failures);
