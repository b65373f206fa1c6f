// Filling a statement template from a row of TAB-separated data values.
//
// The template's "%s" places take the values in order and "%%" stands for a percent sign;
// nothing else of the template is read as a conversion. A quoted literal holding "%s" becomes
// one '?' marker whose bound value is the literal as the textual fill would have stored it,
// so a value never becomes SQL text. A "%s" outside quotes takes only a plain number.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "kivdb/kiv_odbc.h"

namespace kiv::db {

inline constexpr std::int32_t kFillOk = 0;
inline constexpr std::int32_t kFillTooFewValues = 1;   // more "%s" than values found
inline constexpr std::int32_t kFillBadTemplate = 2;    // "%" + other than s or %, an open quote, a '?'
inline constexpr std::int32_t kFillUnsafeValue = 3;    // "%s" outside quotes, value not a plain number
inline constexpr std::int32_t kFillNoValue = -1;      // the data holds no value the template takes
inline constexpr int kMaxTemplateValues = 32;

// Field `field` of the TAB-separated data, trailing white space removed and quotes doubled:
// true when the data holds that field.
bool GetSqlStringData(std::u16string& value, std::u16string_view data, std::int32_t field);

// A template source read once, to fill many records: the SQL split where values go, and the
// fields it takes. Filling it gives what GetSqlString gives.
class SqlTemplate {
 public:
  // Text, then the value of one conversion (index >= 0) after it.
  struct Piece {
    std::u16string text;
    int value = -1;
  };

  explicit SqlTemplate(std::u16string_view templateSource);

  // As GetSqlString, without reading the template again.
  std::int32_t Fill(std::u16string_view data, std::int32_t firstField, SqlStatement& statement) const;

  // The same as views, for rows run together: `text` is the template's own text when no value is
  // pasted into it; the marker values are appended to `params`, as views into `data` where a
  // value is one field as it stands, else into strings kept in `store` (never moved, so the
  // views stay valid). kFillOk when the record filled the statement, kFillNoValue when the data
  // holds no value (GetSqlString leaves the statement as given), else the failure code.
  std::int32_t FillViews(std::u16string_view data, std::int32_t firstField, std::u16string_view& text,
                         std::vector<std::u16string_view>& params, std::deque<std::u16string>& store) const;

  // The '?' markers of a filled statement.
  std::size_t Markers() const { return markers_.size(); }

  // Whether the template's SQL could be read to its end (else every fill fails).
  bool Readable() const { return status_ == kFillOk; }

 private:
  using Values = std::array<std::u16string_view, kMaxTemplateValues>;

  std::size_t ValuesOf(std::u16string_view data, std::int32_t firstField, Values& values) const;
  // kFillOk when the values fill the statement, else the first failure in the template's order.
  std::int32_t Refusal(const Values& values, std::size_t count) const;
  static void Join(const std::vector<Piece>& pieces, const Values& values, std::u16string& out);

  bool listed_ = false;                      // the source lists the fields it takes
  std::vector<std::int64_t> fields_;         // those fields, from the first field on
  std::vector<Piece> text_;                  // the statement's text, values pasted between
  std::u16string fixedText_;                 // the same when no value is pasted into it
  std::vector<std::vector<Piece>> markers_;  // each '?' marker's value, made of text and values
  std::vector<bool> pasted_;                 // per conversion: pasted into the text (plain numbers only)
  std::vector<bool> afterMinus_;             // per conversion: the text before it ends in '-'
  std::int32_t status_ = 0;                  // kFillOk, or kFillBadTemplate after the conversions above
};

// Fills the template source (template, optional TAB and index list) with the values from
// `firstField` on: kFillOk when the statement is filled or left as given (no value found);
// otherwise one of the codes above and the statement is left as given.
std::int32_t GetSqlString(SqlStatement& statement, std::u16string_view templateSource,
                          std::u16string_view data, std::int32_t firstField);

// The statement as the textual fill would have written it (each marker as its value in quotes,
// quotes doubled): for logs and replies, never for running.
std::u16string StatementText(const SqlStatement& statement);

}  // namespace kiv::db
