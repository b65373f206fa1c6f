#include "kivapp/exec_expression.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/number_format.h"
#include "common/text_check.h"
#include "kivapp/sys_func.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"
#include "text_items.h"

namespace kiv::app {
namespace {

enum class Function { ZeroPad, Left, Right, Mid, Len };

struct FunctionName {
  std::u16string_view prefix;
  Function function;
};

// Matched ignoring case, in this order.
static constexpr std::array<FunctionName, 5> kFunctions{{{u"ZeroPad(", Function::ZeroPad},
                                                         {u"Left(", Function::Left},
                                                         {u"Right(", Function::Right},
                                                         {u"Mid(", Function::Mid},
                                                         {u"Len(", Function::Len}}};

class Evaluator {
 public:
  Evaluator(const FieldNameMap& fieldNames, const KivScreen* screen) : fieldNames_(fieldNames), screen_(screen) {}

  std::u16string Expression(std::u16string_view text) {
    std::u16string result;
    std::size_t at = 0;
    for (;;) {
      while (at < text.size() && kiv::text::IsSpace(text[at])) ++at;
      if (at >= text.size()) return result;
      const std::size_t end = TermEnd(text, at);
      const std::u16string_view term = TrimSpace(text.substr(at, end - at));
      result += term.starts_with(u'"') ? Literal(term) : Term(term);
      at = end < text.size() && text[end] == u'&' ? end + 1 : end;
    }
  }

  bool UsesFieldValues() const { return usesFieldValues_; }

 private:
  // A term runs to the next "&", CR or LF; a "&" inside the quotes of a literal does not end it.
  static std::size_t TermEnd(std::u16string_view text, std::size_t start) {
    const bool literal = text[start] == u'"';
    bool insideQuotes = false;
    for (std::size_t i = start; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (literal && c == u'"') insideQuotes = !insideQuotes;
      if (c == u'\r' || c == u'\n' || (c == u'&' && !insideQuotes)) return i;
    }
    return text.size();
  }

  static std::u16string Literal(std::u16string_view term) {
    term.remove_prefix(1);
    if (!term.empty() && term.back() == u'"') term.remove_suffix(1);
    std::u16string text;
    for (std::size_t i = 0; i < term.size(); ++i) {
      text += term[i];
      if (term[i] == u'"' && i + 1 < term.size() && term[i + 1] == u'"') ++i;
    }
    return text;
  }

  std::u16string Term(std::u16string_view term) {
    if (term.starts_with(u'$')) {
      if (IsFieldVariable(term)) usesFieldValues_ = true;
      return Kiv_GetSysFunc(term, screen_);
    }
    for (const FunctionName& entry : kFunctions) {
      if (term.size() >= entry.prefix.size() && kiv::text::EqualsNoCase(term.substr(0, entry.prefix.size()), entry.prefix)) {
        return Call(entry.function, term.substr(entry.prefix.size()));
      }
    }
    const auto field = fieldNames_.find(std::u16string(term));
    if (field == fieldNames_.end()) return {};
    usesFieldValues_ = true;
    return Kiv_GetSysFunc(kiv::text::Format(u"$%04u", field->second), screen_);
  }

  // An argument: a number as written, a double-quoted text, or an expression of its own.
  std::u16string Argument(std::u16string_view item) {
    item = TrimSpace(item);
    const std::u16string text(item);
    if (kiv::cmn::KivCheck_Double(text.c_str())) return text;
    if (item.size() >= 2 && item.front() == u'"' && item.back() == u'"') return std::u16string(item.substr(1, item.size() - 2));
    return Expression(item);
  }

  std::u16string Call(Function function, std::u16string_view arguments) {
    while (arguments.ends_with(u')')) arguments.remove_suffix(1);
    std::vector<std::u16string> items;
    for (const std::u16string& item : SplitItems(arguments)) items.push_back(Argument(item));
    items.resize(std::max<std::size_t>(items.size(), 3));
    const std::u16string& text = items[0];
    const auto number = [&](std::size_t i) { return kiv::text::ParseLong(items[i]); };
    // Counts and positions as the system's string class takes them: clamped to the text.
    const auto clamp = [&](std::int32_t n) { return static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, text.size())); };
    switch (function) {
      case Function::ZeroPad: {
        std::u16string out = text;
        kiv::cmn::KivFormat_ZeroPad(out, text, FieldBounded(number(1)));
        return out;
      }
      case Function::Left:
        return text.substr(0, clamp(number(1)));
      case Function::Right: {
        const std::size_t count = clamp(number(1));
        return text.substr(text.size() - count);
      }
      case Function::Mid: {
        const std::size_t start = clamp(number(1));
        return text.substr(start, clamp(number(2)));
      }
      case Function::Len:
        return kiv::text::Format(u"%d", static_cast<int>(text.size()));
    }
    return {};
  }

  const FieldNameMap& fieldNames_;
  const KivScreen* screen_;
  bool usesFieldValues_ = false;
};

}  // namespace

ExpressionValue EvaluateExpression(std::u16string_view expression, const FieldNameMap& fieldNames,
                                   const KivScreen* screen) {
  Evaluator evaluator(fieldNames, screen);
  ExpressionValue value;
  value.text = evaluator.Expression(expression);
  value.usesFieldValues = evaluator.UsesFieldValues();
  return value;
}

}  // namespace kiv::app
