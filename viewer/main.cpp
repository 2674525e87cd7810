#include "program.h"
#include "tx_view.h"

int main(int argc, char** argv) {
  tx::start_program();
  return tx::view::run(tx::program_arguments(argc, argv));
}
