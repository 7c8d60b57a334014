// The help set against the programs that ask for it: every topic a window
// asks for has a written part, and every part is written for its window.
#include "PartDocument.h"
#include "HelpTestFiles.h"

#include <platform/codepage.h>
#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path kRepo = fs::path(Q5_TEST_DATA_DIR).parent_path().parent_path().parent_path().parent_path();

// Sources of the programs that ask for help: their tests, fuzz targets and
// the help program itself (whose own texts are not topics) are left out.
std::vector<fs::path> ProgramSources() {
    std::vector<fs::path> files;
    for (const char* top : {"instrument", "desktop"})
        for (auto it = fs::recursive_directory_iterator(kRepo / top); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().filename().string();
            if (it->is_directory() && (name == "tests" || name == "tests_across" || name == "fuzz" || name == "bench" ||
                                       it->path() == kRepo / "desktop" / "help")) {
                it.disable_recursion_pending();
                continue;
            }
            const std::string ext = it->path().extension().string();
            if (it->is_regular_file() && (ext == ".cpp" || ext == ".h"))
                files.push_back(it->path());
        }
    return files;
}

// The texts of the string literals (u"..", _T("..")) in a piece of code.
std::vector<std::string> Literals(const std::string& code) {
    auto wordStart = [&](size_t i) {
        return i == 0 || !(std::isalnum(static_cast<unsigned char>(code[i - 1])) || code[i - 1] == '_');
    };
    std::vector<std::string> out;
    for (size_t i = 0; i < code.size(); ++i) {
        size_t open = std::string::npos;
        if (code.compare(i, 2, "u\"") == 0 && wordStart(i))
            open = i + 2;
        else if (code.compare(i, 4, "_T(\"") == 0 && wordStart(i))
            open = i + 4;
        if (open == std::string::npos)
            continue;
        size_t close = open;
        while (close < code.size() && code[close] != '"' && code[close] != '\\')
            ++close;
        if (close < code.size() && code[close] == '"')
            out.push_back(code.substr(open, close - open));
        i = close;
    }
    return out;
}

// A name shaped like a help part: one of the prefixes, then letters, digits
// and underscores.
bool TopicShaped(const std::string& t) {
    static const char* const kPrefixes[] = {"Win", "RegMet", "RegSim", "Tuning", "DurI1", "MaskEdit", "PrintView"};
    for (const char* prefix : kPrefixes) {
        const size_t n = std::strlen(prefix);
        if (t.compare(0, n, prefix) == 0)
            return std::all_of(t.begin() + long(n), t.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
            });
    }
    return false;
}

// Topic -> the first source that names it. Two ways a window names its topic:
// a literal inside the call of PM_ExecuteHelp, or a literal of a topic table
// or constant that the call reads (the part names all start with one of the
// prefixes below).
std::map<std::string, std::string> TopicsAskedFor() {
    std::map<std::string, std::string> topics;
    for (const auto& file : ProgramSources()) {
        const std::string code = ReadBytes(file);
        const std::string where = fs::relative(file, kRepo).string();
        for (size_t at = code.find("PM_ExecuteHelp("); at != std::string::npos;
             at = code.find("PM_ExecuteHelp(", at + 1)) {
            // The argument runs to the parenthesis that closes the call.
            size_t end = at + 15;
            for (int depth = 1; end < code.size() && depth > 0; ++end)
                depth += code[end] == '(' ? 1 : code[end] == ')' ? -1 : 0;
            for (const auto& t : Literals(code.substr(at + 15, end - at - 15)))
                topics.emplace(t, where);
        }
        for (const auto& t : Literals(code))
            if (TopicShaped(t))
                topics.emplace(t, where);
    }
    return topics;
}

struct HelpSet {
    std::vector<std::string> parts; // index order, as written in the index
    std::string contents, help;
};

HelpSet ReadIndex() {
    HelpSet set;
    std::istringstream index(ReadBytes(kHelpContent / "Index.txt"));
    std::string line;
    while (std::getline(index, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key.rfind("Part", 0) == 0)
            set.parts.push_back(value);
        else if (key == "TableOfContents")
            set.contents = value;
        else if (key == "Help")
            set.help = value;
    }
    return set;
}

// One part as the program reads it: kinds, tags and texts of its entries.
struct Entry {
    char kind;
    std::string tag, text;
};

std::vector<Entry> ReadPart(const HelpSet& set, size_t i) {
    q5::test::TempRoots roots;
    const fs::path dir = q5::MapPath(u"C:\\Lumetra");
    fs::create_directories(dir / "Text");
    fs::copy_file(kHelpContent / "Text" / (set.parts[i] + ".txt"), dir / "Text" / (set.parts[i] + ".txt"));
    CStringArray names;
    for (const auto& p : set.parts)
        names.Add(CString(q5::FromCp1251(p).c_str()));
    CPartDocument doc;
    doc.SetPartNames(&names);
    doc.SetPartCount(int(names.GetSize()));
    std::vector<Entry> entries;
    if (!doc.LoadPart(u"C:\\Lumetra\\", int(i)))
        return entries;
    for (int e = 0; e < doc.m_nEntries; ++e)
        entries.push_back({doc.Kind(e), doc.m_apszTag[e], doc.m_apszText[e]});
    return entries;
}

// The link part name of a P or L entry (empty when it has none).
std::string LinkOf(const Entry& e) {
    std::string tag = e.tag.size() > 2 ? e.tag.substr(2) : std::string();
    if (e.kind == 'L')
        tag = tag.find(';') == std::string::npos ? std::string() : tag.substr(tag.find(';') + 1);
    else if (e.kind != 'P')
        return {};
    tag = tag.substr(0, tag.find(';'));
    tag.erase(0, tag.find_first_not_of(" \t"));
    tag.erase(tag.find_last_not_of(" \t") + 1);
    return tag;
}

