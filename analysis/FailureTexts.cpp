/*
 * Turns the outcome of one transfer into a plain return or a thrown Failure. The size flag is
 * judged before libcurl's code, and the code then picks a fixed text, a socket error with the
 * system's text, or libcurl's own message as the last resort.
 */
#include "FailureTexts.h"

#include <cerrno>

#include "Failure.h"
#include "PlayDataRequest.h"
#include "SystemErrorTexts.h"

namespace zorvane {

std::string TooLargeText() {
  return "Reply larger than " + std::to_string(kReplyLimitBytes >> 20) + " MiB";
}

std::string SocketError(int code, const std::string& text) {
  return "Socket Error # " + std::to_string(code) + "\r\n" + text;
}

void ThrowTimedOut() { throw Failure(SocketError(ETIMEDOUT, SocketErrorText(ETIMEDOUT))); }

void ThrowIfFailed(const TransferResult& result) {
  // Must come first: the body callback stops an oversized transfer by returning 0, which libcurl
  // reports only as a write error.
  if (result.tooLarge) throw Failure(TooLargeText());
  switch (result.code) {
    case CURLE_OK:
      // curl reports success when the server closes inside the headers.
      if (!result.headersEnded) throw Failure(kClosedGracefully);
      return;
    case CURLE_OPERATION_TIMEDOUT:
      ThrowTimedOut();
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      throw Failure(kClosedGracefully);
    case CURLE_UNSUPPORTED_PROTOCOL:  // for http(s): curl's verdict on the first line
    case CURLE_WEIRD_SERVER_REPLY:
      if (result.http) throw Failure(kInvalidResponse);
      break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      // Zero means no system error was recorded, so libcurl's message below is used instead.
      if (result.osError != 0) {
        const int error = static_cast<int>(result.osError);
        throw Failure(SocketError(error, SocketErrorText(error)));
      }
      break;
    default:
      break;
  }
  throw Failure(result.curlError[0] != '\0' ? result.curlError : curl_easy_strerror(result.code));
}

}  // namespace zorvane
