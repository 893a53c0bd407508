<%@ LANGUAGE="JScript" %>
<!--#include file="inc/layout.inc"-->
<!--#include file="inc/results.inc"-->
<%
pageStart('Import a project');
function list(text) { return text == null || text === '' ? '<i>none</i>' : h(text); }
if (isPost()) {
  var project = parseInt(field('MSPROJID'), 10);
  if (isNaN(project)) {
    Response.Write('<p class="failed">The exchange project number must be a number.</p>\n');
  } else {
    var importer = Server.CreateObject('ZEMRA.Import');
    var result = importer.ImportToORLO(field('MSDSN'), field('MSUID'), field('MSPWD'),
                                       field('WQDSN'), field('WQUID'), field('WQPWD'), project);
    // Why it failed, or why a result 0 imported nothing: "" when the project was imported.
    var reason = Server.GetComponentError();
    var imported = result == 0 && reason === '';
%>
<table>
<tr><th>Result</th><td id="result" class="<%= imported ? 'ok' : 'failed' %>"><span id="code"><%= result %></span>: <%= h(result == 0 && !imported ? reason : importMeaning(result)) %></td></tr>
<% if (result != 0 && reason !== '') { %><tr><th>Reason</th><td id="reason" class="failed"><%= h(reason) %></td></tr><% } %>
<tr><th>New project number</th><td id="newproject"><%= imported ? importer.ZARareID : '' %></td></tr>
<tr><th>Resources already in the product database</th><td id="dupres"><%= list(importer.DupResName) %></td></tr>
<tr><th>Calendars already in the product database</th><td id="dupcal"><%= list(importer.DupCalName) %></td></tr>
<tr><th>Calendars without a name</th><td id="nullcal"><%= list(importer.NullCalName) %></td></tr>
<tr><th>Resources without a name</th><td id="nullres"><%= list(importer.NullResName) %></td></tr>
</table>
<% if (imported) { %>
<form method="post" action="/chart"><input type="hidden" name="dsn" value="<%= h(field('WQDSN')) %>">
<input type="hidden" name="uid" value="<%= h(field('WQUID')) %>"><input type="hidden" name="project" value="<%= importer.ZARareID %>">
<%= field('WQPWD') === '' ? '' : passwordField('pwd', 'Product password') %>
<p><button type="submit" id="chart">Draw the imported project</button></p></form>
<%
    }
  }
}
%>
<form method="post" action="/import.asp">
<%= textField('MSDSN', 'Exchange data source', field('MSDSN')) %>
<%= textField('MSUID', 'Exchange user', field('MSUID')) %>
<%= passwordField('MSPWD', 'Exchange password') %>
<%= textField('WQDSN', 'Product data source', field('WQDSN')) %>
<%= textField('WQUID', 'Product user', field('WQUID')) %>
<%= passwordField('WQPWD', 'Product password') %>
<%= textField('MSPROJID', 'Exchange project number', field('MSPROJID')) %>
<p><button type="submit">Import</button></p>
</form>
<% pageEnd(); %>
