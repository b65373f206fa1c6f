/*
 * Turns a message file into the content of a message window, plans that window's slide tick by
 * tick, and decides whether a file is one of the navigator's own. ReadNaviMessage takes every
 * value through Read, so a missing key gives its fallback and not an error. SlideStepAt and
 * IsOwnMessageFile keep no state: the caller counts the ticks and passes the program's folder.
 */
#include "kivnavi/navi_message.h"

#include <array>

#include "common/csv.h"
#include "platform/codepage/format.h"
#include "platform/files/pathstr.h"
#include "platform/files/wildcard.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"

namespace kiv::navi {
namespace {

std::u16string Read(const std::u16string& file, const char16_t* section, const std::u16string& key,
                    const char16_t* fallback) {
  std::array<char16_t, 1024> value{};
  win::GetPrivateProfileString(section, key.c_str(), fallback, value.data(), static_cast<win::DWORD>(value.size()),
                               file.c_str());
  return value.data();
}

}  // namespace

std::uint32_t ParseTextColour(const std::u16string& text) {
  std::uint32_t colour = 0;
  for (int part = 0; part < 3; ++part) {
    const auto value = static_cast<std::uint32_t>(kiv::cmn::AfxExtractSubInt(text.c_str(), part, u','));
    // The first number lands in the lowest byte, so "0,0,255" gives 0xFF0000. The mask keeps a
    // number such as 256 or -1 from spilling into the other parts.
    colour |= (value & 0xFF) << (8 * part);
  }
  return colour;
}

NaviMessage ReadNaviMessage(const std::u16string& file) {
  NaviMessage m;
  m.textColour = ParseTextColour(Read(file, u"DIALOG", u"TEXTCOLOR", u"255,255,255"));
  m.title = Read(file, u"DIALOG", u"TITLE", u"Vorda");
  m.bitmap = Read(file, u"DIALOG", u"BMP", u"");
  m.buttonBitmap = Read(file, u"DIALOG", u"BTNBMP", u"");
  for (int n = 1; n <= 7; ++n) {
    const std::u16string line = Read(file, u"MESSAGE", kiv::text::Format(u"%02d", n), u"");
    // The text stops at the first gap: with 01, 02 and 04 set, 04 is not read.
    if (line.empty()) break;
    if (n > 1) m.text += u"\r\n";
    m.text += line;
  }
  return m;
}

SlideStep SlideStepAt(int tick, bool hasButton) {
  if (tick < 14) return {-16, false, false};  // 224 pixels up in 0.7 s
  if (tick < 40) return {};                   // 1.3 s still
  if (hasButton) return {0, true, false};     // from tick 40 the button ends the show
  // Twenty ticks of 16 move the window 320 pixels down, 96 past its starting point.
  if (tick < 60) return {16, false, false};
  return {0, true, true};
}

bool IsOwnMessageFile(const std::u16string& file, const std::u16string& programFolder) {
  // "." and ".." are resolved first, so that no path climbs out of the folder and back.
  std::u16string folder = kiv::path::Canonicalize(file);
  const std::u16string name(kiv::path::FindFileName(folder));
  // The name was copied out above because this call cuts the folder string down to its directory.
  if (!kiv::path::RemoveFileSpec(folder) || name.empty()) return false;
  std::u16string own = kiv::path::Canonicalize(programFolder);
  kiv::path::RemoveBackslash(own);
  kiv::path::RemoveBackslash(folder);
  return kiv::text::EqualsNoCase(folder, own) && kiv::wildcard::Match(u"KivNavi_*.txt", name);
}

}  // namespace kiv::navi
