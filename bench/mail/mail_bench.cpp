// Mail throughput: 2000 messages of 2 KiB through SendMail, one after another, against the
// minimal C client speaking the same dialogue to the same local sink in the same run; then what a
// TLS handshake per mail costs, plain and TLS sends taking turns against two sinks.
#include <openssl/ssl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <filesystem>
#include <vector>

#include "bench/mail/c_client.h"
#include "bench/mail/sink_server.h"
#include "mail/data_text.h"
#include "mail/message.h"
#include "mail/send_mail.h"

namespace {

using zemra::bench::SinkServer;

using zemra::mail::ComposeMessage;
using zemra::mail::MailRequest;
using zemra::mail::NewMessageStamp;
using zemra::mail::SendMail;
using zemra::mail::ToDataText;

// How much each measurement sends. The full run gives the figures; `--smoke` sends a few messages
// of each kind once, so that the tests keep the benchmark building and working.
struct Sizes {
  int messages = 2000;  // per client and run
  int block = 100;      // messages one client sends before the next takes its turn
  int runs = 5;         // the median of these is shown
  int tlsMessages = 300;
  int tlsBlock = 50;
};

// Returns about 2 KiB of body text in lines of 64 characters.
std::string BodyText() {
  std::string text;
  for (int line = 0; text.size() < 2048 - 66; ++line) {
    text += std::string(60, static_cast<char>('a' + line % 26)) + "    \r\n";
  }
  text += "end";
  return text;
}

using Clock = std::chrono::steady_clock;

// Adds the seconds that count calls of send take to total; failures counts the ones not sent.
template <typename Send>
void Time(Send send, int count, double& total, int& failures) {
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    if (!send()) ++failures;
  }
  total += std::chrono::duration<double>(Clock::now() - start).count();
}

// Makes a throwaway CA and a certificate for 127.0.0.1 signed by it in folder; returns whether
// openssl did so.
bool MakeCertificates(const std::string& folder) {
  const std::string in = "cd '" + folder + "' && openssl ";
  const std::string quiet = " >/dev/null 2>&1";
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
  return std::system((in + "req -x509 -new" + ec + "-keyout ca.key -out ca.pem -days 1 -subj /CN=bench-ca" +
                      " -addext basicConstraints=critical,CA:TRUE" + quiet).c_str()) == 0 &&
         std::system((in + "req -new" + ec + "-keyout server.key -out server.csr -subj /CN=127.0.0.1" + quiet)
                         .c_str()) == 0 &&
         std::system(("cd '" + folder + "' && printf 'subjectAltName=IP:127.0.0.1\\n' > server.ext").c_str()) == 0 &&
         std::system((in + "x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem" +
                      " -days 1 -extfile server.ext" + quiet).c_str()) == 0;
}

