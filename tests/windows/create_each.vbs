' Creates each component by its version-independent ProgID and calls one member of each through the
' registered type library, for the check that one architecture's unregistration leaves the other's
' registration working. Prints the failure count last and quits with it.
Option Explicit
Dim failures: failures = 0

Sub Check(what, got, expected)
  If got <> expected Then
    failures = failures + 1
    WScript.Echo "FAIL " & what & ": got [" & got & "], expected [" & expected & "]"
  End If
End Sub

Dim o
On Error Resume Next
Set o = CreateObject("ZEMRA.Import")
Check "ZEMRA.Import", Err.Number, 0
Check "ZARareID of an object that imported nothing", o.ZARareID, -1
Err.Clear
Set o = CreateObject("ZEMRA.FileUpload")
Check "ZEMRA.FileUpload", Err.Number, 0
Check "GetItemCount", o.GetItemCount(), 0
Err.Clear
Set o = CreateObject("ZEMRA.MailComponent")
Check "ZEMRA.MailComponent", Err.Number, 0
o.OnEndPage
Check "OnEndPage", Err.Number, 0
Err.Clear
Set o = CreateObject("ZEMRA.Export")
Check "ZEMRA.Export", Err.Number, 0
Err.Clear
On Error GoTo 0

WScript.Echo "failures=" & failures
WScript.Quit failures
