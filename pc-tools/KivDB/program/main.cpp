#include "kivdb_app.h"

int main() {
  kiv::db::CKivDBApp app;
  app.InitInstance();
  return 0;
}
