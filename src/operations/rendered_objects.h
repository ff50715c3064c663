#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "operations/operations.h"
#include "render/render_pipeline.h"

namespace zorvan::operations {

// Checks the objects of rendered files for what a cluster would refuse:
// objects without apiVersion, kind or metadata.name, or without a namespace
// where their kind is namespaced (the identity read as the ownership check
// reads it, ListManifestObjects); custom resources in a version that their
// definition does not serve or that their definition's schema refuses (read
// whole, as kubectl reads them). The definitions are those rendered among
// the files; kinds defined elsewhere get the first checks only. Each
// finding names the template file and the line that likely writes the
// field (see FindTemplatePlace), the object and the field path; a problem
// that many objects of a file share is one finding that counts the others.
class RenderedObjectCheck {
 public:
  explicit RenderedObjectCheck(std::string_view base_directory);
  ~RenderedObjectCheck();
  RenderedObjectCheck(const RenderedObjectCheck&) = delete;
  RenderedObjectCheck& operator=(const RenderedObjectCheck&) = delete;

  // A file that rendered; nothing of it is kept but what a finding needs.
  void Add(const render::RenderedFile& file);
  // Checks what waited for a definition and appends the findings.
  void Finish(std::vector<Finding>& findings);

  class Checker;

 private:
  std::unique_ptr<Checker> checker_;
};

}  // namespace zorvan::operations
