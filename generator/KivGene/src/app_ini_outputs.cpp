/*
 * Writes sections as a bare header and an empty line, taking nothing from the model.
 */
#include "kivgene/app_ini_outputs.h"

namespace kiv::gene {

std::int32_t KivGene_PrintOUTPUT(AppIniText& out, const CKivGeneMan& model) {
  (void)model;
  out.Header(u"OUTPUT");
  out.EmptyLine();
  return 0;
}

void KivGene_PrintSELECT(AppIniText& out, const CKivGeneMan& model) {
  (void)model;
  out.Header(u"SELECT");
  out.EmptyLine();
}

}  // namespace kiv::gene
