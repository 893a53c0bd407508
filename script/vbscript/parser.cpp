// A recursive-descent parser for VBScript.
#include "script/vbscript/parser.h"

#include <unordered_set>

#include "script/vbscript/errors.h"
#include "script/vbscript/lexer.h"

namespace zemra::script::vbscript {
namespace {

// Words that end an expression or start a statement part; never taken as a variable's name.
const std::unordered_set<std::u16string>& Reserved() {
  // The set is built once, on first use. Its entries are lower case because lookups pass a token's
  // folded text.
  static const std::unordered_set<std::u16string> words = {
      u"and", u"or", u"not", u"xor", u"eqv", u"imp", u"mod", u"is", u"new", u"nothing", u"me",
      u"true", u"false", u"empty", u"null", u"then", u"else", u"elseif", u"end", u"to", u"step",
      u"next", u"loop", u"wend", u"case", u"in", u"each", u"dim", u"redim", u"const", u"set", u"if",
      u"select", u"for", u"do", u"while", u"until", u"exit", u"sub", u"function", u"property",
      u"class", u"with", u"on", u"call", u"erase", u"option", u"public", u"private", u"byval",
      u"byref", u"preserve", u"default", u"let", u"get", u"error", u"resume", u"goto", u"stop"};
  return words;
}

// Words that may stand as a plain name where a variable is meant.
bool NameAllowed(const std::u16string& f) {
  // These words have a meaning only in certain places, such as Step after a For limit, so a script
  // may also use them as names. The parser tests for the special meaning first where one is
  // possible.
  static const std::unordered_set<std::u16string> ok = {u"error", u"get", u"let", u"default",
                                                        u"step", u"property", u"preserve", u"resume"};
  return Reserved().count(f) == 0 || ok.count(f) != 0;
}

// Holds the token list and one position that moves forward as the Parse methods consume tokens.
// Each method expects to start on its first token and leaves the position just after what it read.
// The first error throws, so a half-built tree is never returned and the nesting counters need no
// repair.
class Parser {
 public:
  Parser(std::vector<Token> tokens, std::string fileName) : m_t(std::move(tokens)) {
    m_program = std::make_unique<Program>();
    m_program->fileName = std::move(fileName);
  }

  // Moves m_program out, so a Parser can be used for one parse only.
  std::unique_ptr<Program> ParseAll() {
    SkipEnds();
    while (!AtEnd()) {
      ParseTopLevel(m_program->body);
      SkipEnds();
    }
    return std::move(m_program);
  }

  // The source must hold one expression and nothing more; trailing statement ends are tolerated,
  // another token is an error.
  ExprPtr ParseLoneExpression() {
    ExprPtr e = ParseExpr();
    SkipEnds();
    if (!AtEnd()) Fail(kErrExpectedEndOfStatement);
    return e;
  }

 private:
  // --- tokens ---------------------------------------------------------------------------------
  const Token& Peek(size_t ahead = 0) const {
    // Looking past the end gives the last token again, so lookahead needs no bounds check in the
    // callers.
    size_t i = m_pos + ahead;
    return i < m_t.size() ? m_t[i] : m_t.back();
  }
  const Token& Next() {
    const Token& t = Peek();
    // The position never leaves the last token. Loops that test AtEnd therefore stop, provided
    // that the last token is kEnd. The returned reference stays valid, since m_t is not changed
    // after construction.
    if (m_pos < m_t.size() - 1) ++m_pos;
    return t;
  }
  bool AtEnd() const { return Peek().kind == Tok::kEnd; }
  bool IsWord(const char16_t* w, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Tok::kName && t.folded == w;
  }
  bool IsOp(const char16_t* op, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Tok::kOp && t.text == op;
  }
  // Else ends a statement only inside a one-line If, as in "If c Then a Else b", where no
  // separator stands before it.
  bool AtStatementEnd() const {
    const Token& t = Peek();
    return t.kind == Tok::kEndOfStatement || t.kind == Tok::kEnd || (m_inLineIf && IsWord(u"else"));
  }
  bool AcceptWord(const char16_t* w) {
    if (!IsWord(w)) return false;
    Next();
    return true;
  }
  bool AcceptOp(const char16_t* op) {
    if (!IsOp(op)) return false;
    Next();
    return true;
  }
  void ExpectWord(const char16_t* w, int error) {
    if (!AcceptWord(w)) Fail(error);
  }
  void ExpectOp(const char16_t* op, int error) {
    if (!AcceptOp(op)) Fail(error);
  }
  // The error takes its position from the current token, so call this before consuming the
  // offending one.
  [[noreturn]] void Fail(int number) {
    ScriptError e(number);
    e.line = Peek().line;
    e.column = Peek().column;
    e.compile = true;
    throw e;
  }
  void SkipEnds() {
    while (Peek().kind == Tok::kEndOfStatement) Next();
  }
  // Consumes one separator, but leaves Else in place for the one-line If that is waiting for it.
  // The end of the input also counts as a statement end, so the last line needs no line break.
  void EndStatement() {
    if (Peek().kind == Tok::kEnd) return;
    if (m_inLineIf && IsWord(u"else")) return;
    if (Peek().kind != Tok::kEndOfStatement) Fail(kErrExpectedEndOfStatement);
    Next();
  }
  // Keeps the spelling as written for the return value and hands the folded form out through the
  // pointer, which may be null.
  std::u16string ExpectName(std::u16string* folded) {
    const Token& t = Peek();
    if (t.kind != Tok::kName || !NameAllowed(t.folded)) Fail(kErrExpectedIdentifier);
    Next();
    if (folded) *folded = t.folded;
    return t.text;
  }
  // Any name, keywords included: member names after a dot.
  std::u16string ExpectAnyName(std::u16string* folded) {
    const Token& t = Peek();
    if (t.kind != Tok::kName) Fail(kErrExpectedIdentifier);
    Next();
    if (folded) *folded = t.folded;
    return t.text;
  }

