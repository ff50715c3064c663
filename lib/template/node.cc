/*
 * Turns parse tree nodes back into template source by appending to one shared string, each parent
 * writing its own punctuation around what its children write. The parser depends on this spelling:
 * it prints nodes into its error messages and splits a printed chain to get its names. IsEmptyList
 * is separate and helps decide which of two definitions of a name is kept.
 */
#include "node.h"

#include "go_quote.h"

namespace text_template {

void ListNode::WriteTo(std::string& out) const {
  for (const Node* n : nodes) n->WriteTo(out);
}

void PipeNode::WriteTo(std::string& out) const {
  if (!decl.empty()) {
    for (size_t i = 0; i < decl.size(); ++i) {
      if (i > 0) out += ", ";
      decl[i]->WriteTo(out);
    }
    out += " := ";
  }
  for (size_t i = 0; i < cmds.size(); ++i) {
    if (i > 0) out += " | ";
    cmds[i]->WriteTo(out);
  }
}

void ActionNode::WriteTo(std::string& out) const {
  out += "{{";
  pipe->WriteTo(out);
  out += "}}";
}

void CommandNode::WriteTo(std::string& out) const {
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ' ';
    // A PipeNode writes no parentheses of its own, so its parent adds them; without them f (g x)
    // would print as f g x.
    if (args[i]->type == NodeType::kPipe) {
      out += '(';
      args[i]->WriteTo(out);
      out += ')';
    } else {
      args[i]->WriteTo(out);
    }
  }
}

void VariableNode::WriteTo(std::string& out) const {
  // The first name already carries its "$", so dots go only between names: {"$x", "A"} prints
  // $x.A.
  for (size_t i = 0; i < ident.size(); ++i) {
    if (i > 0) out += '.';
    out += ident[i];
  }
}

void FieldNode::WriteTo(std::string& out) const {
  for (const std::string& id : ident) {
    out += '.';
    out += id;
  }
}

void ChainNode::WriteTo(std::string& out) const {
  if (node->type == NodeType::kPipe) {
    out += '(';
    node->WriteTo(out);
    out += ')';
  } else {
    node->WriteTo(out);
  }
  for (const std::string& f : field) {
    out += '.';
    out += f;
  }
}

void BranchNode::WriteTo(std::string& out) const {
  const char* name = type == NodeType::kIf ? "if" : type == NodeType::kRange ? "range" : "with";
  out += "{{";
  out += name;
  out += ' ';
  pipe->WriteTo(out);
  out += "}}";
  list->WriteTo(out);
  // An else-if is stored as an if inside the else list, so {{if .A}}x{{else if .B}}y{{end}} prints
  // as {{if .A}}x{{else}}{{if .B}}y{{end}}{{end}}.
  if (else_list != nullptr) {
    out += "{{else}}";
    else_list->WriteTo(out);
  }
  out += "{{end}}";
}

void TemplateNode::WriteTo(std::string& out) const {
  out += "{{template ";
  AppendGoQuote(out, name);
  if (pipe != nullptr) {
    out += ' ';
    pipe->WriteTo(out);
  }
  out += "}}";
}

void SimpleNode::WriteTo(std::string& out) const {
  switch (type) {
    case NodeType::kBreak: out += "{{break}}"; break;
    case NodeType::kContinue: out += "{{continue}}"; break;
    case NodeType::kElse: out += "{{else}}"; break;
    case NodeType::kEnd: out += "{{end}}"; break;
    default: break;
  }
}

// A null list counts as empty. One node of another type makes the list non-empty, even an action
// that would print nothing.
bool IsEmptyList(const ListNode* list) {
  if (list == nullptr) return true;
  for (const Node* n : list->nodes) {
    if (n->type != NodeType::kText) return false;
    for (char c : static_cast<const TextNode*>(n)->text) {
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f') return false;
    }
  }
  return true;
}

}  // namespace text_template
