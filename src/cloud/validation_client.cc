/*
 * Checks a service-account key and, in strict mode, asks the platform whether the account holds
 * config.Permissions. validateSAPermissions drives this: it validates the key, sets up httpClient,
 * then runs testIamPermissions against the project and, if that fails with anything but a 403 and
 * an environment is configured, against the environment. Either success is enough. IamTestResult
 * carries an HTTP status beside the outcome so that a 403 can be told from other failures.
 */
#include "cloud/validation_client.h"

#include <nlohmann/json.hpp>

#include "cloud/path_segment.h"
#include "cloud/service_account_key.h"
#include "log/logger.h"
#include "text/quote.h"

namespace zorvan::cloud {
namespace {

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The ":testIamPermissions" suffix is added after PathSegment has handled the project, so its
// colon stays as written.
std::string ProjectPermissionsURL(std::string_view host, std::string_view project) {
  return "https://" + std::string(host) + "/v1/projects/" + PathSegment(project) + ":testIamPermissions";
}

std::string EnvironmentPermissionsURL(std::string_view host, std::string_view org, std::string_view env) {
  return "https://" + std::string(host) + "/v1/organizations/" + PathSegment(org) + "/environments/" +
         PathSegment(env) + ":testIamPermissions";
}

// A list as "[a b c]".
std::string ListText(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ' ';
    out += items[i];
  }
  out += ']';
  return out;
}

Result<std::string> PermsBody(const std::vector<std::string>& permissions) {
  try {
    // The inner pair starts with a string, so the library builds an object, {"permissions":[...]},
    // and not an array.
    const nlohmann::json body = {{"permissions", permissions}};
    // Writes compact text, and replaces invalid UTF-8 where the default handler would throw.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception& failure) {
    return Error(failure.what());
  }
}

}  // namespace

std::string validationClient::getZorvanURL() const {
  const std::string& provider = config.ContractProvider;
  // Tested before "staging", so a provider that holds both words gets the autopush host.
  if (Contains(provider, "autopush")) return options.ManagementAutopushHost;
  if (Contains(provider, "staging")) return options.ManagementStagingHost;
  return options.ManagementHost;
}

std::string validationClient::getCRMURL() const {
  const std::string& provider = config.ContractProvider;
  // Autopush has no resource manager host of its own here and shares the staging one.
  if (Contains(provider, "autopush") || Contains(provider, "staging"))
    return options.ResourceManagerStagingHost;
  return options.ResourceManagerHost;
}

Status validationClient::initHTTPClient() {
  // Keeps the client that validateSAPermissions made from the validated key, so the project and
  // environment tests share it.
  if (httpClient) return Ok();
  Result<TokenConfig> tokenConfig =
      buildTokenConfig(config.ServiceAccountJSON, options.Scope, options.DefaultTokenURL);
  if (!tokenConfig) return tokenConfig.error();
  httpClient = std::make_unique<AuthenticatedClient>(std::move(*tokenConfig), options.Transport);
  return Ok();
}

Status validationClient::validateSAPermissions() {
  Result<ValidatedKey> key = validateSAKey(config.ServiceAccountJSON, options.Scope, options.DefaultTokenURL);
  if (!key) {
    return key.error().Wrap(std::string(kMessageMarker) + "invalid " + config.ServiceAccountName +
                            " service account. service account json key is invalid: ");
  }
  // Without strict the check ends here, before the project is looked at or any progress is
  // written.
  if (!config.Strict) return Ok();
  if (config.ProjectID.empty()) {
    return Error(std::string(kMessageMarker) + "cannot determine Cumora project ID from overrides config");
  }
  if (!httpClient) httpClient = std::make_unique<AuthenticatedClient>(key->tokenConfig, options.Transport);

  const std::string projectURL = ProjectPermissionsURL(getCRMURL(), config.ProjectID);
  const std::string environmentURL = EnvironmentPermissionsURL(getZorvanURL(), config.Org, config.Env);
  const std::string& name = config.ServiceAccountName;
  const std::string& email = key->credentials.ClientEmail;

  log::Progress("\nValidating " + text::Quote(name) + " IAM permissions against project " +
                text::Quote(config.ProjectID) + "\n");
  IamTestResult project = testIamPermissions(projectURL, email, name);
  if (project.result) return Ok();
  // Missing permissions and transport errors come with status 0, so they too lead on to the
  // environment when Env is set.
  if (project.status == 403 || config.Env.empty()) return project.result;

  log::Progress("\nValidating " + text::Quote(name) + " IAM permissions against Zorvan org " +
                text::Quote(config.Org) + ", env " + text::Quote(config.Env) + "\n");
  IamTestResult environment = testIamPermissions(environmentURL, email, name);
  if (environment.result) return Ok();
  // Replaces the server's answer with a message naming the project, org, env and URL, the settings
  // to look at after a refusal.
  if (environment.status == 403) {
    return Error(std::string(kMessageMarker) +
                 "invalid config or insufficient privileges required to check " + text::Quote(name) +
                 " service account permission for project " + text::Quote(config.ProjectID) + ", org " +
                 text::Quote(config.Org) + ", env " + text::Quote(config.Env) +
                 " using API: " + text::Quote(environmentURL));
  }
  return environment.result;
}

IamTestResult validationClient::testIamPermissions(std::string_view url, std::string_view clientEmail,
                                                   std::string_view displayName) {
  Result<std::string> body = PermsBody(config.Permissions);
  if (!body) {
    return {0, body.error().Wrap("unable to set up service account validation http request: ")};
  }
  if (Status ready = initHTTPClient(); !ready) return {0, ready};

  Result<HttpResponse> response = httpClient->Post(url, "application/json", std::move(*body));
  if (!response) {
    return {0, response.error().Wrap("http error when calling testIamPermissions for service account: ")};
  }
  perms granted;
  if (Status parsed = parseHTTPResponse(*response, granted, "testIamPermissions"); !parsed) {
    // The one failure that passes the HTTP status on; the text may quote the server, so it goes
    // through the client's redaction first.
    return {response->status, Error(httpClient->Redact(parsed.error().message()))};
  }
  // The lists must be equal element by element, in the same order; a reply with one of six names
  // therefore counts as missing permissions.
  if (granted.Permissions == config.Permissions) return {0, Ok()};
  return {0, Error(std::string(kMessageMarker) + "invalid " + std::string(displayName) +
                   " service account. service account " + text::Quote(clientEmail) +
                   " is missing 1 or more required permissions " + ListText(config.Permissions) + ". visit " +
                   options.DocumentationURL +
                   " for more details on setting up zorvan mivra service account permissions")};
}

}  // namespace zorvan::cloud
