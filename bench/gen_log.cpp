// Writes a realistic Torvexal log, the same bytes for the same seed:
//
//   gen_log [--size N[K|M|G]] [--seed N] [--share P] [--name NAME] [--alike] OUTPUT
//
// --share is the fraction of lines that name the user NAME (default 0.01);
// the other lines name one of 99 other users, whose names are unlike NAME,
// or with --alike start with NAME's first letters.
// Lines carry drive letters and paths of several kinds, " -" tails (some with
// a path of their own), now and then a long line and a lone LF inside a line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Rng {
  std::uint64_t s;
  std::uint64_t next() {  // splitmix64
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDirs[] = {"BBS", "FILES", "UPLOAD", "GAMES",  "UTILS", "TEXT",
                             "GFX", "MODEM", "SIMTEL", "MSDOS",  "NEW",   "INCOMING",
                             "ARC", "DOOR",  "TORVEX", "PUBLIC", "SYSOP", "CDROM"};
const char* const kStems[] = {"TETRIS", "DOOM",    "PKZ204G", "QMODEM", "TELIX",  "ZORK",
                              "SCORCH", "VPIC",    "ARJ241",  "LHA213", "NEWS",   "FAQ",
                              "ANSI",   "THEDRAW", "WOLF3D",  "KEEN",   "README", "BLUEWAVE"};
const char* const kExts[] = {"ZIP", "ARJ", "LZH", "TXT", "EXE", "GIF", "COM", "DOC"};
template <std::size_t N>
const char* pick(Rng& rng, const char* const (&list)[N]) {
  return list[rng.below(N)];
}

const char* const kFirst[] = {"Mary",
                              "Sven",
                              "Bob",
                              "Jo",
                              "Dee",
                              "Max",
                              "Tim",
                              "Rosa",
                              "Carl",
                              "Ingrid",
                              "Kurt",
                              "Lena",
                              "Otto",
                              "Pia",
                              "Rune",
                              "Sara",
                              "Tove",
                              "Ulf",
                              "Willy",
                              "Yrsa",
                              ("\x8F"
                               "ke")};
const char* const kLast[] = {"Kettle",
                             "Str\x94m",
                             "Smith",
                             "Harlan",
                             "Prentice",
                             "Uhl",
                             "O'Leary",
                             ("Ib\xA0\xA4"
                              "ez"),
                             "Brandt",
                             "Nygaard",
                             "Berg",
                             "Holm",
                             "Dahl",
                             "Lund",
                             "Moe",
                             "Falk",
                             "Lindqvist"};

// The board's 99 other users. Unlike names share nothing with NAME but the
// odd letter; alike ones start with NAME's first letters ("Al Vorquin",
// "Alan Voss", "Al Vorq" for Al Vorquist), so that a search meets many
// places that begin like the name.
std::vector<std::string> other_users(const std::string& name, bool alike) {
  Rng rng{12345};
  std::vector<std::string> users;
  while (users.size() < 99) {
    std::string u;
    if (alike) {
      const std::size_t keep = 2 + rng.below(name.size() > 3 ? name.size() - 2 : 1);
      u = name.substr(0, keep);
      for (std::size_t k = rng.below(6); k > 0; --k) u += "aeiounrsqt Vo"[rng.below(13)];
    } else {
      u = std::string(pick(rng, kFirst)) + " " + pick(rng, kLast);
    }
    bool fresh = u.find(name) == std::string::npos && !u.empty() && u.back() != ' ';
    for (const std::string& v : users) fresh = fresh && v != u;
    if (fresh) users.push_back(u);
  }
  return users;
}

std::uint64_t parse_size(const char* text) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  std::uint64_t mul = 1;
  if (*end == 'K' || *end == 'k') mul = 1024;
  if (*end == 'M' || *end == 'm') mul = 1024 * 1024;
  if (*end == 'G' || *end == 'g') mul = 1024ull * 1024 * 1024;
  return static_cast<std::uint64_t>(v * static_cast<double>(mul));
}

void line(Rng& rng, double share, const std::string& name, const std::vector<std::string>& users,
          std::string& out) {
  char head[32];
  std::snprintf(head, sizeof head, "%02zu-%s-%02zu %02zu:%02zu ", 1 + rng.below(28),
                pick(rng, kMonths), 90 + rng.below(10), rng.below(24), rng.below(60));
  out += head;
  const std::size_t kind = rng.below(100);
  if (kind < 55) {  // drive and path
    out += static_cast<char>('C' + rng.below(4));
    out += ":\\";
    for (std::size_t d = rng.below(4); d > 0; --d) (out += pick(rng, kDirs)) += '\\';
  } else if (kind < 62) {  // drive, no path
    out += static_cast<char>('C' + rng.below(4));
    out += ':';
  } else if (kind < 70) {  // path, no drive
    (out += '\\') += pick(rng, kDirs);
    out += '\\';
  }
  out += pick(rng, kStems);
  if (rng.below(3) == 0) out += std::to_string(rng.below(1000));
  (out += '.') += pick(rng, kExts);
  out += " - ";
  out += rng.unit() < share ? name : users[rng.below(users.size())];
  const std::size_t extra = rng.below(1000);
  if (extra < 20) {
    out += " - see D:\\OLD\\";
    out += pick(rng, kStems);
  } else if (extra < 22) {
    out += " - note:\nsecond part";
  } else if (extra == 22) {
    out += " - ";
    out.append(300 + rng.below(1700), static_cast<char>('a' + rng.below(26)));
  }
  out += "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t size = 1024 * 1024;
  std::uint64_t seed = 1;
  double share = 0.01;
  std::string name = "Al Vorquist";
  bool alike = false;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc)
      size = parse_size(argv[++i]);
    else if (a == "--seed" && i + 1 < argc)
      seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--share" && i + 1 < argc)
      share = std::strtod(argv[++i], nullptr);
    else if (a == "--name" && i + 1 < argc)
      name = argv[++i];
    else if (a == "--alike")
      alike = true;
    else if (a[0] != '-' && output == nullptr)
      output = argv[i];
    else {
      std::fprintf(
          stderr,
          "usage: gen_log [--size N[K|M|G]] [--seed N] [--share P] [--name NAME] [--alike] "
          "OUTPUT\n");
      return 2;
    }
  }
  if (output == nullptr) {
    std::fprintf(stderr, "gen_log: no output file named\n");
    return 2;
  }
  // Alike names are cut from NAME's first letters, short of the whole name:
  // a name of three bytes or fewer leaves too few of them to tell apart.
  if (alike && name.size() < 4) {
    std::fprintf(stderr, "gen_log: --alike needs a name of 4 bytes or more\n");
    return 2;
  }
  std::FILE* f = std::fopen(output, "wb");
  if (f == nullptr) {
    std::perror(output);
    return 1;
  }
  const std::vector<std::string> users = other_users(name, alike);
  Rng rng{seed};
  std::string chunk;
  std::uint64_t written = 0;
  while (written < size) {
    chunk.clear();
    while (chunk.size() < (1u << 20) && written + chunk.size() < size)
      line(rng, share, name, users, chunk);
    if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) {
      std::perror(output);
      return 1;
    }
    written += chunk.size();
  }
  if (std::fclose(f) != 0) {
    std::perror(output);
    return 1;
  }
  return 0;
}
