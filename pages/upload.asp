<%@ LANGUAGE="JScript" %>
<!--#include file="inc/layout.inc"-->
<%
// The upload component reads the request body itself (Request.Form is not touched on this page: it
// would take the body first). Files go to the folder that `zemra serve --upload-dir` names.
var fields = ['title', 'notes', 'file1', 'file2', 'file3'];
pageStart(isPost() ? 'Upload received' : 'Upload files');
if (!isPost()) {
%>
<form method="post" action="/upload.asp" enctype="multipart/form-data" accept-charset="UTF-8">
<label><span>Title</span> <input type="text" name="title"></label>
<label><span>Notes</span> <input type="text" name="notes"></label>
<label><span>File 1</span> <input type="file" name="file1"></label>
<label><span>File 2</span> <input type="file" name="file2"></label>
<label><span>File 3</span> <input type="file" name="file3"></label>
<p><button type="submit">Upload</button></p>
</form>
<%
} else {
  var upload = Server.CreateObject('ZEMRA.FileUpload');
  var folder = Application('UploadFolder');
  var count = upload.GetItemCount();
  var shown = 0;
%>
<p>The form held <span id="count"><%= count %></span> item<%= count == 1 ? '' : 's' %>.</p>
<table>
<thead><tr><th>Field</th><th>File name</th><th>Content type</th><th>Size</th><th>Value</th><th>Saved</th></tr></thead>
<tbody>
<%
  for (var i = 0; i < fields.length; i++) {
    var name = fields[i];
    var fileName = upload.GetFileName(name);
    var value = upload.GetValue(name);
    if (fileName == null && value == null) continue;
    shown++;
    var saved = '';
    if (fileName != null) {
      var code = upload.CheckAndSaveFileIn(name, folder);
      var base = String(fileName).replace(/^.*[\/\\]/, '');
      saved = code == 1 ? 'saved as ' + h(base) : code == 2 ? '<span class="failed">not saved: ' + h(base) + ' exists already</span>'
                                                   : '<span class="failed">not saved</span>';
    }
    // The CR LF that ends a value belongs to the body's layout, not to what was typed.
    var text = fileName == null && value != null ? String(value).replace(/\r\n$/, '') : '';
%>
<tr><td><%= h(name) %></td><td><%= h(fileName) %></td><td><%= h(upload.GetContentType(name)) %></td>
<td><%= fileName != null ? upload.GetFileSize(name) + ' bytes' : '' %></td><td class="value"><%= h(text) %></td><td><%= saved %></td></tr>
<%
  }
%>
</tbody>
</table>
<% if (count > shown) { %><p><%= count - shown %> further items are not shown: their names are not fields of this form.</p><% } %>
<p><a href="/upload.asp">Upload more files</a></p>
<%
}
pageEnd();
%>
