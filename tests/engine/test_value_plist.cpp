#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bk/FileUtils.h"
#include "bk/Plist.h"
#include "bk/Value.h"
#include "support/files_test_util.h"

using bk::Value;
using bk::ValueMap;
using bk::ValueVector;
using bk::testing::LogCapture;
using bk::testing::TempDir;

namespace {

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist SYSTEM \"plist.dtd\">\n"
           "<plist version=\"1.0\">\n<!-- made by hand -->\n" +
           body + "\n</plist>\n";
}

// The document cut off just after `marker`.
std::string truncated(const std::string& document, const std::string& marker) {
    // `marker` must occur in the document: a failed find returns npos, and adding the marker's
    // size would wrap round to a short, misleading prefix. With "<integer>1" the cut falls inside
    // the number 12.
    return document.substr(0, document.find(marker) + marker.size());
}

}  // namespace

TEST(Value, ConvertsBetweenNumbersBooleansAndNumericTexts) {
    // Fractions are cut off towards zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(Value(2.9).asInt(), 2);
    EXPECT_EQ(Value(-2.9).asInt(), -2);
    EXPECT_EQ(Value(true).asInt(), 1);
    EXPECT_EQ(Value(" 42 ").asInt(), 42);
    EXPECT_EQ(Value("+7").asInt(), 7);
    EXPECT_DOUBLE_EQ(Value("1.5e2").asDouble(), 150.0);
    EXPECT_FLOAT_EQ(Value(3).asFloat(), 3.0f);
    EXPECT_TRUE(Value(0.5).asBool());
    // The fallback is true here, so a false result proves that the 0 was converted and not
    // replaced by the fallback.
    EXPECT_FALSE(Value(0).asBool(true));
    EXPECT_TRUE(Value("true").asBool());
    EXPECT_FALSE(Value("0").asBool(true));
    // A whole double is written without a decimal part.
    EXPECT_EQ(Value(12.0).asString(), "12");
    EXPECT_EQ(Value(-0.25).asString(), "-0.25");
    EXPECT_EQ(Value(false).asString(), "false");
}

TEST(Value, OtherTypesReadAsTheFallback) {
    const Value array(ValueVector{1, 2});
    EXPECT_EQ(Value().asInt(9), 9);
    // A text has to be numeric from end to end; the leading 12 is not taken on its own.
    EXPECT_EQ(Value("12abc").asInt(9), 9);
    EXPECT_EQ(Value("").asDouble(1.5), 1.5);
    EXPECT_TRUE(Value("maybe").asBool(true));
    EXPECT_EQ(array.asString("x"), "x");
    EXPECT_EQ(array.asInt(4), 4);
    // Out of int's range (converting would be undefined) and NaN.
    EXPECT_EQ(Value(1e10).asInt(-1), -1);
    EXPECT_EQ(Value(-1e10).asInt(-1), -1);
    EXPECT_EQ(Value(std::nan("")).asInt(-1), -1);
    // The largest int is still converted, so the range check includes its upper limit.
    EXPECT_EQ(Value(2147483647.0).asInt(), 2147483647);
}

TEST(Value, ContainerAccessorsAreEmptyOnOtherTypes) {
    const Value text("abc");
    EXPECT_TRUE(text.asArray().empty());
    EXPECT_TRUE(text.asMap().empty());
    // The pointer form tells "not an array" from "an empty array", which the reference returned by
    // asArray() cannot.
    EXPECT_EQ(text.array(), nullptr);
    EXPECT_TRUE(text["key"].isNull());

    const Value dict(ValueMap{{"a", 1}, {"b", ValueVector{"x"}}});
    EXPECT_EQ(dict["a"].asInt(), 1);
    EXPECT_EQ(dict["b"].asArray().at(0).asString(), "x");
    EXPECT_TRUE(dict["missing"].isNull());
    // Looking up a key in an integer gives null, so lookups can be chained without checking each
    // level.
    EXPECT_TRUE(dict["a"]["deeper"].isNull());
}

