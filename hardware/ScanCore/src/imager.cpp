// Plays a list of pictures to a decode loop as camera frames and collects the different barcode
// texts found in them. One Core under one mutex holds the pictures, the symbology switches, the
// stored values and the overrides. Show sets the list; WaitForDecode takes a picture per frame
// period, decodes it with the lock released and drops disabled symbologies. StopDecode and Reset
// raise a generation number that a running wait compares with its own. The define stands before
// the ZXing header so that text() gives the UTF-8 that Utf8ToUtf16 expects.
#define ZX_USE_UTF8 1
#include "scancore/imager.h"

#include <cairo.h>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/clock/clock.h"
#include "platform/text/text.h"

namespace kiv::scancore {
namespace {

// Ties the interface's name to the ZXing format and to the identifier reported with a read.
struct Symbology {
  std::string_view name;
  ZXing::BarcodeFormat format;
  char identifier;
};
// RSS stands twice, as one name covers DataBar and DataBar Expanded; switching it off drops both.
constexpr Symbology kSymbologies[] = {
    {"EAN13", ZXing::BarcodeFormat::EAN13, 'd'},     {"EAN8", ZXing::BarcodeFormat::EAN8, 'D'},
    {"UPCA", ZXing::BarcodeFormat::UPCA, 'c'},       {"UPCE", ZXing::BarcodeFormat::UPCE, 'E'},
    {"Code39", ZXing::BarcodeFormat::Code39, 'b'},   {"Codabar", ZXing::BarcodeFormat::Codabar, 'a'},
    {"ITF", ZXing::BarcodeFormat::ITF, 'e'},         {"Code93", ZXing::BarcodeFormat::Code93, 'i'},
    {"Code128", ZXing::BarcodeFormat::Code128, 'j'}, {"RSS", ZXing::BarcodeFormat::DataBar, 'y'},
    {"RSS", ZXing::BarcodeFormat::DataBarExpanded, 'y'}, {"QR", ZXing::BarcodeFormat::QRCode, 's'},
    {"DataMatrix", ZXing::BarcodeFormat::DataMatrix, 'w'}, {"PDF417", ZXing::BarcodeFormat::PDF417, 'r'},
    {"Aztec", ZXing::BarcodeFormat::Aztec, 'z'},     {"Maxicode", ZXing::BarcodeFormat::MaxiCode, 'x'},
};

// The fields below the lock are read and written with it held.
struct Core {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::filesystem::path> pictures;
  // Index of the next picture; once it equals the number of pictures, nothing is in view.
  std::size_t next = 0;
  std::uint32_t periodMs = 50;
  // A counter and not a flag: a stop ends the waits that began before it, and a later wait starts
  // from the new number.
  std::uint64_t generation = 0;  // a stop request
  int waits = 0;                 // decode waits in progress
  // Holds what is off, so an empty set means everything is on; std::less<> lets find take a
  // string_view.
  std::set<std::string, std::less<>> disabled;
  std::map<std::string, std::vector<std::uint32_t>> values;
  std::map<std::string, std::int32_t> overrides;
};

Core& core() {
  static Core* c = new Core;  // the engines may be called while statics go
  return *c;
}

// Null for a format outside the table; WaitForDecode skips such a result.
const Symbology* Of(ZXing::BarcodeFormat format) {
  for (const Symbology& s : kSymbologies)
    if (s.format == format) return &s;
  return nullptr;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// A picture's barcodes, read as a camera frame: the PNG painted on white, as 32-bit pixels.
std::vector<ZXing::Result> Look(const std::filesystem::path& picture) {
  const Surface png(cairo_image_surface_create_from_png(picture.c_str()), &cairo_surface_destroy);
  // Cairo reports a missing or broken file through the surface's status, not a null pointer; such
  // a picture counts as a frame without barcodes.
  if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS) return {};
  const int width = cairo_image_surface_get_width(png.get());
  const int height = cairo_image_surface_get_height(png.get());
  ZXing::DecodeHints hints;
  hints.setTryHarder(true);
  // An opaque picture is the frame as it stands; one with transparency is seen against white.
  if (cairo_image_surface_get_format(png.get()) == CAIRO_FORMAT_RGB24) {
    // Cairo asks for a flush before its pixels are read directly.
    cairo_surface_flush(png.get());
    const unsigned char* pixels = cairo_image_surface_get_data(png.get());
    if (pixels == nullptr) return {};
    return ZXing::ReadBarcodes(
        ZXing::ImageView(pixels, width, height, ZXing::ImageFormat::BGRX, cairo_image_surface_get_stride(png.get())),
        hints);
  }
  const Surface frame(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), &cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(frame.get()), &cairo_destroy);
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_set_source_surface(cr.get(), png.get(), 0, 0);
  cairo_paint(cr.get());
  cairo_surface_flush(frame.get());
  const unsigned char* data = cairo_image_surface_get_data(frame.get());
  if (data == nullptr) return {};
  const ZXing::ImageView view(data, width, height, ZXing::ImageFormat::BGRX, cairo_image_surface_get_stride(frame.get()));
  return ZXing::ReadBarcodes(view, hints);
}

}  // namespace

// A wait in progress does not cut its frame short for this, since its condition looks only at
// generation; it finds the new pictures on its next turn.
void Show(const std::vector<std::filesystem::path>& pictures, std::uint32_t framePeriodMs) {
  Core& c = core();
  {
    std::lock_guard guard(c.lock);
    c.pictures = pictures;
    c.next = 0;
    c.periodMs = framePeriodMs;
  }
  c.changed.notify_all();
}

