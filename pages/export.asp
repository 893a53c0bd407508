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
    // A check that answers 0 leaves its reason, read before the next call replaces it.
    var source = exporter.IsODBCValid(field('SourceDSN'), field('SourceUID'), field('SourcePWD'));
    var sourceWhy = source == 0 ? Server.GetComponentError() : '';
    var destination = exporter.IsODBCValid(field('DestinationDSN'), field('DestinationUID'), field('DestinationPWD'));
    var destinationWhy = destination == 0 ? Server.GetComponentError() : '';
    var result = exporter.ExportData(field('SourceDSN'), field('SourceUID'), field('SourcePWD'),
                                     field('DestinationDSN'), field('DestinationUID'), field('DestinationPWD'), project);
    // Why it failed, or why a result 0 wrote nothing: "" when the project was copied.
    var reason = Server.GetComponentError();
    var failed = result != 0 || reason !== '';
%>
<table>
<tr><th>Product data source</th><td id="source"><%= h(field('SourceDSN')) %>: <%= h(sourceMeanings[source]) %><%= sourceWhy !== '' ? ' (' + h(sourceWhy) + ')' : '' %></td></tr>
<tr><th>Exchange data source</th><td id="destination"><%= h(field('DestinationDSN')) %>: <%= h(sourceMeanings[destination]) %><%= destinationWhy !== '' ? ' (' + h(destinationWhy) + ')' : '' %></td></tr>
<tr><th>Project</th><td><%= project %></td></tr>
<tr><th>Result</th><td id="result" class="<%= failed ? 'failed' : 'ok' %>"><span id="code"><%= result %></span>: <%= h(result == 0 && failed ? reason : exportMeaning(result)) %></td></tr>
<% if (result != 0 && reason !== '') { %><tr><th>Reason</th><td id="reason" class="failed"><%= h(reason) %></td></tr><% } %>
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