TEST(Plist, ReadsEveryValueKind) {
    LogCapture logs;
    const Value v = bk::parsePlist(plist(R"(<dict>
        <key>name</key><string> two <!-- note --> words </string>
        <key>empty</key><string/>
        <key>escaped</key><string>a &lt;b&gt; &amp; c</string>
        <key>cdata</key><string><![CDATA[x<y]]></string>
        <key>count</key><integer> -12 </integer>
        <key>rate</key><real>2.5e1</real>
        <key>on</key><true/>
        <key>off</key><false/>
        <key>when</key><date>2024-01-02T03:04:05Z</date>
        <key>blob</key><data>
            AAEC
        </data>
        <key>list</key><array><integer>1</integer><dict/><array/></array>
    </dict>)"),
                                   "kinds.plist");
    ASSERT_EQ(v.type(), Value::Type::Dictionary);
    // The comment splits the text in two; the pieces are joined and their spaces kept, giving two
    // spaces in the middle. Numbers differ: " -12 " is read without its blanks.
    EXPECT_EQ(v["name"].asString(), " two  words ");  // around the comment
    EXPECT_EQ(v["empty"], Value(""));
    EXPECT_EQ(v["escaped"].asString(), "a <b> & c");
    EXPECT_EQ(v["cdata"].asString(), "x<y");
    EXPECT_EQ(v["count"], Value(-12));
    EXPECT_EQ(v["rate"], Value(25.0));
    EXPECT_EQ(v["on"], Value(true));
    EXPECT_EQ(v["off"], Value(false));
    EXPECT_EQ(v["when"].asString(), "2024-01-02T03:04:05Z");
    // Data stays as its encoded text, with the surrounding line breaks and indentation removed.
    EXPECT_EQ(v["blob"].asString(), "AAEC");
    EXPECT_EQ(v["list"], Value(ValueVector{1, ValueMap{}, ValueVector{}}));
    EXPECT_TRUE(logs.lines().empty());
}

TEST(Plist, LaterDuplicateKeyWins) {
    const Value v = bk::parsePlist(plist("<dict><key>a</key><integer>1</integer><key>b</key><true/>"
                                         "<key>a</key><string>second</string></dict>"),
                                   "dup.plist");
    // The later value replaces the earlier one even though its type differs.
    EXPECT_EQ(v, Value(ValueMap{{"a", "second"}, {"b", true}}));
}

TEST(Plist, SkipsUnknownElementsWithALogLine) {
    LogCapture logs;
    const Value v = bk::parsePlist(
        plist("<dict><key>a</key><color>red</color><key>b</key><array><integer>1</integer>"
              "<widget/><integer>2</integer></array></dict>"),
        "unknown.plist");
    // A skipped element takes its key with it, so "a" is absent instead of null. In an array the
    // element just drops out, leaving 1 and 2 next to each other.
    EXPECT_EQ(v, Value(ValueMap{{"b", ValueVector{1, 2}}}));
    ASSERT_EQ(logs.lines().size(), 2u);
    EXPECT_NE(logs.lines()[0].find("unknown.plist"), std::string::npos);
    EXPECT_NE(logs.lines()[0].find("<color>"), std::string::npos);
    EXPECT_NE(logs.lines()[1].find("<widget>"), std::string::npos);
}

TEST(Plist, BrokenDocumentsGiveNullAndOneLogLine) {
    // `fault` is only a part of the expected message, so the wording around it may change without
    // breaking the cases.
    struct Case {
        const char* label;
        std::string text;
        const char* fault;  // expected in the log line
    };
    // The cases go from text that is not XML, through wrong document structure, to bad values and
    // misplaced elements. "late fault" puts good siblings before the bad number: even then the
    // result is null, not the part read so far.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"blank", " \n\t ", "empty"},
        {"not xml", "this is not xml", "not well-formed"},
        {"truncated",
         truncated(plist("<dict><key>a</key><integer>12</integer></dict>"), "<integer>1"),
         "not well-formed"},
        {"unclosed", "<plist><dict><key>a</key><string>x</string>", "not well-formed"},
        {"wrong root", "<dict><key>a</key><true/></dict>", "not <plist>"},
        {"two roots", "<plist><true/></plist><plist><true/></plist>", "more than one root"},
        {"empty plist", "<plist version=\"1.0\"></plist>", "<plist> is empty"},
        {"two values", plist("<true/><false/>"), "more than one element"},
        {"unknown top", plist("<color/>"), "not a plist value"},
        {"key without value", plist("<dict><key>a</key></dict>"), "key \"a\" has no value"},
        {"two keys", plist("<dict><key>a</key><key>b</key><true/></dict>"),
         "key \"a\" has no value"},
        {"value without key", plist("<dict><true/></dict>"), "without a <key>"},
        {"stray text", plist("<dict>oops<key>a</key><true/></dict>"), "text between"},
        {"text in plist", plist("words<true/>"), "text directly inside"},
        {"bad integer", plist("<integer>12x</integer>"), "bad <integer> \"12x\""},
        {"empty integer", plist("<integer/>"), "bad <integer>"},
        {"huge integer", plist("<integer>99999999999999999999</integer>"), "bad <integer>"},
        {"bad real", plist("<real>1,5</real>"), "bad <real>"},
        {"element in string", plist("<string>a<b/>c</string>"), "element <b> inside <string>"},
        {"key in array", plist("<array><key>a</key></array>"), "<key> inside <array>"},
        {"late fault",
         plist("<array><dict/><array><integer>1</integer><real>x</real></array>"
               "</array>"),
         "bad <real>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture logs;
        const Value v = bk::parsePlist(c.text, "broken.plist");
        EXPECT_TRUE(v.isNull());
        // An assertion that stops the test, because the lines below index the first entry.
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_NE(logs.lines()[0].find("broken.plist"), std::string::npos) << logs.lines()[0];
        EXPECT_NE(logs.lines()[0].find(c.fault), std::string::npos) << logs.lines()[0];
    }
}

