<%@ LANGUAGE="VBScript" %>
<% Option Explicit %>
<!--#include virtual="/inc/layout_vb.inc"-->
<%
PageStart "Project exchange"
Session("visits") = Session("visits") + 1
%>
<p>Pages of the sample application in VBScript (the <a href="/">same pages in JScript</a>). Each one creates a component by its ProgID and calls it.</p>
<ul>
<li><a href="/vb/export.asp">Export</a> a project of the product database into an exchange database (<code>ZEMRA.Export</code>).</li>
<li><a href="/vb/import.asp">Import</a> a project of an exchange database into the product database (<code>ZEMRA.Import</code>).</li>
<li><a href="/vb/upload.asp">Upload</a> files from a form (<code>ZEMRA.FileUpload</code>).</li>
<li><a href="/vb/mail.asp">Send a mail</a> through an SMTP server (<code>ZEMRA.MailComponent</code>).</li>
<li><a href="/chart">Draw a project</a> of either database as a Gantt chart (a page of the host).</li>
</ul>
<p>You have opened <%= Session("visits") %>
page<% If Session("visits") <> 1 Then Response.Write "s" %> of this index in this session.</p>
<% PageEnd %>
