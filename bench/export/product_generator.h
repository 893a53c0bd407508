// A generated product project for the export benchmark: at scale 1, 20 000 tasks, 40 000
// assignments, 20 000 links and 200 resources, with a calendar of seven working days and holidays.
#pragma once

namespace zemra::odbc {
class CDatabase;
}  // namespace zemra::odbc

namespace zemra::bench {

using zemra::odbc::CDatabase;

struct ProductSize {
  long tasks, assignments, links, resources, holidays;
};

// Returns the sizes at scale (tasks, assignments and links scale; resources and calendar do not).
ProductSize ProductSizeFor(double scale);
// Fills an empty product schema on db with project 1 of that size, in one transaction.
void GenerateProduct(CDatabase& db, const ProductSize& size);
// Returns the number of exchange rows that exporting the project writes.
long ExchangeRows(const ProductSize& size);

}  // namespace zemra::bench
