// The .sql files of schema/, compiled in so that no command needs them at run time.
#pragma once

namespace zemra::schema {

struct EmbeddedSql {
  const char* path;  // relative to schema/, e.g. "sqlite/product.sql"
  const char* text;
};

// Ends with {nullptr, nullptr}.
extern const EmbeddedSql kEmbeddedSql[];

}  // namespace zemra::schema
