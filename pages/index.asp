<%@ LANGUAGE="JScript" %>
<!--#include file="inc/layout.inc"-->
<% pageStart('Project exchange'); %>
<p>Pages of the sample application. Each one creates a component by its ProgID and calls it.</p>
<ul>
<li><a href="/export.asp">Export</a> a project of the product database into an exchange database (<code>ZEMRA.Export</code>).</li>
<li><a href="/import.asp">Import</a> a project of an exchange database into the product database (<code>ZEMRA.Import</code>).</li>
<li><a href="/upload.asp">Upload</a> files from a form (<code>ZEMRA.FileUpload</code>).</li>
<li><a href="/mail.asp">Send a mail</a> through an SMTP server (<code>ZEMRA.MailComponent</code>).</li>
<li><a href="/chart">Draw a project</a> of either database as a Gantt chart (a page of the host).</li>
<li>The <a href="/vb/">same pages in VBScript</a>.</li>
</ul>
<p>You have opened <%= (function () { Session['visits'] = (Session('visits') || 0) + 1; return Session('visits'); })() %>
page<%= Session('visits') == 1 ? '' : 's' %> of this index in this session.</p>
<% pageEnd(); %>
