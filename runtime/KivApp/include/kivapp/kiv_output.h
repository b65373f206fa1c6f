// Outputs: what a committed entry becomes. Each output of the application INI's OUTPUT list
// either changes a collected data file through the record store and writes its upload header,
// writes values into an INI file, sends the entry to the PC data server at once, or hands it to
// a user-function plug-in. The manager runs them in list order for every entry.
//
// Definition keys (the section an OUTPUT entry names): REALTIME, MODE, FILENAME, FIELDDEF,
// SETFIELD, WHERE, DSTFILE, IP, PORT, CMD, ARG1 to ARG4, DATA. File names, values and where
// values are comma-separated tokens: "$ENTRY_DATE", "$ENTRY_TIME", "$ENTRY_DATE_TIME",
// "$ENTRY_DATE_TIME_MSEC", any system variable or "$<control id>", or literal text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kivapp/kiv_htsql.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_screen.h"
#include "kivapp/message_numbers.h"
#include "kivapp/realtime_socket.h"
#include "kivapp/userfunc_bridge.h"
#include "platform/clock/systemtime.h"

namespace kiv::app {

// Results of outputs besides the record store's codes: message numbers.
namespace output_error {
inline constexpr std::int32_t kHeaderOpen = 11001;
inline constexpr std::int32_t kHeaderWrite = 11002;
inline constexpr std::int32_t kConnectFailed = 11005;
inline constexpr std::int32_t kSendFailed = 11006;
inline constexpr std::int32_t kNoReply = 11007;
inline constexpr std::int32_t kIniWrite = 11011;
inline constexpr std::int32_t kTabInValue = 11075;
// FILE_COPY could not copy the file. A message number like every other result, so that the user
// reads why the entry stopped.
inline constexpr std::int32_t kCopyFailed = 11063;
static_assert(message_numbers::AllShown(kHeaderOpen, kHeaderWrite, kConnectFailed, kSendFailed, kNoReply, kIniWrite,
                                        kTabInValue, kCopyFailed));
}  // namespace output_error

// What CKivOutput::Output and CKivOutputMan::Output answer: whether the entry went out.
enum OutputResult : int { kOutputFailed = 0, kOutputDone = 1 };

// Record actions: what the next entry does to the output's file.
enum RecordAction : std::uint8_t { kNewEntry = 0, kCorrectRecord = 1, kDeleteRecord = 2 };

class CKivOutput {
 public:
  CKivOutput();
  virtual ~CKivOutput();
  CKivOutput(const CKivOutput&) = delete;
  CKivOutput& operator=(const CKivOutput&) = delete;

  // Reads the definition and makes the folders HTOUT, MT and SYSINI beside the program folder.
  int ReadSpec(CKivIni& ini, const char16_t* section);

  // What the manager gives every output before an entry: the entry is a new one for the output.
  void SetEntry(const win::SYSTEMTIME& time, std::uint8_t action, std::int32_t index, CKivHTSQL* store);
  // Whether this entry's change of the record file is done: a file output whose upload header
  // then failed. Committed again, the entry only writes the header: its record is there once.
  bool StoredForEntry() const { return storedForEntry_; }
  void ResumeAfterStore() { storedForEntry_ = true; }

  // Runs the output: 1, or 0 with message (the output's own text, else that of its code).
  int Output(std::u16string& message, KivScreen* window);
  std::int32_t OutputFile(KivScreen* window);
  // 0, or 11011 when a value could not be written.
  std::int32_t OutputIni(KivScreen* window);
  // Writes the upload header anew (through a temporary file): 0, 11001, 11002.
  std::int32_t OutputHeader(const char16_t* headerPath);
  // 0 after an empty reply (the server ran the statements); else 11005, 11006, 11007, 11075, with
  // message set to the server's reply when it sent one.
  std::int32_t OutputRealTime(std::u16string& message, KivScreen* window);
  std::int32_t OutputUserFunc(std::u16string& message, KivScreen* window);

  // User-function outputs only (0 for every other): loads the plug-in at the first opening and
  // sends "SetFieldDef" and "Open"; Close sends "Close".
  std::uint32_t Open(KivScreen* window, std::u16string& message);
  std::uint32_t Close();
  bool HasBinding() const { return binding_ != nullptr; }

  std::u16string GetVal(const std::u16string& token, KivScreen* window) const;
  // 0 and the values joined by TAB, or 11075 when a value holds a TAB.
  std::uint32_t GetOutputData(KivScreen* window, std::u16string& values) const;
  // The where pairs with their tokens evaluated.
  Where MakeWhere(KivScreen* window) const;
  // The output folder joined with the evaluated tokens. Nothing when a value (a "$" token)
  // would bring a folder into the name: a separator, a drive colon or "..".
  std::optional<std::u16string> GetFullFileName(KivScreen* window, const std::u16string& tokens) const;
  std::int32_t GetRecordCount(KivScreen* window);
  // The records of the output's file as its last run's append left them; none when that run
  // appended nothing to its file.
  std::optional<std::int32_t> RecordCountAfterRun() const { return countAfterRun_; }
  // Copies the output's file and its header into the flash backup: 1, or 0 when a copy failed.
  int FlashCopy(KivScreen* window);

  std::uint8_t RealTime() const { return realTime_; }
  const std::u16string& Command() const { return command_; }
  const std::u16string& Mode() const { return mode_; }
  const std::u16string& OutputFolder() const { return outputFolder_; }
  const std::u16string& Table() const { return table_; }
  const std::u16string& FileNameTokens() const { return fileNameTokens_; }
  // SETFIELD, WHERE and DATA as read.
  const std::u16string& FieldNames() const { return fieldNames_; }
  const std::u16string& WhereText() const { return where_; }
  const std::vector<std::u16string>& DataTokens() const { return dataTokens_; }

