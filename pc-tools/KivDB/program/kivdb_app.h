// The data server program: one instance per machine; a second start makes the running one stop
// and start again with its settings read anew, then ends.
#pragma once

namespace kiv::db {

class CKivDBApp {
 public:
  // Sets the trace switch from the trace folder of the machine.
  CKivDBApp();
  // Runs the server window until it is closed. Returns false: nothing follows.
  bool InitInstance();
};

}  // namespace kiv::db
