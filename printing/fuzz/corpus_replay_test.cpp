// Committed fuzz corpus files replay through their entries in the normal build.
#include "../../platform/tests/corpus_replay.h"
#include "printing_fuzz_entry.h"

namespace {

using kiv::testing::ReplayCorpus;

// KIV_PRINTING_FUZZ_CORPUS has to be a string literal, because the folder name is joined to it at
// compile time.
TEST(PrintingFuzzCorpus, SubstitutionFilesRunThroughTheEntry) {
  ReplayCorpus(KIV_PRINTING_FUZZ_CORPUS "/substitution", printing::fuzz::SubstituteLine);
}

TEST(PrintingFuzzCorpus, StatusFilesRunThroughTheEntry) {
  ReplayCorpus(KIV_PRINTING_FUZZ_CORPUS "/status", printing::fuzz::StatusAnswer);
}

// The entry returns 0 for fewer than four bytes without a lookup, so such a corpus file checks
// nothing.
TEST(PrintingFuzzCorpus, MessageFilesRunThroughTheEntry) {
  ReplayCorpus(KIV_PRINTING_FUZZ_CORPUS "/message_file", printing::fuzz::MessageFile);
}

TEST(PrintingFuzzCorpus, TemplateLinesRunThroughTheEntry) {
  ReplayCorpus(KIV_PRINTING_FUZZ_CORPUS "/template_line", printing::fuzz::TemplateLine);
}

// Each input replaces the Fields.ini of the one before.
TEST(PrintingFuzzCorpus, FieldDefinitionFilesRunThroughTheEntry) {
  ReplayCorpus(KIV_PRINTING_FUZZ_CORPUS "/field_definitions", printing::fuzz::FieldDefinitions);
}

}  // namespace
