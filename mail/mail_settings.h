// The mail sender's two settings, read from the environment on every call so that a change
// takes effect for the next mail.
#pragma once

// Returns ZEMRA_SMTP_PORT when it holds a port number 1..65535, else 25.
int SmtpPort();

// Returns ZEMRA_SMTP_TIMEOUT in seconds when it holds a whole number >= 0, else 60. 0 means
// that connecting, sending and receiving wait as long as they take.
int SmtpTimeoutSeconds();
