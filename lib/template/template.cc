/*
 * Turns template text into an executable Template and runs it. The parse entry points fill a
 * shared TemplateSet with a name and a text view, then meet in ParseSet, which parses in place and
 * wraps the set only on success. Execution starts from the tree stored under the set's own name.
 */
#include "template.h"

#include "exec.h"
#include "node.h"
#include "parser.h"

namespace text_template {

Result<Template> Template::Parse(std::string name, std::string_view text, const FuncMap& funcs) {
  return ParseOwned(std::move(name), std::string(text), funcs);
}

Result<Template> Template::ParseSet(std::shared_ptr<TemplateSet> set, const FuncMap& funcs) {
  Status parsed = ParseTemplate(*set, funcs);
  if (!parsed.ok()) return parsed.error();
  return Template(std::move(set));
}

Result<Template> Template::ParseOwned(std::string name, std::string text, const FuncMap& funcs) {
  auto set = std::make_shared<TemplateSet>();
  set->name = std::move(name);
  set->owned_text = std::move(text);
  // The view is taken once the text sits in the heap-held set; a view of the parameter would
  // dangle after return.
  set->text = set->owned_text;
  return ParseSet(std::move(set), funcs);
}

Result<Template> Template::ParseShared(std::string name, std::string_view text,
                                       std::shared_ptr<const void> owner, const FuncMap& funcs) {
  auto set = std::make_shared<TemplateSet>();
  set->name = std::move(name);
  set->text = text;
  set->text_owner = std::move(owner);
  return ParseSet(std::move(set), funcs);
}

Status Template::Execute(Output& out, const Value& data) const {
  auto it = set_->trees.find(set_->name);
  if (it == set_->trees.end() || it->second.root == nullptr) {
    return Error("template: " + set_->name + ": \"" + set_->name + "\" is an incomplete or empty template");
  }
  out.KeepAlive(set_);
  return ExecuteTree(*set_, it->second, out, data);
}

Status Template::Execute(std::string& out, const Value& data) const {
  Output output;
  Status executed = Execute(output, data);
  // Append before returning the status, so text written ahead of a failure still reaches the
  // caller.
  output.AppendTo(out);
  return executed;
}

const std::string& Template::name() const {
  return set_->name;
}

}  // namespace text_template
