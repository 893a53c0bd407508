// VBScript tokens.
#include "script/vbscript/lexer.h"

#include <cmath>
#include <cstdlib>

#include "script/vbscript/convert.h"
#include "script/vbscript/date_time.h"
#include "script/vbscript/errors.h"

namespace zemra::script::vbscript {
namespace {

// Turns VBScript source into a flat token list by a single left-to-right scan. Run calls Step
// until the source is used up, and each Step consumes one blank, comment, line end, continuation
// or token, choosing by the first character. The helper methods share the read position, the start
// of the current line and a pending-blank flag, which Push moves into the next token. Literals get
// their Value here, so the parser receives typed numbers, strings and dates. Input that fits no
// rule throws a compile ScriptError and no list is returned.
bool IsNameStart(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '_'; }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
// 0xFEFF counts as a blank, so a byte order mark left at the start of the text is skipped.
bool IsBlank(char16_t c) { return c == ' ' || c == '\t' || c == 0xA0 || c == 0xFEFF; }

// Good for one run, as Run moves the token list out. The source is held by reference and must
// outlive the lexer.
class Lexer {
 public:
  Lexer(const std::u16string& s, int line) : m_s(s), m_line(line) {}

  std::vector<Token> Run() {
    while (m_i < m_s.size()) Step();
    Token end;
    end.kind = Tok::kEnd;
    end.line = m_line;
    // Closes a last line that has no line end, so the parser finds a statement end before kEnd
    // even there.
    EndStatement(u"\n");
    m_tokens.push_back(end);
    return std::move(m_tokens);
  }

 private:
  // Reports the current read position, so a caller that has already moved m_i gets the column it
  // stopped at, not the column where the token began.
  [[noreturn]] void Fail(int number) {
    ScriptError e(number);
    e.line = m_line;
    e.column = Column();
    e.compile = true;
    throw e;
  }
  // One-based, counted in UTF-16 units from the start of the physical line.
  int Column() const { return static_cast<int>(m_i - m_lineStart) + 1; }

  void Push(Token t) {
    // The blank flag belongs to the next token only; clearing it here keeps "a (1)" from marking
    // the "1" as well.
    t.spaceBefore = m_space;
    m_space = false;
    m_tokens.push_back(std::move(t));
  }
  void EndStatement(const std::u16string& text) {
    // Collapse runs of statement ends; nothing starts with one.
    if (m_tokens.empty() || m_tokens.back().kind == Tok::kEndOfStatement) return;
    Token t;
    t.kind = Tok::kEndOfStatement;
    t.text = text;
    t.line = m_line;
    Push(std::move(t));
  }

  // Call only once m_i is past the line end, because columns are measured from the m_i seen here.
  void NewLine() {
    ++m_line;
    m_lineStart = m_i;
  }

