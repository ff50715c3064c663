#pragma once

// The parse tree. Nodes are owned by the template set's arena; children are
// plain pointers into it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "value.h"

namespace text_template {

class Function;

enum class NodeType {
  kText,
  kAction,
  kBool,
  kChain,
  kCommand,
  kDot,
  kField,
  kIdentifier,
  kIf,
  kList,
  kNil,
  kNumber,
  kPipe,
  kRange,
  kString,
  kTemplate,
  kVariable,
  kWith,
  kBreak,
  kContinue,
  kElse,  // only while parsing
  kEnd,   // only while parsing
};

struct Node {
  Node(NodeType t, size_t p) : type(t), pos(p) {}
  virtual ~Node() = default;
  virtual void WriteTo(std::string& out) const = 0;
  std::string String() const {
    std::string s;
    WriteTo(s);
    return s;
  }

  NodeType type;
  size_t pos;
};

// How one name of a field chain resolved for the record type last seen
// there: the path of field indexes (through embedded records). Execution
// resolves again only when the type changes.
struct FieldLookup {
  const Type* type = nullptr;
  std::vector<uint32_t> path;
};

struct ListNode : Node {
  explicit ListNode(size_t p) : Node(NodeType::kList, p) {}
  void WriteTo(std::string& out) const override;
  std::vector<Node*> nodes;
};

struct TextNode : Node {
  TextNode(size_t p, std::string_view t) : Node(NodeType::kText, p), text(t) {}
  void WriteTo(std::string& out) const override { out += text; }
  std::string_view text;  // a view into the template set's text
};

struct VariableNode;
struct CommandNode;

struct PipeNode : Node {
  PipeNode(size_t p, int l) : Node(NodeType::kPipe, p), line(l) {}
  void WriteTo(std::string& out) const override;
  int line;
  bool is_assign = false;
  std::vector<VariableNode*> decl;
  std::vector<CommandNode*> cmds;
};

struct ActionNode : Node {
  ActionNode(size_t p, int l, PipeNode* pp) : Node(NodeType::kAction, p), line(l), pipe(pp) {}
  void WriteTo(std::string& out) const override;
  int line;
  PipeNode* pipe;
};

struct CommandNode : Node {
  explicit CommandNode(size_t p) : Node(NodeType::kCommand, p) {}
  void WriteTo(std::string& out) const override;
  std::vector<Node*> args;
};

enum class Builtin {
  kNone,
  kAnd,
  kOr,
  kNot,
  kLen,
  kIndex,
  kSlice,
  kPrint,
  kPrintf,
  kPrintln,
  kHtml,
  kJs,
  kUrlquery,
  kCall,
  kEq,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
};

struct IdentifierNode : Node {
  IdentifierNode(size_t p, std::string i) : Node(NodeType::kIdentifier, p), ident(std::move(i)) {}
  void WriteTo(std::string& out) const override { out += ident; }
  std::string ident;
  Builtin builtin = Builtin::kNone;
  const Function* function = nullptr;
};

struct VariableNode : Node {
  VariableNode(size_t p, std::vector<std::string> i) : Node(NodeType::kVariable, p), ident(std::move(i)) {}
  void WriteTo(std::string& out) const override;
  std::vector<std::string> ident;  // "$x", then field names
  mutable std::vector<FieldLookup> lookups;
};

struct DotNode : Node {
  explicit DotNode(size_t p) : Node(NodeType::kDot, p) {}
  void WriteTo(std::string& out) const override { out += '.'; }
};

struct NilNode : Node {
  explicit NilNode(size_t p) : Node(NodeType::kNil, p) {}
  void WriteTo(std::string& out) const override { out += "nil"; }
};

struct FieldNode : Node {
  FieldNode(size_t p, std::vector<std::string> i) : Node(NodeType::kField, p), ident(std::move(i)) {}
  void WriteTo(std::string& out) const override;
  std::vector<std::string> ident;
  mutable std::vector<FieldLookup> lookups;
};

struct ChainNode : Node {
  ChainNode(size_t p, Node* n) : Node(NodeType::kChain, p), node(n) {}
  void WriteTo(std::string& out) const override;
  Node* node;
  std::vector<std::string> field;
  mutable std::vector<FieldLookup> lookups;
};

struct BoolNode : Node {
  BoolNode(size_t p, bool v) : Node(NodeType::kBool, p), value(v) {}
  void WriteTo(std::string& out) const override { out += value ? "true" : "false"; }
  bool value;
};

struct NumberNode : Node {
  NumberNode(size_t p, std::string t) : Node(NodeType::kNumber, p), text(std::move(t)) {}
  void WriteTo(std::string& out) const override { out += text; }
  bool is_int = false;
  bool is_uint = false;
  bool is_float = false;
  bool is_complex = false;
  int64_t int64 = 0;
  uint64_t uint64 = 0;
  double float64 = 0;
  double real = 0, imag = 0;
  std::string text;
};

struct StringNode : Node {
  StringNode(size_t p, std::string q, std::string t)
      : Node(NodeType::kString, p), quoted(std::move(q)), text(std::move(t)) {}
  void WriteTo(std::string& out) const override { out += quoted; }
  std::string quoted;
  std::string text;
};

// if, range and with.
struct BranchNode : Node {
  BranchNode(NodeType t, size_t p, int l, PipeNode* pp, ListNode* li, ListNode* el)
      : Node(t, p), line(l), pipe(pp), list(li), else_list(el) {}
  void WriteTo(std::string& out) const override;
  int line;
  PipeNode* pipe;
  ListNode* list;
  ListNode* else_list;
};

struct TemplateNode : Node {
  TemplateNode(size_t p, int l, std::string n, PipeNode* pp)
      : Node(NodeType::kTemplate, p), line(l), name(std::move(n)), pipe(pp) {}
  void WriteTo(std::string& out) const override;
  int line;
  std::string name;
  PipeNode* pipe;
};

struct SimpleNode : Node {
  SimpleNode(NodeType t, size_t p, int l) : Node(t, p), line(l) {}
  void WriteTo(std::string& out) const override;
  int line;
};

// A named template: the main one or one from define/block.
struct Tree {
  std::string name;
  ListNode* root = nullptr;
};

// All templates parsed from one text, and the storage of their nodes.
struct TemplateSet {
  std::string name;  // the main template's name, also the name in locations
  std::string_view text;
  std::string owned_text;                  // the text, when the set holds it
  std::shared_ptr<const void> text_owner;  // or what keeps it in place
  std::map<std::string, Tree, std::less<>> trees;
  std::vector<std::unique_ptr<Node>> arena;

  template <typename T, typename... A>
  T* New(A&&... args) {
    auto node = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = node.get();
    arena.push_back(std::move(node));
    return raw;
  }
};

// Whether a list holds only blank text (Go's IsEmptyTree).
bool IsEmptyList(const ListNode* list);

}  // namespace text_template
