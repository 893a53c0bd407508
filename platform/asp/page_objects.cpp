// Identifiers of the page object interfaces.
#include "platform/asp/page_objects.h"

using zemra::com::GuidFromString;

// Defines the identifiers by which page objects recognise their own interface in QueryInterface.
// The values differ only in their last digits, 01 to 07, so another interface needs a number not
// used here.
const IID IID_IScriptingContext = GuidFromString("{6B1E6A10-4C4F-4F7B-9B5E-2A3D0C7E1A01}");
const IID IID_IRequest = GuidFromString("{6B1E6A10-4C4F-4F7B-9B5E-2A3D0C7E1A02}");
const IID IID_IRequestDictionary = GuidFromString("{6B1E6A10-4C4F-4F7B-9B5E-2A3D0C7E1A03}");
const IID IID_IResponse = GuidFromString("{6B1E6A10-4C4F-4F7B-9B5E-2A3D0C7E1A04}");
const IID IID_IServer = GuidFromString("{6B1E6A10-4C4F-4F7B-9B5E-2A3D0C7E1A05}");
const IID IID_ISessionObject = GuidFromString("{6B1E6A10-4C4F-4F7B-9B5E-2A3D0C7E1A06}");
const IID IID_IApplicationObject = GuidFromString("{6B1E6A10-4C4F-4F7B-9B5E-2A3D0C7E1A07}");
