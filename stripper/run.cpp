// The run of TX_CLEAN: every log named on the command line, in order.
#include "program.h"
#include "tx_clean.h"

namespace tx::clean {

int run(const std::vector<std::string_view>& args) {
  console_write("\r\n\nKZB's path stripper from TORVEXAL logs 1.00\n\r\n");
  if (args.empty()) {
    console_write("Syntax : TX_CLEAN logfilename.ext etc.\r\n");
    console_write("         TX_CLEAN uploads.log download.log\r\n");
    console_write(
        "         Remember to change dir so that where the logfiles are, is the current\r\n");
    return 0;
  }
  note_logs(args);
  for (std::string_view log : args) STRIP(std::string(log));
  return 0;
}

}  // namespace tx::clean