  ExprPtr Make(ExprKind k, int line) {
    auto e = std::make_unique<Expr>();
    e->kind = k;
    e->line = line;
    return e;
  }

  // --- expressions ----------------------------------------------------------------------------
  struct OpInfo {
    BinaryOp op;
    int prec;
    bool isIs;
  };
  bool BinaryAhead(OpInfo* info) const {
    const Token& t = Peek();
    if (t.kind == Tok::kOp) {
      static const struct { const char16_t* text; BinaryOp op; int prec; } ops[] = {
          {u"=", BinaryOp::kEqual, 7},      {u"<>", BinaryOp::kNotEqual, 7}, {u"<", BinaryOp::kLess, 7},
          {u">", BinaryOp::kGreater, 7},    {u"<=", BinaryOp::kLessEqual, 7}, {u">=", BinaryOp::kGreaterEqual, 7},
          {u"&", BinaryOp::kConcat, 8},     {u"+", BinaryOp::kAdd, 9},       {u"-", BinaryOp::kSubtract, 9},
          {u"\\", BinaryOp::kIntDivide, 11}, {u"*", BinaryOp::kMultiply, 12}, {u"/", BinaryOp::kDivide, 12},
      };
      for (const auto& o : ops)
        if (t.text == o.text) {
          *info = {o.op, o.prec, false};
          return true;
        }
      return false;
    }
    if (t.kind != Tok::kName) return false;
    // "Is" shares level 7 with the comparisons; its isIs flag makes ParseBinaryRest build a kIs
    // node instead of a kBinary one.
    if (t.folded == u"imp") *info = {BinaryOp::kImp, 1, false};
    else if (t.folded == u"eqv") *info = {BinaryOp::kEqv, 2, false};
    else if (t.folded == u"xor") *info = {BinaryOp::kXor, 3, false};
    else if (t.folded == u"or") *info = {BinaryOp::kOr, 4, false};
    else if (t.folded == u"and") *info = {BinaryOp::kAnd, 5, false};
    else if (t.folded == u"is") *info = {BinaryOp::kEqual, 7, true};
    else if (t.folded == u"mod") *info = {BinaryOp::kMod, 10, false};
    else return false;
    return true;
  }

 public:
  // Precedence climbing: reads one operand, then takes in the operators whose level is at least
  // minPrec. Weaker operators are left for the caller.
  ExprPtr ParseExpr(int minPrec = 0) { return ParseBinaryRest(ParseUnaryAt(minPrec), minPrec); }

 private:
  // Not sits between And (5) and the comparisons (7).
  ExprPtr ParseUnaryAt(int) {
    if (IsWord(u"not")) {
      int line = Next().line;
      auto e = Make(ExprKind::kNot, line);
      // Level 6 takes in comparisons but not And: "Not a = b" is Not (a = b), while "Not a And b"
      // is (Not a) And b.
      e->left = ParseExpr(6);
      return e;
    }
    return ParseUnaryMinus();
  }

  // In 10 - 4 - 3 the first minus has level 9, so its right side is read at level 10 and stops
  // after 4. The loop then makes (10 - 4) the left side of the second minus, and the result is 3.
  // ParseAssignOrCall also enters here, with a left operand it has already read.
  ExprPtr ParseBinaryRest(ExprPtr left, int minPrec) {
    OpInfo info;
    while (BinaryAhead(&info) && info.prec >= minPrec && info.prec > 0) {
      int line = Next().line;
      // Comparisons and the rest are left-associative: the right side binds tighter.
      ExprPtr right = ParseExpr(info.prec + 1);
      auto e = Make(info.isIs ? ExprKind::kIs : ExprKind::kBinary, line);
      e->op = info.op;
      e->left = std::move(left);
      e->right = std::move(right);
      left = std::move(e);
    }
    return left;
  }

