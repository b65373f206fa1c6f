// Scan definitions: which fields take a bar code or card read, whether a read acts like Enter
// (RETURN) or first commits the entry (ENTRYSCAN, then goes to ENTRYSCANID), and how a read is cut
// into pieces for several fields (SPLIT "id=from-to-type-format,..."). From the SCAN section
// ("control id,section") and the sections it names.
//
// CKivScanMan finds out which reader the terminal has (a laser through LzrReadLib, or an imager
// through PictorLib), opens it with a field's symbologies while the field has the focus, polls
// for NFC cards beside either when a field asks for them, and turns the screen's scan
// notification (0x930, lParam the source: 0 laser, 2 imager, 3 NFC) into text. A read can also
// be presented to the manager directly (PresentScan), as the screen driver's plain scan step does.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "kivapp/control_map.h"
#include "kivapp/kiv_imager_reader.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_lzr.h"
#include "kivapp/kiv_nfc_reader.h"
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
  // Null when MIFARE, FELICA and TAG are all empty.
  std::unique_ptr<KivNfcSettings> nfc;
};

// Presents a read for the next notification of its source, in place of what the source's
// reader holds (the screen driver's plain scan step and tests call it, then post 0x930).
void PresentScan(std::string bytes, long source);

namespace device_type {
inline constexpr std::uint8_t kLaser = 1;
inline constexpr std::uint8_t kImager = 2;
}  // namespace device_type

// Process start of the readers: 1 on a laser terminal (the laser's settings file loaded as its
// default symbologies), 2 on an imager terminal (the engine started with the flash folder's
// IMGSet.ini through its working copy).
long KivScanMan_Init();
// Releases the imager engine when the type is 2; 0.
long KivScanMan_Deinit(long deviceType);

// What a read does in a field (CKivScanMan::GetType).
enum ScanKind : std::uint32_t {
  kScanFills = 0,         // it fills the field, which keeps the focus
  kScanReturns = 1,       // RETURN: it acts as Enter in the field
  kScanCommitsEntry = 2,  // ENTRYSCAN: it commits the entry first, then fills the ENTRYSCANID field
};

class CKivScanMan {
 public:
  CKivScanMan();
  virtual ~CKivScanMan();
  CKivScanMan(const CKivScanMan&) = delete;
  CKivScanMan& operator=(const CKivScanMan&) = delete;

  int ReadSpec(CKivIni& ini, const char16_t* section);
  CKivScan* GetAt(std::uint32_t controlId) const { return scans_.GetAt(controlId); }
  bool Empty() const { return scans_.GetItems().empty(); }
  // What a read does in the field (ScanKind): kScanReturns when its RETURN is on, else
  // kScanCommitsEntry when its ENTRYSCAN is on, else kScanFills; target is its ENTRYSCANID (0
  // without a definition).
  std::uint32_t GetType(std::uint32_t controlId, std::uint16_t& target) const;

  long Init();
  void Deinit();
  std::uint32_t GetDeviceType() const { return deviceType_; }
  // Prepares the reader for the window; 0 without scan definitions.
  std::uint32_t Setting(win::HWND window);
  // Opens the reader for the field; 0 when it has no definition.
  std::uint32_t Open(std::uint32_t controlId);
  std::uint32_t Close();
  // The number of reads the notification brings.
  int OnScan(win::UINT wParam, long lParam);
  // After a read was handled: NFC polls again.
  void OnScanEnd(win::UINT wParam, long lParam);
  // WM_HOTKEY on an imager terminal: the trigger's decode; 0.
  long WindowProcHotKey(win::WPARAM wParam, win::LPARAM lParam);
  bool IsOpen() const { return open_; }
  bool NfcOn() const { return nfcOn_ != 0; }

  // The piece of the last read, converted; empty for a piece outside the read.
  void GetSplitText(std::u16string& text, const KIVSPLIT_& piece) const;
  void GetConvText(std::u16string& text, std::uint8_t type) const;

  CKivLZR& Laser() { return laser_; }

 private:
  // The bytes of the last source's read.
  std::string_view LastRead() const;

  ControlMap<CKivScan> scans_;
  CKivLZR laser_;
  KivImagerReader imager_;
  KivNfcReader nfc_;
  std::uint8_t deviceType_ = device_type::kLaser;
  std::uint8_t lastSource_ = 1;
  std::uint8_t nfcOn_ = 0;
  const KivNfcSettings* polling_ = nullptr;
  std::string presented_;
  bool presentedLast_ = false;
  bool open_ = false;
};

}  // namespace kiv::app
