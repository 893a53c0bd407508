// A data source, user name or password holding connection-string syntax (";", "{", "}", "=", a
// leading blank) can neither point the connection at another database, nor load a library, nor
// turn the transaction off, on either back end; a PostgreSQL role whose name or password holds
// those characters still connects.
// The ODBC headers first: they and the automation base types both name ULONG.
#include "platform/odbc/odbc_sql.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"
#include "tests/support/test_db.h"

namespace {

using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateTestDb;
using zemra::test::Exec;
using zemra::test::QueryRows;
using zemra::test::TestDb;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// What the open connection answers for the one row of its table whoami, "" when it has none.
std::string WhoAmI(CDatabase& conn) {
  CRecordset rs(&conn);
  try {
    rs.Open(CRecordset::forwardOnly, "select name from whoami");
  } catch (const CDBException&) {
    return "";
  }
  std::string name;
  if (!rs.IsEOF()) rs.GetFieldValue(0, name);
  return name;
}

class ConnectionAttack : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    m_own = CreateTestDb(GetParam());
    m_other = CreateTestDb(GetParam());
    for (TestDb* db : {&m_own, &m_other}) {
      Exec(*db, "CREATE TABLE whoami (name varchar(40))");
      Exec(*db, "CREATE TABLE t (id integer)");
    }
    Exec(m_own, "INSERT INTO whoami VALUES('own')");
    Exec(m_other, "INSERT INTO whoami VALUES('other')");
    m_marker = std::string(std::getenv("ZEMRA_TEST_DIR")) + "/" + m_own.dsn + ".loaded";
    setenv("ZEMRA_TEST_MARKER", m_marker.c_str(), 1);
  }

  // The attribute that would point a connection at the other database.
  std::string OtherDatabase() const {
    if (GetParam() == Backend::kPostgres)
      return "Database=" + QueryRows(m_other, "SELECT current_database()")[0][0];
    return "Database=" + std::string(std::getenv("ZEMRA_TEST_DIR")) + "/" + m_other.dsn + ".db";
  }

  // Hostile values: each tries to add an attribute, with and without the quoting of the syntax.
  std::vector<std::string> HostileValues() const {
    const std::string db = OtherDatabase();
    const std::string ext = std::string("LoadExt=") + ZEMRA_TEST_MARKER_LIB;
    return {"x;" + db + ";",      "x;" + ext + ";",      "x;NoTXN=1;",
            "{x;" + db + "}",     "x};" + db + ";{",     " ;" + db + ";" + ext,
            "x=1;" + db + ";" + ext, "}" + db + ";NoTXN=1", ";" + ext};
  }

  // Opening with these three either fails or reaches the own database with its transaction intact.
  void ExpectOwnDatabaseOrRefusal(const std::string& dsn, const std::string& uid,
                                  const std::string& pwd) {
    SCOPED_TRACE("dsn=[" + dsn + "] uid=[" + uid + "] pwd=[" + pwd + "]");
    CDatabase conn;
    try {
      conn.OpenDataSource(dsn, uid, pwd, CDatabase::noOdbcDialog);
    } catch (const CDBException&) {
      EXPECT_FALSE(conn.IsOpen());
      return;
    }
    EXPECT_EQ(WhoAmI(conn), "own");
    conn.BeginTrans();
    conn.ExecuteSQL("INSERT INTO t VALUES(1)");
    conn.Rollback();
    conn.Close();
    EXPECT_EQ(QueryRows(m_own, "select count(*) from t")[0][0], "0");
  }

  TestDb m_own, m_other;
  std::string m_marker;
};

TEST_P(ConnectionAttack, HostileUserOrPasswordChangesNoAttribute) {
  for (const std::string& value : HostileValues()) {
    ExpectOwnDatabaseOrRefusal(m_own.dsn, m_own.uid, value);
    ExpectOwnDatabaseOrRefusal(m_own.dsn, value, m_own.pwd);
  }
  EXPECT_FALSE(Exists(m_marker)) << "a library named in a credential was loaded";
}

TEST_P(ConnectionAttack, HostileDataSourceNameIsRefused) {
  for (const std::string& value : HostileValues()) {
    CDatabase conn;
    EXPECT_THROW(conn.OpenDataSource(m_own.dsn + value, m_own.uid, m_own.pwd), CDBException) << value;
    EXPECT_THROW(conn.OpenDataSource(value, m_own.uid, m_own.pwd), CDBException) << value;
  }
  CDatabase conn;
  EXPECT_THROW(conn.OpenDataSource(" " + m_own.dsn, m_own.uid, m_own.pwd), CDBException);
  EXPECT_THROW(conn.OpenDataSource("{" + m_own.dsn + "}", m_own.uid, m_own.pwd), CDBException);
  EXPECT_FALSE(Exists(m_marker));
  conn.OpenDataSource(m_own.dsn, m_own.uid, m_own.pwd);
  EXPECT_EQ(WhoAmI(conn), "own");
}

