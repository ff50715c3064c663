/*
 * Checks what must already be installed: a failed lookup returns its own error, a missing install
 * one that says what to do. validateInit runs the cert-manager check first, so that message wins
 * when both are missing.
 */
#include "cmd/prerequisites.h"

#include "cluster/detectors.h"

namespace zorvan::cmd {

Status validatePreInit() {
  auto installed = cluster::CertManagerInstalled();
  if (!installed) return installed.error();
  if (!*installed) return Error("please install cert manager in cert-manager namespace");
  return Ok();
}

Status validateInit() {
  Status preInit = validatePreInit();
  if (!preInit) return preInit;
  auto installed = cluster::ZorvanOperatorsInstalled();
  if (!installed) return installed.error();
  if (!*installed) return Error("please run `zorvanctl init` to install zorvan operators");
  return Ok();
}

}  // namespace zorvan::cmd