  ExprPtr ParseUnaryMinus() {
    if (IsOp(u"-")) {
      int line = Next().line;
      auto e = Make(ExprKind::kNegate, line);
      // The recursion accepts repeated signs and ends in ParsePower, so ^ binds tighter than a
      // leading minus: -2 ^ 2 is -(2 ^ 2).
      e->left = ParseUnaryMinus();
      // Unary minus binds looser than * and / but tighter than +: -2 * 3 is (-2) * 3 either way.
      return e;
    }
    // A unary plus leaves no node in the tree.
    if (IsOp(u"+")) {
      Next();
      return ParseUnaryMinus();
    }
    return ParsePower();
  }

  // Powers group from the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2, which is 64.
  ExprPtr ParsePower() {
    ExprPtr left = ParsePostfix(ParsePrimary());
    while (IsOp(u"^")) {
      int line = Next().line;
      ExprPtr right;
      // A minus right after ^ belongs to the exponent alone, so 2 ^ -3 ^ 2 is (2 ^ -3) ^ 2.
      // ParsePrimary does not accept a minus, hence the separate case.
      if (IsOp(u"-")) {
        int l2 = Next().line;
        right = Make(ExprKind::kNegate, l2);
        right->left = ParsePostfix(ParsePrimary());
      } else {
        right = ParsePostfix(ParsePrimary());
      }
      auto e = Make(ExprKind::kBinary, line);
      e->op = BinaryOp::kPower;
      e->left = std::move(left);
      e->right = std::move(right);
      left = std::move(e);
    }
    return left;
  }

  ExprPtr ParsePrimary() {
    const Token& t = Peek();
    switch (t.kind) {
      case Tok::kNumber:
      case Tok::kString:
      case Tok::kDateLit: {
        auto e = Make(ExprKind::kLiteral, t.line);
        e->literal = t.value;
        Next();
        return e;
      }
      case Tok::kOp:
        if (t.text == u"(") {
          int line = Next().line;
          // The parentheses stay in the tree as a kParen node, because "(x)" as an argument means
          // a value and not the variable.
          auto e = Make(ExprKind::kParen, line);
          e->left = ParseExpr();
          ExpectOp(u")", kErrExpectedRParen);
          return e;
        }
        if (t.text == u".") {
          int line = Next().line;
          // A leading dot makes a member node with no object; it refers to the object of the
          // enclosing With.
          auto e = Make(ExprKind::kMember, line);
          e->name = ExpectAnyName(&e->folded);
          return e;
        }
        Fail(kErrSyntax);
      case Tok::kName: {
        const std::u16string& f = t.folded;
        int line = t.line;
        if (f == u"true" || f == u"false") {
          auto e = Make(ExprKind::kLiteral, line);
          e->literal = Value::Boolean(f == u"true");
          Next();
          return e;
        }
        if (f == u"empty") {
          Next();
          // No literal is assigned, so this node relies on a new Expr holding Empty by default.
          return Make(ExprKind::kLiteral, line);
        }
        if (f == u"null") {
          auto e = Make(ExprKind::kLiteral, line);
          e->literal = Value::Null();
          Next();
          return e;
        }
        if (f == u"nothing") {
          Next();
          return Make(ExprKind::kNothing, line);
        }
        if (f == u"me") {
          Next();
          return Make(ExprKind::kMe, line);
        }
        if (f == u"new") {
          Next();
          auto e = Make(ExprKind::kNew, line);
          e->name = ExpectName(&e->folded);
          return e;
        }
        // Reserved words that reach this point, such as Then or Loop, cannot start an expression.
        if (!NameAllowed(f)) Fail(kErrExpectedExpression);
        auto e = Make(ExprKind::kName, line);
        e->name = t.text;
        e->folded = f;
        Next();
        return e;
      }
      default:
        Fail(kErrExpectedExpression);
    }
  }

  // Member access and calls after a primary. With `stopAtSpacedParen`, "name (x)" is not taken as
  // a call here: the statement parser reads the parenthesis as its first argument.
  ExprPtr ParsePostfix(ExprPtr e, bool stopAtSpacedParen = false) {
    for (;;) {
      // A dot after a blank starts a new operand: inside With, "foo .bar" passes .bar to foo,
      // while "foo.bar" is member access.
      if (IsOp(u".") && !Peek().spaceBefore) {
        int line = Next().line;
        auto m = Make(ExprKind::kMember, line);
        m->object = std::move(e);
        m->name = ExpectAnyName(&m->folded);
        e = std::move(m);
        continue;
      }
      // A call and an array index look the same here, so both become kCall. The loop lets them
      // chain, as in a(1).b(2).
      if (IsOp(u"(")) {
        if (stopAtSpacedParen && Peek().spaceBefore) return e;
        int line = Next().line;
        auto c = Make(ExprKind::kCall, line);
        c->object = std::move(e);
        ParseArgs(c->args, u")");
        e = std::move(c);
        continue;
      }
      return e;
    }
  }

  // Expects the opening parenthesis to be consumed already. Empty positions become kMissing nodes
  // so that later arguments keep their place: "f(,2)" has two arguments and "f(1,)" has two as
  // well, while "f()" has none.
  void ParseArgs(std::vector<ExprPtr>& args, const char16_t* close) {
    if (AcceptOp(close)) return;
    for (;;) {
      if (IsOp(u",") || IsOp(close)) {
        args.push_back(Make(ExprKind::kMissing, Peek().line));
      } else {
        args.push_back(ParseExpr());
      }
      if (AcceptOp(u",")) continue;
      ExpectOp(close, kErrExpectedRParen);
      return;
    }
  }

