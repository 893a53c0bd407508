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
  kLiteral,  // literal
  kName,     // name, folded
  kMember,   // object.name (object null: the With target)
  kCall,     // callee(args); callee is a Name or a Member, or any expression for a default member
  kNegate,   // -left
  kNot,      // Not left
  kBinary,   // left op right
  kIs,       // left Is right
  kNew,      // New name
  kNothing,
  kMe,
  kParen,    // (left): passes a variable by value
  kMissing,  // an argument left out: f(1, , 3)
};

struct Expr {
  ExprKind kind;
  int line = 0;
  Value literal;
  std::u16string name;    // as written
  std::u16string folded;  // lower case
  ExprPtr object;         // Member: the object; Call: the callee
  ExprPtr left, right;
  BinaryOp op = BinaryOp::kAdd;
  std::vector<ExprPtr> args;
};

enum class StmtKind {
  kDim, kReDim, kConst, kAssign, kSet, kCall, kIf, kSelect, kFor, kForEach, kDo, kWhile, kExit,
  kOnErrorResumeNext, kOnErrorGoto0, kErase, kWith, kNop,
};

enum class ExitKind { kDo, kFor, kSub, kFunction, kProperty };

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
  ExitKind exit = ExitKind::kDo;
};

enum class ProcKind { kSub, kFunction, kPropertyGet, kPropertyLet, kPropertySet };

struct Param {
  std::u16string name, folded;
  bool byVal = false;
  bool isArray = false;
};

struct Procedure {
  ProcKind kind = ProcKind::kSub;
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
