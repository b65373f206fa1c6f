#include "odbc_handles.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kiv::db {

SQLRETURN BindTextParams(SQLHSTMT stmt, std::span<const std::u16string_view> params, std::vector<SQLLEN>& indicators) {
  static constexpr char16_t kEmpty[] = u"";
  indicators.assign(params.size(), 0);
  for (std::size_t i = 0; i < params.size(); ++i) {
    indicators[i] = static_cast<SQLLEN>(params[i].size() * sizeof(char16_t));
    const SQLULEN columnSize = params[i].empty() ? 1 : params[i].size();
    // An empty value still points at text: a null pointer could read as NULL.
    const char16_t* value = params[i].empty() ? kEmpty : params[i].data();
    const SQLRETURN rc = SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                          SQL_WVARCHAR, columnSize, 0, Wide(value), indicators[i], &indicators[i]);
    if (!Succeeded(rc)) return rc;
  }
  return SQL_SUCCESS;
}

char* DriverUtf8(std::u16string_view value, char* out) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    std::uint32_t c = value[i];
    if (c == 0) break;
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
      continue;
    }
    if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
    } else {
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF) {
        c = (((c & 0x3FF) << 10) | (value[++i] & 0x3FFu)) + 0x10000;
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      } else {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
      }
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  *out = '\0';
  return out;
}

SQLRETURN ParamBuffers::Bind(SQLHSTMT stmt, std::span<const std::u16string_view> params) {
  // At most 3 bytes per code unit (a pair of them makes 4), and the NUL.
  const auto bytesFor = [](std::u16string_view value) { return 3 * value.size() + 1; };
  bool fits = starts_.size() == params.size() + 1;
  for (std::size_t i = 0; fits && i < params.size(); ++i) fits = bytesFor(params[i]) <= starts_[i + 1] - starts_[i];
  if (!fits) {
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    starts_.assign(1, 0);
    for (const std::u16string_view value : params) starts_.push_back(starts_.back() + std::max<std::size_t>(32, 2 * bytesFor(value)));
    text_.assign(starts_.back(), '\0');
    indicators_.assign(params.size(), SQL_NTS);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const std::size_t room = starts_[i + 1] - starts_[i];
      const SQLRETURN rc = SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                            SQL_VARCHAR, room - 1, 0, text_.data() + starts_[i],
                                            static_cast<SQLLEN>(room), &indicators_[i]);
      if (!Succeeded(rc)) {
        starts_.clear();
        return rc;
      }
    }
  }
  for (std::size_t i = 0; i < params.size(); ++i) DriverUtf8(params[i], text_.data() + starts_[i]);
  return SQL_SUCCESS;
}

std::vector<std::u16string_view> TextViews(const std::vector<std::u16string>& strings) {
  return std::vector<std::u16string_view>(strings.begin(), strings.end());
}

bool RunStatement(SQLHDBC dbc, std::u16string_view sql, const std::vector<std::u16string>& params) {
  OdbcHandle stmt;
  if (!stmt.Allocate(SQL_HANDLE_STMT, dbc)) return false;
  std::vector<SQLLEN> indicators;
  if (!Succeeded(BindTextParams(stmt.get(), TextViews(params), indicators))) return false;
  std::u16string text(sql);
  const SQLRETURN rc = SQLExecDirectW(stmt.get(), Wide(text.data()), SQL_NTS);
  return Succeeded(rc) || rc == SQL_NO_DATA;
}

bool FetchAllRows(SQLHDBC dbc, std::u16string_view sql, std::vector<std::vector<std::u16string>>& rows) {
  rows.clear();
  OdbcHandle stmt;
  if (!stmt.Allocate(SQL_HANDLE_STMT, dbc)) return false;
  std::u16string text(sql);
  if (!Succeeded(SQLExecDirectW(stmt.get(), Wide(text.data()), SQL_NTS))) return false;
  SQLSMALLINT columns = 0;
  if (!Succeeded(SQLNumResultCols(stmt.get(), &columns))) return false;
  for (;;) {
    const SQLRETURN fetched = SQLFetch(stmt.get());
    if (fetched == SQL_NO_DATA) return true;
    if (!Succeeded(fetched)) return false;
    auto& row = rows.emplace_back();
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
      std::u16string value;
      std::array<char16_t, 1024> chunk{};
      for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt.get(), static_cast<SQLUSMALLINT>(c), SQL_C_WCHAR, Wide(chunk.data()),
                                        static_cast<SQLLEN>(chunk.size() * sizeof(char16_t)), &indicator);
        if (rc == SQL_NO_DATA || indicator == SQL_NULL_DATA) break;
        if (!Succeeded(rc)) return false;
        value.append(chunk.data());
        if (rc == SQL_SUCCESS) break;
      }
      row.push_back(std::move(value));
    }
  }
}

}  // namespace kiv::db
