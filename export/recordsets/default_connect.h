// The default connection of the product record sets: data source "zarare" with a user and password
// taken from settings. No export path uses it; it is there for a set opened without a connection.
#pragma once

#include "platform/odbc/connection_string.h"

namespace zemra::exporting {

using zemra::odbc::DataSourceLogin;

// Returns data source "zarare" with ZEMRA_PRODUCT_UID and ZEMRA_PRODUCT_PWD (empty when unset;
// there is no built-in user or password), for CDatabase::OpenDataSource.
DataSourceLogin ProductDefaultConnect();

}  // namespace zemra::exporting