  // --- statements -----------------------------------------------------------------------------
  StmtPtr MakeStmt(StmtKind k, int line) {
    auto s = std::make_unique<Stmt>();
    s->kind = k;
    s->line = line;
    return s;
  }

  // Procedures and classes go into their own lists in m_program; other statements are appended to
  // out in source order.
  void ParseTopLevel(Block& out) {
    if (IsWord(u"sub") || IsWord(u"function")) {
      m_program->procedures.push_back(ParseProcedure(true, false));
      return;
    }
    // The second word must be checked before anything is consumed, because "Public x" is a
    // variable declaration that ParseStatement handles.
    if ((IsWord(u"public") || IsWord(u"private")) &&
        (IsWord(u"sub", 1) || IsWord(u"function", 1) || IsWord(u"default", 1))) {
      bool isPublic = IsWord(u"public");
      Next();
      bool isDefault = AcceptWord(u"default");
      m_program->procedures.push_back(ParseProcedure(isPublic, isDefault));
      return;
    }
    if (IsWord(u"class")) {
      m_program->classes.push_back(ParseClass());
      return;
    }
    if (IsWord(u"option")) {
      // Option is recognized only at the top level; inside a block it ends in ParsePrimary as a
      // reserved word and fails.
      Next();
      ExpectWord(u"explicit", kErrSyntax);
      m_program->optionExplicit = true;
      EndStatement();
      return;
    }
    ParseStatement(out);
  }

  // Parses statements until one of the given words (or "end X") begins a statement.
  Block ParseBlock(std::initializer_list<const char16_t*> stops) {
    // The stop word is not consumed. The caller checks it, so at the end of the input this simply
    // returns and the caller raises the error that names its own missing closing word.
    Block block;
    for (;;) {
      SkipEnds();
      if (AtEnd()) return block;
      for (const char16_t* w : stops)
        if (IsWord(w)) return block;
      // Procedures and classes cannot be nested inside a block.
      if (IsWord(u"sub") || IsWord(u"function") || IsWord(u"class")) Fail(kErrSyntax);
      ParseStatement(block);
    }
  }

  // ParseBlock stops at any "End", so the word after it is what proves that the right block is
  // being closed: "End If" inside a With fails here.
  void ExpectEnd(const char16_t* what, int error) {
    if (!AcceptWord(u"end")) Fail(error);
    if (!AcceptWord(what)) Fail(error);
    EndStatement();
  }

