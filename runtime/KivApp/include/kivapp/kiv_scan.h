// Scan definitions: which fields take a bar code or card read, whether a read acts like Enter
// (RETURN) or first commits the entry (ENTRYSCAN, then goes to ENTRYSCANID), and how a read is cut
// into pieces for several fields (SPLIT "id=from-to-type-format,..."). From the SCAN section
// ("control id,section") and the sections it names.
//
// CKivScanMan turns the screen's scan notification (0x930, lParam the source: 0 laser,
// 2 imager, 3 NFC) into text. The reads themselves come from a ScanSource; the one built in,
// PresentedReads, hands over reads that a driver or test presented with PresentScan.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "kivapp/control_map.h"
#include "kivapp/kiv_ini.h"
#include "platform/base/types.h"

namespace kiv::app {

// The scan notification message.
inline constexpr win::UINT WM_LZR_SCANNING = 0x930;

namespace scan_source {
inline constexpr long kLaser = 0;
inline constexpr long kImager = 2;
inline constexpr long kNfc = 3;
}  // namespace scan_source

// One piece of a read.
struct KIVSPLIT_ {
  std::uint16_t from = 0;  // first byte, counting from 1
  std::uint16_t to = 0;    // last byte, inclusive
  std::uint8_t type = 0;   // 0 char, 1 wchar, 2 byte, 3 word, 4 dword, 5 short, 6 long, 7 double, 8 dump
  char format[7] = {};     // empty: the type's default
};

class CKivScan {
 public:
  CKivScan() = default;
  virtual ~CKivScan();
  CKivScan(const CKivScan&) = delete;
  CKivScan& operator=(const CKivScan&) = delete;

  int ReadSpec(CKivIni& ini, const char16_t* section);

  std::uint32_t codes1D = 0;
  std::uint32_t codes2D = 0;
  std::uint8_t returnKey = 0;
  std::uint8_t entryScan = 0;
  std::uint16_t entryScanTarget = 0;
  // Null when SPLIT is empty.
  std::unique_ptr<std::map<std::uint16_t, KIVSPLIT_>> split;
};

// Where reads come from.
class ScanSource {
 public:
  virtual ~ScanSource() = default;
  // The reader opened for a field with its symbologies, and closed again.
  virtual void Open(const CKivScan& scan) = 0;
  virtual void Close() = 0;
  // The number of reads a notification brings (0: none); the read's bytes are then Data().
  virtual int OnScan(win::UINT wParam, long lParam) = 0;
  virtual const std::string& Data() const = 0;
};

// Presents a read for the next notification of its source (the stand-in of the reader
// libraries: the screen driver's scan step and tests call it, then post 0x930).
void PresentScan(std::string bytes, long source);

class CKivScanMan {
 public:
  CKivScanMan();
  virtual ~CKivScanMan();
  CKivScanMan(const CKivScanMan&) = delete;
  CKivScanMan& operator=(const CKivScanMan&) = delete;

  int ReadSpec(CKivIni& ini, const char16_t* section);
  CKivScan* GetAt(std::uint32_t controlId) const { return scans_.GetAt(controlId); }
  bool Empty() const { return scans_.GetItems().empty(); }
  // 1 when the field's RETURN is on, else 2 when its ENTRYSCAN is on, else 0; target is its
  // ENTRYSCANID (0 without a definition).
  std::uint32_t GetType(std::uint32_t controlId, std::uint16_t& target) const;

  // Prepares the reader for the window; 0 without scan definitions.
  std::uint32_t Setting(win::HWND window);
  // Opens the reader for the field; 0 when it has no definition.
  std::uint32_t Open(std::uint32_t controlId);
  std::uint32_t Close();
  // The number of reads the notification brings.
  int OnScan(win::UINT wParam, long lParam);
  void OnScanEnd(win::UINT wParam, long lParam);
  bool IsOpen() const { return open_; }

  // The piece of the last read, converted; empty for a piece outside the read.
  void GetSplitText(std::u16string& text, const KIVSPLIT_& piece) const;
  void GetConvText(std::u16string& text, std::uint8_t type) const;

  void SetSource(std::unique_ptr<ScanSource> source);

 private:
  ControlMap<CKivScan> scans_;
  std::unique_ptr<ScanSource> source_;
  win::HWND window_ = 0;
  bool open_ = false;
};

}  // namespace kiv::app
