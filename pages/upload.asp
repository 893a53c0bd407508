<%@ LANGUAGE="JScript" %>
<!--#include file="inc/layout.inc"-->
<%
// The upload component reads the request body itself (Request.Form is not touched on this page: it
// would take the body first). Files go to the folder that `zemra serve --upload-dir` names.
var fields = ['title', 'notes', 'file1', 'file2', 'file3'];
// The page starts late on a post (its title waits for the saves), so another site's post is
// refused here, before anything is read or saved.
refuseCrossSitePost();
if (!isPost()) {
  pageStart('Upload files');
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
  // The files are saved first: a page that could not save one is a failure page (409 when a name
  // is taken, 500 when a file could not be written), which its status and title must say.
  var rows = [];
  var status = 200;
  for (var i = 0; i < fields.length; i++) {
    var name = fields[i];
    var fileName = upload.GetFileName(name);
    var value = upload.GetValue(name);
    if (fileName == null && value == null) continue;
    var saved = '';
    if (fileName != null) {
      var code = upload.CheckAndSaveFileIn(name, folder);
      var base = String(fileName).replace(/^.*[\/\\]/, '');
      if (code == 1) {
        saved = 'saved as ' + h(base);
      } else if (code == 2) {
        saved = '<span class="failed">not saved: ' + h(base) + ' exists already</span>';
        if (status == 200) status = 409;
      } else {
        saved = '<span class="failed">not saved: ' + h(Server.GetComponentError()) + '</span>';
        status = 500;
      }
    }
    // The CR LF that ends a value belongs to the body's layout, not to what was typed.
    var text = fileName == null && value != null ? String(value).replace(/\r\n$/, '') : '';
    rows.push('<tr><td>' + h(name) + '</td><td>' + h(fileName) + '</td><td>' + h(upload.GetContentType(name)) + '</td>\n' +
              '<td>' + (fileName != null ? upload.GetFileSize(name) + ' bytes' : '') + '</td><td class="value">' + h(text) +
              '</td><td>' + saved + '</td></tr>\n');
  }
  if (status == 409) Response.Status = '409 Conflict';
  if (status == 500) Response.Status = '500 Internal Server Error';
  pageStart(status == 200 ? 'Upload received' : 'Upload not saved');
%>
<p>The form held <span id="count"><%= count %></span> item<%= count == 1 ? '' : 's' %>.</p>
<table>
<thead><tr><th>Field</th><th>File name</th><th>Content type</th><th>Size</th><th>Value</th><th>Saved</th></tr></thead>
<tbody>
<%= rows.join('') %></tbody>
</table>
<% if (count > rows.length) { %><p><%= count - rows.length %> further items are not shown: their names are not fields of this form.</p><% } %>
<p><a href="/upload.asp">Upload more files</a></p>
<%
}
pageEnd();
%>
