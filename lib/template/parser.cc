/*
 * Builds the parse tree by recursive descent over the items from Lex. ParseTemplate runs a Parser,
 * whose Run loops over the top level; ItemList reads nested bodies, Action picks a handler by
 * keyword, and Pipeline, Command, Operand and Term take expressions apart. Nodes are made in the
 * set's arena, and finished templates go into its trees through Add. The methods share the read
 * position, the visible variables and the nesting counts, so a method must leave the position
 * where its caller expects it. Errors are thrown as ParseFailure and become a Status at the end.
 */
#include "parser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "go_quote.h"
#include "lexer.h"
#include "number.h"

namespace text_template {
namespace {

// Carries the complete message, location included, and unwinds the whole descent to ParseTemplate.
struct ParseFailure {
  std::string message;
};

// Term asks here first and turns to the FuncMap only for names not in this table.
Builtin FindBuiltin(std::string_view name) {
  static const std::pair<std::string_view, Builtin> kBuiltins[] = {
      {"and", Builtin::kAnd},     {"or", Builtin::kOr},         {"not", Builtin::kNot},
      {"len", Builtin::kLen},     {"index", Builtin::kIndex},   {"slice", Builtin::kSlice},
      {"print", Builtin::kPrint}, {"printf", Builtin::kPrintf}, {"println", Builtin::kPrintln},
      {"html", Builtin::kHtml},   {"js", Builtin::kJs},         {"urlquery", Builtin::kUrlquery},
      {"call", Builtin::kCall},   {"eq", Builtin::kEq},         {"ne", Builtin::kNe},
      {"lt", Builtin::kLt},       {"le", Builtin::kLe},         {"gt", Builtin::kGt},
      {"ge", Builtin::kGe},
  };
  for (const auto& [n, b] : kBuiltins)
    if (n == name) return b;
  return Builtin::kNone;
}

// Keeps empty parts and returns at least one: "$x.A" gives {"$x", "A"}, and an empty text gives
// one empty string.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t i = s.find(sep, start);
    parts.emplace_back(s.substr(start, i == std::string_view::npos ? std::string_view::npos : i - start));
    if (i == std::string_view::npos) break;
    start = i + 1;
  }
  return parts;
}

class Parser {
 public:
  Parser(TemplateSet& set, const FuncMap& funcs, std::vector<Item> items)
      : set_(set), funcs_(funcs), items_(std::move(items)) {}

  void Run() {
    Tree main{set_.name, nullptr};
    main.root = set_.New<ListNode>(Peek().pos);
    while (Peek().type != ItemType::kEOF) {
      if (Peek().type == ItemType::kLeftDelim) {
        // Looks past the delimiter for define, which is accepted at the top level only, and
        // otherwise goes back so that TextOrAction sees the delimiter again. Inside a body, define
        // reaches Pipeline and is refused there.
        size_t delim = index_;
        Next();
        if (NextNonSpace().type == ItemType::kDefine) {
          ParseDefinition();
          continue;
        }
        index_ = delim;
      }
      Node* n = TextOrAction();
      // Nothing is open at this level for an end or else to close.
      if (n->type == NodeType::kEnd || n->type == NodeType::kElse) Errorf("unexpected " + n->String());
      main.root->nodes.push_back(n);
    }
    // The main template is added last, so a blank main text leaves an earlier define of the same
    // name in place.
    Add(std::move(main));
  }

 private:
  // Reports the line of the furthest item read, not the current one, so lookahead that was put
  // back still counts.
  [[noreturn]] void Errorf(const std::string& message) {
    int line = items_[std::min(furthest_, items_.size() - 1)].line;
    throw ParseFailure{"template: " + set_.name + ":" + std::to_string(line) + ": " + message};
  }

  // At the end of the items this keeps returning the last one, which is kEOF or kError, so
  // lookahead needs no bounds checks. It needs at least one item. The returned reference stays
  // valid for the whole parse because items_ is not changed after construction, and callers hold
  // on to it across further reads.
  const Item& Next() {
    const Item& item = items_[std::min(index_, items_.size() - 1)];
    if (index_ < items_.size()) ++index_;
    furthest_ = std::max(furthest_, index_ - 1);
    return item;
  }
  // Undoes one Next. After NextNonSpace it puts back the item found but not the spaces before it,
  // so PeekNonSpace consumes spaces.
  void Backup() { --index_; }
  const Item& Peek() {
    const Item& item = Next();
    Backup();
    return item;
  }
  const Item& NextNonSpace() {
    for (;;) {
      const Item& item = Next();
      if (item.type != ItemType::kSpace) return item;
    }
  }
  const Item& PeekNonSpace() {
    const Item& item = NextNonSpace();
    Backup();
    return item;
  }