  void ParseStatement(Block& out) {
    const Token& t = Peek();
    int line = t.line;
    // A statement starts with a name or, inside With, with a dot.
    if (t.kind != Tok::kName && !(t.kind == Tok::kOp && t.text == u".")) Fail(kErrExpectedStatement);
    const std::u16string f = t.kind == Tok::kName ? t.folded : u".";
    if (f == u"dim") {
      Next();
      out.push_back(ParseDim(StmtKind::kDim, line));
      return;
    }
    // A modifier before Const is left for the code below, which skips it; otherwise the names
    // after it are read as a Dim list.
    if ((f == u"public" || f == u"private") && !IsWord(u"const", 1)) {
      Next();
      out.push_back(ParseDim(StmtKind::kDim, line));
      return;
    }
    if (f == u"public" || f == u"private") Next();
    if (IsWord(u"const")) {
      Next();
      out.push_back(ParseConst(line));
      return;
    }
    if (f == u"redim") {
      Next();
      // Preserve may also be a variable's name, but directly after ReDim it is read as the
      // modifier.
      bool preserve = AcceptWord(u"preserve");
      auto s = ParseDim(StmtKind::kReDim, line);
      s->preserve = preserve;
      out.push_back(std::move(s));
      return;
    }
    if (f == u"set") {
      Next();
      auto s = MakeStmt(StmtKind::kSet, line);
      s->target = ParsePostfix(ParsePrimary());
      ExpectOp(u"=", kErrExpectedEquals);
      s->value = ParseExpr();
      EndStatement();
      out.push_back(std::move(s));
      return;
    }
    if (f == u"if") {
      Next();
      out.push_back(ParseIf(line));
      return;
    }
    if (f == u"select") {
      Next();
      out.push_back(ParseSelect(line));
      return;
    }
    if (f == u"for") {
      Next();
      out.push_back(ParseFor(line));
      return;
    }
    if (f == u"do") {
      Next();
      out.push_back(ParseDo(line));
      return;
    }
    if (f == u"while") {
      Next();
      auto s = MakeStmt(StmtKind::kWhile, line);
      s->value = ParseExpr();
      EndStatement();
      s->body = ParseBlock({u"wend"});
      ExpectWord(u"wend", kErrExpectedWend);
      EndStatement();
      out.push_back(std::move(s));
      return;
    }
    if (f == u"exit") {
      Next();
      auto s = MakeStmt(StmtKind::kExit, line);
      // Only the word is read here; whether a matching loop or procedure encloses the statement is
      // not checked.
      if (AcceptWord(u"do")) s->exit = ExitKind::kDo;
      else if (AcceptWord(u"for")) s->exit = ExitKind::kFor;
      else if (AcceptWord(u"sub")) s->exit = ExitKind::kSub;
      else if (AcceptWord(u"function")) s->exit = ExitKind::kFunction;
      else if (AcceptWord(u"property")) s->exit = ExitKind::kProperty;
      else Fail(kErrInvalidExit);
      EndStatement();
      out.push_back(std::move(s));
      return;
    }
    if (f == u"with") {
      Next();
      auto s = MakeStmt(StmtKind::kWith, line);
      s->value = ParseExpr();
      EndStatement();
      s->body = ParseBlock({u"end"});
      ExpectEnd(u"with", kErrExpectedEnd);
      out.push_back(std::move(s));
      return;
    }
    if (f == u"on") {
      Next();
      ExpectWord(u"error", kErrSyntax);
      if (AcceptWord(u"resume")) {
        ExpectWord(u"next", kErrSyntax);
        out.push_back(MakeStmt(StmtKind::kOnErrorResumeNext, line));
      } else {
        ExpectWord(u"goto", kErrSyntax);
        const Token& z = Peek();
        // Zero is the only target accepted after Goto.
        if (z.kind != Tok::kNumber || z.value.AsLong() != 0) Fail(kErrSyntax);
        Next();
        out.push_back(MakeStmt(StmtKind::kOnErrorGoto0, line));
      }
      EndStatement();
      return;
    }
    if (f == u"erase") {
      Next();
      auto s = MakeStmt(StmtKind::kErase, line);
      DimItem item;
      item.name = ExpectName(&item.folded);
      s->dims.push_back(std::move(item));
      EndStatement();
      out.push_back(std::move(s));
      return;
    }
    if (f == u"stop") {
      // Stop is accepted but adds nothing to the block.
      Next();
      EndStatement();
      return;
    }
    if (f == u"call") {
      Next();
      auto s = MakeStmt(StmtKind::kCall, line);
      // With Call, the parentheses are the argument list even after a blank. The argument is not
      // wrapped in kParen, unlike in ParseAssignOrCall, so "Call foo(x)" passes x itself.
      s->target = ParsePostfix(ParsePrimary());
      EndStatement();
      out.push_back(std::move(s));
      return;
    }
    // Let is optional and leaves no trace: "Let a = 1" is parsed as "a = 1".
    if (f == u"let") Next();
    // A closing word gets here only when no enclosing ParseBlock stops at it, such as Loop inside
    // a For.
    if (f == u"end" || f == u"else" || f == u"elseif" || f == u"next" || f == u"loop" || f == u"wend" ||
        f == u"case")
      Fail(kErrExpectedStatement);
    out.push_back(ParseAssignOrCall(line));
  }

  StmtPtr ParseAssignOrCall(int line) {
    // The target is read before it is known whether this is an assignment or a call. A parenthesis
    // after a blank is left unread, so "foo (1), 2" gives the target foo and the arguments (1) and
    // 2.
    ExprPtr target = ParsePostfix(ParsePrimary(), true);
    // An equals sign straight after the target is an assignment, not a comparison, so it must be
    // tested before any argument is parsed.
    if (IsOp(u"=")) {
      Next();
      auto s = MakeStmt(StmtKind::kAssign, line);
      s->target = std::move(target);
      s->value = ParseExpr();
      EndStatement();
      return s;
    }
    auto s = MakeStmt(StmtKind::kCall, line);
    if (AtStatementEnd()) {
      // "name(x)" as a statement passes (x), a value: the variable is not changed by the callee.
      if (target->kind == ExprKind::kCall && target->args.size() == 1 &&
          (target->object->kind == ExprKind::kName || target->object->kind == ExprKind::kMember) &&
          target->args[0]->kind != ExprKind::kMissing) {
        auto paren = Make(ExprKind::kParen, target->line);
        paren->left = std::move(target->args[0]);
        target->args[0] = std::move(paren);
      }
      s->target = std::move(target);
      EndStatement();
      return s;
    }
    // "name(a) + 1, b" without a blank before the parenthesis: the parenthesis was an argument.
    if (target->kind == ExprKind::kCall && target->args.size() == 1 && target->args[0]->kind != ExprKind::kMissing) {
      // In "foo(a) + 1, b" the target was read as the call foo(a). It is taken apart again: (a)
      // becomes the left operand, ParseBinaryRest adds "+ 1" to it, and b follows as the second
      // argument.
      auto paren = Make(ExprKind::kParen, target->line);
      paren->left = std::move(target->args[0]);
      ExprPtr callee = std::move(target->object);
      s->target = std::move(callee);
      s->argsGiven = true;
      s->args.push_back(ParseBinaryRest(ParsePostfix(std::move(paren)), 0));
      while (AcceptOp(u","))
        s->args.push_back(IsOp(u",") || AtStatementEnd() ? Make(ExprKind::kMissing, line) : ParseExpr());
      EndStatement();
      return s;
    }
    if (target->kind != ExprKind::kName && target->kind != ExprKind::kMember && target->kind != ExprKind::kCall)
      Fail(kErrExpectedStatement);
    s->target = std::move(target);
    s->argsGiven = true;
    for (;;) {
      // Skipped arguments are kept as kMissing: "foo , 2" passes a missing one and then 2, and a
      // trailing comma in "foo 1," adds a missing one at the end.
      if (IsOp(u",")) s->args.push_back(Make(ExprKind::kMissing, line));
      else s->args.push_back(ParseExpr());
      if (!AcceptOp(u",")) break;
      if (AtStatementEnd()) {
        s->args.push_back(Make(ExprKind::kMissing, line));
        break;
      }
    }
    EndStatement();
    return s;
  }

