<%@ LANGUAGE="VBScript" %>
<% Option Explicit %>
<!--#include virtual="/inc/layout_vb.inc"-->
<%
Dim attachment, path, mailer, status, gateway, reason
PageStart "Send a mail"
If IsPost() Then
  ' An attachment is a plain file of the upload folder, named without a path and reached through no
  ' link: nothing else on the server can be sent out from this form.
  attachment = Field("Attachment")
  path = ""
  If attachment <> "" Then path = Server.UploadedFile(attachment)
  If attachment <> "" And path = "" Then
%><p class="failed">No uploaded file is named <%= H(attachment) %>: the attachment must be the name of an uploaded file.</p><%
  Else
    Set mailer = Server.CreateObject("ZEMRA.MailComponent")
    status = mailer.SendMail(Field("GateWay"), Field("RecipientAddress"), Field("RecipientName"), _
                             Field("FromAddress"), Field("FromName"), Field("Subject"), Field("MailText"), _
                             Field("Signature"), Field("CopyWrite"), path)
    If status = 1 Then
%>
<p id="status" class="ok">MailStatus <%= status %>: the mail was sent</p>
<%  Else
      reason = Server.GetComponentError() %>
<p id="status" class="failed">MailStatus <%= status %>: the mail was not sent</p>
<%    If reason <> "" Then %><p id="reason" class="failed"><%= H(reason) %></p><% End If %>
<%
    End If
  End If
End If
gateway = Field("GateWay")
If gateway = "" Then gateway = "localhost"
%>
<form method="post" action="/vb/mail.asp">
<%= TextField("GateWay", "SMTP server", gateway) %>
<%= TextField("RecipientAddress", "To (address)", Field("RecipientAddress")) %>
<%= TextField("RecipientName", "To (name)", Field("RecipientName")) %>
<%= TextField("FromAddress", "From (address)", Field("FromAddress")) %>
<%= TextField("FromName", "From (name)", Field("FromName")) %>
<%= TextField("Subject", "Subject", Field("Subject")) %>
<label><span>Text</span> <textarea name="MailText"><%= H(Field("MailText")) %></textarea></label>
<%= TextField("Signature", "Signature", Field("Signature")) %>
<%= TextField("CopyWrite", "Copyright line", Field("CopyWrite")) %>
<%= TextField("Attachment", "Attach an uploaded file", Field("Attachment")) %>
<p><button type="submit">Send</button></p>
</form>
<% PageEnd %>