  [[noreturn]] void Unexpected(const Item& item, const std::string& context) {
    if (item.type == ItemType::kError) {
      std::string extra;
      // Names the start of the action when the error lies on another line. A message that ends in
      // " action" loses the repeated words: "unclosed action" becomes "unclosed action started at
      // t:1" for a template t.
      if (action_line_ != 0 && action_line_ != item.line) {
        extra = " in action started at " + set_.name + ":" + std::to_string(action_line_);
        if (item.message.ends_with(" action")) extra = extra.substr(std::string_view(" in action").size());
      }
      Errorf(item.message + extra);
    }
    Errorf("unexpected " + DescribeItem(item) + " in " + context);
  }
  const Item& Expect(ItemType type, const std::string& context) {
    const Item& item = NextNonSpace();
    if (item.type != type) Unexpected(item, context);
    return item;
  }

  // Counts nested ItemList and Pipeline calls, and its destructor lowers the count again on a
  // normal return as well as on a throw.
  struct DepthGuard {
    explicit DepthGuard(Parser& p) : parser(p) {
      if (++parser.depth_ > kMaxParseDepth) parser.Errorf("max expression depth exceeded");
    }
    ~DepthGuard() { --parser.depth_; }
    Parser& parser;
  };

  // Adds a finished template; an empty body never replaces a defined one.
  void Add(Tree tree) {
    auto it = set_.trees.find(tree.name);
    if (it == set_.trees.end() || IsEmptyList(it->second.root)) {
      // std::move is only a cast here: the key is read from tree.name before the assignment takes
      // the contents away.
      set_.trees[tree.name] = std::move(tree);
      return;
    }
    // Reached when the name already has a body with content; a blank newcomer is dropped silently
    // and one with content is an error.
    if (!IsEmptyList(tree.root)) Errorf("template: multiple definition of template " + GoQuote(tree.name));
  }

  // Parses a nested template body (define or block) with its own variables.
  ListNode* ParseNestedBody(const std::string& context) {
    std::vector<std::string> saved_vars = std::move(vars_);
    int saved_range = range_depth_;
    // Only "$" is visible inside, and the range count starts again at zero, so a break in a block
    // does not belong to a range around that block.
    vars_ = {"$"};
    range_depth_ = 0;
    auto [list, end] = ItemList();
    if (end->type != NodeType::kEnd) Errorf("unexpected " + end->String() + " in " + context);
    vars_ = std::move(saved_vars);
    range_depth_ = saved_range;
    return list;
  }

  void ParseDefinition() {
    const std::string context = "define clause";
    const Item& name = NextNonSpace();
    if (name.type != ItemType::kString && name.type != ItemType::kRawString) Unexpected(name, context);
    std::string unquoted;
    if (!GoUnquote(name.text, unquoted)) Errorf("invalid syntax");
    Expect(ItemType::kRightDelim, context);
    ListNode* root = ParseNestedBody(context);
    Add(Tree{unquoted, root});
  }

  // Returns the end or else node beside the list, not in it, and leaves it to the caller to decide
  // whether an else is allowed there. Running out of input is an error because the body is still
  // open.
  std::pair<ListNode*, Node*> ItemList() {
    DepthGuard guard(*this);
    ListNode* list = set_.New<ListNode>(PeekNonSpace().pos);
    while (PeekNonSpace().type != ItemType::kEOF) {
      Node* n = TextOrAction();
      if (n->type == NodeType::kEnd || n->type == NodeType::kElse) return {list, n};
      list->nodes.push_back(n);
    }
    Errorf("unexpected EOF");
  }

  Node* TextOrAction() {
    const Item& item = NextNonSpace();
    switch (item.type) {
      case ItemType::kText: return set_.New<TextNode>(item.pos, item.text);
      case ItemType::kLeftDelim: {
        // Bodies contain further actions that set action_line_ themselves, so the outer line is
        // put back once the inner action is done.
        int saved = action_line_;
        action_line_ = item.line;
        Node* n = Action();
        action_line_ = saved;
        return n;
      }
      default: Unexpected(item, "input");
    }
  }