// Measures plain and TLS sends of request taking turns; prints messages/s of each and the cost of
// TLS per mail. Returns false when a send failed or TLS could not be set up.
bool MeasureTls(MailRequest request, const Sizes& sizes) {
  const int tlsMessages = sizes.tlsMessages;
  const int tlsBlockSize = sizes.tlsBlock;
  const int runs = sizes.runs;
  std::string folder = (std::filesystem::temp_directory_path() / "zemra-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr || !MakeCertificates(folder)) {
    std::fprintf(stderr, "mail_bench: no certificates (is openssl installed?)\n");
    return false;
  }
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  const bool loaded = context != nullptr &&
                      SSL_CTX_use_certificate_file(context, (folder + "/server.pem").c_str(), SSL_FILETYPE_PEM) == 1 &&
                      SSL_CTX_use_PrivateKey_file(context, (folder + "/server.key").c_str(), SSL_FILETYPE_PEM) == 1;
  bool ok = loaded;
  if (loaded) {
    SinkServer plainSink, tlsSink(context);
    setenv("ZEMRA_SMTP_CA_FILE", (folder + "/ca.pem").c_str(), 1);
    int failures = 0;
    const auto plainSend = [&] {
      setenv("ZEMRA_SMTP_PORT", std::to_string(plainSink.Port()).c_str(), 1);
      unsetenv("ZEMRA_SMTP_SECURITY");
      return SendMail(request).mailStatus == 1;
    };
    const auto tlsSend = [&] {
      setenv("ZEMRA_SMTP_PORT", std::to_string(tlsSink.Port()).c_str(), 1);
      setenv("ZEMRA_SMTP_SECURITY", "tls", 1);
      return SendMail(request).mailStatus == 1;
    };
    std::vector<double> plainRates, tlsRates, costs;
    for (int run = 0; run < runs; ++run) {
      double plainSeconds = 0, tlsSeconds = 0;
      for (int block = 0; block * tlsBlockSize < tlsMessages; ++block) {
        if (block % 2 == 0) {
          Time(plainSend, tlsBlockSize, plainSeconds, failures);
          Time(tlsSend, tlsBlockSize, tlsSeconds, failures);
        } else {
          Time(tlsSend, tlsBlockSize, tlsSeconds, failures);
          Time(plainSend, tlsBlockSize, plainSeconds, failures);
        }
      }
      plainRates.push_back(tlsMessages / plainSeconds);
      tlsRates.push_back(tlsMessages / tlsSeconds);
      costs.push_back((tlsSeconds - plainSeconds) / tlsMessages * 1000.0);
      std::printf("run %d: plain %6.0f/s, TLS %6.0f/s, TLS costs %.3f ms per mail\n", run + 1, plainRates.back(),
                  tlsRates.back(), costs.back());
    }
    std::sort(plainRates.begin(), plainRates.end());
    std::sort(tlsRates.begin(), tlsRates.end());
    std::sort(costs.begin(), costs.end());
    std::printf("TLS from the first byte (%s), one handshake per mail, %d messages each per run, median of %d runs:\n",
                OpenSSL_version(OPENSSL_VERSION), tlsMessages, runs);
    std::printf("plain    : %8.0f messages/s (%.3f ms per mail)\n", plainRates[runs / 2],
                1000.0 / plainRates[runs / 2]);
    std::printf("TLS      : %8.0f messages/s (%.3f ms per mail)\n", tlsRates[runs / 2], 1000.0 / tlsRates[runs / 2]);
    std::printf("TLS cost : %8.3f ms per mail (failures %d)\n", costs[runs / 2], failures);
    ok = failures == 0;
    unsetenv("ZEMRA_SMTP_SECURITY");
    unsetenv("ZEMRA_SMTP_CA_FILE");
  }
  if (context != nullptr) SSL_CTX_free(context);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Sizes sizes;
  if (argc == 2 && std::string(argv[1]) == "--smoke") {
    sizes = Sizes{20, 10, 1, 10, 5};
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: zemra_mail_bench [--smoke]\n");
    return 2;
  }
  const int messages = sizes.messages;
  const int blockSize = sizes.block;
  const int runs = sizes.runs;
  SinkServer sink;
  if (sink.Port() == 0) {
    std::fprintf(stderr, "mail_bench: the sink could not listen\n");
    return 1;
  }
  setenv("ZEMRA_SMTP_PORT", std::to_string(sink.Port()).c_str(), 1);

  MailRequest request;
  request.gateWay = "127.0.0.1";
  request.recipientAddress = "bob@example.org";
  request.fromAddress = "ann@example.org";
  request.fromName = "Ann";
  request.subject = "Benchmark";
  request.mailText = BodyText();
  request.signature = "-- Ann";
  request.copyWrite = "(c) Team";
  const std::string data =
      ToDataText(ComposeMessage(request.subject, request.fromName, request.fromAddress, request.recipientAddress,
                                request.mailText, request.signature, request.copyWrite, request.attachment,
                                NewMessageStamp())) +
      "\r\n";

  // Both clients take turns in blocks of blockSize messages, so that a change in the machine's
  // load during a run weighs on both alike.
  const auto cSend = [&] {
    return CClientSend(sink.Port(), "127.0.0.1", request.fromAddress.c_str(), request.recipientAddress.c_str(),
                       data.data(), data.size()) == 1;
  };
  const auto mailSend = [&] { return SendMail(request).mailStatus == 1; };
  // SendMail once more without time-outs, to show what the socket time-outs cost.
  const auto untimedSend = [&] {
    setenv("ZEMRA_SMTP_TIMEOUT", "0", 1);
    const bool sent = SendMail(request).mailStatus == 1;
    unsetenv("ZEMRA_SMTP_TIMEOUT");
    return sent;
  };
  unsetenv("ZEMRA_SMTP_TIMEOUT");
  std::vector<double> cRates, mailRates, ratios, untimedRatios;
  int cFailures = 0, mailFailures = 0, untimedFailures = 0;
  for (int run = 0; run < runs; ++run) {
    double cSeconds = 0, mailSeconds = 0, untimedSeconds = 0;
    for (int block = 0; block * blockSize < messages; ++block) {
      // Who goes first changes from block to block, so no client always follows the same one.
      for (int turn = 0; turn < 3; ++turn) {
        switch ((block + turn) % 3) {
          case 0: Time(cSend, blockSize, cSeconds, cFailures); break;
          case 1: Time(mailSend, blockSize, mailSeconds, mailFailures); break;
          default: Time(untimedSend, blockSize, untimedSeconds, untimedFailures); break;
        }
      }
    }
    cRates.push_back(messages / cSeconds);
    mailRates.push_back(messages / mailSeconds);
    ratios.push_back(cSeconds / mailSeconds);
    untimedRatios.push_back(cSeconds / untimedSeconds);
    std::printf("run %d: C client %6.0f/s, SendMail %6.0f/s (ratio %.2f), without time-outs %6.0f/s (ratio %.2f)\n",
                run + 1, cRates.back(), mailRates.back(), ratios.back(), messages / untimedSeconds,
                untimedRatios.back());
  }
  std::sort(cRates.begin(), cRates.end());
  std::sort(mailRates.begin(), mailRates.end());
  std::sort(ratios.begin(), ratios.end());
  std::sort(untimedRatios.begin(), untimedRatios.end());
  std::printf("message text %zu bytes, %d messages per client per run, median of %d runs:\n", data.size(),
              messages, runs);
  std::printf("C client : %8.0f messages/s (failures %d)\n", cRates[runs / 2], cFailures);
  std::printf("SendMail : %8.0f messages/s (failures %d)\n", mailRates[runs / 2], mailFailures);
  std::printf("ratio    : %8.2f (goal >= 0.90)\n", ratios[runs / 2]);
  std::printf("ratio with ZEMRA_SMTP_TIMEOUT=0: %.2f (failures %d)\n", untimedRatios[runs / 2], untimedFailures);
  const bool tlsOk = MeasureTls(request, sizes);
  return (cFailures == 0 && mailFailures == 0 && untimedFailures == 0 && tlsOk) ? 0 : 1;
}
