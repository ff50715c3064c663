/*
 * Answers repeated requests for an encoded name from a table and computes the name only on the
 * first one. Each function has a table of its own, so organization and environment names cannot
 * meet under one key. A mutex in each table lets several threads ask at once.
 */
#include "render/encoded_name_memo.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "render/encoded_names.h"

namespace zorvan::render {
namespace {

// is_transparent, together with std::equal_to<>, lets find take a string_view without building a
// std::string first.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

class Names {
 public:
  template <typename Make>
  text_template::Value Find(std::string_view key, Make make) {
    // Held while make() runs too, so two threads asking for the same new name compute it once.
    const std::lock_guard<std::mutex> lock(mutex_);
    auto found = names_.find(key);
    if (found == names_.end())
      found = names_.emplace(std::string(key), std::make_shared<const std::string>(make())).first;
    const std::shared_ptr<const std::string>& name = found->second;
    return text_template::Value::String(*name).KeepAlive(name);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const std::string>, TextHash, std::equal_to<>> names_;
};

}  // namespace

text_template::Value RememberedOrgScopeEncodedName(std::string_view org) {
  static Names names;
  return names.Find(org, [org] { return OrgScopeEncodedName(org); });
}

text_template::Value RememberedEnvScopeEncodedName(std::string_view org, std::string_view env) {
  static Names names;
  // The length of the organization keeps ("a:b", "c") and ("a", "b:c") apart.
  thread_local std::string key;
  // For example ("a:b", "c") gives "3:a:bc" and ("a", "b:c") gives "1:ab:c".
  key.assign(std::to_string(org.size())).append(1, ':').append(org).append(env);
  return names.Find(key, [org, env] { return EnvScopeEncodedName(org, env); });
}

}  // namespace zorvan::render
