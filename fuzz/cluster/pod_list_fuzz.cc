// The pod list read in pieces of any size gives what the whole text gives,
// and malformed text fails with the whole-text reader's message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cluster/json_read.h"
#include "cluster/pod_list_reader.h"

namespace {

// Flattens the pods into one string so that two reads can be compared with a single !=. A NUL ends
// each field, so "ab" then "c" differs from "a" then "bc".
class Summary : public zorvan::cluster::PodSink {
 public:
  void Restart() override { text.clear(); }
  void Add(zorvan::cluster::Pod pod) override {
    text += pod.namespace_name + '\0' + pod.name + '\0';
    for (const auto& c : pod.conditions) text += c.type + '\0' + c.status + '\0' + c.reason + '\0';
    text += '\n';
  }
  std::string text;
};

// `text` is this call's own view, shortened by the lambda at each call; once it is used up, the
// lambda returns an empty view.
std::string Read(std::string_view text, size_t piece) {
  Summary summary;
  zorvan::Status read = zorvan::cluster::ReadPodList(
      [&]() {
        const std::string_view next = text.substr(0, piece);
        text.remove_prefix(next.size());
        return next;
      },
      summary);
  return read.ok() ? summary.text : "error: " + read.error().message();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Gives 1 to 16. A piece of 0 would hand out an empty view while text was still left.
  const size_t piece = data[0] % 16 + 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string whole = Read(text, text.size() + 1);
  if (Read(text, piece) != whole) std::abort();
  zorvan::Result<nlohmann::json> tree = zorvan::cluster::ParseJson(text);
  // Checked in one direction only: valid JSON may still fail as a pod list, but invalid JSON must
  // fail with this exact message.
  if (!tree.ok() && whole != "error: " + tree.error().message()) std::abort();
  return 0;
}
