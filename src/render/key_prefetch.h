#pragma once

#include <cstddef>
#include <memory>

namespace zorvan::render {

// Starts making keys for the certificate calls that a command expects to
// render, on worker threads, so that they overlap each other and whatever the
// command does before rendering reaches the calls. A key is finished only
// once a call takes it: the work on keys that no call takes is given up when
// the prefetch ends (a worker already past the point where the library can
// stop waits, idle, until the process ends), so the keys made are exactly the
// calls made, each key fresh. One prefetch runs at a time; while it lives, the
// certificate functions take its keys in order (NewCertificateKey).
class KeyPrefetch {
 public:
  explicit KeyPrefetch(size_t expected);
  ~KeyPrefetch();
  KeyPrefetch(const KeyPrefetch&) = delete;
  KeyPrefetch& operator=(const KeyPrefetch&) = delete;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// How many keys this process has finished making.
size_t KeysMade();

}  // namespace zorvan::render
