<%@ LANGUAGE="VBScript" %>
<% Option Explicit %>
<!--#include virtual="/inc/layout_vb.inc"-->
<!--#include virtual="/inc/results_vb.inc"-->
<%
Dim project, exporter, source, destination, result, reason, failed, shownMeaning, sourceWhy, destinationWhy
PageStart "Export a project"
If IsPost() Then
  project = LeadingNumber(Field("ProjectID"))
  If IsNull(project) Then
    Response.Write "<p class=""failed"">The project number must be a number.</p>" & vbLf
  Else
    Set exporter = Server.CreateObject("ZEMRA.Export")
    ' A check that answers 0 leaves its reason, read before the next call replaces it.
    source = exporter.IsODBCValid(Field("SourceDSN"), Field("SourceUID"), Field("SourcePWD"))
    sourceWhy = ""
    If source = 0 Then sourceWhy = " (" & Server.GetComponentError() & ")"
    destination = exporter.IsODBCValid(Field("DestinationDSN"), Field("DestinationUID"), Field("DestinationPWD"))
    destinationWhy = ""
    If destination = 0 Then destinationWhy = " (" & Server.GetComponentError() & ")"
    result = exporter.ExportData(Field("SourceDSN"), Field("SourceUID"), Field("SourcePWD"), _
                                 Field("DestinationDSN"), Field("DestinationUID"), Field("DestinationPWD"), project)
    ' Why it failed, or why a result 0 wrote nothing: "" when the project was copied.
    reason = Server.GetComponentError()
    failed = result <> 0 Or reason <> ""
    shownMeaning = ExportMeaning(result)
    If result = 0 And failed Then shownMeaning = reason
%>
<table>
<tr><th>Product data source</th><td id="source"><%= H(Field("SourceDSN")) %>: <%= H(sourceMeanings(source) & sourceWhy) %></td></tr>
<tr><th>Exchange data source</th><td id="destination"><%= H(Field("DestinationDSN")) %>: <%= H(sourceMeanings(destination) & destinationWhy) %></td></tr>
<tr><th>Project</th><td><%= project %></td></tr>
<tr><th>Result</th><td id="result" class="<% If failed Then Response.Write "failed" Else Response.Write "ok" %>"><span id="code"><%= result %></span>: <%= H(shownMeaning) %></td></tr>
<% If result <> 0 And reason <> "" Then %><tr><th>Reason</th><td id="reason" class="failed"><%= H(reason) %></td></tr><% End If %>
</table>
<%
  End If
End If
%>
<form method="post" action="/vb/export.asp">
<%= TextField("SourceDSN", "Product data source", Field("SourceDSN")) %>
<%= TextField("SourceUID", "Product user", Field("SourceUID")) %>
<%= PasswordField("SourcePWD", "Product password") %>
<%= TextField("DestinationDSN", "Exchange data source", Field("DestinationDSN")) %>
<%= TextField("DestinationUID", "Exchange user", Field("DestinationUID")) %>
<%= PasswordField("DestinationPWD", "Exchange password") %>
<%= TextField("ProjectID", "Project number", Field("ProjectID")) %>
<p><button type="submit">Export</button></p>
</form>
<% PageEnd %>
