#include "platform.h"

int main() {
  tx::platform_init();
  tx::console_write("\r\n\nKZB's path stripper from TORVEXAL logs 1.00\n\r\n");
  return 0;
}
