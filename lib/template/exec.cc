/*
 * Executes a parsed template by walking its nodes and appending text and printed values to the
 * output. Walk handles control structures and hands each pipeline to EvalPipeline, which runs its
 * commands in order and feeds each result to the next as a last argument; function arguments pass
 * through EvalArg and ValidateType before the call. A missing value is an invalid Value and
 * differs from an explicit nil, and much of the checking code converts between the two. The
 * methods share a variable stack, the current tree and the node last marked with At, from which
 * Errorf builds the position in a message. Failures travel as exceptions up to ExecuteTree, which
 * turns them into a Status.
 */
#include "exec.h"

#include <array>
#include <charconv>
#include <exception>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "builtins.h"
#include "format.h"
#include "function.h"
#include "go_quote.h"
#include "value_ops.h"

namespace text_template {
namespace {

// Carries a finished message, position included, up to ExecuteTree. It does not derive from
// std::exception, so a handler for that type lets it pass and cannot prefix the message again.
struct ExecFailure {
  std::string message;
};

// How a walked node ended. A break or continue is handed up through lists, if and with until a
// range takes it; a template call drops it, so it cannot affect a range in the caller.
enum class Flow { kNormal, kBreak, kContinue };

// A parameter as the executor checks it: Go's interface{} and the
// reflect.Value parameters of the built-ins differ in how they take a
// missing value.
struct Param {
  ParamType type;
  // When true, a missing value reaches the function as an invalid Value; when false, it becomes
  // nil for a parameter of any type. That is why {{print .M.none}} prints <nil> while {{not
  // .M.zz}} still sees a missing value.
  bool reflect_value = false;
};

const Param kReflectParam{ParamType::Any(), true};
const Param kAnyParam{ParamType::Any(), false};
const Param kStringParam{ParamType::Of(Kind::kString), false};

// The name is a view into the tree's own strings, or the literal "$", so the tree must outlive the
// stack entry.
struct Variable {
  std::string_view name;
  Value value;
};

// The arguments of one call: the usual few stay on the stack.
class ArgList {
 public:
  // The first four values go into the array. The fifth moves those four to the vector and joins
  // them there, and from then on the array is no longer read. A span from view() is therefore
  // valid only until the next push_back.
  void push_back(Value v) {
    if (size_ < kInline) {
      inline_[size_++] = std::move(v);
      return;
    }
    // The vector is empty only at the first overflow, so the move from the array happens once and
    // keeps the order of the arguments.
    if (heap_.empty())
      heap_.assign(std::make_move_iterator(inline_.begin()), std::make_move_iterator(inline_.end()));
    heap_.push_back(std::move(v));
    ++size_;
  }
  std::span<const Value> view() const {
    // The size decides which storage holds the arguments: with 4 it is the array, with 5 the
    // vector holds all five.
    if (size_ <= kInline) return std::span<const Value>(inline_.data(), size_);
    return heap_;
  }

 private:
  static constexpr size_t kInline = 4;
  std::array<Value, kInline> inline_;
  size_t size_ = 0;
  std::vector<Value> heap_;
};

// The names appear in error messages, so they must match what a template author writes.
std::string_view BuiltinName(Builtin b) {
  switch (b) {
    case Builtin::kAnd: return "and";
    case Builtin::kOr: return "or";
    case Builtin::kNot: return "not";
    case Builtin::kLen: return "len";
    case Builtin::kIndex: return "index";
    case Builtin::kSlice: return "slice";
    case Builtin::kPrint: return "print";
    case Builtin::kPrintf: return "printf";
    case Builtin::kPrintln: return "println";
    case Builtin::kHtml: return "html";
    case Builtin::kJs: return "js";
    case Builtin::kUrlquery: return "urlquery";
    case Builtin::kCall: return "call";
    case Builtin::kEq: return "eq";
    case Builtin::kNe: return "ne";
    case Builtin::kLt: return "lt";
    case Builtin::kLe: return "le";
    case Builtin::kGt: return "gt";
    case Builtin::kGe: return "ge";
    case Builtin::kNone: break;
  }
  return "";
}

// Parameter lists of the built-ins; the last one repeats when variadic.
struct BuiltinSignature {
  // Refers to one of the constant arrays below and owns nothing, so a signature can be returned
  // and copied freely.
  std::span<const Param> params;
  bool variadic;
};

const Param kReflectPair[] = {kReflectParam, kReflectParam};
const Param kReflectOne[] = {kReflectParam};
const Param kAnyOne[] = {kAnyParam};
const Param kPrintfParams[] = {kStringParam, kAnyParam};

// For a variadic built-in the last parameter may match no argument at all, so the minimum is the
// length of the list minus one: eq has two entries and needs at least one argument, print has one
// and accepts none. ne shares the pair with eq but is not variadic and takes exactly two.
BuiltinSignature SignatureOf(Builtin b) {
  switch (b) {
    case Builtin::kAnd:
    case Builtin::kOr:
    case Builtin::kIndex:
    case Builtin::kSlice:
    case Builtin::kCall:
    case Builtin::kEq: return {kReflectPair, true};
    case Builtin::kNot:
    case Builtin::kLen: return {kReflectOne, false};
    case Builtin::kPrint:
    case Builtin::kPrintln:
    case Builtin::kHtml:
    case Builtin::kJs:
    case Builtin::kUrlquery: return {kAnyOne, true};
    case Builtin::kPrintf: return {kPrintfParams, true};
    case Builtin::kNe:
    case Builtin::kLt:
    case Builtin::kLe:
    case Builtin::kGt:
    case Builtin::kGe: return {kReflectPair, false};
    case Builtin::kNone: break;
  }
  return {{}, false};
}

// The nil value of a parameter type that can be nil: an absent optional
// value, or a nil map, list or function.
Value NilOf(const ParamType& t) {
  // This test comes first because an optional map or list is absent as a whole, which is not the
  // same as a present but nil one.
  if (t.optional) return Value::Absent(t.kind, t.type);
  switch (t.kind) {
    case Kind::kMap: return Value::Map(static_cast<const MapType*>(t.type), nullptr);
    case Kind::kList: return Value::List(static_cast<const ListType*>(t.type), nullptr);
    // Callers first make sure that the type can be nil, so what is left here is a function type.
    default: return Value::Func(nullptr);
  }
}

// Serves a single Run. The "$" entry is not popped at the end, and a failure leaves the variables
// and the current tree as they were at the throw. The template set and the output are held by
// reference and must outlive it.
class Executor {
 public:
  Executor(const TemplateSet& set, Output& out) : set_(set), out_(out) {}