  Node* Action() {
    const Item& item = NextNonSpace();
    switch (item.type) {
      case ItemType::kBlock: return BlockControl();
      case ItemType::kBreak: return LoopControl(item, NodeType::kBreak, "{{break}}");
      case ItemType::kContinue: return LoopControl(item, NodeType::kContinue, "{{continue}}");
      case ItemType::kElse: return ElseControl();
      case ItemType::kEnd:
        return set_.New<SimpleNode>(NodeType::kEnd, Expect(ItemType::kRightDelim, "end").pos, 0);
      case ItemType::kIf: return Control(NodeType::kIf, true, "if");
      case ItemType::kRange: return Control(NodeType::kRange, false, "range");
      case ItemType::kTemplate: return TemplateControl();
      case ItemType::kWith: return Control(NodeType::kWith, false, "with");
      default: break;
    }
    // No keyword, so the item is handed back as the start of a pipeline.
    Backup();
    const Item& start = Peek();
    return set_.New<ActionNode>(start.pos, start.line, Pipeline("command", ItemType::kRightDelim));
  }

  Node* LoopControl(const Item& keyword, NodeType type, const std::string& context) {
    size_t pos = keyword.pos;
    int line = keyword.line;
    const Item& item = NextNonSpace();
    if (item.type != ItemType::kRightDelim) Unexpected(item, context);
    // Checked against the current body only. Control lowers the count before it reads an else
    // list, so break in the else part of a range needs another range around it.
    if (range_depth_ == 0) Errorf(context + " outside {{range}}");
    return set_.New<SimpleNode>(type, pos, line);
  }

  Node* ElseControl() {
    const Item& peek = PeekNonSpace();
    // For "else if" the if item stays unread, with the spaces before it already consumed, and
    // Control looks for it with a plain Peek.
    if (peek.type == ItemType::kIf) return set_.New<SimpleNode>(NodeType::kElse, peek.pos, peek.line);
    const Item& item = Expect(ItemType::kRightDelim, "else");
    return set_.New<SimpleNode>(NodeType::kElse, item.pos, item.line);
  }

  Node* Control(NodeType type, bool allow_else_if, const std::string& context) {
    // Remembered before the pipeline, so variables declared there are visible in both lists and
    // are dropped below with those of the bodies.
    size_t vars = vars_.size();
    PipeNode* pipe = Pipeline(context, ItemType::kRightDelim);
    if (type == NodeType::kRange) ++range_depth_;
    auto [list, next] = ItemList();
    if (type == NodeType::kRange) --range_depth_;
    ListNode* else_list = nullptr;
    if (next->type == NodeType::kElse) {
      // The nested Control reads the condition and also the single {{end}} that closes the whole
      // chain, so no further end is expected here. Under range or with, the unread if goes on to
      // ItemList and fails as unexpected.
      if (allow_else_if && Peek().type == ItemType::kIf) {
        Next();
        else_list = set_.New<ListNode>(next->pos);
        else_list->nodes.push_back(Control(NodeType::kIf, true, "if"));
      } else {
        auto [elist, end] = ItemList();
        // Refuses a second else.
        if (end->type != NodeType::kEnd) Errorf("expected end; found " + end->String());
        else_list = elist;
      }
    }
    vars_.resize(vars);
    return set_.New<BranchNode>(type, pipe->pos, pipe->line, pipe, list, else_list);
  }

  std::string TemplateName(const Item& item, const std::string& context) {
    if (item.type != ItemType::kString && item.type != ItemType::kRawString) Unexpected(item, context);
    std::string name;
    if (!GoUnquote(item.text, name)) Errorf("invalid syntax");
    return name;
  }

  Node* TemplateControl() {
    const std::string context = "template clause";
    const Item& item = NextNonSpace();
    size_t pos = item.pos;
    int line = item.line;
    std::string name = TemplateName(item, context);
    PipeNode* pipe = nullptr;
    // A closing delimiter right after the name means no data is passed, and pipe stays null;
    // otherwise the item is put back and Pipeline consumes the delimiter.
    if (NextNonSpace().type != ItemType::kRightDelim) {
      Backup();
      pipe = Pipeline(context, ItemType::kRightDelim);
    }
    return set_.New<TemplateNode>(pos, line, std::move(name), pipe);
  }

  // Acts as a define and a template call in one: the body is registered under the name, and the
  // node returned calls it with the pipeline, which must not be empty.
  Node* BlockControl() {
    const std::string context = "block clause";
    const Item& item = NextNonSpace();
    size_t pos = item.pos;
    int line = item.line;
    std::string name = TemplateName(item, context);
    PipeNode* pipe = Pipeline(context, ItemType::kRightDelim);
    ListNode* root = ParseNestedBody(context);
    // The name is copied here because the next statement moves it into the node.
    Add(Tree{name, root});
    return set_.New<TemplateNode>(pos, line, std::move(name), pipe);
  }

