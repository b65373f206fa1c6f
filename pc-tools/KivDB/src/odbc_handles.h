// Owned ODBC handles and the few plain statement helpers the data-source layer needs.
#pragma once

#include <sql.h>
#include <sqlext.h>
// The driver manager's headers define BOOL as a macro; our own BOOL is win::BOOL.
#undef BOOL

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::db {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters are UTF-16");

inline SQLWCHAR* Wide(const char16_t* text) { return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text)); }
inline SQLWCHAR* Wide(char16_t* text) { return reinterpret_cast<SQLWCHAR*>(text); }

inline bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

class OdbcHandle {
 public:
  OdbcHandle() = default;
  explicit OdbcHandle(SQLSMALLINT type) : type_(type) {}
  ~OdbcHandle() { Reset(); }
  OdbcHandle(OdbcHandle&& other) noexcept
      : type_(other.type_), handle_(std::exchange(other.handle_, nullptr)) {}
  OdbcHandle& operator=(OdbcHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      type_ = other.type_;
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  // Allocates below parent (SQL_NULL_HANDLE for an environment); false when none was given.
  bool Allocate(SQLSMALLINT type, SQLHANDLE parent) {
    Reset();
    type_ = type;
    SQLHANDLE h = SQL_NULL_HANDLE;
    if (!Succeeded(SQLAllocHandle(type, parent, &h))) return false;
    handle_ = h;
    return handle_ != SQL_NULL_HANDLE;
  }
  void Reset() {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
    handle_ = SQL_NULL_HANDLE;
  }
  SQLHANDLE get() const { return handle_; }
  SQLSMALLINT type() const { return type_; }
  explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }

 private:
  SQLSMALLINT type_ = SQL_HANDLE_STMT;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// Binds params as wide-character input parameters (the text must outlive the execution).
SQLRETURN BindTextParams(SQLHSTMT stmt, std::span<const std::u16string_view> params, std::vector<SQLLEN>& indicators);

// Values bound once to buffers of their own, for the SQLite driver: running the statement again
// copies the new values in without binding anew (a joined insert binds hundreds), until a value
// outgrows its place. They are bound as UTF-8 text ended by a NUL, which the driver hands to
// SQLite as it stands; a wide value would be converted by the driver into a block allocated and
// freed for each value at each run. The conversion is the driver's own: a surrogate pair is one
// character, a lone surrogate is encoded as it stands, and the value ends at a NUL.
class ParamBuffers {
 public:
  SQLRETURN Bind(SQLHSTMT stmt, std::span<const std::u16string_view> params);

 private:
  std::vector<char> text_;
  std::vector<std::size_t> starts_;  // value i has [starts_[i], starts_[i + 1]); empty: not bound
  std::vector<SQLLEN> indicators_;
};

// value as the SQLite driver turns a wide value into UTF-8, written at out with a NUL after it
// (room for 3 bytes per code unit and the NUL); returns the end of the text.
char* DriverUtf8(std::u16string_view value, char* out);

// Views of the strings, to bind them.
std::vector<std::u16string_view> TextViews(const std::vector<std::u16string>& strings);

// Runs sql with params on dbc; true on success (no rows touched counts as success).
bool RunStatement(SQLHDBC dbc, std::u16string_view sql, const std::vector<std::u16string>& params = {});

// Every row of a query, every value whole (NULL as empty); false when it fails.
bool FetchAllRows(SQLHDBC dbc, std::u16string_view sql, std::vector<std::vector<std::u16string>>& rows);

}  // namespace kiv::db
