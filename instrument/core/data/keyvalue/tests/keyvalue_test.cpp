// The shared key search of the key/value text files, as one table of cases,
// and its upper-casing options.
#include <KeyValue.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct KeyCase {
    const char* name;
    // A std::string rather than a char pointer, because one case holds a zero byte inside the text
    // and gives its length of 9 explicitly.
    std::string text;
    // Null means the key is taken from the text itself, up to its first "=".
    const char* key;
    bool found;
    // Compared only when found is true; the cases that find nothing leave it empty.
    const char* value;
};

const KeyCase kKeyCases[] = {
    {"at text start", "KEY=1\r\n", "KEY", true, "1"},
    {"indented after line end", "A=0\r\n  KEY = 1\r\n", "KEY", true, " 1"},
    {"tabs around equals", "KEY\t=\t1\r\n", "KEY", true, "\t1"},
    {"bare LF line end", "A=0\nKEY=2\nB=3", "KEY", true, "2"},
    {"value up to CR", "KEY=a b \rrest", "KEY", true, "a b "},
    {"value to end of text", "KEY=last", "KEY", true, "last"},
    {"empty value", "KEY=\r\nX=1", "KEY", true, ""},
    {"first matching line wins", "KEY=1\r\nKEY=2\r\n", "KEY", true, "1"},
    {"prefix of another key", "XKEY=1\r\n", "KEY", false, ""},
    {"commented out", ";KEY=1\r\n", "KEY", false, ""},
    {"longer key", "KEYX=1\r\n", "KEY", false, ""},
    {"longer key then match", "KEYX=1\r\nKEY=2\r\n", "KEY", true, "2"},
    {"blanks without equals end the search", "KEY   \r\nKEY=1\r\n", "KEY", false, ""},
    {"key at text end", "A=1\r\nKEY", "KEY", false, ""},
    {"key and blanks at text end", "KEY  ", "KEY", false, ""},
    {"equals on a later line does not count", "KEY \nX=1", "KEY", false, ""},
    {"text stops at a zero byte", std::string("A=1\0KEY=2", 9), "KEY", false, ""},
    {"empty text", "", "KEY", false, ""},
    {"empty key", "=1", "", false, ""},
    {"key of 63 characters", std::string(63, 'K') + "=ok", nullptr, true, "ok"},
    {"key of 64 characters", std::string(64, 'K') + "=no", nullptr, false, ""},
};

TEST(KeyValueSearch, TableOfCases) {
    for (const auto& c : kKeyCases) {
        // For the two length cases this yields keys of 63 and 64 K's, one at kMaxKeyLength and one
        // just above it.
        std::string key = c.key ? c.key : c.text.substr(0, c.text.find('='));
        // A marker no case expects as a value, so that a failed search which still wrote to its
        // output would show.
        std::string value = "unchanged";
        bool found = keyvalue::FindKeyValue(c.text, key, value);
        EXPECT_EQ(found, c.found) << c.name;
        if (c.found)
            EXPECT_EQ(value, c.value) << c.name;
        else
            EXPECT_EQ(value, "unchanged") << c.name;
    }
}

TEST(KeyValueSearch, UpperCasingOptions) {
    // "Справка=Окно" and "help=viewer" in code page 1251.
    const std::string text = "\xD1\xEF\xF0\xE0\xE2\xEA\xE0=\xCE\xEA\xED\xEE\r\nhelp=viewer\r\n";
    // Each letter has the opposite case to its counterpart in the text (F1 against D1, CF against
    // EF and so on), so the key matches only if both sides are upper-cased by the 1251 rules.
    const std::string cyrKey = "\xF1\xcf\xd0\xc0\xc2\xca\xc0"; // "сПРАВКА"
    struct Case {
        const char* name;
        std::string key;
        keyvalue::UpperCase upper;
        bool found;
        // Upper-cased wherever an option other than None finds the key, since the value comes from
        // the converted text.
        std::string value;
    } cases[] = {
        {"exact, case differs", "HELP", keyvalue::UpperCase::None, false, ""},
        {"exact", "help", keyvalue::UpperCase::None, true, "viewer"},
        {"a to z", "Help", keyvalue::UpperCase::Latin, true, "VIEWER"},
        {"a to z leaves Cyrillic", cyrKey, keyvalue::UpperCase::Latin, false, ""},
        {"every 1251 letter", cyrKey, keyvalue::UpperCase::Cp1251, true, "\xCE\xCA\xCD\xCE"},
        {"every 1251 letter, Latin too", "hElP", keyvalue::UpperCase::Cp1251, true, "VIEWER"},
    };
    for (const Case& c : cases) {
        std::string value = "unchanged";
        EXPECT_EQ(keyvalue::FindKeyValue(text, c.key, value, c.upper), c.found) << c.name;
        EXPECT_EQ(value, c.found ? c.value : "unchanged") << c.name;
    }
    // The distance between the cases is not constant in this code page: E0 to C0 is 0x20, B8 to A8
    // is 0x10 and A2 to A1 is 1. The hyphen, the capital C0 and 7F must pass through unchanged.
    std::string all = "az\xE0\xFF\xB8\xA2-\xC0\x7F";
    keyvalue::Upper(all, keyvalue::UpperCase::Cp1251);
    EXPECT_EQ(all, "AZ\xC0\xDF\xA8\xA1-\xC0\x7F"); // а я ё ў upper-cased, the rest kept
}

} // namespace
