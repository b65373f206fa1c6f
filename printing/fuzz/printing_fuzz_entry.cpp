#include "printing_fuzz_entry.h"

#include <array>
#include <string>
#include <string_view>

#include "status.h"
#include "substitute.h"

namespace printing::fuzz {

int SubstituteLine(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  static const QdPrtField fields[] = {{u"QTY", u"12"}, {u"NAME", u"ＡＢＣ"}, {u"LOGO", u"LOGO.BMP"}, {nullptr, nullptr}};
  qdprt::SubstitutionContext context;
  context.fields = fields;
  context.separator = "&";
  if (input.size() >= 3 && input[0] == 0x01) {
    context.separator = std::string(input.substr(1, 2));
    input.remove_prefix(3);
  }
  context.dataFolder = "\\NoSuchFolder\\";
  std::size_t sentBytes = 0;
  context.send = [&](std::string_view bytes) {
    sentBytes += bytes.size();
    return win::DWORD{0};
  };
  std::string out;
  const win::DWORD code = qdprt::SubstituteLine(input, context, out);
  constexpr std::array<win::DWORD, 4> allowed{0, kQdPrtErrArgument, qdprt::kErrFieldFileMissing, qdprt::kErrLineTooLong};
  bool known = false;
  for (const win::DWORD a : allowed) known = known || a == code;
  if (!known) return 1;
  if (code == 0 && out.size() > qdprt::kMaxLineOut) return 1;
  return sentBytes == 0 ? 0 : 1;  // no field file exists, so nothing may have been sent
}

int StatusAnswer(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  const win::DWORD one = qdprt::Family1Code(answer);
  if (one < 0x80841000 || one > 0x80841F01) return 1;
  const win::DWORD two = qdprt::Family2Code(answer.empty() ? '\0' : answer[0]);
  if (two != qdprt::kErrFamily2Unknown && (two < 0x80842030 || two > 0x8084206B)) return 1;
  (void)qdprt::LabelCount(answer);
  return 0;
}

}  // namespace printing::fuzz
