// The parsed form of a VBScript program: expressions, statements, procedures and classes.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/vbscript/operators.h"
#include "script/vbscript/value.h"

namespace zemra::script::vbscript {

struct Expr;
struct Stmt;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

enum class ExprKind {
  Literal,   // literal
  Name,      // name, folded
  Member,    // object.name (object null: the With target)
  Call,      // callee(args); callee is a Name or a Member, or any expression for a default member
  Negate,    // -left
  Not,       // Not left
  Binary,    // left op right
  Is,        // left Is right
  New,       // New name
  Nothing,
  Me,
  Paren,     // (left): passes a variable by value
  Missing,   // an argument left out: f(1, , 3)
};

struct Expr {
  ExprKind kind;
  int line = 0;
  Value literal;
  std::u16string name;    // as written
  std::u16string folded;  // lower case
  ExprPtr object;         // Member: the object; Call: the callee
  ExprPtr left, right;
  BinaryOp op = BinaryOp::Add;
  std::vector<ExprPtr> args;
};

enum class StmtKind {
  Dim, ReDim, Const, Assign, Set, Call, If, Select, For, ForEach, Do, While, Exit,
  OnErrorResumeNext, OnErrorGoto0, Erase, With, Nop,
};

enum class ExitKind { Do, For, Sub, Function, Property };

struct DimItem {
  std::u16string name, folded;
  bool isArray = false;          // Dim a() or Dim a(3)
  std::vector<ExprPtr> bounds;   // upper bounds; empty for a()
};

struct IfArm {
  ExprPtr condition;  // null for Else
  Block body;
};

struct CaseArm {
  std::vector<ExprPtr> values;  // empty for Case Else
  Block body;
};

struct Stmt {
  StmtKind kind;
  int line = 0;
  std::vector<DimItem> dims;  // Dim, ReDim, Const (bounds[0] holds a Const's value), Erase
  bool preserve = false;
  ExprPtr target;             // Assign/Set target; Call callee; For/ForEach variable (a Name)
  ExprPtr value;              // Assign/Set value; Select and With subject; loop conditions; For start
  ExprPtr limit, step;        // For
  std::vector<ExprPtr> args;  // Call arguments written without parentheses
  bool argsGiven = false;     // the Call statement had arguments after the callee
  std::vector<IfArm> arms;    // If
  std::vector<CaseArm> cases; // Select
  Block body;                 // loops, With
  bool conditionFirst = false, until = false;  // Do
  ExitKind exit = ExitKind::Do;
};

enum class ProcKind { Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct Param {
  std::u16string name, folded;
  bool byVal = false;
  bool isArray = false;
};

struct Procedure {
  ProcKind kind = ProcKind::Sub;
  std::u16string name, folded;
  std::vector<Param> params;
  Block body;
  bool isPublic = true;
  bool isDefault = false;
  int line = 0;
};

struct ClassDef {
  std::u16string name, folded;
  struct Field {
    std::u16string name, folded;
    bool isPublic = true;
    bool isArray = false;
    std::vector<ExprPtr> bounds;
  };
  std::vector<Field> fields;
  std::vector<std::shared_ptr<Procedure>> procedures;
  int line = 0;
};

// One parsed unit: its top-level statements in order, and the procedures and classes it declares
// (which exist before any statement runs).
struct Program {
  Block body;
  std::vector<std::shared_ptr<Procedure>> procedures;
  std::vector<std::shared_ptr<ClassDef>> classes;
  std::vector<std::u16string> publicNames;  // Dim/Public/Private at top level, declared up front
  bool optionExplicit = false;
  std::string fileName;
};

}  // namespace zemra::script::vbscript
