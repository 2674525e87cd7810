#include "platform.h"
#include "tx_clean.h"

int main(int argc, char** argv) { return tx::clean::RUN(tx::program_arguments(argc, argv)); }
