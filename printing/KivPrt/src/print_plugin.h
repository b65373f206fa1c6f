// The print plug-in's state and events: printer settings from the terminal settings file, the
// printer opened through QDPrt, field names, values and definitions, and the Output event that
// turns one record into a label.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "field_defs.h"
#include "qdprt/qdprt.h"

namespace kivprt {

inline constexpr int kMaxFields = 32;

class PrintPlugin {
 public:
  // programFolder: the running program's folder (Windows path text, no final backslash); the
  // plug-in's files lie beside it in ..\SYSINI, ..\PRT and ..\INI.
  explicit PrintPlugin(std::u16string programFolder);
  ~PrintPlugin();
  PrintPlugin(const PrintPlugin&) = delete;
  PrintPlugin& operator=(const PrintPlugin&) = delete;

  // 0, or the printer library's last error. Unknown and empty event names do nothing.
  std::int32_t Event(std::u16string_view event, std::u16string_view argument);
  // The message text for a key into buffer: at most size - 1 characters and a terminator.
  // Returns the length placed.
  int GetMsg(const char16_t* key, char16_t* buffer, int size) const;

  // For tests: what the events have set.
  const std::u16string& templatePath() const { return templatePath_; }
  const QdPrtField* fields() const { return pairs_.data(); }
  const FieldDefs& fieldDefs() const { return defs_; }
  int port() const { return port_; }
  const QdPrtBtParams& bluetooth() const { return bluetooth_; }
  const QdPrtWlanParams& wlan() const { return wlan_; }
  QdPrtPrinter* printer() const { return printer_; }

 private:
  std::int32_t Open(std::u16string_view templateName);
  std::int32_t Close();
  void SetFieldDef(std::u16string_view name);
  void SetField(std::u16string_view names);
  std::int32_t Output(std::u16string_view values);
  void ReadSettings();
  std::u16string Beside(std::u16string_view folder, std::u16string_view name) const;

  std::u16string programFolder_;
  std::u16string settingsPath_;
  int port_ = 2;
  int family_ = 2;
  QdPrtIrdaParams irda_{10, 10};
  QdPrtBtParams bluetooth_{};
  QdPrtWlanParams wlan_{};
  QdPrtPrinter* printer_ = nullptr;
  std::u16string templatePath_;
  // Pairs end at the first null name; one more than the names so the list always ends.
  std::array<QdPrtField, kMaxFields + 1> pairs_{};
  std::array<std::u16string, kMaxFields> names_;
  std::array<std::u16string, kMaxFields> values_;
  FieldDefs defs_;
};

}  // namespace kivprt