  void Run(const Tree& tree, const Value& data) {
    // Set before walking because Errorf reads the tree's name.
    tree_ = &tree;
    vars_.push_back({"$", data});
    Walk(data, tree.root);
  }

 private:
  // Turns the byte position of the marked node into a line counted from one and a column counted
  // from zero. For the text "a\n{{x}}" and position 4, the last newline before it is at 1, so the
  // column is 4 - 1 - 1 = 2 and the line is 2. It does not return, which lets callers end a branch
  // with it.
  [[noreturn, gnu::noinline, gnu::cold]] void Errorf(const std::string& message) {
    // Without a marked node there is no position to give, so the message names only the tree.
    if (node_ == nullptr) throw ExecFailure{"template: " + tree_->name + ": " + message};
    // Keeps the view inside the text even if a node's position lies beyond its end.
    size_t pos = std::min(node_->pos, set_.text.size());
    std::string_view before(set_.text.data(), pos);
    size_t nl = before.rfind('\n');
    size_t col = nl == std::string_view::npos ? pos : pos - nl - 1;
    size_t line = 1;
    for (char c : before) line += c == '\n';
    std::string context = node_->String();
    throw ExecFailure{"template: " + set_.name + ":" + std::to_string(line) + ":" + std::to_string(col) +
                      ": executing " + GoQuote(tree_->name) + " at <" + context + ">: " + message};
  }
  // Evaluating a nested node moves the mark, so a caller that reports an error after evaluating
  // arguments must mark its own node again first, as EvalFunction does with the whole command.
  void At(const Node* n) { node_ = n; }

  // ----- variables -----
  const Value& VarRef(std::string_view name) {
    // Searching from the top finds the innermost declaration, so an inner $x hides an outer one.
    // The returned reference points into the stack and does not survive a push.
    for (size_t i = vars_.size(); i-- > 0;)
      if (vars_[i].name == name) return vars_[i].value;
    Errorf("undefined variable: " + std::string(name));
  }
  // Returns a copy, which stays valid when the stack grows or shrinks.
  Value VarValue(std::string_view name) { return VarRef(name); }
  // Changes the innermost existing entry and adds none. An assignment inside a block to a variable
  // declared outside it therefore survives when the block's own entries are dropped.
  void SetVar(std::string_view name, const Value& v) {
    for (size_t i = vars_.size(); i-- > 0;) {
      if (vars_[i].name == name) {
        vars_[i].value = v;
        return;
      }
    }
    Errorf("undefined variable: " + std::string(name));
  }

  // ----- walking -----
  Flow Walk(const Value& dot, const Node* node) {
    // The dot is passed by reference and is kept in locals of the calling methods, not in the
    // variable stack, whose elements move when it grows.
    switch (node->type) {
      case NodeType::kText: out_.AppendStable(static_cast<const TextNode*>(node)->text); return Flow::kNormal;
      case NodeType::kAction: {
        const auto* action = static_cast<const ActionNode*>(node);
        Value v = EvalPipeline(dot, action->pipe);
        // An action that declares or assigns a variable prints nothing.
        if (action->pipe->decl.empty()) PrintValue(node, v);
        return Flow::kNormal;
      }
      case NodeType::kList: {
        for (const Node* n : static_cast<const ListNode*>(node)->nodes) {
          Flow f = Walk(dot, n);
          // Skips the rest of the list and passes the break or continue on to the enclosing node.
          if (f != Flow::kNormal) return f;
        }
        return Flow::kNormal;
      }
      case NodeType::kIf:
      case NodeType::kWith: return WalkIfOrWith(dot, static_cast<const BranchNode*>(node));
      case NodeType::kRange: return WalkRange(dot, static_cast<const BranchNode*>(node));
      case NodeType::kTemplate:
        WalkTemplate(dot, static_cast<const TemplateNode*>(node));
        return Flow::kNormal;
      case NodeType::kBreak: return Flow::kBreak;
      case NodeType::kContinue: return Flow::kContinue;
      default: At(node); Errorf("unknown node: " + node->String());
    }
  }

  // Counts one level of nesting (template call or control structure) for
  // the whole execution, so that recursion through templates that are
  // themselves deeply nested stays bounded too.
  struct DepthGuard {
    // The limit itself is still allowed and the next level fails. The node is marked first so that
    // the message points at the structure that went too deep.
    DepthGuard(Executor& e, const Node* node) : executor(e) {
      if (++executor.depth_ > kMaxExecDepth) {
        executor.At(node);
        executor.Errorf("exceeded maximum template depth (" + std::to_string(kMaxExecDepth) + ")");
      }
    }
    // Runs on each way out of the guarded method, exceptions included, so siblings do not add up;
    // only nesting counts.
    ~DepthGuard() { --executor.depth_; }
    Executor& executor;
  };

  [[gnu::noinline]] Flow WalkIfOrWith(const Value& dot, const BranchNode* node) {
    DepthGuard guard(*this, node);
    // Taken before the pipeline runs, so that a variable declared in the condition is visible in
    // both branches and gone after the end of the structure.
    size_t mark = vars_.size();
    Value v = EvalPipeline(dot, node->pipe);
    bool ok;
    bool truth = IsTrue(v, ok);
    Flow flow = Flow::kNormal;
    if (truth) {
      // with makes the tested value the new dot, while if keeps the old one. The else list below
      // keeps the old dot for both.
      flow = Walk(node->type == NodeType::kWith ? v : dot, node->list);
    } else if (node->else_list != nullptr) {
      flow = Walk(dot, node->else_list);
    }
    vars_.resize(mark);
    return flow;
  }