  // The request a real-time output sends for these values: command, the arguments the command
  // takes, then each value behind its own TAB. Nothing when it would not fit the request buffer.
  std::optional<std::u16string> RealTimeRequest(const std::vector<std::u16string>& values) const;

 private:
  // The value of data token i: a field's value as the screen keeps it, else evaluated into
  // evaluated (valid until the screen's values or evaluated change).
  std::u16string_view DataValue(std::size_t i, KivScreen* window, std::u16string& evaluated) const;
  std::vector<std::u16string> EvaluatedValues(KivScreen* window) const;
  // The change of the record file that mode and action ask for: 0 or the store's code; header
  // false when no upload header follows, removed true when the file went with its last record.
  std::int32_t ChangeFile(KivScreen* window, const std::u16string& path, const std::u16string& values,
                          bool& header, bool& removed);
  std::optional<std::u16string> JoinedName(KivScreen* window, const std::u16string& tokens) const;
  // The output's file: the one made once for a FILENAME without variables, else made into made;
  // null when there is none.
  const std::u16string* FileName(KivScreen* window, std::optional<std::u16string>& made) const;

  // What MODE makes the output do to its file, read once.
  enum class FileMode : std::uint8_t { kRecords, kAdd, kUpdate, kDelete, kSelectInsert, kFileCopy, kNothing };
  static FileMode FileModeOf(const std::u16string& mode);

  win::SYSTEMTIME entryTime_{};
  std::uint8_t realTime_ = 0;
  std::uint8_t recordAction_ = kNewEntry;
  std::int32_t recordIndex_ = -1;
  std::u16string fileNameTokens_;
  std::u16string outputFolder_;
  std::u16string host_ = u"localhost";
  std::int32_t port_ = 0;
  std::u16string command_;
  std::u16string arguments_[4];
  std::vector<std::u16string> dataTokens_;
  // For each data token, the field whose value it stands for ("$2001"), none for other tokens.
  std::vector<std::optional<std::int32_t>> dataFields_;
  std::u16string mode_;
  FileMode fileMode_ = FileMode::kRecords;
  std::u16string table_;
  std::u16string fieldNames_;
  std::u16string where_;
  std::u16string destinationTokens_;
  // "[section] key" of the first definition key too long to be read; the output then refuses
  // every entry.
  std::u16string droppedKey_;
  // This entry's record file change is done (see StoredForEntry).
  bool storedForEntry_ = false;
  CKivHTSQL* store_ = nullptr;
  std::optional<std::int32_t> countAfterRun_;
  // The file of a FILENAME without variables, the same on every entry: made once.
  mutable std::optional<std::u16string> fixedFile_;
  std::unique_ptr<KivUserFuncBridge> binding_;
  RealtimeTimeouts timeouts_;

  friend class CKivOutputMan;
};

class CKivOutputMan {
 public:
  // Connects the record store to ..\INI\_DBDef.ini.
  CKivOutputMan();
  virtual ~CKivOutputMan();
  CKivOutputMan(const CKivOutputMan&) = delete;
  CKivOutputMan& operator=(const CKivOutputMan&) = delete;

  int ReadSpec(CKivIni& ini, const char16_t* section);
  void SetWindow(KivScreen* window) { window_ = window; }
  // The record browser's instruction for the next entries: action and record index.
  void SetRecordAction(std::uint8_t action, std::int32_t index);

  // Runs every output in order: 1, or 0 with message at the first that fails (those before it
  // keep what they did). The same entry committed again after a failure goes on with the
  // output that failed, so that nothing is written twice.
  int Output(std::u16string& message);
  // 0, or the last non-zero result of the outputs' Open (message the last one set).
  std::uint32_t Open(std::u16string& message);
  // 0, or the last non-zero result of the user-function outputs' "Close". Files kept open for
  // appending are closed, so other programs find them as they are.
  std::uint32_t Close();
  // Records of the output at that place of the list; 0 for a place outside it.
  std::int32_t GetRecordCount(int outputIndex);
  // Records of the first output after a successful Output: the count its append left when it is
  // the only output (nothing else wrote since), else counted as GetRecordCount(0) counts.
  std::int32_t GetRecordCountAfterOutput();
  // 1, or the first result other than 1.
  int FlashCopy();

  const std::vector<std::unique_ptr<CKivOutput>>& Outputs() const { return outputs_; }
  CKivHTSQL& Store() { return store_; }
  // For hosts and tests that need other bounds than the data server's usual ones.
  void SetRealtimeTimeouts(const RealtimeTimeouts& timeouts);

 private:
  struct Pending;
  // What a record action of the browser does to one output; none: the output is left out.
  std::optional<std::uint8_t> ActionFor(CKivOutput& output, std::uint8_t action);

  CKivHTSQL store_;
  KivScreen* window_ = nullptr;
  std::uint8_t recordAction_ = kNewEntry;
  std::int32_t recordIndex_ = -1;
  std::vector<std::unique_ptr<CKivOutput>> outputs_;
  // "[OUTPUT] nn" of the first output entry too long to be read: which output it named is not
  // known, so every entry is refused.
  std::u16string lostOutput_;
  std::unique_ptr<Pending> pending_;
};

// The flash backup folder: KIVML in the storage folder the system library names (selector 1),
// "\FlashDisk" when it names none.
std::u16string FlashBackupFolder();

}  // namespace kiv::app
