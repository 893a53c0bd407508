// Turns VBScript source into a Program. Syntax errors throw a compile ScriptError with VBScript's
// number ("Expected 'End'", 1014) and the line and column where the parser stopped.
#pragma once

#include <memory>
#include <string>

#include "script/vbscript/ast.h"

namespace zemra::script::vbscript {

// Parses a whole program (statements, procedures, classes).
std::unique_ptr<Program> ParseProgram(const std::u16string& source, const std::string& fileName,
                                      int firstLine = 1);
// Parses one expression, as Eval takes it.
ExprPtr ParseExpression(const std::u16string& source);

}  // namespace zemra::script::vbscript