  [[gnu::noinline]] Flow WalkRange(const Value& dot, const BranchNode* node) {
    DepthGuard guard(*this, node);
    At(node);
    // Two marks are needed: below this one lie the variables of the surroundings, and between it
    // and the later mark lie the loop variables, which must last through all iterations.
    size_t outer = vars_.size();
    Value v = EvalPipeline(dot, node->pipe);
    // A present optional value is iterated as the list or map it holds.
    if (v.is_optional() && !v.is_absent()) v = v.Target();
    // Taken after the pipeline has pushed the loop variables. For {{range $i, $e := .List}} with
    // only "$" on the stack, outer is 1 and mark is 3, so $i is entry 1 and $e is entry 2.
    size_t mark = vars_.size();
    const size_t decls = node->pipe->decl.size();
    bool iterated = false;
    // Runs the body once. The pipeline gave the loop variables the whole collection, so they are
    // overwritten before the body sees them; a single variable gets the element, not the index.
    // Variables declared in the body are dropped afterwards, so each iteration starts with the
    // same stack.
    auto one = [&](const Value& index, const Value& elem) {
      if (decls > 0) vars_[mark - 1].value = elem;
      if (decls > 1) vars_[mark - 2].value = index;
      Flow f = Walk(elem, node->list);
      vars_.resize(mark);
      return f;
    };
    // An absent optional is an error here, unlike a nil list or map, which counts as empty and
    // leads to the else list.
    if (v.is_absent()) {
      std::string text;
      Value one_value[] = {v};
      AppendSprint(text, one_value);
      Errorf("range can't iterate over " + text);
    }
    switch (v.kind()) {
      case Kind::kList: {
        // A nil list has no object to ask for a size, so it counts as zero elements. The size is
        // read once, before the first iteration.
        size_t n = v.object() == nullptr ? 0 : v.list_type()->Size(v.object());
        for (size_t i = 0; i < n; ++i) {
          iterated = true;
          Value elem = v.list_type()->At(v.object(), i);
          // An element without an owner takes over the list's. The body may store the element in
          // an outer variable, which lasts longer than the list value held here.
          if (v.owner() && !elem.owner()) elem = std::move(elem).KeepAlive(v.owner());
          // Only a break needs a test: a continue has already ended the walk of the body, and the
          // loop simply goes on.
          if (one(Value::Int(static_cast<int64_t>(i)), elem) == Flow::kBreak) break;
        }
        break;
      }
      case Kind::kMap: {
        if (v.object() == nullptr) break;
        // The keys are taken once, sorted, before the first iteration: entries
        // added by the loop body are not visited, as in the reference.
        std::vector<std::string> keys;
        keys.reserve(v.map_type()->Size(v.object()));
        v.map_type()->ForEachSorted(v.object(), [&](std::string_view key, const Value&) {
          keys.emplace_back(key);
          return true;
        });
        for (const std::string& key : keys) {
          iterated = true;
          // Looked up when its turn comes, so a value that the body changed earlier is seen in its
          // new state.
          Value e = v.map_type()->Lookup(v.object(), key);
          if (v.owner() && !e.owner()) e = std::move(e).KeepAlive(v.owner());
          if (one(Value::String(key), e) == Flow::kBreak) break;
        }
        break;
      }
      // A missing value that gets here iterates zero times and so selects the else list.
      case Kind::kInvalid: break;
      default: {
        std::string text;
        Value one_value[] = {v};
        AppendSprint(text, one_value);
        Errorf("range can't iterate over " + text);
      }
    }
    Flow flow = Flow::kNormal;
    if (!iterated && node->else_list != nullptr) {
      vars_.resize(mark);
      // A break there ends this range; a continue belongs to the enclosing one.
      if (Walk(dot, node->else_list) == Flow::kContinue) flow = Flow::kContinue;
    }
    // Removes the loop variables too, which had to stay on the stack until now.
    vars_.resize(outer);
    return flow;
  }

  [[gnu::noinline]] void WalkTemplate(const Value& dot, const TemplateNode* node) {
    At(node);
    // Looked up at execution time, so a call to an undefined template fails only when the walk
    // reaches it.
    auto it = set_.trees.find(node->name);
    if (it == set_.trees.end()) Errorf("template " + GoQuote(node->name) + " not defined");
    DepthGuard guard(*this, node);
    // Must run before the stack is moved away, because the pipeline may use the caller's
    // variables. Without a pipeline the called template gets a missing value as its dot.
    Value new_dot = node->pipe == nullptr ? Value() : EvalPipeline(dot, node->pipe);
    // The called template starts with a fresh stack that holds only "$", bound to its own dot, and
    // cannot see or change the caller's variables.
    std::vector<Variable> saved_vars = std::move(vars_);
    const Tree* saved_tree = tree_;
    // A moved-from vector has no guaranteed content, so it is cleared before "$" is pushed.
    vars_.clear();
    vars_.push_back({"$", new_dot});
    // Errors inside the called template then name that template. The caller's tree is put back
    // after the walk for the same reason.
    tree_ = &it->second;
    Walk(new_dot, it->second.root);
    tree_ = saved_tree;
    vars_ = std::move(saved_vars);
  }

  // ----- evaluation -----
  [[gnu::noinline]] Value EvalPipeline(const Value& dot, const PipeNode* pipe) {
    At(pipe);
    Value value;
    bool has_final = false;
    for (const CommandNode* cmd : pipe->cmds) {
      // The previous result is passed as the final argument. In {{len .Org | printf "%05d"}} the
      // first command gives 4, and the second runs as printf "%05d" 4 and gives 00004. The first
      // command gets a null pointer, which differs from a piped missing value.
      value = EvalCommand(dot, cmd, has_final ? &value : nullptr);
      has_final = true;
      // A nil result becomes a missing value, so later commands and the printing code treat both
      // alike.
      if (value.kind() == Kind::kNil) value = Value();
    }
    // Runs after all commands, so the pipeline's own expressions still see the older variable of
    // the same name. With two names both get the same value here, and WalkRange then replaces them
    // for each element.
    for (const VariableNode* v : pipe->decl) {
      if (pipe->is_assign) {
        SetVar(v->ident[0], value);
      } else {
        vars_.push_back({v->ident[0], value});
      }
    }
    return value;
  }

