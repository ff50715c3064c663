#include "cloud/cumora_settings_validation.h"

#include "cloud/jwt_assertion.h"
#include "cloud/service_account_key.h"
#include "gotext/unicode.h"
#include "log/logger.h"
#include "text/quote.h"

namespace zorvan::cloud {
namespace {

// The key as the token request reads it: JSON of the right type whose
// private key is an RSA key.
Status CheckKeyFile(const validationClient& client) {
  Result<TokenConfig> key = buildTokenConfig(client.config.ServiceAccountJSON, client.options.Scope,
                                             client.options.DefaultTokenURL);
  if (!key) return key.error();
  return CheckPrivateKey(key->PrivateKey);
}

std::string LowerASCII(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

Status ValidateCumoraSettings(const config::Config& cfg, const std::vector<Adjustment>& adjustments) {
  validationClient client;
  client.config.ProjectID = cfg.Cumora.ProjectID;
  client.config.ContractProvider = cfg.ContractProvider;
  client.config.Org = cfg.Org;
  client.config.Strict = cfg.ValidateOrg.value_or(true);
  for (const Adjustment& adjust : adjustments) adjust(client);

  log::Progress(std::string("validating Cumora and Zorvan org settings with strict set to ") +
                (client.config.Strict ? "true\n" : "false\n"));

  if (gotext::TrimSpace(client.config.ServiceAccountJSON).empty()) {
    if (Status loaded = loadServiceAccountFile(client, cfg.Watcher.ServiceAccountPath); !loaded)
      return loaded;
    // Checked before the token request needs it, so that the message can
    // say which file holds the key.
    if (client.config.Strict && !client.config.ProjectID.empty()) {
      if (Status usable = CheckKeyFile(client); !usable) {
        return usable.error().Wrap("service account key file " + text::Quote(cfg.Watcher.ServiceAccountPath) +
                                   ": ");
      }
    }
  }
  Result<organization> org = client.getOrg();
  if (!org) return org.error();
  if (Status valid = client.validateOrg(*org); !valid) return valid;
  for (const config::Environment& environment : cfg.Environments) {
    if (Status exists = client.validateEnvironment(*org, environment.Name); !exists) return exists;
  }
  return Ok();
}

Status PlatformValidationGate(const config::Config& cfg, bool clientSideDryRun) {
  if (clientSideDryRun) return Ok();
  if (LowerASCII(cfg.Cumora.WorkloadIdentityEnabled) == "true") return Ok();
  return ValidateCumoraSettings(cfg, {});
}

}  // namespace zorvan::cloud