  // Reads optional declarations, then commands, up to and including the end item. The context
  // names the clause in errors and also allows a second variable when it is "range".
  PipeNode* Pipeline(const std::string& context, ItemType end) {
    DepthGuard guard(*this);
    const Item& start = PeekNonSpace();
    PipeNode* pipe = set_.New<PipeNode>(start.pos, start.line);
    for (;;) {
      const Item& v = PeekNonSpace();
      if (v.type != ItemType::kVariable) break;
      // Deciding whether a variable is being declared can consume spaces after it, more than one
      // Backup can undo, so the position is saved. For $x | f it returns to $x, which is then read
      // as an operand.
      size_t at_variable = index_;
      NextNonSpace();
      const Item& next = PeekNonSpace();
      if (next.type == ItemType::kAssign || next.type == ItemType::kDeclare) {
        pipe->is_assign = next.type == ItemType::kAssign;
        NextNonSpace();
        pipe->decl.push_back(set_.New<VariableNode>(v.pos, std::vector<std::string>{std::string(v.text)}));
        vars_.emplace_back(v.text);
        break;
      }
      if (next.type == ItemType::kChar && next.text == ",") {
        NextNonSpace();
        pipe->decl.push_back(set_.New<VariableNode>(v.pos, std::vector<std::string>{std::string(v.text)}));
        vars_.emplace_back(v.text);
        // In range $i, $e := .L the first pass takes $i at the comma and the second takes $e at
        // the declaration sign. Another comma after $e finds two declarations and fails.
        if (context == "range" && pipe->decl.size() < 2) {
          ItemType t = PeekNonSpace().type;
          if (t == ItemType::kVariable || t == ItemType::kRightDelim || t == ItemType::kRightParen) continue;
          Errorf("range can only initialize variables");
        }
        Errorf("too many declarations in " + context);
      }
      index_ = at_variable;
      break;
    }
    for (;;) {
      const Item& item = NextNonSpace();
      if (item.type == end) {
        CheckPipeline(pipe, context);
        return pipe;
      }
      switch (item.type) {
        case ItemType::kBool:
        case ItemType::kCharConstant:
        case ItemType::kComplex:
        case ItemType::kDot:
        case ItemType::kField:
        case ItemType::kIdentifier:
        case ItemType::kNumber:
        case ItemType::kNil:
        case ItemType::kRawString:
        case ItemType::kString:
        case ItemType::kVariable:
        case ItemType::kLeftParen:
          // Command reads its first operand itself, so the item goes back.
          Backup();
          pipe->cmds.push_back(Command());
          break;
        default: Unexpected(item, context);
      }
    }
  }

  // A later stage has to take the value of the one before it, which a constant or a bare dot
  // cannot do: 1 | 2 fails at stage 2, counted from one. Command guarantees that args[0] exists.
  void CheckPipeline(PipeNode* pipe, const std::string& context) {
    if (pipe->cmds.empty()) Errorf("missing value for " + context);
    for (size_t i = 1; i < pipe->cmds.size(); ++i) {
      switch (pipe->cmds[i]->args[0]->type) {
        case NodeType::kBool:
        case NodeType::kDot:
        case NodeType::kNil:
        case NodeType::kNumber:
        case NodeType::kString: Errorf("non executable command in pipeline stage " + std::to_string(i + 1));
        default: break;
      }
    }
  }

  // Operands are separated by space items. A closing delimiter or parenthesis is left for
  // Pipeline, while a pipe sign is consumed so that the next command can start.
  CommandNode* Command() {
    CommandNode* cmd = set_.New<CommandNode>(PeekNonSpace().pos);
    for (;;) {
      PeekNonSpace();
      // Null means no operand starts here, as with the space before the closing delimiter in {{f
      // }}.
      if (Node* operand = Operand()) cmd->args.push_back(operand);
      const Item& item = Next();
      if (item.type == ItemType::kSpace) continue;
      if (item.type == ItemType::kRightDelim || item.type == ItemType::kRightParen) {
        Backup();
      } else if (item.type != ItemType::kPipe) {
        // Something follows the operand with no space between, such as the parenthesis in f(.X).
        Unexpected(item, "operand");
      }
      break;
    }
    if (cmd->args.empty()) Errorf("empty command");
    return cmd;
  }

