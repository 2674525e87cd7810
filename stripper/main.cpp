#include "program.h"
#include "tx_clean.h"

int main(int argc, char** argv) {
  tx::platform_init();
  return tx::clean::run(tx::program_arguments(argc, argv));
}
