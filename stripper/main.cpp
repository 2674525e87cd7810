#include "program.h"
#include "tx_clean.h"

int main(int argc, char** argv) {
  tx::start_program();
  return tx::clean::run(tx::program_arguments(argc, argv));
}