  Node* Operand() {
    Node* node = Term();
    if (node == nullptr) return nullptr;
    // A plain Peek, so a space matters: (f).A selects a field of the result, while (f) .A is two
    // operands.
    if (Peek().type == ItemType::kField) {
      ChainNode* chain = set_.New<ChainNode>(Peek().pos, node);
      while (Peek().type == ItemType::kField) chain->field.emplace_back(Next().text.substr(1));
      switch (node->type) {
        case NodeType::kField: {
          // The names arrive as separate items, so .A.B is first a chain on .A. It is printed,
          // loses its leading dot and is split into one FieldNode with {"A", "B"}; a variable is
          // flattened likewise with its "$" name first.
          std::string text = chain->String();
          return set_.New<FieldNode>(chain->pos, Split(std::string_view(text).substr(1), '.'));
        }
        case NodeType::kVariable: return set_.New<VariableNode>(chain->pos, Split(chain->String(), '.'));
        case NodeType::kBool:
        case NodeType::kString:
        case NodeType::kNumber:
        case NodeType::kNil:
        case NodeType::kDot: Errorf("unexpected . after term " + GoQuote(node->String()));
        default: return chain;
      }
    }
    return node;
  }

  // Returns null and puts the item back when no operand starts with it, which lets Command decide
  // what that item means.
  Node* Term() {
    const Item& item = NextNonSpace();
    switch (item.type) {
      case ItemType::kIdentifier: {
        auto* id = set_.New<IdentifierNode>(item.pos, std::string(item.text));
        id->builtin = FindBuiltin(item.text);
        if (id->builtin == Builtin::kNone) {
          // Functions are resolved while parsing, so an unknown name fails here and not during
          // execution.
          id->function = funcs_.Find(item.text);
          if (id->function == nullptr) Errorf("function " + GoQuote(item.text) + " not defined");
        }
        return id;
      }
      case ItemType::kDot: return set_.New<DotNode>(item.pos);
      case ItemType::kNil: return set_.New<NilNode>(item.pos);
      case ItemType::kVariable: {
        auto* v = set_.New<VariableNode>(item.pos, Split(item.text, '.'));
        // Only the first name is a variable; any names after it are fields.
        if (std::find(vars_.begin(), vars_.end(), v->ident[0]) == vars_.end()) {
          Errorf("undefined variable " + GoQuote(v->ident[0]));
        }
        return v;
      }
      case ItemType::kField: return set_.New<FieldNode>(item.pos, Split(item.text.substr(1), '.'));
      case ItemType::kBool: return set_.New<BoolNode>(item.pos, item.text == "true");
      case ItemType::kCharConstant:
      case ItemType::kComplex:
      case ItemType::kNumber: {
        auto* n = set_.New<NumberNode>(item.pos, std::string(item.text));
        std::string error =
            ParseNumberNode(*n, item.type == ItemType::kCharConstant, item.type == ItemType::kComplex);
        if (!error.empty()) Errorf(error);
        return n;
      }
      // The result is a PipeNode, which is how the nodes know to print parentheses around it.
      case ItemType::kLeftParen: return Pipeline("parenthesized pipeline", ItemType::kRightParen);
      case ItemType::kString:
      case ItemType::kRawString: {
        std::string text;
        if (!GoUnquote(item.text, text)) Errorf("invalid syntax");
        // Keeps the source spelling for printing beside the unquoted value.
        return set_.New<StringNode>(item.pos, std::string(item.text), std::move(text));
      }
      default: Backup(); return nullptr;
    }
  }

  TemplateSet& set_;
  const FuncMap& funcs_;
  std::vector<Item> items_;
  // Index of the item that Next returns, at most items_.size().
  size_t index_ = 0;
  size_t furthest_ = 0;
  // Line where the current action began, or 0 outside any action.
  int action_line_ = 0;
  int range_depth_ = 0;
  int depth_ = 0;
  // Names in scope, innermost last; "$" is there from the start.
  std::vector<std::string> vars_{"$"};
};

}  // namespace

// Text nodes view into set.text, so it must outlive the trees. On failure the set keeps the nodes
// and any definitions added before the error.
Status ParseTemplate(TemplateSet& set, const FuncMap& funcs) {
  try {
    Parser(set, funcs, Lex(set.text)).Run();
  } catch (const ParseFailure& failure) {
    return Error(failure.message);
  }
  return Status();
}

}  // namespace text_template
