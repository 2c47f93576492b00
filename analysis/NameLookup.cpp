/*
 * Tells hosts that are already addresses from names, and resolves names within a time limit. The
 * resolving thread and the waiting caller meet only in a shared record guarded by its mutex. The
 * caller turns a timeout, a resolver code or an empty result into a Failure.
 */
#include "NameLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "Failure.h"
#include "FailureTexts.h"
#include "SystemErrorTexts.h"

namespace zorvane {

// IPv6 is recognised by its opening bracket alone, so a bare "::1" returns false.
bool IsIpLiteral(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || (!host.empty() && host.front() == '[');
}

// getaddrinfo runs on a thread of its own, which is left to finish alone when the bound passes
// first: glibc's resolver cannot be interrupted.
std::vector<std::string> LookUp(const std::string& host, const std::string& port,
                                std::chrono::milliseconds timeout) {
  struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int code = 0;
    int error = 0;
    std::vector<std::string> addresses;
  };
  // Both threads own the record, so a look-up that ends after the caller has timed out still
  // writes to live memory.
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int code = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    // Saved at once, since errno belongs to this thread and later calls may change it.
    int error = errno;
    std::vector<std::string> addresses;
    for (addrinfo* entry = code == 0 ? found : nullptr; entry; entry = entry->ai_next) {
      char text[INET6_ADDRSTRLEN] = {};
      if (entry->ai_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr, text,
                  sizeof text);
        addresses.emplace_back(text);
      } else if (entry->ai_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr, text,
                  sizeof text);
        addresses.push_back(std::string("[") + text + "]");
      }
    }
    if (found) freeaddrinfo(found);
    std::lock_guard lock(lookup->mutex);
    lookup->finished = true;
    lookup->code = code;
    lookup->error = error;
    lookup->addresses = std::move(addresses);
    lookup->done.notify_all();
  }).detach();

  std::unique_lock lock(lookup->mutex);
  // The predicate covers a look-up finished before the wait starts, as well as spurious wake-ups.
  if (!lookup->done.wait_for(lock, timeout, [&] { return lookup->finished; })) ThrowTimedOut();
  // EAI_SYSTEM only says that errno holds the real cause.
  if (lookup->code == EAI_SYSTEM)
    throw Failure(SocketError(lookup->error, SocketErrorText(lookup->error)));
  if (lookup->code != 0) throw Failure(SocketError(lookup->code, ResolverErrorText(lookup->code)));
  // Reached when getaddrinfo succeeds but yields no IPv4 or IPv6 entry.
  if (lookup->addresses.empty())
    throw Failure(SocketError(EAI_NONAME, ResolverErrorText(EAI_NONAME)));
  return lookup->addresses;
}

}  // namespace zorvane