  // The first entry of args is the operand itself, so a size above one means that something
  // follows it. A piped value counts as an argument too.
  void NotAFunction(const std::vector<Node*>& args, const Value* final) {
    if (args.size() > 1 || final != nullptr)
      Errorf("can't give argument to non-function " + args[0]->String());
  }

  Value EvalCommand(const Value& dot, const CommandNode* cmd, const Value* final) {
    const Node* first = cmd->args[0];
    // The node kinds in this switch mark their own position and, except for a parenthesised
    // pipeline, deal with arguments themselves. The constants and the dot come after it, where one
    // shared check rejects arguments.
    switch (first->type) {
      case NodeType::kField:
        return EvalFieldNode(dot, static_cast<const FieldNode*>(first), &cmd->args, final);
      case NodeType::kChain:
        return EvalChainNode(dot, static_cast<const ChainNode*>(first), &cmd->args, final);
      case NodeType::kIdentifier:
        return EvalFunction(dot, static_cast<const IdentifierNode*>(first), cmd, &cmd->args, final);
      case NodeType::kPipe:
        NotAFunction(cmd->args, final);
        return EvalPipeline(dot, static_cast<const PipeNode*>(first));
      case NodeType::kVariable:
        return EvalVariableNode(dot, static_cast<const VariableNode*>(first), &cmd->args, final);
      default: break;
    }
    At(first);
    NotAFunction(cmd->args, final);
    switch (first->type) {
      case NodeType::kBool: return Value::Bool(static_cast<const BoolNode*>(first)->value);
      case NodeType::kDot: return dot;
      // A bare nil has no type to print, so it is accepted as an argument but not as a command.
      case NodeType::kNil: Errorf("nil is not a command");
      case NodeType::kNumber: return IdealConstant(static_cast<const NumberNode*>(first));
      case NodeType::kString: return Value::String(static_cast<const StringNode*>(first)->text);
      default: Errorf("can't evaluate command " + GoQuote(first->String()));
    }
  }

  // Chooses the type of a literal that no parameter type decides. The spelling matters: 1.0 gives
  // a float64 and 1 an int, which is why {{index .List 1.0}} is refused although the value is
  // whole.
  Value IdealConstant(const NumberNode* n) {
    At(n);
    const std::string& t = n->text;
    // Setting bit 0x20 turns X into x, so both prefixes match. A p marks an exponent, so 0x1p4 is
    // not a hex integer and can still become a float.
    bool hex_int =
        t.size() > 2 && t[0] == '0' && (t[1] | 0x20) == 'x' && t.find_first_of("pP") == std::string::npos;
    // Hex digits and character literals may contain an e that is no exponent, as in 0x1e or 'e',
    // so they are kept out of the float test below.
    bool hex_or_rune = hex_int || (!t.empty() && t[0] == '\'');
    if (n->is_complex) return Value::Complex128(n->real, n->imag);
    if (n->is_float && !hex_or_rune && n->text.find_first_of(".eEpP") != std::string::npos) {
      return Value::Float64(n->float64);
    }
    if (n->is_int) return Value::Int(n->int64);
    // A value that fits only an unsigned integer is refused, since an untyped integer becomes an
    // int.
    if (n->is_uint) Errorf(n->text + " overflows int");
    return Value();
  }

  Value EvalFieldNode(const Value& dot, const FieldNode* field, const std::vector<Node*>* args,
                      const Value* final) {
    At(field);
    return EvalFieldChain(dot, dot, field->ident, 0, field->lookups, args, final);
  }

  Value EvalChainNode(const Value& dot, const ChainNode* chain, const std::vector<Node*>* args,
                      const Value* final) {
    At(chain);
    // Checked before evaluation, since EvalArg would accept the nil and return an ordinary nil
    // value.
    if (chain->node->type == NodeType::kNil) Errorf("indirection through explicit nil in " + chain->String());
    // The null parameter means that no type is required, so the value comes back unconverted.
    Value pipe = EvalArg(dot, nullptr, chain->node);
    return EvalFieldChain(dot, pipe, chain->field, 0, chain->lookups, args, final);
  }

  Value EvalVariableNode(const Value& dot, const VariableNode* variable, const std::vector<Node*>* args,
                         const Value* final) {
    At(variable);
    // A single entry is the variable alone. With more, entry 0 is the variable's name and the
    // fields start at index 1, which is the 1 passed to the field chain below.
    if (variable->ident.size() == 1) {
      if (args != nullptr) NotAFunction(*args, final);
      return VarValue(variable->ident[0]);
    }
    // Reading fields leaves the variables as they are: no copy of the value.
    return EvalFieldChain(dot, VarRef(variable->ident[0]), variable->ident, 1, variable->lookups, args,
                          final);
  }

  // Only the last field gets the arguments and the piped value; the ones before it are plain
  // reads. For .A.B.C, A is read from the receiver, B from that result, and C from B's result with
  // the arguments. The list of names must hold at least one entry after the starting index.
  Value EvalFieldChain(const Value& dot, const Value& receiver, const std::vector<std::string>& ident,
                       size_t first, std::vector<FieldLookup>& lookups, const std::vector<Node*>* args,
                       const Value* final) {
    (void)dot;
    // The lookups run parallel to the names and are sized on first use. They are stored with the
    // node, so a resolved path serves later evaluations of the same node.
    if (lookups.size() != ident.size()) lookups.resize(ident.size());
    size_t n = ident.size();
    if (first + 1 == n) return EvalField(ident[first], lookups[first], args, final, receiver);
    Value v = EvalField(ident[first], lookups[first], nullptr, nullptr, receiver);
    for (size_t i = first + 1; i + 1 < n; ++i) v = EvalField(ident[i], lookups[i], nullptr, nullptr, v);
    return EvalField(ident[n - 1], lookups[n - 1], args, final, v);
  }

