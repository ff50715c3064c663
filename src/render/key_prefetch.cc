#include "render/key_prefetch.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "render/certificate_key.h"

namespace zorvan::render {

struct KeyPrefetch::State {
  struct Slot {
    bool taken = false;
    bool done = false;
    std::optional<Result<PKeyPtr>> key;
  };

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Slot> slots;
  size_t next_to_start = 0;
  size_t next_to_take = 0;
  // Workers that may still run inside the library: the prefetch ends only
  // once each has returned or parked, so none is busy while the process
  // tears the library down at exit.
  size_t active = 0;
  std::condition_variable settled;
  std::atomic<bool> stopping{false};

  void Work();
  // Whether the key of the slot is no longer wanted: the prefetch has ended
  // before a call took it.
  bool Abandoned(size_t slot);
  void Leave(std::unique_lock<std::mutex>& lock);
  // Waits until a call takes the slot's key; parks for good when the
  // prefetch ends first.
  void AwaitTaker(size_t slot);
  // The library goes on with a key whatever its callback answers, so a key
  // that no call is to take is never let go on: its worker waits here until
  // the process ends.
  [[noreturn]] void Park(std::unique_lock<std::mutex>& lock);
  // The next slot's key, once finished; none when every slot is taken.
  std::optional<Result<PKeyPtr>> Take();
};

namespace {

constexpr int kKeyBits = 2048;
// The library reports this phase once for each prime it has found.
constexpr int kPrimeFound = 3;
constexpr int kPrimes = 2;

std::atomic<size_t> keys_made{0};
std::atomic<KeyPrefetch::State*> running{nullptr};

using PKeyContextPtr =
    std::unique_ptr<EVP_PKEY_CTX, cloud::CryptoFree<EVP_PKEY_CTX, &cloud::CryptoLibrary::EVP_PKEY_CTX_free>>;

struct Progress {
  KeyPrefetch::State* state;
  size_t slot;
  int primes_found = 0;
};

// Called by the library as a key made ahead takes shape. Once both primes
// are found only cheap arithmetic is left: there the key waits for a call to
// take it, so that none is finished for nothing. A key abandoned before then
// is given up: the library stops when told to while it searches for primes.
int OnProgress(EVP_PKEY_CTX* context) {
  const cloud::CryptoLibrary& crypto = **cloud::LoadCryptoLibrary();
  auto* progress = static_cast<Progress*>(crypto.EVP_PKEY_CTX_get_app_data(context));
  if (progress->state->stopping && progress->state->Abandoned(progress->slot)) return 0;
  if (crypto.EVP_PKEY_CTX_get_keygen_info(context, 0) == kPrimeFound && ++progress->primes_found == kPrimes)
    progress->state->AwaitTaker(progress->slot);
  return 1;
}

Result<PKeyPtr> MakeKey(const cloud::CryptoLibrary& crypto, Progress* progress) {
  PKeyContextPtr context(crypto.EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  // The public exponent is the library's default, 65537.
  bool made = context && crypto.EVP_PKEY_keygen_init(context.get()) == 1 &&
              crypto.EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), kKeyBits) == 1;
  if (made && progress != nullptr) {
    crypto.EVP_PKEY_CTX_set_app_data(context.get(), progress);
    crypto.EVP_PKEY_CTX_set_cb(context.get(), OnProgress);
  }
  made = made && crypto.EVP_PKEY_generate(context.get(), &key) == 1;
  if (!made) {
    return Error("failed to generate cert private key: " + cloud::TakeCryptoFailure(crypto, "unknown error"));
  }
  ++keys_made;
  return PKeyPtr(key);
}

}  // namespace

void KeyPrefetch::State::Work() {
  Result<const cloud::CryptoLibrary*> crypto = cloud::LoadCryptoLibrary();
  for (;;) {
    size_t slot = 0;
    {
      std::unique_lock lock(mutex);
      if (stopping || next_to_start == slots.size()) return Leave(lock);
      slot = next_to_start++;
    }
    Progress progress{this, slot};
    Result<PKeyPtr> key = crypto ? MakeKey(**crypto, &progress) : Result<PKeyPtr>(crypto.error());
    {
      std::unique_lock lock(mutex);
      if (!slots[slot].taken && stopping) return Leave(lock);
      slots[slot].key = std::move(key);
      slots[slot].done = true;
    }
    changed.notify_all();
  }
}

void KeyPrefetch::State::AwaitTaker(size_t slot) {
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return slots[slot].taken || stopping; });
  if (!slots[slot].taken) Park(lock);
}

bool KeyPrefetch::State::Abandoned(size_t slot) {
  const std::lock_guard lock(mutex);
  return !slots[slot].taken;
}

void KeyPrefetch::State::Leave(std::unique_lock<std::mutex>& lock) {
  --active;
  lock.unlock();
  settled.notify_all();
}

void KeyPrefetch::State::Park(std::unique_lock<std::mutex>& lock) {
  --active;
  settled.notify_all();
  for (;;) changed.wait(lock);
}

std::optional<Result<PKeyPtr>> KeyPrefetch::State::Take() {
  std::unique_lock lock(mutex);
  if (next_to_take == slots.size()) return std::nullopt;
  // Slots start in the order they are taken, so the workers are busy only
  // with slots taken before this one and come to it.
  Slot& slot = slots[next_to_take++];
  slot.taken = true;
  changed.notify_all();
  changed.wait(lock, [&] { return slot.done; });
  return std::move(slot.key);
}

KeyPrefetch::KeyPrefetch(size_t expected) : state_(std::make_shared<State>()) {
  if (expected == 0 || running.load() != nullptr) return;
  state_->slots.resize(expected);
  const size_t workers = std::min<size_t>(expected, std::max(2U, std::thread::hardware_concurrency()));
  // The workers take no signals: those the program handles go to the thread
  // that runs the command.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  size_t started = 0;
  {
    // The workers count themselves out under the lock only once all are in.
    const std::lock_guard lock(state_->mutex);
    try {
      // Each worker keeps the state alive as long as it runs, parked or not.
      for (; started < workers; ++started) std::thread([state = state_] { state->Work(); }).detach();
    } catch (const std::system_error&) {
      // Fewer workers, or none: the calls make the keys left themselves.
    }
    state_->active = started;
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (started > 0) running.store(state_.get());
}

KeyPrefetch::~KeyPrefetch() {
  if (running.load() == state_.get()) running.store(nullptr);
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  state_->changed.notify_all();
  state_->settled.wait(lock, [&] { return state_->active == 0; });
}

Result<PKeyPtr> NewCertificateKey(const cloud::CryptoLibrary& crypto) {
  if (KeyPrefetch::State* prefetch = running.load()) {
    if (std::optional<Result<PKeyPtr>> key = prefetch->Take()) return std::move(*key);
  }
  return MakeKey(crypto, nullptr);
}

size_t KeysMade() {
  return keys_made.load();
}

}  // namespace zorvan::render
