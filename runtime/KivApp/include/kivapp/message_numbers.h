// Every message number the runtime shows, so that an application's _Msg.ini can be checked to
// hold a text for each: users would otherwise read "Message Not Found[n]". Each place that shows
// a number checks at compile time that the number is here.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace kiv::app::message_numbers {

// A rule's message for a field that is not an edit control: its number plus this.
inline constexpr std::int32_t kNonEditOffset = 100;

inline constexpr std::array<std::int32_t, 114> kShown{
    // Outputs and the record store.
    11001, 11002, 11005, 11006, 11007, 11008, 11009, 11010, 11011, 11020, 11022, 11024, 11030, 11031, 11032, 11033,
    11034, 11040, 11041, 11042, 11050, 11051, 11052, 11053, 11060, 11061, 11063, 11070, 11071, 11072, 11073, 11074,
    11075, 11076, 11077,
    // The screen: a value without a master record, a program that could not be run, a definition
    // line too long to be read.
    11078, 11079, 11080,
    // Field rules on edit controls, their parts and leads.
    11100, 11101, 11102, 11103, 11104, 11106, 11107, 11108, 11109, 11110, 11111, 11112, 11113, 11114, 11115, 11116,
    11117, 11118, 11119, 11120, 11121, 11122,
    // NFC cards.
    11130, 11131, 11132, 11133, 11134, 11135, 11136,
    // Short rule results.
    11140, 11141, 11142, 11143, 11146, 11149, 11150, 11151, 11152, 11153, 11154, 11155, 11156, 11157, 11160, 11161,
    11163, 11164, 11165, 11166, 11167, 11168,
    // User-function plug-ins.
    11180, 11181, 11182,
    // Field rules on other controls.
    11200, 11201, 11202, 11203, 11204, 11206, 11207, 11208, 11209, 11210, 11211, 11212, 11213, 11214, 11215, 11216,
    11217, 11218, 11219, 11220, 11221, 11222,
};
static_assert(std::is_sorted(kShown.begin(), kShown.end()));

constexpr bool Shown(std::int32_t number) { return std::binary_search(kShown.begin(), kShown.end(), number); }

template <class... Number>
constexpr bool AllShown(Number... numbers) {
  return (Shown(static_cast<std::int32_t>(numbers)) && ...);
}

// A rule message shown on any control.
constexpr bool ShownOnEveryControl(std::int32_t number) { return Shown(number) && Shown(number + kNonEditOffset); }

}  // namespace kiv::app::message_numbers
