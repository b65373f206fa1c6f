// Upload processing (KIVDB_CMDUPDATE): every upload pair of one terminal in the upload folder is
// applied by its header's command (SQL through the data source's writer, or an append to a PC
// file), one line per pair goes into the result file GGG_TTT.rst that tells the terminal what
// was done, one entry into the day log, and a message file for the navigator on failure; then
// the trigger program is closed. A data file is applied whole or not at all, and its result line
// is written only after its commit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kivdb/day_log.h"
#include "kivdb/source_map.h"
#include "kivdb/statement_policy.h"
#include "kivdb/upload_files.h"
#include "platform/base/types.h"

namespace kiv::db {

class WriterPool;
class SerialWorker;
class UploadUnit;


// KivDBCmd's exit code for an upload whose ADDPATH leaves the upload folder: nothing was
// processed.
inline constexpr std::uint32_t kAddPathRefused = 9004;

struct UploadSettings {
  std::u16string programFolder;
  std::u16string pcOut;  // [PATH] PCOUT, joined to the program folder
  bool openCheck = true;
  SourceMap map;
  StatementPolicy statements;
  std::vector<std::u16string> appendRoots;
};

class CKivDBUpload {
 public:
  CKivDBUpload(CKivDBLog& log, WriterPool& writers);
  ~CKivDBUpload();
  CKivDBUpload(const CKivDBUpload&) = delete;
  CKivDBUpload& operator=(const CKivDBUpload&) = delete;

  // Read at each Start; the texts of messages 8005 to 8014 are read here too.
  void SetSettings(UploadSettings settings);

  // KIVDB_CMDUPDATE: wParam the trigger program's window, lParam group << 16 | terminal. The
  // work runs off the window thread, one upload after the other.
  void OnCmdUpdate(win::WPARAM wParam, win::LPARAM lParam);
  // Waits until every upload asked for so far has been processed.
  void Drain();

  // One upload on the calling thread (what OnCmdUpdate runs).
  void Process(win::WPARAM wParam, win::LPARAM lParam);

  // The result code of one pair, with the records carried out.
  std::int32_t OutFileToExcel(const std::u16string& dataFile, std::int32_t& ok, std::int32_t& err);

 private:
  struct Context;
  // One pair on its way: done (code), an append waiting for its turn, or a unit handed to its
  // writer whose commit is awaited.
  struct PairWork {
    std::int32_t code = 0;
    std::int32_t ok = 0;
    std::int32_t err = 0;
    RequestLog lines;
    std::function<void(PairWork&)> append;
    std::shared_ptr<UploadUnit> unit;
    std::optional<SourceTarget> target;  // where the unit went
    std::u16string appendDigest;         // an append's digest in the journal, once read
  };
  PairWork StartPair(const Context& c, const std::u16string& dataFile);
  // Waits for the pair's unit (or runs its append) and takes its outcome.
  std::int32_t SettlePair(PairWork& work);
  // True when settling the pair would not wait.
  static bool PairDone(const PairWork& work);
  // The pair's log lines, added once its result line is written.
  void LogPair(const PairWork& work);
  void OdbcExec2(const Context& c, const UploadHeader& header, const std::u16string& dataFile, bool wide,
                 PairWork& work);
  void OdbcSelectExecW(const Context& c, const UploadHeader& header, const std::u16string& dataFile, PairWork& work);
  void ExecNaviErrMsg(const Context& c, const std::u16string& dataFile, const std::u16string& text, std::int32_t ok);
  void ExecNaviOkMsg(const Context& c, const std::u16string& text);
  std::u16string NextNaviFile(const Context& c);
  std::shared_ptr<const Context> Current() const;

  CKivDBLog& log_;
  WriterPool& writers_;
  mutable std::mutex mutex_;
  std::shared_ptr<const Context> context_;
  std::uint32_t naviFileNo_ = 0;
  std::unique_ptr<SerialWorker> worker_;
};

}  // namespace kiv::db