  // Resolves `name` in `type` through embedded records, breadth first like
  // Go; an ambiguous name at the shallowest depth counts as missing.
  bool ResolveField(const RecordType* type, const void* object, std::string_view name,
                    std::vector<uint32_t>& path) {
    // A record still to be searched, with the field indexes that lead to it from the start. A
    // result of {2, 0} means field 0 of the record embedded at index 2.
    struct Candidate {
      const RecordType* type;
      const void* object;
      std::vector<uint32_t> path;
    };
    std::vector<Candidate> level{{type, object, {}}};
    // One pass per embedding depth, so a shallow field hides a deeper one of the same name. The
    // cap of eight levels also ends the search when records embed each other in a circle.
    for (int depth = 0; depth < 8 && !level.empty(); ++depth) {
      int found = 0;
      std::vector<uint32_t> match;
      std::vector<Candidate> next;
      for (const Candidate& c : level) {
        for (size_t i = 0; i < c.type->FieldCount(); ++i) {
          FieldInfo info = c.type->FieldAt(i);
          if (info.name == name) {
            ++found;
            match = c.path;
            match.push_back(static_cast<uint32_t>(i));
          } else if (info.embedded) {
            Value inner = c.type->Get(c.object, i);
            // An absent embedded record has no object to read from, so the fields below it are not
            // found.
            if (inner.kind() == Kind::kRecord && !inner.is_absent()) {
              std::vector<uint32_t> p = c.path;
              p.push_back(static_cast<uint32_t>(i));
              next.push_back({inner.record_type(), inner.object(), std::move(p)});
            }
          }
        }
      }
      // The level is decided only after all its records have been searched, since a second match
      // would make the name ambiguous. The path is written only on success.
      if (found == 1) {
        path = std::move(match);
        return true;
      }
      if (found > 1) return false;
      level = std::move(next);
    }
    return false;
  }

  Value EvalField(const std::string& name, FieldLookup& lookup, const std::vector<Node*>* args,
                  const Value* final, const Value& receiver) {
    // Reading a field of a missing value gives a missing value again and no error, so a chain that
    // starts at an absent map key runs through to its end.
    if (!receiver.valid()) return Value();
    bool has_args = (args != nullptr && args->size() > 1) || final != nullptr;
    if (receiver.kind() == Kind::kRecord) {
      // Both outcomes are errors; the lookup only chooses between a nil pointer message for a
      // known field and an unknown field message.
      if (receiver.is_absent()) {
        std::vector<uint32_t> unused;
        bool exists = ResolveFieldStatic(receiver.record_type(), name);
        if (exists) Errorf("nil pointer evaluating " + TypeString(receiver) + "." + name);
        Errorf("can't evaluate field " + name + " in type " + TypeString(receiver));
      }
      const RecordType* type = receiver.record_type();
      // The cached path holds for one record type. A range over elements of one type resolves the
      // name once, while a different type at the same node replaces the entry.
      if (lookup.type != type) {
        std::vector<uint32_t> path;
        if (!ResolveField(type, receiver.object(), name, path)) {
          Errorf("can't evaluate field " + name + " in type " + TypeString(receiver));
        }
        lookup.type = type;
        lookup.path = std::move(path);
      }
      if (has_args) Errorf(name + " has arguments but cannot be invoked as function");
      // A direct field needs one read, which avoids copying the receiver for the general loop
      // below.
      if (lookup.path.size() == 1) {
        Value field = type->Get(receiver.object(), lookup.path[0]);
        // The field may refer to data inside the receiver, so it takes over the receiver's owner
        // when it has none.
        if (receiver.owner() && !field.owner()) field = std::move(field).KeepAlive(receiver.owner());
        return field;
      }
      Value v = receiver;
      for (uint32_t index : lookup.path) {
        // The cached path may come from another object of the same type whose embedded record was
        // present. Here that record can be absent, so each step is checked before it is read.
        if (v.is_absent()) Errorf("nil pointer evaluating " + TypeString(v) + "." + name);
        Value next = v.record_type()->Get(v.object(), index);
        if (v.owner() && !next.owner()) next = std::move(next).KeepAlive(v.owner());
        v = std::move(next);
      }
      return v;
    }
    if (receiver.kind() == Kind::kMap && !receiver.is_optional()) {
      if (has_args) Errorf(name + " is not a method but has arguments");
      // A nil map behaves like an empty one: the field is missing, with no error.
      if (receiver.object() == nullptr) return Value();
      Value v = receiver.map_type()->Lookup(receiver.object(), name);
      if (receiver.owner() && v.valid() && !v.owner()) v = std::move(v).KeepAlive(receiver.owner());
      return v;
    }
    // Must precede the optional map case below, which reads the object and needs it to be present.
    if (receiver.is_absent()) Errorf("nil pointer evaluating " + TypeString(receiver) + "." + name);
    if (receiver.kind() == Kind::kMap && receiver.is_optional()) {
      if (has_args) Errorf(name + " is not a method but has arguments");
      return receiver.map_type()->Lookup(receiver.object(), name);
    }
    Errorf("can't evaluate field " + name + " in type " + TypeString(receiver));
  }

  // Whether `name` names a field of `type` (for the message about an absent
  // record, where there is no object to look through).
  bool ResolveFieldStatic(const RecordType* type, std::string_view name) {
    for (size_t i = 0; i < type->FieldCount(); ++i)
      if (type->FieldAt(i).name == name) return true;
    return false;
  }

  // ----- calls -----
  Value EvalFunction(const Value& dot, const IdentifierNode* node, const Node* cmd,
                     const std::vector<Node*>* args, const Value* final) {
    At(node);
    if (node->builtin != Builtin::kNone) return EvalBuiltin(dot, node, cmd, args, final);
    const Function* f = node->function;
    // Arguments are evaluated before the try block, so a failure in one of them keeps its own
    // message and position instead of being reported as a failure of this function.
    ArgList argv;
    EvalCallArgs(argv, dot, node->ident, f->params().size(), f->variadic(), args, final, [f](size_t i) {
      return Param{f->params()[i], false};
    });
    // Lets the result be built inside the try block and read after it without a default value.
    std::optional<Result<Value>> result;
    try {
      result.emplace(f->Call(argv.view()));
    } catch (const std::exception& e) {
      // Like a panic inside a Go template function.
      At(cmd);
      Errorf("error calling " + node->ident + ": " + e.what());
    }
    if (!result->ok()) {
      At(cmd);
      Errorf("error calling " + node->ident + ": " + result->error().message());
    }
    return std::move(*result).value();
  }

