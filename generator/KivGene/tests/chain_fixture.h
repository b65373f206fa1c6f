// A PC machine laid out as an installation for the output chain: the example templates as
// terminal types 9 and 10 (type 10 without an extra record field), the system's VUVUDUZ
// folder, settings and a design with applications, a data sheet, a submenu, a program item
// and a master sheet.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "gene_test_support.h"
#include "kivgene/main_flow.h"
#include "kivgene/output_file.h"
#include "kivgene/run_state.h"
#include "kivgene/settings.h"

namespace kiv::gene::testing {

inline constexpr std::u16string_view kChainSettings =
    u"[GENE]\nDEVICE=9,10\nLANGPATH=en\nDEVICE_COPY=12=9\n"
    u"[PATH]\nCEINSTALL=\\Program Files\\App\n"
    u"[SERVER]\nPORT=12345\nIP=192.168.0.10\n"
    u"[INI]\n01=.\\..\\VUVUDUZ\\KivDB.ini,REALTIME,COUNT,5\n";

inline constexpr std::u16string_view kChainDesign =
    u"[DIR]\nAPPINI=Shop\nUSERDATA=C:\\Data\nSYSTEM=C:\\Kiv\n"
    u"[FILE]\nDBBOOK=C:\\Data\\Shop.xlsx\nMTBOOK=C:\\Data\\Master.xls\nTYPE=\n"
    u"[MODE]\nOUTPUT=REALTIME\nLOOKUP=\n"
    u"[INI]\n01=_MenuFrm.ini,MENU,LOGIN,1\n02=_Menu.ini,MAIN,TITLE,Shop\n"
    u"[SHEET1]\nSHEETNAME=Orders\nFLDCNT=2\nA=Code,ABC-1\nB=Qty,1\n"
    u"COLMAXLEN=13,5\nCOLMAXLENA=13,5\n"
    u"[SHEET2]\nSHEETNAME=#Sales\nFLDCNT=2\nA=Code,1\nB=Amount,1\nCOLMAXLEN=13,9\nCOLMAXLENA=13,9\n"
    u"[SHEET3]\nSHEETNAME=<Inventory\n"
    u"[SHEET4]\nSHEETNAME=Count\nFLDCNT=1\nA=Place,A1,,prt=1\nCOLMAXLEN=8\nCOLMAXLENA=8\n"
    u"[SHEET5]\nSHEETNAME=Done>\n"
    u"[SHEET6]\nSHEETNAME=Scan\nA=scan.exe\nB=-f\nC=say \"hi\"\n"
    u"[MT_SHEET1]\nSHEETNAME=Items\nFLDCNT=2\nA=Code,1\nB=Name,x\nCOLMAXLEN=13,20\nCOLMAXLENA=13,20\n"
    u"[MT_SHEET2]\nSHEETNAME=Staff\nFLDCNT=1\nA=Id,1\nCOLMAXLEN=4\nCOLMAXLENA=4\n";

// Fails the opening, a write or the close of the one file whose name ends as given, and opens
// every other file on disk.
struct FailingOutput {
  enum class At { Open, Write, Close };
  std::u16string fileName;
  At at = At::Open;
};

class ChainTest : public GeneTest {
 protected:
  void SetUp() override {
    GeneTest::SetUp();
    for (const char* type : {"9", "10"}) {
      std::filesystem::create_directories(OnC(std::string("Kiv/GENEMAN/") + type));
      std::filesystem::copy(SourceFile("examples/system/GENEMAN/9"), OnC(std::string("Kiv/GENEMAN/") + type),
                            std::filesystem::copy_options::recursive);
    }
    WriteOnC("Kiv/GENEMAN/10/en/APPINI/AppSheet.ini", DesignIniBytes(u"[FORMAT]\nWEEK=Su,Mo,Tu,We,Th,Fr,Sa\n"));
    MakeDir("C/Data");
    WriteOnC("Kiv/VUVUDUZ/KivLinkS.ini", "[APP]\r\nEXIT=0\r\n");
    WriteOnC("Kiv/VUVUDUZ/KivDB.ini", "[SERVER]\r\nTITLE=KivDB\r\nREALTIME=0\r\n");
    WriteSettings(kChainSettings);
    RunState& run = CurrentRun();
    run.version = u"1.0.0";
    run.terminalTypes = ReadTerminalTypes();
    run.templateLanguage = ReadTemplateLanguage();
  }
  void TearDown() override {
    SetOutputOpener(nullptr);
    GeneTest::TearDown();
  }

  // Public for the cases of a table.
 public:
  using GeneTest::OnC;
  using GeneTest::ReadOnC;
  using GeneTest::WriteOnC;

  // The run state of the design as the main flow sets it up, with type as the current type.
  void PrepareRun(std::u16string_view design, std::u16string_view type = u"9") {
    ForgetInputFiles();  // a new run reads its input settings anew
    KivGene_SetDesignIni(WriteDesignIni(design));
    KivGene_DeleteSheets();
    KivGene_ReadSheets();
    CurrentRun().currentType = std::u16string(type);
  }

  void FailOutput(const FailingOutput& failing) {
    SetOutputOpener([failing](const std::u16string& path) -> std::unique_ptr<OutputStream> {
      if (!path.ends_with(failing.fileName)) return OpenDiskFile(path);
      if (failing.at == FailingOutput::At::Open) return nullptr;
      return std::make_unique<BrokenStream>(OpenDiskFile(path), failing.at);
    });
  }

  std::filesystem::path GeneratedIniFolder(const std::string& type) const { return OnC("Data/SPEC/Shop/" + type); }
  std::filesystem::path Staging(const std::string& type) const { return OnC("Data/WORK/HTSEND/" + type + "/INI"); }
  std::filesystem::path Vuvuduz(const std::string& file = "") const { return OnC("Kiv/VUVUDUZ/" + file); }

 private:
  // A disk file whose write or close fails: nothing reaches the disk.
  class BrokenStream final : public OutputStream {
   public:
    BrokenStream(std::unique_ptr<OutputStream> disk, FailingOutput::At at) : disk_(std::move(disk)), at_(at) {}
    bool Write(std::string_view bytes) override { return at_ != FailingOutput::At::Write && disk_ && disk_->Write(bytes); }
    bool Close() override { return false; }

   private:
    std::unique_ptr<OutputStream> disk_;
    FailingOutput::At at_;
  };
};

}  // namespace kiv::gene::testing
