// TX_VIEW with its name scan on the portable path, whatever the processor
// has: the tests of the program run against this build too, so that the
// path processors without vector instructions take is tested on every
// machine.
#include "program.h"
#include "text_scan.h"
#include "tx_view.h"

int main(int argc, char** argv) {
  tx::start_program();
  tx::choose_scan_path(tx::ScanPath::kPortable);
  return tx::view::run(tx::program_arguments(argc, argv));
}
