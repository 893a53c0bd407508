' SendMail to a gateway that never answers the connect (ZEMRA_SMTP_PORT names a listener with a
' full backlog): the connect time-out (ZEMRA_SMTP_TIMEOUT) ends it and the mail is reported unsent.
' The runner bounds the whole script. Prints the failure count last and quits with it.
Option Explicit
Dim failures: failures = 0
Dim status
status = CreateObject("ZEMRA.MailComponent").SendMail("127.0.0.1", "to@example.org", "", "me@example.org", "", _
         "Never sent", "Text", "", "", "")
If status <> 0 Then
  failures = failures + 1
  WScript.Echo "FAIL SendMail to an unanswered connect: " & status
End If
WScript.Echo "failures=" & failures
WScript.Quit failures
