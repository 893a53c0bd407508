' An export into the exchange DSN ZEMRA_T_LOCKED, whose database another connection holds locked:
' the export gives up and reports its failure (it must do so within the data source's Timeout, which
' the caller's deadline bounds). Prints the failure count last and quits with it.
Option Explicit
Dim failures: failures = 0
Dim env: Set env = CreateObject("WScript.Shell").Environment("PROCESS")
Dim ex: Set ex = CreateObject("ZEMRA.Export")
Dim result: result = ex.ExportData(env("ZEMRA_T_PRODUCT"), "", "", env("ZEMRA_T_LOCKED"), "", "", _
                                   CLng(env("ZEMRA_T_PROJECT")))
If result = 0 Then
  failures = failures + 1
  WScript.Echo "FAIL ExportData into a locked database reported success"
End If
WScript.Echo "failures=" & failures
WScript.Quit failures
