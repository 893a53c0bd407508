// Reads one mail with node's mailparser and prints what it found as JSON: the subject, the
// sender's display name, the text and each attachment's name and bytes (base64).
// usage: node read_mailparser.js MESSAGE
'use strict';
const fs = require('fs');
const { simpleParser } = require('mailparser');

simpleParser(fs.readFileSync(process.argv[2])).then((mail) => {
  const sender = mail.from && mail.from.value.length > 0 ? mail.from.value[0] : null;
  process.stdout.write(JSON.stringify({
    subject: mail.subject === undefined ? null : mail.subject,
    from_name: sender ? sender.name : null,
    senders: mail.from ? mail.from.value.length : 0,
    text: mail.text === undefined ? null : mail.text,
    attachments: mail.attachments.map((a) => ({ name: a.filename, bytes: a.content.toString('base64') })),
  }));
}, (error) => {
  process.stderr.write(String(error) + '\n');
  process.exit(2);
});