  // Serves Dim, ReDim, Public and Private. "a" is no array, "a()" is an array without bounds, and
  // "a(2, 3)" has two bounds.
  StmtPtr ParseDim(StmtKind kind, int line) {
    auto s = MakeStmt(kind, line);
    for (;;) {
      DimItem item;
      item.name = ExpectName(&item.folded);
      if (AcceptOp(u"(")) {
        item.isArray = true;
        if (!AcceptOp(u")")) {
          for (;;) {
            item.bounds.push_back(ParseExpr());
            if (AcceptOp(u",")) continue;
            ExpectOp(u")", kErrExpectedRParen);
            break;
          }
        }
      }
      // Declarations outside procedures are also listed in publicNames, including those inside a
      // top-level If or loop, since only procedure and class depth count. ReDim does not add
      // names.
      if (kind == StmtKind::kDim && m_procDepth == 0 && m_classDepth == 0)
        m_program->publicNames.push_back(item.folded);
      s->dims.push_back(std::move(item));
      if (!AcceptOp(u",")) break;
    }
    EndStatement();
    return s;
  }

  StmtPtr ParseConst(int line) {
    auto s = MakeStmt(StmtKind::kConst, line);
    for (;;) {
      DimItem item;
      item.name = ExpectName(&item.folded);
      ExpectOp(u"=", kErrExpectedEquals);
      // A constant's value is stored as the single entry of bounds, so code that reads a kConst
      // statement must look for it there.
      item.bounds.push_back(ParseExpr());
      s->dims.push_back(std::move(item));
      if (!AcceptOp(u",")) break;
    }
    EndStatement();
    return s;
  }

  StmtPtr ParseIf(int line) {
    auto s = MakeStmt(StmtKind::kIf, line);
    IfArm first;
    first.condition = ParseExpr();
    ExpectWord(u"then", kErrExpectedThen);
    // A line break after Then means the block form; a statement or a colon on the same line means
    // the one-line form.
    if (Peek().kind != Tok::kEndOfStatement || Peek().text == u":") {
      // One line: "If c Then a : b Else d".
      if (Peek().kind == Tok::kEndOfStatement) Next();
      // The old value is saved because one-line Ifs nest. In "If a Then If b Then c Else d" the
      // inner If takes the Else, and the outer one must still see the flag set afterwards.
      bool was = m_inLineIf;
      m_inLineIf = true;
      first.body = ParseLineStatements();
      s->arms.push_back(std::move(first));
      if (AcceptWord(u"else")) {
        // An arm without a condition is the Else arm, here and in the block form.
        IfArm other;
        other.body = ParseLineStatements();
        s->arms.push_back(std::move(other));
      }
      m_inLineIf = was;
      if (AcceptWord(u"end")) ExpectWord(u"if", kErrExpectedIf);  // tolerated: "If a Then b End If"
      // Takes the line end that ParseLineStatements left behind. An enclosing one-line If then
      // finds it as the previous token and knows that its own line is over too.
      if (Peek().kind == Tok::kEndOfStatement) Next();
      return s;
    }
    EndStatement();
    bool was = m_inLineIf;
    // Inside a block If, Else must start its own statement, so the one-line rule is switched off
    // until the arms are read.
    m_inLineIf = false;
    first.body = ParseBlock({u"elseif", u"else", u"end"});
    s->arms.push_back(std::move(first));
    for (;;) {
      if (AcceptWord(u"elseif")) {
        IfArm arm;
        arm.condition = ParseExpr();
        ExpectWord(u"then", kErrExpectedThen);
        if (Peek().kind != Tok::kEndOfStatement) {
          // "ElseIf c Then x = 1" keeps its body on the same line.
          arm.body = ParseLineStatementsUntilLineEnd();
        } else {
          EndStatement();
          arm.body = ParseBlock({u"elseif", u"else", u"end"});
        }
        s->arms.push_back(std::move(arm));
        continue;
      }
      if (AcceptWord(u"else")) {
        IfArm arm;
        if (Peek().kind == Tok::kEndOfStatement) Next();
        // Only End stops this block, so an ElseIf after Else reaches ParseStatement and is
        // refused.
        arm.body = ParseBlock({u"end"});
        s->arms.push_back(std::move(arm));
      }
      break;
    }
    // Restored before ExpectEnd, whose EndStatement reads the flag.
    m_inLineIf = was;
    ExpectEnd(u"if", kErrExpectedEnd);
    return s;
  }

