// Meanings of the import result codes; see import_result.h.
#include "import/import_result.h"

const char* ImportResultMeaning(int retVal) {
  switch (retVal) {
    case 0: return "the project was imported and committed";
    case 1: return "the exchange database could not be opened";
    case 2: return "the product database could not be opened";
    case 4: return "the calendar could not be imported";
    case 5: return "the project header could not be imported";
    case 6: return "the working times could not be imported";
    case 7: return "the resources could not be imported";
    case 8: return "the tasks could not be imported";
    case 9: return "the task links could not be imported";
    case 10: return "the assignments could not be imported";
    case 11: return "the calendar exceptions could not be imported, or the transaction failed";
    case 12: return "the import failed for a reason other than the databases";
    case 46: return "at least one resource has no name";
    case 47: return "at least one resource name already exists in the product database";
    case 86: return "at least one calendar has no name";
    case 87: return "a calendar name already exists in the product database";
    default: return "unknown result";
  }
}
