/*
 * Runs a one-thread TCP server on the loopback address that gives each client the same reply. The
 * constructor binds and listens before it starts the thread, so URL() is usable at once. Serve
 * handles one connection at a time until the destructor shuts the listener down.
 */
#include "support/cloud/connect_proxy.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zorvan::test_support {

TestConnectProxy::TestConnectProxy(std::string reply) : reply_(std::move(reply)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The port in address is still zero, so the kernel picks a free one; getsockname then writes it
  // back for URL().
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("test proxy socket");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

TestConnectProxy::~TestConnectProxy() {
  // Wakes the blocked accept, which then fails and ends the thread.
  ::shutdown(listener_, SHUT_RDWR);
  // Joined before the close, so the thread never calls accept4 on a closed descriptor.
  thread_.join();
  ::close(listener_);
}

std::string TestConnectProxy::URL() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void TestConnectProxy::Serve() {
  for (;;) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    ++connections_;
    std::string request;
    char buffer[1024];
    // A request may arrive in pieces, so reading goes on until the blank line that ends the
    // headers. If the client stops early, the reply is still attempted.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t count = ::read(connection, buffer, sizeof(buffer));
      if (count <= 0) break;
      request.append(buffer, static_cast<size_t>(count));
    }
    if (::write(connection, reply_.data(), reply_.size()) < 0) {
      // The client gave up first; nothing to tell it.
    }
    ::shutdown(connection, SHUT_RDWR);
    ::close(connection);
  }
}

}  // namespace zorvan::test_support
