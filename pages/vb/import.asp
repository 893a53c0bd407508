<%@ LANGUAGE="VBScript" %>
<% Option Explicit %>
<!--#include virtual="/inc/layout_vb.inc"-->
<!--#include virtual="/inc/results_vb.inc"-->
<%
Function List(text)
  If IsNull(text) Or IsEmpty(text) Then
    List = "<i>none</i>"
  ElseIf CStr(text) = "" Then
    List = "<i>none</i>"
  Else
    List = H(text)
  End If
End Function

Dim project, importer, result, reason, imported, shownMeaning
PageStart "Import a project"
If IsPost() Then
  project = LeadingNumber(Field("MSPROJID"))
  If IsNull(project) Then
    Response.Write "<p class=""failed"">The exchange project number must be a number.</p>" & vbLf
  Else
    Set importer = Server.CreateObject("ZEMRA.Import")
    result = importer.ImportToORLO(Field("MSDSN"), Field("MSUID"), Field("MSPWD"), _
                                   Field("WQDSN"), Field("WQUID"), Field("WQPWD"), project)
    ' Why it failed, or why a result 0 imported nothing: "" when the project was imported.
    reason = Server.GetComponentError()
    imported = result = 0 And reason = ""
    shownMeaning = ImportMeaning(result)
    If result = 0 And Not imported Then shownMeaning = reason
%>
<table>
<tr><th>Result</th><td id="result" class="<% If imported Then Response.Write "ok" Else Response.Write "failed" %>"><span id="code"><%= result %></span>: <%= H(shownMeaning) %></td></tr>
<% If result <> 0 And reason <> "" Then %><tr><th>Reason</th><td id="reason" class="failed"><%= H(reason) %></td></tr><% End If %>
<tr><th>New project number</th><td id="newproject"><% If imported Then Response.Write importer.ZARareID %></td></tr>
<tr><th>Resources already in the product database</th><td id="dupres"><%= List(importer.DupResName) %></td></tr>
<tr><th>Calendars already in the product database</th><td id="dupcal"><%= List(importer.DupCalName) %></td></tr>
<tr><th>Calendars without a name</th><td id="nullcal"><%= List(importer.NullCalName) %></td></tr>
<tr><th>Resources without a name</th><td id="nullres"><%= List(importer.NullResName) %></td></tr>
</table>
<%  If imported Then %>
<form method="post" action="/chart"><input type="hidden" name="dsn" value="<%= H(Field("WQDSN")) %>">
<input type="hidden" name="uid" value="<%= H(Field("WQUID")) %>"><input type="hidden" name="project" value="<%= importer.ZARareID %>">
<% If Field("WQPWD") <> "" Then Response.Write PasswordField("pwd", "Product password") %>
<p><button type="submit" id="chart">Draw the imported project</button></p></form>
<%
    End If
  End If
End If
%>
<form method="post" action="/vb/import.asp">
<%= TextField("MSDSN", "Exchange data source", Field("MSDSN")) %>
<%= TextField("MSUID", "Exchange user", Field("MSUID")) %>
<%= PasswordField("MSPWD", "Exchange password") %>
<%= TextField("WQDSN", "Product data source", Field("WQDSN")) %>
<%= TextField("WQUID", "Product user", Field("WQUID")) %>
<%= PasswordField("WQPWD", "Product password") %>
<%= TextField("MSPROJID", "Exchange project number", Field("MSPROJID")) %>
<p><button type="submit">Import</button></p>
</form>
<% PageEnd %>