// The picture name of an I or L entry.
std::string PictureOf(const Entry& e) {
    if ((e.kind != 'I' && e.kind != 'L') || e.tag.size() < 2)
        return {};
    std::string name = e.tag.substr(2);
    name = name.substr(0, name.find(';'));
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    return name;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

TEST(HelpTopics, EveryTopicAWindowAsksForHasItsPart) {
    const auto topics = TopicsAskedFor();
    // The scan finds the topics both of calls and of the tables they read.
    for (const char* known : {"WinMain", "RegMetA_R", "WinA_ReflTempl", "MaskEdit", "WinCAS", "WinP862D"})
        EXPECT_TRUE(topics.count(known)) << known << " not found by the source scan";
    const HelpSet set = ReadIndex();
    std::set<std::string> parts;
    for (const auto& p : set.parts)
        parts.insert(Lower(p));
    for (const auto& [topic, where] : topics) {
        EXPECT_TRUE(parts.count(Lower(topic))) << where << " asks for \"" << topic << "\", which the index lacks";
        EXPECT_TRUE(fs::exists(kHelpContent / "Text" / (topic + ".txt"))) << topic << ".txt missing";
    }
}

TEST(HelpTopics, EveryPartIsWrittenForItsWindow) {
    const HelpSet set = ReadIndex();
    ASSERT_GE(set.parts.size(), 55u);
    ASSERT_FALSE(set.contents.empty());
    ASSERT_EQ(set.help, set.parts.back());
    // Sentences of the placeholder set that stood in every part.
    const char* placeholders[] = {"Откройте окно кнопкой главного меню", "Значения сохраняются в памяти прибора",
                                  "Главное окно прибора открывает все измерения"};
    std::map<std::string, std::string> paragraphOwner; // long paragraph -> part
    std::set<std::string> reachedFromContents;
    size_t pictures = 0;
    for (size_t i = 0; i < set.parts.size(); ++i) {
        const std::string& name = set.parts[i];
        SCOPED_TRACE(name);
        const std::string bytes = ReadBytes(kHelpContent / "Text" / (name + ".txt"));
        // The editor refuses parts above 16,384 bytes.
        EXPECT_LE(bytes.size(), 16384u);
        // Code page 1251 text: no UTF-8 sequences (their continuation bytes
        // lie in 0x80..0xBF, where 1251 has only signs and a few letters).
        const std::string allowedHigh = "\xA8\xB8\xB9\xAB\xBB\x96\x97\xB0\xB1\xB5\x85";
        for (unsigned char c : bytes)
            if (c >= 0x80 && c < 0xC0 && allowedHigh.find(char(c)) == std::string::npos) {
                ADD_FAILURE() << "byte " << int(c) << " is not code page 1251 text";
                break;
            }
        for (const char* p : placeholders)
            EXPECT_EQ(bytes.find(q5::ToCp1251(q5::FromUtf8(p))), std::string::npos) << "placeholder: " << p;
        const auto entries = ReadPart(set, i);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.front().kind, 'P');
        EXPECT_EQ(entries.front().tag.substr(0, 2), "P5") << "a heading first";
        ASSERT_NE(bytes.find("<\\E/>"), std::string::npos) << "the end entry";
        EXPECT_LT(entries.size(), 160u) << "the reader stops at 160 entries";
        size_t text = 0;
        bool hasPicture = false;
        std::set<std::string> links;
        for (const auto& e : entries) {
            if (e.kind == 'P' || e.kind == 'L')
                text += e.text.size();
            const std::string link = LinkOf(e);
            if (!link.empty())
                links.insert(Lower(link));
            const std::string picture = PictureOf(e);
            if (!picture.empty()) {
                hasPicture = true;
                ++pictures;
                EXPECT_TRUE(fs::exists(kHelpContent / "Image" / (picture + ".jpg"))) << picture;
            }
            if (e.kind == 'P' && e.tag.size() >= 2 && e.tag[1] == '1' && e.text.size() >= 80) {
                const auto [it, fresh] = paragraphOwner.emplace(e.text, name);
                EXPECT_TRUE(fresh || it->second == name) << "paragraph shared with " << it->second << ": " << e.text;
            }
        }
        if (name != set.contents) {
            EXPECT_GE(text, 800u) << "a written part, not a placeholder";
            EXPECT_TRUE(hasPicture) << "a picture of the window";
            EXPECT_TRUE(links.count(Lower(set.contents))) << "a way back to the contents";
        } else {
            reachedFromContents = links;
        }
        EXPECT_GE(links.size(), 2u) << "links to the neighbouring topics";
    }
    for (const auto& p : set.parts) {
        if (p != set.contents) {
            EXPECT_TRUE(reachedFromContents.count(Lower(p))) << "the contents part does not reach " << p;
        }
    }
    EXPECT_GE(pictures, set.parts.size() - 2);
}

// The mask editor the cable windows open edits frequency-response masks.
TEST(HelpTopics, MaskEditDescribesTheFrequencyResponseMaskEditor) {
    const std::string text = q5::ToUtf8(q5::FromCp1251(ReadBytes(kHelpContent / "Text" / "MaskEdit.txt")));
    EXPECT_NE(text.find("АЧХ"), std::string::npos);
    EXPECT_EQ(text.find("G.703"), std::string::npos);
}

} // namespace