  Block ParseLineStatementsUntilLineEnd() {
    Block b;
    for (;;) {
      ParseStatement(b);
      // ParseStatement has consumed its separator, so the previous token tells whether the line is
      // over: a line break ends the body, a colon continues it.
      if (m_pos > 0 && m_t[m_pos - 1].kind == Tok::kEndOfStatement && m_t[m_pos - 1].text == u"\n") return b;
      if (AtEnd()) return b;
    }
  }

  // Statements of a one-line If: up to the line's end or its Else.
  Block ParseLineStatements() {
    Block b;
    for (;;) {
      if (IsWord(u"else") || AtEnd()) return b;
      if (Peek().kind == Tok::kEndOfStatement) {
        if (Peek().text == u"\n") return b;
        Next();
        continue;
      }
      // "End If" on the same line is left for ParseIf.
      if (IsWord(u"end") && IsWord(u"if", 1)) return b;
      size_t before = m_pos;
      ParseStatement(b);
      // ParseStatement ate the statement end: stop at a line end.
      if (m_pos > before && m_t[m_pos - 1].kind == Tok::kEndOfStatement && m_t[m_pos - 1].text == u"\n") {
        --m_pos;  // leave the line end for the If
        return b;
      }
    }
  }

  StmtPtr ParseSelect(int line) {
    ExpectWord(u"case", kErrExpectedCase);
    auto s = MakeStmt(StmtKind::kSelect, line);
    s->value = ParseExpr();
    EndStatement();
    SkipEnds();
    while (AcceptWord(u"case")) {
      CaseArm arm;
      // An arm with no values is Case Else.
      if (!AcceptWord(u"else")) {
        for (;;) {
          arm.values.push_back(ParseExpr());
          if (!AcceptOp(u",")) break;
        }
      }
      // The separator is optional, so the first statement may stand on the Case line itself.
      if (Peek().kind == Tok::kEndOfStatement) Next();
      arm.body = ParseBlock({u"case", u"end"});
      s->cases.push_back(std::move(arm));
    }
    ExpectEnd(u"select", kErrExpectedSelect);
    return s;
  }

  StmtPtr ParseFor(int line) {
    if (AcceptWord(u"each")) {
      auto s = MakeStmt(StmtKind::kForEach, line);
      // The loop variable is stored as a kName node, the same form that other targets have.
      s->target = Make(ExprKind::kName, line);
      s->target->name = ExpectName(&s->target->folded);
      ExpectWord(u"in", kErrExpectedIn);
      s->value = ParseExpr();
      EndStatement();
      s->body = ParseBlock({u"next"});
      ExpectWord(u"next", kErrExpectedNext);
      // A name after Next is skipped without being compared with the loop variable. Else is left
      // alone because it may belong to a one-line If around the loop.
      if (Peek().kind == Tok::kName && !IsWord(u"else")) Next();
      EndStatement();
      return s;
    }
    auto s = MakeStmt(StmtKind::kFor, line);
    s->target = Make(ExprKind::kName, line);
    s->target->name = ExpectName(&s->target->folded);
    ExpectOp(u"=", kErrExpectedEquals);
    s->value = ParseExpr();
    ExpectWord(u"to", kErrExpectedTo);
    s->limit = ParseExpr();
    // Without Step the field stays null, and whoever runs the loop must supply the default.
    if (AcceptWord(u"step")) s->step = ParseExpr();
    EndStatement();
    s->body = ParseBlock({u"next"});
    ExpectWord(u"next", kErrExpectedNext);
    if (Peek().kind == Tok::kName && !IsWord(u"else")) Next();
    EndStatement();
    return s;
  }

  StmtPtr ParseDo(int line) {
    auto s = MakeStmt(StmtKind::kDo, line);
    if (IsWord(u"while") || IsWord(u"until")) {
      // conditionFirst separates "Do While c" from "Loop While c". When neither end has a
      // condition, value stays null and the loop needs an Exit Do to finish.
      s->conditionFirst = true;
      s->until = IsWord(u"until");
      Next();
      s->value = ParseExpr();
    }
    EndStatement();
    s->body = ParseBlock({u"loop"});
    ExpectWord(u"loop", kErrExpectedLoop);
    if (IsWord(u"while") || IsWord(u"until")) {
      // A condition may stand at one end only, not at both.
      if (s->conditionFirst) Fail(kErrExpectedEndOfStatement);
      s->until = IsWord(u"until");
      Next();
      s->value = ParseExpr();
    }
    EndStatement();
    return s;
  }

