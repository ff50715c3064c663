#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace zorvan::test_support {

// A forward proxy that answers every CONNECT request with one fixed reply
// and then closes the connection, as a proxy does that refuses the tunnel or
// drops it right after opening it.
class TestConnectProxy {
 public:
  explicit TestConnectProxy(std::string reply);
  ~TestConnectProxy();
  TestConnectProxy(const TestConnectProxy&) = delete;
  TestConnectProxy& operator=(const TestConnectProxy&) = delete;

  std::string URL() const;  // "http://127.0.0.1:PORT"
  int Connections() const { return connections_; }

 private:
  void Serve();

  std::string reply_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace zorvan::test_support