void Reset() {
  Core& c = core();
  {
    std::lock_guard guard(c.lock);
    c.pictures.clear();
    c.next = 0;
    c.periodMs = 50;
    c.disabled.clear();
    c.values.clear();
    c.overrides.clear();
    // Ends the waits in progress as cancelled; waits is not cleared, because each wait takes its
    // own count back.
    ++c.generation;
  }
  c.changed.notify_all();
}

void Enable(std::string_view symbology, bool on) {
  Core& c = core();
  std::lock_guard guard(c.lock);
  if (on) {
    if (const auto it = c.disabled.find(symbology); it != c.disabled.end()) c.disabled.erase(it);
  } else {
    c.disabled.emplace(symbology);
  }
}

void EnableAll(bool on) {
  Core& c = core();
  std::lock_guard guard(c.lock);
  // Clearing comes first for both cases, so names switched off one by one do not survive
  // EnableAll(true).
  c.disabled.clear();
  if (!on)
    for (const Symbology& s : kSymbologies) c.disabled.emplace(s.name);
}

bool Enabled(std::string_view symbology) {
  Core& c = core();
  std::lock_guard guard(c.lock);
  return c.disabled.find(symbology) == c.disabled.end();
}

Waited WaitForDecode(std::uint32_t timeoutMs, std::uint32_t count, const std::function<bool()>& keepWaiting,
                     std::vector<Read>* reads) {
  Core& c = core();
  reads->clear();
  // Fixed once at the start, so decoding time counts against the timeout. With 120 ms and a 50 ms
  // period, and decoding time left out, pictures are taken at 0, 50 and 100. A timeout of 0 still
  // looks at one picture.
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(timeoutMs);
  std::unique_lock lock(c.lock);
  const std::uint64_t generation = c.generation;
  count = std::max<std::uint32_t>(count, 1);
  ++c.waits;
  // Every return below holds the lock.
  struct WaitEnds {
    // Declared after the lock and so destroyed before it: the count goes down while the mutex is
    // still held.
    Core& c;
    ~WaitEnds() { --c.waits; }
  } ends{c};
  for (;;) {
    // Called with the mutex held, so the callback must not call the functions here that take it.
    if (keepWaiting && !keepWaiting()) return Waited::Cancelled;
    if (c.next < c.pictures.size()) {
      // A copy, because Show or Reset may replace the list while the lock is released for
      // decoding.
      const std::filesystem::path picture = c.pictures[c.next++];
      lock.unlock();
      const std::vector<ZXing::Result> results = Look(picture);
      lock.lock();
      for (const ZXing::Result& r : results) {
        const Symbology* s = Of(r.format());
        if (s == nullptr || c.disabled.count(s->name) != 0) continue;
        Read read{kiv::text::Utf8ToUtf16(r.text()), s->identifier};
        // Compared by text alone: the same text in two symbologies, or in two frames, counts once.
        const bool seen = std::any_of(reads->begin(), reads->end(), [&](const Read& x) { return x.text == read.text; });
        if (!seen) reads->push_back(std::move(read));
        // Checked after each result, so the wait ends at exactly count reads and the picture's
        // remaining barcodes are left out.
        if (reads->size() >= count) return Waited::Read;
      }
    }
    // The last frame is shortened to end at the deadline.
    const std::uint64_t frameEnd = std::min(deadline, kiv::clock::DeadlineAfter(c.periodMs));
    kiv::clock::WaitUntil(lock, c.changed, frameEnd, [&] { return c.generation != generation; });
    // Looked at before the clock, so a stop that comes together with the deadline is reported as
    // cancelled.
    if (c.generation != generation) return Waited::Cancelled;
    if (kiv::clock::NowMs() >= deadline) return Waited::TimedOut;
  }
}

bool Waiting() {
  Core& c = core();
  std::lock_guard guard(c.lock);
  return c.waits > 0;
}

void StopDecode() {
  Core& c = core();
  {
    std::lock_guard guard(c.lock);
    ++c.generation;
  }
  c.changed.notify_all();
}

void SetValues(const std::string& name, std::vector<std::uint32_t> values) {
  Core& c = core();
  std::lock_guard guard(c.lock);
  // Replaces the whole list: storing two values over three leaves two.
  c.values[name] = std::move(values);
}

std::vector<std::uint32_t> Values(const std::string& name) {
  Core& c = core();
  std::lock_guard guard(c.lock);
  const auto it = c.values.find(name);
  // An unknown name gives an empty list, which the getters turn into zeros.
  return it == c.values.end() ? std::vector<std::uint32_t>{} : it->second;
}

void Override(const std::string& entry, std::optional<std::int32_t> result) {
  Core& c = core();
  std::lock_guard guard(c.lock);
  if (result) c.overrides[entry] = *result;
  else c.overrides.erase(entry);
}

std::optional<std::int32_t> Overridden(const std::string& entry) {
  Core& c = core();
  std::lock_guard guard(c.lock);
  const auto it = c.overrides.find(entry);
  return it == c.overrides.end() ? std::nullopt : std::optional<std::int32_t>(it->second);
}

std::u16string Joined(const std::vector<Read>& reads, char16_t separator) {
  std::u16string text;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    // Only between items: "A" and "B" with '/' give "A/B", and a single read stays as it is.
    if (i != 0) text.push_back(separator);
    text += reads[i].text;
  }
  return text;
}

}  // namespace kiv::scancore