  void Step() {
    const char16_t c = m_s[m_i];
    if (IsBlank(c)) {
      ++m_i;
      m_space = true;
      return;
    }
    if (c == '\r' || c == '\n') {
      Token t;
      // Runs before NewLine so that the statement end carries the number of the line it closes.
      EndStatement(u"\n");
      // CR LF is one line end; counting both characters would put later line numbers off by one.
      if (c == '\r' && m_i + 1 < m_s.size() && m_s[m_i + 1] == '\n') ++m_i;
      ++m_i;
      NewLine();
      return;
    }
    if (c == '\'') {
      SkipComment();
      return;
    }
    if (c == ':') {
      ++m_i;
      EndStatement(u":");
      return;
    }
    if (c == '_' && (m_i + 1 >= m_s.size() || !IsNameChar(m_s[m_i + 1]))) {
      // A line continuation: blanks and one line end follow.
      size_t j = m_i + 1;
      while (j < m_s.size() && IsBlank(m_s[j])) ++j;
      // No statement end is pushed here, so the tokens of both lines form one statement. The line
      // still counts, and the break acts as a blank between tokens. An underscore followed by
      // blanks and then anything but a line end is an error.
      if (j < m_s.size() && (m_s[j] == '\r' || m_s[j] == '\n')) {
        if (m_s[j] == '\r' && j + 1 < m_s.size() && m_s[j + 1] == '\n') ++j;
        m_i = j + 1;
        NewLine();
        m_space = true;
        return;
      }
      Fail(kErrInvalidCharacter);
    }
    if (IsNameStart(c)) {
      Name();
      return;
    }
    if (c == '[') {
      // [name with blanks]: an escaped identifier.
      size_t end = m_s.find(u']', m_i);
      if (end == std::u16string::npos) Fail(kErrInvalidCharacter);
      Token t;
      t.kind = Tok::kName;
      t.text = m_s.substr(m_i + 1, end - m_i - 1);
      // Folded like a plain name, so [Total] and total refer to the same thing.
      t.folded = FoldName(t.text);
      t.line = m_line;
      t.column = Column();
      m_i = end + 1;
      Push(std::move(t));
      return;
    }
    // A point before a digit starts a number, as in "x = .5", unless it directly follows a name,
    // literal or ")", where it stays an operator.
    if (IsDigit(c) || (c == '.' && m_i + 1 < m_s.size() && IsDigit(m_s[m_i + 1]) && !AfterOperand())) {
      NumberLiteral();
      return;
    }
    if (c == '&' && m_i + 1 < m_s.size() &&
        (m_s[m_i + 1] == 'h' || m_s[m_i + 1] == 'H' || m_s[m_i + 1] == 'o' || m_s[m_i + 1] == 'O' ||
         IsDigit(m_s[m_i + 1]))) {
      // False means no digit of the base followed, so the "&" falls through to the operator table:
      // in "a&8" the 8 is not octal, which leaves a concatenation.
      if (RadixLiteral()) return;
    }
    if (c == '"') {
      StringLiteral();
      return;
    }
    if (c == '#' ) {
      DateLiteral();
      return;
    }
    // Two-character operators come first because the first match wins; with "<" ahead of "<=", the
    // longer one would be split in two.
    static const char16_t* const kOps[] = {u"<=", u">=", u"<>", u"=<", u"=>", u"><", u"+", u"-", u"*", u"/", u"\\",
                                            u"^",  u"&",  u"=",  u"<",  u">",  u"(",  u")", u",", u".", u";"};
    for (const char16_t* op : kOps) {
      std::u16string o(op);
      if (m_s.compare(m_i, o.size(), o) == 0) {
        Token t;
        t.kind = Tok::kOp;
        // The reversed spellings are normalised, so the parser only has to know "<=", ">=" and
        // "<>".
        t.text = o == u"=<" ? u"<=" : o == u"=>" ? u">=" : o == u"><" ? u"<>" : o;
        t.line = m_line;
        t.column = Column();
        m_i += o.size();
        Push(std::move(t));
        return;
      }
    }
    Fail(kErrInvalidCharacter);
  }

  // A pending blank makes this false, so "a .5" gives a name and then a number.
  bool AfterOperand() const {
    if (m_tokens.empty() || m_space) return false;
    const Token& t = m_tokens.back();
    return t.kind == Tok::kName || t.kind == Tok::kNumber || t.kind == Tok::kString ||
           (t.kind == Tok::kOp && t.text == u")");
  }

  // Stops in front of the line end, which Step then handles so that the statement before the
  // comment is still closed.
  void SkipComment() {
    while (m_i < m_s.size() && m_s[m_i] != '\r' && m_s[m_i] != '\n') ++m_i;
  }

  void Name() {
    size_t start = m_i;
    while (m_i < m_s.size() && IsNameChar(m_s[m_i])) ++m_i;
    Token t;
    t.kind = Tok::kName;
    t.text = m_s.substr(start, m_i - start);
    t.folded = FoldName(t.text);
    t.line = m_line;
    t.column = static_cast<int>(start - m_lineStart) + 1;
    // The whole name has to be "rem", so "remark" is an ordinary name. Directly after a dot it is
    // a member name, as in "x.rem", and must not swallow the rest of the line.
    if (t.folded == u"rem" && !(AfterDot())) {
      SkipComment();
      return;
    }
    Push(std::move(t));
  }

  bool AfterDot() const {
    return !m_tokens.empty() && m_tokens.back().kind == Tok::kOp && m_tokens.back().text == u"." && !m_space;
  }