TEST(Plist, FaultLineNumberPointsAtTheElement) {
    LogCapture logs;
    bk::parsePlist("<plist>\n<dict>\n<key>a</key>\n<integer>nope</integer>\n</dict>\n</plist>",
                   "lines.plist");
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].find("line 4"), std::string::npos) << logs.lines()[0];
}

TEST(Plist, NestingIsCapped) {
    // Builds `depth` arrays inside one another; the innermost is empty.
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<array>";
        for (int i = 0; i < depth; ++i) s += "</array>";
        return plist(s);
    };
    {
        LogCapture logs;
        // The limit itself is still accepted; one level more is the first to fail.
        EXPECT_FALSE(bk::parsePlist(nested(bk::kMaxPlistDepth), "ok.plist").isNull());
        EXPECT_TRUE(logs.lines().empty());
    }
    // The second depth is far beyond the limit, enough to exhaust the stack of a reader that
    // recursed without a cap.
    for (int depth : {bk::kMaxPlistDepth + 1, 200000}) {
        LogCapture logs;
        EXPECT_TRUE(bk::parsePlist(nested(depth), "deep.plist").isNull());
        ASSERT_EQ(logs.lines().size(), 1u);
        // The limit is spelled out as 256 here instead of being taken from kMaxPlistDepth, so
        // changing that constant means looking at this text too.
        EXPECT_NE(logs.lines()[0].find("nested deeper than 256"), std::string::npos);
    }
}

TEST(Plist, ReadsFilesThroughSearchPaths) {
    TempDir dir;
    bk::testing::writeFile(dir / "shared/fx.plist",
                           plist("<dict><key>rate</key><real>30</real></dict>"));
    bk::testing::writeFile(dir / "shared/bad.plist", plist("<dict><key>rate</key></dict>"));
    bk::FileUtils files;
    files.setDefaultRoot(dir.path());
    // Both files lie in "shared" and no "scene" directory is made, so the lookup has to go on past
    // a search path that yields nothing.
    files.setSearchPaths({"scene", "shared"});

    EXPECT_EQ(bk::readPlistFile(files, "fx.plist")["rate"].asFloat(), 30.0f);

    // Capturing starts after the good read, so the two lines counted below belong to the two
    // failures.
    LogCapture logs;
    EXPECT_TRUE(bk::readPlistFile(files, "nothere.plist").isNull());
    EXPECT_TRUE(bk::readPlistFile(files, "bad.plist").isNull());
    ASSERT_EQ(logs.lines().size(), 2u);
    EXPECT_NE(logs.lines()[0].find("nothere.plist"), std::string::npos);
    EXPECT_NE(logs.lines()[0].find("not found"), std::string::npos);
    // A fault inside a file is reported with the full path it was found under, which shows which
    // search path supplied it.
    EXPECT_NE(logs.lines()[1].find(dir / "shared/bad.plist"), std::string::npos);
}

TEST(Plist, WriterOutputReadsBackTheSame) {
    // Picks values that are easily lost in XML: markup characters in a text and in a key, a
    // carriage return that parsers turn into a newline, a control character XML 1.0 does not
    // allow, a text of blanks only, and an infinite number.
    const Value original(ValueMap{
        {"text", "a <b> & \"c\" \t\n\r end \x01"},
        {"blank", "   "},
        {"key <&>", true},
        {"whole", 1234567},
        {"negative", -3},
        {"real", 0.1},
        {"big", 1e300},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"list", ValueVector{false, ValueVector{}, ValueMap{}, "x"}},
    });
    const std::string written = bk::writePlist(original);
    // Besides the round trip, the text itself is checked: integers stay integers, and 0.1 is
    // written briefly without a tail of rounding digits.
    EXPECT_NE(written.find("<integer>1234567</integer>"), std::string::npos);
    EXPECT_NE(written.find("<real>0.1</real>"), std::string::npos);
    EXPECT_EQ(bk::parsePlist(written, "written.plist"), original);
}
