<%@ LANGUAGE="VBScript" %>
<% Option Explicit %>
<!--#include virtual="/inc/layout_vb.inc"-->
<%
' The upload component reads the request body itself (Request.Form is not touched on this page: it
' would take the body first). Files go to the folder that `zemra serve --upload-dir` names.
Dim fields, upload, folder, count, shown, name, fileName, value, saved, code, base, text, rows, status
fields = Array("title", "notes", "file1", "file2", "file3")
' The page starts late on a post (its title waits for the saves), so another site's post is
' refused here, before anything is read or saved.
RefuseCrossSitePost
If Not IsPost() Then
  PageStart "Upload files"
%>
<form method="post" action="/vb/upload.asp" enctype="multipart/form-data" accept-charset="UTF-8">
<label><span>Title</span> <input type="text" name="title"></label>
<label><span>Notes</span> <input type="text" name="notes"></label>
<label><span>File 1</span> <input type="file" name="file1"></label>
<label><span>File 2</span> <input type="file" name="file2"></label>
<label><span>File 3</span> <input type="file" name="file3"></label>
<p><button type="submit">Upload</button></p>
</form>
<%
Else
  Set upload = Server.CreateObject("ZEMRA.FileUpload")
  folder = Application("UploadFolder")
  count = upload.GetItemCount()
  shown = 0
  ' The files are saved first: a page that could not save one is a failure page (409 when a name
  ' is taken, 500 when a file could not be written), which its status and title must say.
  rows = ""
  status = 200
  For Each name In fields
    fileName = upload.GetFileName(name)
    value = upload.GetValue(name)
    ' A text the component has not got comes to VBScript as "" (JScript sees null).
    If fileName <> "" Or value <> "" Then
      shown = shown + 1
      saved = ""
      text = ""
      If fileName <> "" Then
        code = upload.CheckAndSaveFileIn(name, folder)
        ' The name as saved: what follows the last / or \ of the name the browser sent.
        base = Mid(fileName, InStrRev(Replace(fileName, "\", "/"), "/") + 1)
        Select Case code
          Case 1
            saved = "saved as " & H(base)
          Case 2
            saved = "<span class=""failed"">not saved: " & H(base) & " exists already</span>"
            If status = 200 Then status = 409
          Case Else
            saved = "<span class=""failed"">not saved: " & H(Server.GetComponentError()) & "</span>"
            status = 500
        End Select
      Else
        ' The CR LF that ends a value belongs to the body's layout, not to what was typed.
        text = value
        If Right(text, 2) = vbCrLf Then text = Left(text, Len(text) - 2)
      End If
      rows = rows & "<tr><td>" & H(name) & "</td><td>" & H(fileName) & "</td><td>" & H(upload.GetContentType(name)) & _
             "</td>" & vbLf & "<td>"
      If fileName <> "" Then rows = rows & upload.GetFileSize(name) & " bytes"
      rows = rows & "</td><td class=""value"">" & H(text) & "</td><td>" & saved & "</td></tr>" & vbLf
    End If
  Next
  If status = 409 Then Response.Status = "409 Conflict"
  If status = 500 Then Response.Status = "500 Internal Server Error"
  If status = 200 Then
    PageStart "Upload received"
  Else
    PageStart "Upload not saved"
  End If
%>
<p>The form held <span id="count"><%= count %></span> item<% If count <> 1 Then Response.Write "s" %>.</p>
<table>
<thead><tr><th>Field</th><th>File name</th><th>Content type</th><th>Size</th><th>Value</th><th>Saved</th></tr></thead>
<tbody>
<%= rows %></tbody>
</table>
<% If count > shown Then %><p><%= count - shown %> further items are not shown: their names are not fields of this form.</p><% End If %>
<p><a href="/vb/upload.asp">Upload more files</a></p>
<%
End If
PageEnd
%>
