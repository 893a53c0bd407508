<%@ LANGUAGE="JScript" %>
<!--#include file="inc/layout.inc"-->
<%
pageStart('Send a mail');
if (isPost()) {
  // An attachment is a plain file of the upload folder, named without a path and reached through no
  // link: nothing else on the server can be sent out from this form.
  var attachment = field('Attachment');
  var path = attachment === '' ? '' : String(Server.UploadedFile(attachment));
  if (attachment !== '' && path === '') {
%><p class="failed">No uploaded file is named <%= h(attachment) %>: the attachment must be the name of an uploaded file.</p><%
  } else {
    var mailer = Server.CreateObject('ZEMRA.MailComponent');
    var status = mailer.SendMail(field('GateWay'), field('RecipientAddress'), field('RecipientName'),
                                 field('FromAddress'), field('FromName'), field('Subject'), field('MailText'),
                                 field('Signature'), field('CopyWrite'), path);
    var reason = status == 1 ? '' : Server.GetComponentError();
%>
<p id="status" class="<%= status == 1 ? 'ok' : 'failed' %>">MailStatus <%= status %>: <%= status == 1 ? 'the mail was sent' : 'the mail was not sent' %></p>
<% if (reason !== '') { %><p id="reason" class="failed"><%= h(reason) %></p><% } %>
<%
  }
}
%>
<form method="post" action="/mail.asp">
<%= textField('GateWay', 'SMTP server', field('GateWay') || 'localhost') %>
<%= textField('RecipientAddress', 'To (address)', field('RecipientAddress')) %>
<%= textField('RecipientName', 'To (name)', field('RecipientName')) %>
<%= textField('FromAddress', 'From (address)', field('FromAddress')) %>
<%= textField('FromName', 'From (name)', field('FromName')) %>
<%= textField('Subject', 'Subject', field('Subject')) %>
<label><span>Text</span> <textarea name="MailText"><%= h(field('MailText')) %></textarea></label>
<%= textField('Signature', 'Signature', field('Signature')) %>
<%= textField('CopyWrite', 'Copyright line', field('CopyWrite')) %>
<%= textField('Attachment', 'Attach an uploaded file', field('Attachment')) %>
<p><button type="submit">Send</button></p>
</form>
<% pageEnd(); %>