  // The caller has consumed the modifiers, and the current token must be Sub, Function or
  // Property. The word found is kept in endWord, so that a Function closed by "End Sub" is an
  // error.
  std::shared_ptr<Procedure> ParseProcedure(bool isPublic, bool isDefault) {
    auto p = std::make_shared<Procedure>();
    p->isPublic = isPublic;
    p->isDefault = isDefault;
    p->line = Peek().line;
    const char16_t* endWord;
    if (AcceptWord(u"sub")) {
      p->kind = ProcKind::kSub;
      endWord = u"sub";
    } else if (AcceptWord(u"function")) {
      p->kind = ProcKind::kFunction;
      endWord = u"function";
    } else if (AcceptWord(u"property")) {
      endWord = u"property";
      if (AcceptWord(u"get")) p->kind = ProcKind::kPropertyGet;
      else if (AcceptWord(u"let")) p->kind = ProcKind::kPropertyLet;
      else if (AcceptWord(u"set")) p->kind = ProcKind::kPropertySet;
      else Fail(kErrSyntax);
    } else {
      Fail(kErrSyntax);
    }
    p->name = ExpectName(&p->folded);
    // The parameter list may be left out altogether, and "()" means the same.
    if (AcceptOp(u"(")) {
      if (!AcceptOp(u")")) {
        for (;;) {
          Param param;
          // ByRef is accepted but not recorded, since it equals writing neither word; byVal is set
          // only for ByVal.
          if (AcceptWord(u"byval")) param.byVal = true;
          else AcceptWord(u"byref");
          param.name = ExpectName(&param.folded);
          if (AcceptOp(u"(")) {
            ExpectOp(u")", kErrExpectedRParen);
            param.isArray = true;
          }
          p->params.push_back(std::move(param));
          if (AcceptOp(u",")) continue;
          ExpectOp(u")", kErrExpectedRParen);
          break;
        }
      }
    }
    EndStatement();
    // While the depth is above zero, ParseDim treats names as local and keeps them out of
    // publicNames.
    ++m_procDepth;
    p->body = ParseBlock({u"end"});
    --m_procDepth;
    ExpectEnd(endWord, kErrExpectedEnd);
    return p;
  }

  std::shared_ptr<ClassDef> ParseClass() {
    auto c = std::make_shared<ClassDef>();
    // ParseTopLevel has already seen the word Class, so it is consumed unchecked.
    c->line = Next().line;
    c->name = ExpectName(&c->folded);
    EndStatement();
    ++m_classDepth;
    for (;;) {
      SkipEnds();
      // Without this test a class that is never closed would fail later with a less fitting error.
      if (AtEnd()) Fail(kErrExpectedEnd);
      if (IsWord(u"end")) break;
      bool isPublic = true, isDefault = false, modifier = false;
      if (AcceptWord(u"public")) {
        modifier = true;
        isDefault = AcceptWord(u"default");
      } else if (AcceptWord(u"private")) {
        modifier = true;
        isPublic = false;
      }
      if (IsWord(u"sub") || IsWord(u"function") || IsWord(u"property")) {
        c->procedures.push_back(ParseProcedure(isPublic, isDefault));
        continue;
      }
      // A field needs Dim when it has no modifier; after Public or Private the word is optional.
      if (!modifier) ExpectWord(u"dim", kErrSyntax);
      else AcceptWord(u"dim");
      for (;;) {
        ClassDef::Field field;
        field.isPublic = isPublic;
        field.name = ExpectName(&field.folded);
        // Field bounds follow the same rules as in ParseDim, but the names go into the class and
        // not into publicNames.
        if (AcceptOp(u"(")) {
          field.isArray = true;
          if (!AcceptOp(u")")) {
            for (;;) {
              field.bounds.push_back(ParseExpr());
              if (AcceptOp(u",")) continue;
              ExpectOp(u")", kErrExpectedRParen);
              break;
            }
          }
        }
        c->fields.push_back(std::move(field));
        if (!AcceptOp(u",")) break;
      }
      EndStatement();
    }
    --m_classDepth;
    ExpectEnd(u"class", kErrExpectedClass);
    return c;
  }

  // Must not be empty: Peek falls back to the last token, and Next subtracts one from the size.
  std::vector<Token> m_t;
  size_t m_pos = 0;
  // True while the statements of a one-line If are read. ParseIf saves and restores it;
  // AtStatementEnd and EndStatement depend on it.
  bool m_inLineIf = false;
  int m_procDepth = 0;
  int m_classDepth = 0;
  std::unique_ptr<Program> m_program;
};

}  // namespace

// firstLine goes to the tokenizer, whose line numbers end up in the tree and in the errors from
// Fail. That suits script text that starts partway down a larger file.
std::unique_ptr<Program> ParseProgram(const std::u16string& source, const std::string& fileName, int firstLine) {
  Parser parser(Tokenize(source, firstLine), fileName);
  return parser.ParseAll();
}

// Parses a single expression on its own and returns just its tree, for use without a surrounding
// program. Statements are refused.
ExprPtr ParseExpression(const std::u16string& source) {
  Parser parser(Tokenize(source), std::string());
  return parser.ParseLoneExpression();
}

}  // namespace zemra::script::vbscript
