' Output hook of the conformance table: one line per value, its type name and its text.
' Emit is the host's line writer (WScript.Echo under cscript).
Sub Out(x)
  If IsArray(x) Or IsObject(x) Or IsNull(x) Or IsEmpty(x) Then
    Emit TypeName(x)
  Else
    Emit TypeName(x) & " " & CStr(x)
  End If
End Sub
