#include "program.h"
#include "tx_view.h"

int main(int argc, char** argv) {
  tx::platform_init();
  return tx::view::run(tx::program_arguments(argc, argv));
}
