<%@ LANGUAGE="JScript" %>
<!--#include file="inc/layout.inc"-->
<!--#include file="inc/results.inc"-->
<%
pageStart('Export a project');
if (isPost()) {
  var project = parseInt(field('ProjectID'), 10);
  if (isNaN(project)) {
    Response.Write('<p class="failed">The project number must be a number.</p>\n');
  } else {
    var exporter = Server.CreateObject('ZEMRA.Export');
    var source = exporter.IsODBCValid(field('SourceDSN'), field('SourceUID'), field('SourcePWD'));
    var destination = exporter.IsODBCValid(field('DestinationDSN'), field('DestinationUID'), field('DestinationPWD'));
    var result = exporter.ExportData(field('SourceDSN'), field('SourceUID'), field('SourcePWD'),
                                     field('DestinationDSN'), field('DestinationUID'), field('DestinationPWD'), project);
%>
<table>
<tr><th>Product data source</th><td><%= h(field('SourceDSN')) %>: <%= h(sourceMeanings[source]) %></td></tr>
<tr><th>Exchange data source</th><td><%= h(field('DestinationDSN')) %>: <%= h(sourceMeanings[destination]) %></td></tr>
<tr><th>Project</th><td><%= project %></td></tr>
<tr><th>Result</th><td id="result" class="<%= result == 0 ? 'ok' : 'failed' %>"><span id="code"><%= result %></span>: <%= h(exportMeaning(result)) %></td></tr>
</table>
<%
  }
}
%>
<form method="post" action="/export.asp">
<%= textField('SourceDSN', 'Product data source', field('SourceDSN')) %>
<%= textField('SourceUID', 'Product user', field('SourceUID')) %>
<%= passwordField('SourcePWD', 'Product password') %>
<%= textField('DestinationDSN', 'Exchange data source', field('DestinationDSN')) %>
<%= textField('DestinationUID', 'Exchange user', field('DestinationUID')) %>
<%= passwordField('DestinationPWD', 'Exchange password') %>
<%= textField('ProjectID', 'Project number', field('ProjectID')) %>
<p><button type="submit">Export</button></p>
</form>
<% pageEnd(); %>