  // Evaluates the arguments of a call and checks them against the
  // `count` parameters that param(i) describes.
  template <typename ParamAt>
  void EvalCallArgs(ArgList& argv, const Value& dot, std::string_view name, size_t count, bool variadic,
                    const std::vector<Node*>* all_args, const Value* final, ParamAt param) {
    std::span<Node* const> args;
    // Drops the first entry, which is the function's own name.
    if (all_args != nullptr) args = std::span<Node* const>(*all_args).subspan(1);
    size_t num_in = args.size() + (final != nullptr ? 1 : 0);
    size_t num_fixed = args.size();
    if (variadic) {
      // A variadic function needs a non-empty parameter list, otherwise this subtraction would
      // wrap around.
      num_fixed = count - 1;
      if (num_in < num_fixed) {
        Errorf("wrong number of args for " + std::string(name) + ": want at least " +
               std::to_string(count - 1) + " got " + std::to_string(args.size()));
      }
    } else if (num_in != count) {
      Errorf("wrong number of args for " + std::string(name) + ": want " + std::to_string(count) + " got " +
             std::to_string(num_in));
    }
    size_t i = 0;
    // Both bounds are needed: when the piped value fills the last fixed parameter, there is one
    // written argument fewer than there are fixed parameters.
    for (; i < num_fixed && i < args.size(); ++i) {
      Param p = param(i);
      argv.push_back(EvalArg(dot, &p, args[i]));
    }
    if (variadic) {
      Param last = param(count - 1);
      for (; i < args.size(); ++i) argv.push_back(EvalArg(dot, &last, args[i]));
    }
    if (final != nullptr) {
      Param t = param(count - 1);
      // The piped value usually takes the last parameter's type, but in a variadic call it can
      // land on a fixed one. For printf with two parameters, {{"x" | printf}} has num_in 1 and 0 <
      // 1, so the value is checked as the format string; {{4 | printf "%05d"}} has num_in 2 and 1
      // < 1 fails, so it is checked as a variadic argument.
      if (variadic && num_in - 1 < num_fixed) t = param(num_in - 1);
      argv.push_back(ValidateType(*final, &t));
    }
  }

  Value EvalBuiltin(const Value& dot, const IdentifierNode* node, const Node* cmd,
                    const std::vector<Node*>* args, const Value* final) {
    std::string_view name = BuiltinName(node->builtin);
    BuiltinSignature sig = SignatureOf(node->builtin);
    // These two evaluate their arguments one at a time and stop early, so they cannot share the
    // path below, which evaluates all of them first.
    if (node->builtin == Builtin::kAnd || node->builtin == Builtin::kOr) {
      std::span<Node* const> rest;
      if (args != nullptr) rest = std::span<Node* const>(*args).subspan(1);
      size_t num_in = rest.size() + (final != nullptr ? 1 : 0);
      if (num_in < 1)
        Errorf("wrong number of args for " + std::string(name) + ": want at least 1 got " +
               std::to_string(rest.size()));
      Value v;
      for (const Node* arg : rest) {
        v = EvalArg(dot, &kReflectParam, arg);
        bool ok;
        // or stops at the first true value and and at the first false one, and the value itself is
        // returned, not a bool. {{and 0 2}} gives 0, and {{or 0 ""}} finds nothing true and gives
        // the last value, the empty string.
        if (IsTrue(v, ok) == (node->builtin == Builtin::kOr)) return v;
      }
      // The piped value is the last operand, and the last one is returned whatever its truth, so
      // it needs no test.
      if (final != nullptr) v = ValidateType(*final, &kReflectParam);
      return v;
    }
    ArgList argv;
    EvalCallArgs(argv, dot, name, sig.params.size(), sig.variadic, args, final,
                 [&sig](size_t i) { return sig.params[i]; });
    try {
      return CallBuiltin(node->builtin, argv.view());
    } catch (const BuiltinFailure& failure) {
      // The argument nodes have moved the mark, and the message should show the whole command.
      At(cmd);
      Errorf("error calling " + std::string(name) + ": " + failure.message);
    }
  }

  // Relies on the argument count and types having been checked against SignatureOf: the unguarded
  // argv[0] and argv[1], and the use of printf's first argument as a string, depend on it.
  // Changing a signature there means checking its case here.
  Value CallBuiltin(Builtin b, std::span<const Value> argv) {
    switch (b) {
      case Builtin::kNot: {
        bool ok;
        return Value::Bool(!IsTrue(argv[0], ok));
      }
      case Builtin::kLen: return BuiltinLen(argv[0]);
      case Builtin::kIndex: return BuiltinIndex(argv[0], argv.subspan(1));
      case Builtin::kSlice: return BuiltinSlice(argv[0], argv.subspan(1));
      case Builtin::kPrint: {
        std::string s;
        AppendSprint(s, argv);
        return Value::OwnedString(std::move(s));
      }
      case Builtin::kPrintln: {
        std::string s;
        AppendSprintln(s, argv);
        return Value::OwnedString(std::move(s));
      }
      case Builtin::kPrintf: {
        // Formatted in a buffer kept for the run, then copied once at its size.
        formatted_.clear();
        AppendSprintf(formatted_, argv[0].as_string(), argv.subspan(1));
        return Value::OwnedString(formatted_);
      }
      case Builtin::kHtml: return Value::OwnedString(HtmlEscape(EscaperInput(argv)));
      case Builtin::kJs: return Value::OwnedString(JsEscape(EscaperInput(argv)));
      case Builtin::kUrlquery: return Value::OwnedString(UrlQueryEscape(EscaperInput(argv)));
      case Builtin::kEq: return Value::Bool(BuiltinEq(argv[0], argv.subspan(1)));
      case Builtin::kNe: return Value::Bool(!BuiltinEq(argv[0], argv.subspan(1)));
      case Builtin::kLt: return Value::Bool(BuiltinLt(argv[0], argv[1]));
      case Builtin::kLe: return Value::Bool(BuiltinLe(argv[0], argv[1]));
      // Greater is the negation of less-or-equal, and the next case negates less, so type errors
      // come from the same two comparisons. gt 2 1 asks whether 2 <= 1, gets false and returns
      // true.
      case Builtin::kGt: return Value::Bool(!BuiltinLe(argv[0], argv[1]));
      case Builtin::kGe: return Value::Bool(!BuiltinLt(argv[0], argv[1]));
      case Builtin::kCall: return Call(argv[0], argv.subspan(1));
      default: throw BuiltinFailure{"unknown builtin"};
    }
  }

