// One-line meanings of the import's RetVal codes, for the command line and for pages that show them.
#pragma once

// The meaning of an ImportToORLO result code; "unknown result" for a code the import never gives.
const char* ImportResultMeaning(int retVal);
