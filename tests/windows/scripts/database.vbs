' Export and import end to end through the registered components and the platform's ODBC: the
' product DSN ZEMRA_T_PRODUCT (sample project ZEMRA_T_PROJECT) into the exchange DSN ZEMRA_T_EXCHANGE,
' then exchange project ZEMRA_T_EXCHANGE_PROJECT into the empty product DSN ZEMRA_T_ROUNDTRIP; with
' ZEMRA_T_PG set, the same round trip from that PostgreSQL DSN through the exchange DSN
' ZEMRA_T_PG_EXCHANGE into the PostgreSQL DSN ZEMRA_T_PG_ROUNDTRIP (user ZEMRA_T_PG_UID, password
' ZEMRA_T_PG_PWD). Prints the failure count last and quits with it.
Option Explicit
Dim failures: failures = 0
Dim env: Set env = CreateObject("WScript.Shell").Environment("PROCESS")

Sub Check(what, got, expected)
  If got <> expected Then
    failures = failures + 1
    WScript.Echo "FAIL " & what & ": got [" & got & "], expected [" & expected & "]"
  End If
End Sub

Dim ex, im
Set ex = CreateObject("ZEMRA.Export")
Set im = CreateObject("ZEMRA.Import")
Check "IsODBCValid of the product DSN", ex.IsODBCValid(env("ZEMRA_T_PRODUCT"), "", ""), 2
Check "IsODBCValid of the exchange DSN", im.IsODBCValid(env("ZEMRA_T_EXCHANGE"), "", ""), 1
Check "ExportData", ex.ExportData(env("ZEMRA_T_PRODUCT"), "", "", env("ZEMRA_T_EXCHANGE"), "", "", _
      CLng(env("ZEMRA_T_PROJECT"))), 0
Check "ImportToORLO", im.ImportToORLO(env("ZEMRA_T_EXCHANGE"), "", "", env("ZEMRA_T_ROUNDTRIP"), "", "", _
      CLng(env("ZEMRA_T_EXCHANGE_PROJECT"))), 0
Check "DupResName after the import", im.DupResName, ""

If env("ZEMRA_T_PG") <> "" Then
  Dim pg, uid, pwd
  pg = env("ZEMRA_T_PG"): uid = env("ZEMRA_T_PG_UID"): pwd = env("ZEMRA_T_PG_PWD")
  Check "IsODBCValid of the PostgreSQL product DSN", ex.IsODBCValid(pg, uid, pwd), 2
  Check "IsODBCValid with a wrong password", ex.IsODBCValid(pg, uid, pwd & "x"), 0
  Check "ExportData from PostgreSQL", ex.ExportData(pg, uid, pwd, env("ZEMRA_T_PG_EXCHANGE"), "", "", _
        CLng(env("ZEMRA_T_PROJECT"))), 0
  Set im = CreateObject("ZEMRA.Import")
  Check "ImportToORLO into PostgreSQL", im.ImportToORLO(env("ZEMRA_T_PG_EXCHANGE"), "", "", _
        env("ZEMRA_T_PG_ROUNDTRIP"), uid, pwd, CLng(env("ZEMRA_T_EXCHANGE_PROJECT"))), 0
End If

WScript.Echo "failures=" & failures
WScript.Quit failures