  // Calls a function held in a value. The arguments arrive already evaluated, and missing ones are
  // still missing, because the call built-in takes them unconverted. Errors are thrown as
  // BuiltinFailure, so that EvalBuiltin adds the prefix and the position.
  Value Call(const Value& fn, std::span<const Value> args) {
    if (!fn.valid() || fn.kind() == Kind::kNil) throw BuiltinFailure{"call of nil"};
    if (fn.kind() != Kind::kFunc || fn.is_optional())
      throw BuiltinFailure{"non-function of type " + TypeString(fn)};
    const Function* f = fn.function();
    size_t num_in = f->params().size();
    if (f->variadic()) {
      if (args.size() < num_in - 1) {
        throw BuiltinFailure{"wrong number of args: got " + std::to_string(args.size()) + " want at least " +
                             std::to_string(num_in - 1)};
      }
    } else if (args.size() != num_in) {
      throw BuiltinFailure{"wrong number of args: got " + std::to_string(args.size()) + " want " +
                           std::to_string(num_in)};
    }
    std::vector<Value> argv;
    for (size_t i = 0; i < args.size(); ++i) {
      // Arguments beyond the parameter list are checked against the last parameter. The counts
      // above ensure that this happens only for a variadic function.
      const ParamType& t = i < num_in ? f->params()[i] : f->params().back();
      const Value& a = args[i];
      // A missing or nil argument has no type to match, so it is settled before the type check: it
      // becomes nil for a parameter of any type, or the typed nil of a parameter that can be nil,
      // and is refused otherwise.
      if (!a.valid() || a.kind() == Kind::kNil) {
        if (!t.is_any() && !t.optional && t.kind != Kind::kMap && t.kind != Kind::kList &&
            t.kind != Kind::kFunc) {
          throw BuiltinFailure{"arg " + std::to_string(i) + ": value is nil; should be of type " + t.Name()};
        }
        argv.push_back(t.is_any() ? Value::Nil() : NilOf(t));
        continue;
      }
      // Unlike ValidateType, this path neither unwraps an optional value nor wraps a plain one;
      // the type has to match as it is.
      if (!MatchesParam(a, t)) {
        throw BuiltinFailure{"arg " + std::to_string(i) + ": value has type " + TypeString(a) +
                             "; should be " + t.Name()};
      }
      argv.push_back(a);
    }
    Result<Value> result = f->Call(argv);
    if (!result.ok()) throw BuiltinFailure{result.error().message()};
    return std::move(result).value();
  }

  // ----- arguments -----
  Value EvalArg(const Value& dot, const Param* param, const Node* n) {
    // Leaves the mark on this argument, so that a type error names the argument and not the whole
    // call.
    At(n);
    switch (n->type) {
      case NodeType::kDot: return ValidateType(dot, param);
      case NodeType::kNil: {
        // The built-ins receive a literal nil in the same form as a missing value.
        if (param != nullptr && param->reflect_value) return Value();
        if (param == nullptr || param->type.is_any()) return Value::Nil();
        const ParamType& t = param->type;
        if (t.optional || t.kind == Kind::kMap || t.kind == Kind::kList || t.kind == Kind::kFunc) {
          return NilOf(t);
        }
        Errorf("cannot assign nil to " + t.Name());
      }
      case NodeType::kField: {
        Value v = EvalFieldNode(dot, static_cast<const FieldNode*>(n), nullptr, nullptr);
        if (param != nullptr && param->reflect_value) return v;
        return ValidateType(v, param);
      }
      case NodeType::kVariable:
        return ValidateType(EvalVariableNode(dot, static_cast<const VariableNode*>(n), nullptr, nullptr),
                            param);
      case NodeType::kPipe: return ValidateType(EvalPipeline(dot, static_cast<const PipeNode*>(n)), param);
      case NodeType::kIdentifier: {
        const auto* id = static_cast<const IdentifierNode*>(n);
        // A bare function name used as an argument takes no arguments of its own, so the name also
        // stands for the command in error messages.
        return ValidateType(EvalFunction(dot, id, id, nullptr, nullptr), param);
      }
      case NodeType::kChain:
        return ValidateType(EvalChainNode(dot, static_cast<const ChainNode*>(n), nullptr, nullptr), param);
      default: break;
    }
    // From here on the node is a literal, which needs a parameter to give it a type.
    if (param == nullptr) Errorf("can't handle " + n->String() + " for arg of type <nil>");
    const ParamType& t = param->type;
    if (t.is_any()) return EvalEmptyInterface(dot, n);
    // A literal cannot fill an optional parameter or one with a type of its own, except a named
    // string type, which the string case below handles.
    if (t.optional || (t.type != nullptr && t.kind != Kind::kString)) {
      Errorf("can't handle " + n->String() + " for arg of type " + t.Name());
    }
    switch (t.kind) {
      case Kind::kBool:
        if (n->type == NodeType::kBool) return Value::Bool(static_cast<const BoolNode*>(n)->value);
        Errorf("expected bool; found " + n->String());
      case Kind::kInt:
      case Kind::kInt32:
      case Kind::kInt64:
      case Kind::kUint8:
        if (n->type == NodeType::kNumber && static_cast<const NumberNode*>(n)->is_int) {
          int64_t i = static_cast<const NumberNode*>(n)->int64;
          // The literal is reduced to the width of the parameter: 300 for a kUint8 becomes 300 -
          // 256 = 44.
          if (t.kind == Kind::kInt32) i = static_cast<int32_t>(i);
          if (t.kind == Kind::kUint8) i = static_cast<uint8_t>(i);
          return Value::Integer(t.kind, i);
        }
        Errorf("expected integer; found " + n->String());
      case Kind::kFloat64:
        if (n->type == NodeType::kNumber && static_cast<const NumberNode*>(n)->is_float) {
          return Value::Float64(static_cast<const NumberNode*>(n)->float64);
        }
        Errorf("expected float; found " + n->String());
      case Kind::kComplex128:
        if (n->type == NodeType::kNumber && static_cast<const NumberNode*>(n)->is_complex) {
          const auto* num = static_cast<const NumberNode*>(n);
          return Value::Complex128(num->real, num->imag);
        }
        Errorf("expected complex; found " + n->String());
      case Kind::kString:
        if (n->type == NodeType::kString) {
          // Gives the literal the parameter's named string type; a null type leaves it a plain
          // string.
          return Value::String(static_cast<const StringNode*>(n)->text,
                               static_cast<const NamedStringType*>(t.type));
        }
        Errorf("expected string; found " + n->String());
      default: Errorf("can't handle " + n->String() + " for arg of type " + t.Name());
    }
  }

