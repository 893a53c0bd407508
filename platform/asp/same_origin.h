// Whether a request that acts (a form post) was sent by a page of this same site: a browser names the
// page's origin in Origin, or failing that in Referer, and another site cannot choose either.
#pragma once

#include <string>

namespace zemra::asp {

// True when `origin` ("http://host:port"), or `referer` when `origin` is empty, names the same host and
// port as the request's `host` header ("host:port"; a missing port is the scheme's own). Host names
// compare without regard to case. False for "null", for any scheme but http and https, for text that
// is no origin, and when the request has no Host. True when both are empty: browsers send Origin with
// every cross-site post, so a request that names neither comes from no browser page, and a program that
// posts could send any header anyway.
bool IsSameOrigin(const std::string& origin, const std::string& referer, const std::string& host);

}  // namespace zemra::asp
