/* The benchmark's reference client: the same dialogue as SendMail in plain C with buffered
   reads, nothing composed or checked per call. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sends one prepared message (data: the text after DATA, already transparent, with its final
   CR LF but without the closing "." line) to 127.0.0.1:port. Returns 1 when the final reply is 250, else 0. */
int CClientSend(int port, const char* helo, const char* from, const char* to, const char* data,
                size_t dataLength);

#ifdef __cplusplus
}
#endif
