#pragma once

// A text template in Go's text/template language.
//
//   text_template::FuncMap funcs;            // must outlive the template
//   funcs.Add("toUpper", text_template::MakeFunction(...));
//   auto parsed = text_template::Template::Parse("deploy.yaml", text, funcs);
//   if (!parsed.ok()) return parsed.error();  // "template: deploy.yaml:3: ..."
//   std::string out;
//   auto status = parsed->Execute(out, data); // appends to out
//
// Execution errors read "template: NAME:LINE:COL: executing \"NAME\" at
// <node>: message". Output produced before an error stays in the buffer.
// A Template may be executed many times but not from two threads at once
// (field lookups are cached in the parse tree).

#include <memory>
#include <string>
#include <string_view>

#include "error.h"
#include "function.h"
#include "output.h"
#include "value.h"

namespace text_template {

struct TemplateSet;

class Template {
 public:
  static Result<Template> Parse(std::string name, std::string_view text, const FuncMap& funcs);
  // Takes the text over instead of copying it.
  static Result<Template> ParseOwned(std::string name, std::string text, const FuncMap& funcs);
  // Neither copies nor moves the text: it must stay unchanged while owner
  // lives; the template and every output that refers to it keep owner.
  static Result<Template> ParseShared(std::string name, std::string_view text,
                                      std::shared_ptr<const void> owner, const FuncMap& funcs);

  Status Execute(std::string& out, const Value& data) const;
  // The same into chunks that may refer to the template's text (kept alive
  // by out): for outputs too large to copy.
  Status Execute(Output& out, const Value& data) const;

  const std::string& name() const;

 private:
  static Result<Template> ParseSet(std::shared_ptr<TemplateSet> set, const FuncMap& funcs);
  explicit Template(std::shared_ptr<TemplateSet> set) : set_(std::move(set)) {}
  std::shared_ptr<TemplateSet> set_;
};

}  // namespace text_template
