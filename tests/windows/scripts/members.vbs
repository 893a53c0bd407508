' Every member of the four classes reached by name from VBScript, with the answers the components
' give without a database, a request or a mail server; wrong argument counts, failed coercions and
' the Import properties' ignored puts. Prints the failure count last and quits with it.
Option Explicit
Dim failures: failures = 0

Sub Check(what, got, expected)
  If VarType(got) <> VarType(expected) And Not (IsNumeric(got) And IsNumeric(expected)) Then
    failures = failures + 1
    WScript.Echo "FAIL " & what & ": type " & TypeName(got) & ", expected " & TypeName(expected)
  ElseIf got <> expected Then
    failures = failures + 1
    WScript.Echo "FAIL " & what & ": got " & got & ", expected " & expected
  End If
End Sub

' Runs a call that must fail with the given VBScript error number.
Sub CheckError(what, number)
  If Err.Number <> number Then
    failures = failures + 1
    WScript.Echo "FAIL " & what & ": error " & Err.Number & " (" & Err.Description & "), expected " & number
  End If
  Err.Clear
End Sub

Dim progId, o
For Each progId In Array("ZEMRA.Export", "ZEMRA.Export.1")
  Set o = CreateObject(progId)
  Check progId & " ExportData", o.ExportData("nodsn", "", "", "nodsn", "", "", 1), 1
  Check progId & " IsODBCValid", o.IsODBCValid("nodsn", "", ""), 0
Next

For Each progId In Array("ZEMRA.Import", "ZEMRA.Import.1")
  Set o = CreateObject(progId)
  Check progId & " Import", o.Import("a", "b", "c", "d", "e", "f", "g"), 0
  Check progId & " ImportToORLO", o.ImportToORLO("nodsn", "", "", "nodsn", "", "", 1), 1
  Check progId & " ZARareID", o.ZARareID, -1
  Check progId & " DupResName", o.DupResName, ""
  Check progId & " DupCalName", o.DupCalName, ""
  Check progId & " NullCalName", o.NullCalName, ""
  Check progId & " NullResName", o.NullResName, ""
  Check progId & " IsODBCValid", o.IsODBCValid("nodsn", "", ""), 0
  ' The puts are accepted and change nothing.
  o.ZARareID = 5
  o.DupResName = "x": o.DupCalName = "x": o.NullCalName = "x": o.NullResName = "x"
  Check progId & " ZARareID after put", o.ZARareID, -1
  Check progId & " DupResName after put", o.DupResName, ""
  Check progId & " NullResName after put", o.NullResName, ""
Next

For Each progId In Array("ZEMRA.FileUpload", "ZEMRA.FileUpload.1")
  Set o = CreateObject(progId)
  Check progId & " GetItemCount", o.GetItemCount(), 0
  Check progId & " GetFileName", IsEmpty(o.GetFileName("x")) Or o.GetFileName("x") = "", True
  Check progId & " GetContentType", o.GetContentType("x") & "", ""
  Check progId & " GetContentSubType", o.GetContentSubType("x") & "", ""
  Check progId & " GetEncType", o.GetEncType("x") & "", ""
  Check progId & " GetCharSet", o.GetCharSet("x") & "", ""
  Check progId & " GetValue", o.GetValue("x") & "", ""
  Check progId & " SaveFileAs", o.SaveFileAs("x", "c:\nowhere.txt"), 0
  Check progId & " SaveFileIn", o.SaveFileIn("x", "c:\"), 0
  Check progId & " GetFileSize", o.GetFileSize("x"), -1
  Check progId & " GetFilePath", o.GetFilePath("x") & "", ""
  Check progId & " GetFileType", o.GetFileType("x") & "", ""
  Check progId & " CheckAndSaveFileAs", o.CheckAndSaveFileAs("x", "c:\nowhere.txt"), 0
  Check progId & " CheckAndSaveFileIn", o.CheckAndSaveFileIn("x", "c:\"), 0
  Check progId & " OnEndPage", o.OnEndPage(), Empty
Next

For Each progId In Array("ZEMRA.MailComponent", "ZEMRA.MailComponent.1")
  Set o = CreateObject(progId)
  ' Nothing listens on port 9 of the loopback: the mail is not sent.
  Check progId & " SendMail", o.SendMail("127.0.0.9", "to@example.org", "", "me@example.org", "", "s", "t", "", "", ""), 0
  Check progId & " OnEndPage", o.OnEndPage(), Empty
Next

On Error Resume Next
Set o = CreateObject("ZEMRA.Export")
o.IsODBCValid "only one"
CheckError "IsODBCValid with one argument", 450
o.ExportData "a", "b", "c", "d", "e", "f", 1, 2
CheckError "ExportData with eight arguments", 450
o.ExportData "a", "b", "c", "d", "e", "f", "seven"
CheckError "ExportData with a text ProjectID", 13
Set o = CreateObject("ZEMRA.Import")
o.ZARareID = "many"
CheckError "ZARareID put with a text", 13
o.NoSuchMember
CheckError "an unknown member", 438
Set o = CreateObject("ZEMRA.FileUpload")
o.OnStartPage Nothing
CheckError "OnStartPage with Nothing", &H80004003
On Error GoTo 0

WScript.Echo "failures=" & failures
WScript.Quit failures
