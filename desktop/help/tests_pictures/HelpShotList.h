// The list of the help set's pictures and how each is made
// (scripts/help-shots.txt, which scripts/help-shots.sh reads too).
#pragma once

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace helpshots {

// The source tree's top: tests/data lies four folders down.
inline const std::filesystem::path kSourceTop =
    std::filesystem::path(Q5_TEST_DATA_DIR).parent_path().parent_path().parent_path().parent_path();

inline std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

inline std::vector<std::string> Split(const std::string& s, char by) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = s.find(by, start);
        parts.push_back(Trim(s.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Words separated by blanks.
inline std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> words;
    for (const std::string& w : Split(s, ' '))
        if (!w.empty()) words.push_back(w);
    return words;
}

// One line of the list: its kind (session, file, archive, q5, vn4, import,
// help), its name, and its other fields (the words after the name for
// session, file and archive; the "|" fields after it for the pictures).
struct ShotLine {
    std::string kind, name;
    std::vector<std::string> fields;
    int line = 0;
};

// As a test names the line it failed on.
inline void PrintTo(const ShotLine& line, std::ostream* os) {
    *os << line.kind << " " << line.name << " (line " << line.line << ")";
}

struct ShotList {
    std::vector<ShotLine> setup;    // session, file and archive lines, in order
    std::vector<ShotLine> pictures; // q5, vn4, import and help lines
    std::string error;              // the first line that is not understood
};

inline ShotList ReadShotList(const std::filesystem::path& path = kSourceTop / "scripts" / "help-shots.txt") {
    ShotList list;
    std::ifstream in(path);
    if (!in) list.error = "cannot read " + path.string();
    std::string text;
    for (int n = 1; std::getline(in, text); ++n) {
        text = Trim(text);
        if (text.empty() || text[0] == '#') continue;
        const auto blank = text.find(' ');
        ShotLine line;
        line.kind = text.substr(0, blank);
        line.line = n;
        const std::string rest = blank == std::string::npos ? std::string() : Trim(text.substr(blank + 1));
        static const std::vector<std::pair<std::string, size_t>> kPictureFields = {
            {"q5", 4}, {"vn4", 4}, {"import", 4}, {"help", 3}};
        bool known = false;
        for (const auto& [kind, count] : kPictureFields)
            if (line.kind == kind) {
                std::vector<std::string> fields = Split(rest, '|');
                known = fields.size() == count && !fields[0].empty();
                if (known) {
                    line.name = fields[0];
                    line.fields.assign(fields.begin() + 1, fields.end());
                    list.pictures.push_back(line);
                }
            }
        if (line.kind == "session" || line.kind == "file" || line.kind == "archive") {
            std::vector<std::string> words = Words(rest);
            known = !words.empty() && (line.kind != "file" || words.size() == 4) &&
                    (line.kind != "archive" || words.size() == 2);
            if (known) {
                line.name = words[0];
                line.fields.assign(words.begin() + 1, words.end());
                list.setup.push_back(line);
            }
        }
        if (!known && list.error.empty())
            list.error = path.string() + ":" + std::to_string(n) + ": not understood: " + text;
    }
    return list;
}

} // namespace helpshots