  Value EvalEmptyInterface(const Value& dot, const Node* n) {
    At(n);
    switch (n->type) {
      case NodeType::kBool: return Value::Bool(static_cast<const BoolNode*>(n)->value);
      case NodeType::kNumber: return IdealConstant(static_cast<const NumberNode*>(n));
      case NodeType::kString: return Value::String(static_cast<const StringNode*>(n)->text);
      default: break;
    }
    (void)dot;
    Errorf("can't handle assignment of " + n->String() + " to empty interface argument");
  }

  // Checks a computed value against a parameter and converts it where only optionality differs.
  // The order matters: a missing value is settled first, because the later tests read its kind and
  // type.
  Value ValidateType(const Value& value, const Param* param) {
    if (param == nullptr) return value;
    const ParamType& t = param->type;
    if (!value.valid()) {
      // The built-ins take "no value" as it is (Go's zero reflect.Value).
      if (param->reflect_value) return Value();
      // This is where a missing value turns into nil for ordinary functions, so {{print .M.none}}
      // prints <nil>.
      if (t.is_any()) return Value::Nil();
      if (t.optional || t.kind == Kind::kMap || t.kind == Kind::kList || t.kind == Kind::kFunc) {
        return NilOf(t);
      }
      Errorf("invalid value; expected " + t.Name());
    }
    if (t.is_any() || MatchesParam(value, t)) return value;
    const bool same_kind = value.kind() == t.kind && value.type() == t.type;
    // An optional value passed where a plain one is wanted is replaced by its target, which must
    // be present.
    if (value.is_optional() && same_kind && !t.optional) {
      if (value.is_absent()) Errorf("dereference of nil pointer of type " + t.Name());
      return value.Target();
    }
    // The reverse case: a plain value of the right type is wrapped for an optional parameter.
    if (t.optional && !value.is_optional() && value.kind() == t.kind && value.type() == t.type) {
      return Value::Optional(value);
    }
    Errorf("wrong type for value; expected " + t.Name() + "; got " + TypeString(value));
  }

  [[gnu::noinline]] void PrintValue(const Node* n, const Value& v) {
    At(n);
    // Tested first, since the later checks concern values that exist. A missing value printed
    // directly gives this text, while one passed through print gives <nil>.
    if (!v.valid()) {
      out_.Append("<no value>");
      return;
    }
    if (v.kind() == Kind::kFunc && !v.is_optional())
      Errorf("can't print " + n->String() + " of type " + TypeString(v));
    if (!v.is_absent()) {
      // The common kinds print as they are, an optional one as its target.
      switch (v.kind()) {
        case Kind::kString: out_.Append(v.as_string()); return;
        case Kind::kBool:
          out_.Append(v.as_bool() ? std::string_view("true") : std::string_view("false"));
          return;
        case Kind::kInt:
        case Kind::kInt32:
        case Kind::kInt64: {
          // The longest int64, -9223372036854775808, takes 20 characters, so the conversion cannot
          // run out of room and its error code needs no check.
          char digits[24];
          const auto end = std::to_chars(digits, digits + sizeof digits, v.as_int()).ptr;
          out_.Append(std::string_view(digits, static_cast<size_t>(end - digits)));
          return;
        }
        default: break;
      }
    }
    // An action prints the target itself, so a present optional record appears as {iu it}; printf
    // "%+v" gets the optional value and writes &{URL:iu Tag:it}.
    if (v.is_optional() && !v.is_absent()) {
      Value target[] = {v.Target()};
      Print(target);
      return;
    }
    Value one[] = {v};
    Print(one);
  }
  void Print(std::span<const Value> values) {
    // Clearing normally keeps the capacity, so later values of similar size need no new
    // allocation.
    printed_.clear();
    AppendSprint(printed_, values);
    out_.Append(printed_);
  }

  const TemplateSet& set_;
  Output& out_;
  std::string printed_;    // reused for the printed form of values
  std::string formatted_;  // reused for the results of printf
  const Tree* tree_ = nullptr;
  // The node that Errorf reports; null until the first call of At.
  const Node* node_ = nullptr;
  // Used as a stack: blocks remember its size on entry and shrink it back when they end. Entry 0
  // is "$".
  std::vector<Variable> vars_;
  int depth_ = 0;
};

}  // namespace

// Text appended before a failure is not taken back, so on an error the output holds what was
// produced up to that point.
Status ExecuteTree(const TemplateSet& set, const Tree& tree, Output& out, const Value& data) {
  try {
    // A fresh executor per call means that variables, depth and buffers do not carry over from one
    // execution to the next.
    Executor(set, out).Run(tree, data);
  } catch (const ExecFailure& failure) {
    return Error(failure.message);
  }
  return Status();
}

}  // namespace text_template
