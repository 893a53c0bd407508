' The two page components through a scripting context (the test server ZemraTest.ScriptingContext):
' an upload with a binary file saved where ZEMRA_T_SAVE says, a failing getter that leaves nothing
' held, and two mails (plain, and with ZEMRA_T_ATTACH as a second part) to the SMTP server on
' 127.0.0.1 at ZEMRA_SMTP_PORT. Prints the failure count last and quits with it.
Option Explicit
Dim failures: failures = 0
Dim env: Set env = CreateObject("WScript.Shell").Environment("PROCESS")

Sub Check(what, got, expected)
  If got <> expected Then
    failures = failures + 1
    WScript.Echo "FAIL " & what & ": got [" & got & "], expected [" & expected & "]"
  End If
End Sub

Function NewContext()
  Dim c: Set c = CreateObject("ZemraTest.ScriptingContext")
  c.SetVariable "REQUEST_METHOD", "POST"
  c.SetVariable "CONTENT_TYPE", "multipart/form-data; boundary=XYZ"
  c.LoadBody env("ZEMRA_T_BODY")
  Set NewContext = c
End Function

Dim ctx, up
Set ctx = NewContext()
Set up = CreateObject("ZEMRA.FileUpload")
up.OnStartPage ctx
Check "page objects held after OnStartPage", ctx.HeldPageObjects, 5
Check "GetItemCount", up.GetItemCount(), 2
Check "GetValue", up.GetValue("a"), "hello" & vbCrLf
Check "GetFileName", up.GetFileName("f"), "data.bin"
Check "GetFileType", up.GetFileType("f"), "bin"
Check "GetContentType", up.GetContentType("f"), " application"
Check "GetContentSubType", up.GetContentSubType("f"), "octet-stream"
Check "GetFileSize", up.GetFileSize("f"), 780
Check "SaveFileIn", up.SaveFileIn("f", env("ZEMRA_T_SAVE")), 1
Check "CheckAndSaveFileIn onto the saved file", up.CheckAndSaveFileIn("f", env("ZEMRA_T_SAVE")), 2
Check "SaveFileAs", up.SaveFileAs("f", env("ZEMRA_T_SAVE") & "\copy.bin"), 1
up.OnEndPage
Check "page objects held after OnEndPage", ctx.HeldPageObjects, 0
Check "GetItemCount after OnEndPage", up.GetItemCount(), 0

' A scripting context whose Session getter fails: its code comes back, nothing stays held.
Set ctx = NewContext()
ctx.FailGetter "Session", "0x80041234"
Set up = CreateObject("ZEMRA.FileUpload")
On Error Resume Next
up.OnStartPage ctx
Check "OnStartPage with a failing getter", Err.Number, &H80041234
Err.Clear
On Error GoTo 0
Check "page objects held after the failure", ctx.HeldPageObjects, 0

' The request is not a POST: nothing is spooled, no item.
Set ctx = CreateObject("ZemraTest.ScriptingContext")
ctx.SetVariable "REQUEST_METHOD", "GET"
Set up = CreateObject("ZEMRA.FileUpload")
up.OnStartPage ctx
Check "GetItemCount of a GET", up.GetItemCount(), 0
up.OnEndPage

Dim mail
Set ctx = CreateObject("ZemraTest.ScriptingContext")
Set mail = CreateObject("ZEMRA.MailComponent")
mail.OnStartPage ctx
Check "mail page objects held", ctx.HeldPageObjects, 5
Check "plain SendMail", mail.SendMail("127.0.0.1", "to@example.org", "To Person", "me@example.org", "Me", _
      "Plain", "Line one" & vbCrLf & "Line two", "Sig", "(c) 2026", ""), 1
Check "SendMail with attachment", mail.SendMail("127.0.0.1", "to@example.org", "To Person", "me@example.org", "Me", _
      "With attachment", "Body text", "Sig", "(c) 2026", env("ZEMRA_T_ATTACH")), 1
mail.OnEndPage
Check "mail page objects held after OnEndPage", ctx.HeldPageObjects, 0

WScript.Echo "failures=" & failures
WScript.Quit failures
