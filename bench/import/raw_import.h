// The benchmark's baseline: the statements and lookups an import of project 1 sends, in the same
// order and through the same driver layer, without the component (no value checks, no report lists,
// a plain hash map for the resources). What the import costs beyond it is the component's own work.
#pragma once

#include <string>

// Copies project 1 of exchangeConnect into productConnect the way the import would; throws
// CDBException on any database error.
void RawImport(const std::string& exchangeConnect, const std::string& productConnect);