INSTANTIATE_TEST_SUITE_P(Backends, ConnectionAttack, testing::ValuesIn(AllBackends()), BackendName);

// A connection made with SQLDriverConnect straight through the driver manager, for the control
// below: what the driver does with a connection string, whoever builds it.
class DriverConnection {
 public:
  explicit DriverConnection(const std::string& text) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    std::string copy = text;
    m_open = SQL_SUCCEEDED(SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(copy.data()),
                                            static_cast<SQLSMALLINT>(copy.size()), nullptr, 0, nullptr,
                                            SQL_DRIVER_NOPROMPT));
  }
  ~DriverConnection() {
    if (m_open) SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, m_env);
  }
  DriverConnection(const DriverConnection&) = delete;
  DriverConnection& operator=(const DriverConnection&) = delete;
  bool IsOpen() const { return m_open; }
  // The one row of the table whoami, "" when there is none.
  std::string WhoAmI() {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
    char name[64] = {0};
    SQLLEN length = 0;
    std::string query = "select name from whoami";
    if (SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS)) &&
        SQL_SUCCEEDED(SQLFetch(stmt)))
      SQLGetData(stmt, 1, SQL_C_CHAR, name, sizeof name, &length);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return name;
  }

 private:
  SQLHENV m_env = SQL_NULL_HENV;
  SQLHDBC m_dbc = SQL_NULL_HDBC;
  bool m_open = false;
};

// The control for the tests above: the SQLite driver does act on these attributes when they come
// in a connection string, whatever braces surround them, so the fixture can see an attack succeed.
TEST(SqliteConnectionString, DriverActsOnAttributesInsideBraces) {
  TestDb own = CreateTestDb(Backend::kSqlite);
  TestDb other = CreateTestDb(Backend::kSqlite);
  Exec(other, "CREATE TABLE whoami (name varchar(40))");
  Exec(other, "INSERT INTO whoami VALUES('other')");
  const std::string dir = std::getenv("ZEMRA_TEST_DIR");
  const std::string marker = dir + "/" + own.dsn + ".control";
  setenv("ZEMRA_TEST_MARKER", marker.c_str(), 1);
  {
    DriverConnection conn("DSN=" + own.dsn + ";PWD={x;Database=" + dir + "/" + other.dsn + ".db;}");
    ASSERT_TRUE(conn.IsOpen());
    EXPECT_EQ(conn.WhoAmI(), "other");
  }
  DriverConnection conn("DSN=" + own.dsn + ";PWD={x;LoadExt=" + ZEMRA_TEST_MARKER_LIB + ";}");
  EXPECT_TRUE(Exists(marker));
}

// Roles whose password or name holds every character of the syntax connect as themselves.
TEST(PostgresCredentials, SyntaxCharactersInRoleNameAndPasswordConnect) {
  TestDb db = CreateTestDb(Backend::kPostgres);
  const std::string password = " x;Database=postgres;{y}=1 ";
  const std::string plainRole = db.dsn + "_p";
  const std::string oddRole = " " + db.dsn + ";Database=postgres;{r}=1";
  Exec(db, "CREATE ROLE " + plainRole + " LOGIN PASSWORD '" + password + "'");
  Exec(db, "CREATE ROLE \"" + oddRole + "\" LOGIN PASSWORD '" + password + "'");
  const std::string ownDb = QueryRows(db, "SELECT current_database()")[0][0];
  for (const std::string& role : {plainRole, oddRole}) {
    SCOPED_TRACE(role);
    CDatabase conn;
    conn.OpenDataSource(db.dsn, role, password, CDatabase::noOdbcDialog);
    CRecordset rs(&conn);
    rs.Open(CRecordset::forwardOnly, "select current_user, current_database()");
    std::string who, where;
    rs.GetFieldValue(0, who);
    rs.GetFieldValue(1, where);
    EXPECT_EQ(who, role);
    EXPECT_EQ(where, ownDb);
    rs.Close();
    conn.Close();
    EXPECT_THROW(conn.OpenDataSource(db.dsn, role, password.substr(1)), CDBException);
  }
}

}  // namespace
