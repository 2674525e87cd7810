// Whether fiu's preloaded library can act on a program here.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "fault_injection.h"

namespace txtest {

namespace {

// The processor an ELF file is built for: its class (32 or 64 bits) and
// machine, as "64-bit x86-64"; empty when it is no ELF file.
std::string elf_machine(const std::string& path) {
  unsigned char h[20] = {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  const ssize_t n = read(fd, h, sizeof h);
  close(fd);
  const unsigned char magic[4] = {0x7f, 'E', 'L', 'F'};
  if (n != static_cast<ssize_t>(sizeof h) || std::memcmp(h, magic, sizeof magic) != 0) return "";
  // e_machine, two bytes at offset 18 in the file's own byte order.
  const unsigned lo = h[5] == 2 ? h[19] : h[18], hi = h[5] == 2 ? h[18] : h[19];
  const unsigned machine = hi * 256 + lo;
  const std::string bits = h[4] == 2 ? "64-bit " : "32-bit ";
  switch (machine) {
    case 3:
      return bits + "i386";
    case 40:
      return bits + "ARM";
    case 62:
      return bits + "x86-64";
    case 183:
      return bits + "AArch64";
    default:
      return bits + "machine " + std::to_string(machine);
  }
}

}  // namespace

std::string fiu_cannot_act_on(const std::string& program) {
  const std::string library = "/usr/lib/fiu/fiu_posix_preload.so";
  const std::string lib_machine = elf_machine(library), program_machine = elf_machine(program);
  if (lib_machine.empty()) return "fiu's preloaded library " + library + " is missing";
  if (lib_machine != program_machine)
    return "fiu's preloaded library is built for " + lib_machine + ", the program for " +
           (program_machine.empty() ? "no ELF machine" : program_machine) +
           ": it would act on the emulator or loader that runs it, or not at all";
  return "";
}

}  // namespace txtest