  void NumberLiteral() {
    size_t start = m_i;
    while (m_i < m_s.size() && IsDigit(m_s[m_i])) ++m_i;
    bool isFloat = false;
    if (m_i < m_s.size() && m_s[m_i] == '.') {
      isFloat = true;
      ++m_i;
      while (m_i < m_s.size() && IsDigit(m_s[m_i])) ++m_i;
    }
    if (m_i < m_s.size() && (m_s[m_i] == 'e' || m_s[m_i] == 'E')) {
      size_t j = m_i + 1;
      if (j < m_s.size() && (m_s[j] == '+' || m_s[j] == '-')) ++j;
      // The exponent is taken only when a digit follows; otherwise "1e" gives the number 1 and
      // then the name "e".
      if (j < m_s.size() && IsDigit(m_s[j])) {
        isFloat = true;
        m_i = j;
        while (m_i < m_s.size() && IsDigit(m_s[m_i])) ++m_i;
      }
    }
    // Narrowing to char loses nothing, as the scan above let through only digits, a point, an
    // exponent letter and a sign.
    std::string text(m_s.begin() + static_cast<long>(start), m_s.begin() + static_cast<long>(m_i));
    Token t;
    t.kind = Tok::kNumber;
    t.line = m_line;
    t.column = static_cast<int>(start - m_lineStart) + 1;
    const double d = std::strtod(text.c_str(), nullptr);
    // The smallest type that fits is chosen: 32767 is an Integer, 32768 a Long and 2147483648 a
    // Double. A point or exponent makes it a Double whatever its size, so "1.0" is not an Integer.
    if (!isFloat && d <= 32767) t.value = Value::Integer(static_cast<int16_t>(d));
    else if (!isFloat && d <= 2147483647.0) t.value = Value::Long(static_cast<int32_t>(d));
    else t.value = Value::Double(d);
    t.text = m_s.substr(start, m_i - start);
    Push(std::move(t));
  }

  // Reads &H hexadecimal, &O octal and bare & octal, so &17 is 15. Nothing is consumed when it
  // returns false, as m_i moves only on success.
  bool RadixLiteral() {
    size_t j = m_i + 1;
    int base = 8;
    if (m_s[j] == 'h' || m_s[j] == 'H') {
      base = 16;
      ++j;
    } else if (m_s[j] == 'o' || m_s[j] == 'O') {
      ++j;
    }
    uint64_t value = 0;
    size_t digits = 0;
    for (; j < m_s.size(); ++j, ++digits) {
      int d;
      char16_t c = m_s[j];
      if (IsDigit(c)) d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      if (d >= base) break;
      value = value * base + d;
      // Checked after each digit, so the 64-bit total cannot wrap however long the literal is.
      if (value > 0xFFFFFFFFull) Fail(kErrSyntax);
    }
    if (digits == 0) return false;
    if (j < m_s.size() && m_s[j] == '&') ++j;  // &HFF& : Long suffix
    Token t;
    t.kind = Tok::kNumber;
    t.line = m_line;
    t.column = Column();
    // The digits are a bit pattern, not a magnitude: &HFFFF becomes the Integer -1, &H10000 the
    // Long 65536 and &HFFFFFFFF the Long -1.
    if (value <= 0xFFFF) t.value = Value::Integer(static_cast<int16_t>(value));
    else t.value = Value::Long(static_cast<int32_t>(static_cast<uint32_t>(value)));
    t.text = m_s.substr(m_i, j - m_i);
    m_i = j;
    Push(std::move(t));
    return true;
  }

  void StringLiteral() {
    Token t;
    t.kind = Tok::kString;
    t.line = m_line;
    t.column = Column();
    std::u16string text;
    ++m_i;
    for (;;) {
      // A string cannot span lines, so a line end before the closing quote is an error, just like
      // the end of the source.
      if (m_i >= m_s.size() || m_s[m_i] == '\r' || m_s[m_i] == '\n') Fail(kErrUnterminatedString);
      if (m_s[m_i] == '"') {
        // A doubled quote stands for one quote and does not close the string: "a""b" has the three
        // characters a"b.
        if (m_i + 1 < m_s.size() && m_s[m_i + 1] == '"') {
          text += u'"';
          m_i += 2;
          continue;
        }
        ++m_i;
        break;
      }
      text += m_s[m_i++];
    }
    t.value = Value::String(text);
    t.text = text;
    Push(std::move(t));
  }

  void DateLiteral() {
    size_t end = m_s.find(u'#', m_i + 1);
    if (end == std::u16string::npos) Fail(kErrSyntax);
    std::u16string body = m_s.substr(m_i + 1, end - m_i - 1);
    if (body.find(u'\n') != std::u16string::npos) Fail(kErrSyntax);
    double d;
    // The date is parsed now, so a malformed literal is a compile error and not a failure when the
    // statement runs.
    if (!ParseDate(body, &d)) Fail(kErrSyntax);
    Token t;
    t.kind = Tok::kDateLit;
    t.line = m_line;
    t.column = Column();
    t.value = Value::Date(d);
    m_i = end + 1;
    Push(std::move(t));
  }

  const std::u16string& m_s;
  size_t m_i = 0;
  size_t m_lineStart = 0;
  int m_line;
  bool m_space = false;
  std::vector<Token> m_tokens;
};

}  // namespace

// Line numbers start at firstLine, so a fragment taken from a larger text can report positions in
// that text.
std::vector<Token> Tokenize(const std::u16string& source, int firstLine) {
  return Lexer(source, firstLine).Run();
}

}  // namespace zemra::script::vbscript
