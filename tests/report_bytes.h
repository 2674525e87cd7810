// The report bytes a run must give, written out by hand from the layout of
// the report: templates as byte runs, colours as literal escape sequences.
#pragma once

#include <string>
#include <vector>

namespace txtest {

struct Row {
  std::string date;      // 9 bytes as it stands in the log (fewer for a short line)
  std::string time;      // 5 bytes
  std::string filename;  // exactly 12 bytes, padded with spaces
};

inline std::string rep(char c, std::size_t n) { return std::string(n, c); }

inline const std::string CRLF = "\r\n";
inline const std::string GREEN = "\x1b[0;32;40m";
inline const std::string BRIGHT_GREEN = "\x1b[0;1;32;40m";
inline const std::string CYAN = "\x1b[0;1;36;40m";
inline const std::string YELLOW = "\x1b[0;1;33;40m";
inline const std::string WHITE = "\x1b[0;1;37;40m";

inline const std::string T1 = " \xDA" + rep('\xC4', 76) + "\xBF";
inline const std::string T2 = "\t       KZB's Online Torvexal up/down-load userstat version 3.0";
inline const std::string T3 = " \xC0" + rep('\xC4', 76) + "\xD9\n";
inline const std::string T5 = rep(' ', 35) + "\xEC Uploads \xEC";
inline const std::string T6 = rep(' ', 34) + "\xEC Downloads \xEC";
inline const std::string T8 = rep(' ', 25) + "\xEC Press RETURN to continue \xEC\x01\n";
inline const std::string B1 = rep(' ', 13) + "\xDA" + rep('\xC4', 17) + "\xC2" + rep('\xC4', 17) +
                              "\xC2" + rep('\xC4', 14) + "\xBF";
inline const std::string B4 = rep(' ', 13) + "\xC3" + rep('\xC4', 17) + "\xC5" + rep('\xC4', 17) +
                              "\xC5" + rep('\xC4', 14) + "\xB4";
inline const std::string B5 = rep(' ', 13) + "\xD4" + rep('\xCD', 17) + "\xCF" + rep('\xCD', 17) +
                              "\xCF" + rep('\xCD', 14) + "\xBE\n";

// A table line cut into its three cells.
inline std::string table_line(const std::string& a, const std::string& b, const std::string& c) {
  return rep(' ', 13) + "\xB3" + a + "\xB3" + b + "\xB3" + c + "\xB3";
}
inline std::string coloured_table_line(const std::string& a, const std::string& b,
                                       const std::string& c) {
  return " " + GREEN + rep(' ', 12) + "\xB3" + WHITE + a + GREEN + "\xB3" + WHITE + b + GREEN +
         "\xB3" + WHITE + c + GREEN + "\xB3";
}

inline std::string row_cells(const Row& r, int cell) {
  if (cell == 0) return "    " + r.date + "    ";
  if (cell == 1) return "      " + r.time + "      ";
  return " " + r.filename + " ";
}

inline std::string centred(const std::string& text) {
  const long lead = 39 - static_cast<long>((text.size() + 1) / 2);
  return rep(' ', lead > 0 ? static_cast<std::size_t>(lead) : 0) + text;
}

inline std::string cut255(const std::string& s) { return s.substr(0, 255); }

struct Reports {
  std::string asc;
  std::string ans;
};

inline Reports expected_reports(const std::string& name, const std::vector<Row>& up,
                                const std::vector<Row>& down, const std::string& credit) {
  Reports r;
  auto both = [&](const std::string& plain, const std::string& colour) {
    r.asc += cut255(plain) + CRLF;
    r.ans += cut255(colour) + CRLF;
  };
  auto block = [&](const std::vector<std::pair<std::string, std::string>>& lines) {
    for (const auto& l : lines) r.asc += cut255(l.first) + CRLF;
    for (const auto& l : lines) r.ans += cut255(l.second) + CRLF;
  };
  block({{T1, GREEN + T1}, {T2, WHITE + T2}, {T3, GREEN + T3}});

  const std::string user = centred(cut255("Up/down-load statistics on user : " + name));
  const std::size_t label = user.find("user : ") + 7;
  both(user + "\n", CYAN + user.substr(0, label) + YELLOW + user.substr(label) + "\n");

  // A section's title, its table's head and a row for each line found.
  const auto table = [&](const std::string& title, const std::string& date, const std::string& time,
                         const auto& rows) {
    const std::string head = table_line(date, time, "   Filename   ");
    const std::string head_c = coloured_table_line(date, time, "   Filename   ");
    block({{title, YELLOW + title}, {B1, GREEN + B1}, {head, head_c}, {B4, GREEN + B4}});
    for (const Row& row : rows)
      both(table_line(row_cells(row, 0), row_cells(row, 1), row_cells(row, 2)),
           coloured_table_line(row_cells(row, 0), row_cells(row, 1), row_cells(row, 2)));
  };

  table(T5, "   Upload date   ", "   Upload time   ", up);
  const std::string up_count = centred("Number of uploaded files: " + std::to_string(up.size()));
  block({{B5, GREEN + B5}, {up_count + "\n", YELLOW + up_count + "\n"}, {T8, CYAN + T8}});

  table(T6, "  Download date  ", "  Download time  ", down);
  const std::string t7 = rep(' ', 8) + "Made by " + credit + "\n";
  const std::string down_count =
      centred("Number of downloaded files: " + std::to_string(down.size()));
  block({{B5, GREEN + B5},
         {t7, BRIGHT_GREEN + t7},
         {down_count + "\n", YELLOW + down_count + "\n"},
         {T8, CYAN + T8}});
  return r;
}

}  // namespace txtest
