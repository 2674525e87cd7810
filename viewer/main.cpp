#include "platform.h"
#include "tx_view.h"

int main(int argc, char** argv) { return tx::view::RUN(tx::program_arguments(argc, argv)); }
