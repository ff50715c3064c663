/*
 * Reads one secret through kubectl and returns its entries decoded. KubectlGetSecret runs the
 * command, sorts out failure and absence, and passes the parsed output to ReadData, which checks
 * its shape and decodes each value. Errors about the output name a key or a JSON type but never a
 * value, and ParseFailure shortens the parser's message for the same reason.
 */
#include "cluster/secrets.h"

#include "cluster/json_read.h"
#include "cluster/process.h"
#include "cluster/queries.h"
#include "text/base64.h"

namespace zorvan::cluster {
namespace {

using nlohmann::json;

constexpr std::string_view kFailureContext = "error executing 'kubectl get secret' command: ";

// The parser's reason without the text it last read, which may be part of
// the secret.
Error ParseFailure(const Error& error) {
  std::string reason = error.message();
  // A message such as "syntax error; last read: 'abc'" is cut to "syntax error". Without the
  // marker it stays whole.
  if (const size_t quoted = reason.find("; last read"); quoted != std::string::npos) reason.erase(quoted);
  return Error("unable to parse kubectl json output: " + reason);
}

Result<std::map<std::string, std::string>> ReadData(const json& secret) {
  // Only the type is named here, because a bare string or list could itself hold secret text.
  if (!secret.is_object()) {
    return Error("unable to parse kubectl json output: expected an object, got " +
                 std::string(KindName(secret.type())));
  }
  const std::string* kind = Text(Member(secret, "kind"));
  if (kind == nullptr || *kind != "Secret") return Error("unable to parse kubectl json output: not a secret");
  std::map<std::string, std::string> data;
  const json* entries = Member(secret, "data");
  // Missing or null data is a secret without entries, so the map is empty; absence of the secret
  // is told apart by the caller.
  if (entries == nullptr || entries->is_null()) return data;
  if (!entries->is_object()) return Error("unable to parse kubectl json output: data: expected an object");
  for (const auto& [key, value] : entries->items()) {
    const std::string* encoded = Text(&value);
    // A value that is no string ends in the same error as one that does not decode. One bad entry
    // fails the whole read, so no partial map is returned.
    std::optional<std::string> decoded = encoded ? text::Base64Decode(*encoded) : std::nullopt;
    if (!decoded) return Error("unable to parse kubectl json output: data." + key + ": not Base64 text");
    data.emplace(key, std::move(*decoded));
  }
  return data;
}

}  // namespace

Result<std::optional<std::map<std::string, std::string>>> KubectlGetSecret(const Connection& connection,
                                                                           std::string_view namespace_name,
                                                                           std::string_view name) {
  // One word each, so that no name is taken for a flag.
  std::vector<std::string> argv = QueryCommand(connection);
  argv.insert(argv.end(), {"get", "secret/" + std::string(name), "--namespace=" + std::string(namespace_name),
                           "--ignore-not-found", "-o", "json"});
  const CapturedRun run = RunCapturing(argv, QueryLimit(connection));
  // The failure text is built from the outcome and standard error; standard output, which could
  // hold the secret, is left out.
  if (run.outcome) return QueryFailure(*run.outcome, run.err).Wrap(std::string(kFailureContext));
  // Nothing at all when there is no such secret.
  if (run.out.find_first_not_of(" \t\r\n") == std::string::npos) {
    // A success that holds no map, unlike the empty map of a secret without data.
    return std::optional<std::map<std::string, std::string>>();
  }
  Result<json> parsed = ParseJson(run.out);
  if (!parsed) return ParseFailure(parsed.error());
  Result<std::map<std::string, std::string>> data = ReadData(*parsed);
  if (!data) return data.error();
  return std::optional(std::move(*data));
}

}  // namespace zorvan::cluster
