/*
 * Checks that MessageFile turns each platform message into one line of JSON in a file and also
 * tells it to the log, and that trouble with the file does not silence the log. A fixture gives
 * each test its own file path and collects the log lines through a sink. Messages pass from send
 * to both places, stamped in the file with the frame that a callback returns. The sink has to be
 * set before a MessageFile is built, because a file that cannot be opened is reported at
 * construction.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "MessageFile.h"
#include "bk/Log.h"

namespace bk::host {
namespace {

class MessageLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        bk::setLogSink([this](const std::string& line) { logged_.push_back(line); });
        // The test's name and the process id make the path unique, so tests running at the same
        // time in separate processes do not write to one file: process 4242 gets
        // bk_messages_AppendsToAnExistingFile_4242.jsonl.
        path_ = std::filesystem::temp_directory_path() /
                ("bk_messages_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "_" + std::to_string(::getpid()) + ".jsonl");
        // MessageFile appends, so a file left by an earlier run with the same id would add lines
        // to the ones expected.
        std::filesystem::remove(path_);
    }
    void TearDown() override {
        // The sink captures this; left in place, a later log line would write into a destroyed
        // fixture.
        bk::setLogSink({});
        std::filesystem::remove(path_);
    }

    // Called while the MessageFile is still open, so these checks also require that a line has
    // reached the file by the time send returns.
    std::vector<std::string> fileLines() const {
        std::ifstream in(path_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::filesystem::path path_;
    std::vector<std::string> logged_;
    long frame_ = 0;
};

// The frame is asked for at each send, not once at construction: frame_ changes between the sends
// and the lines carry 812, 813 and 900.
TEST_F(MessageLogTest, WritesOneJsonLinePerMessageWithTheFrame) {
    MessageFile messages([this] { return frame_; }, path_.string());
    ASSERT_TRUE(messages.writesFile());
    frame_ = 812;
    messages.send("popShare", {{"score", "12"}, {"dir", "/tmp/share"}});
    frame_ = 813;
    messages.send("showAd");
    frame_ = 900;
    // Empty parameters differ from none: this line gets "params": {}, while showAd above has no
    // params key at all.
    messages.send("rate", MessageParams{});

    // The popShare parameters were given as score, dir but are expected as dir, score, so the
    // written order does not follow the caller's.
    EXPECT_EQ(fileLines(),
              (std::vector<std::string>{R"({"frame": 812, "message": "popShare", "params": )"
                                        R"({"dir": "/tmp/share", "score": "12"}})",
                                        R"({"frame": 813, "message": "showAd"})",
                                        R"({"frame": 900, "message": "rate", "params": {}})"}));
    EXPECT_EQ(logged_,
              (std::vector<std::string>{R"(message popShare {"dir": "/tmp/share", "score": "12"})",
                                        "message showAd", "message rate {}"}));
}

TEST_F(MessageLogTest, AppendsToAnExistingFile) {
    { std::ofstream(path_) << "{\"frame\": 1, \"message\": \"old\"}\n"; }
    // The stream that wrote the old line was a temporary and is already closed, so that line is on
    // disk before the file is opened again.
    MessageFile messages([] { return 5L; }, path_.string());
    messages.send("new");
    EXPECT_EQ(fileLines(), (std::vector<std::string>{R"({"frame": 1, "message": "old"})",
                                                     R"({"frame": 5, "message": "new"})"}));
}

TEST_F(MessageLogTest, EscapesTextsSoEachLineIsValidJson) {
    const bk::PlatformMessage message{"say \"hi\"",
                                      MessageParams{{"quote\"key", "back\\slash"},
                                                    {"lines", "a\nb\tc"},
                                                    {"ctrl", std::string("\x01", 1)},
                                                    {"utf8", "\xe4\xbd\xa0\xe5\xa5\xbd"},
                                                    {"broken", "\xff\xfe"}}};
    const std::string line = MessageFile::formatLine(3, message);
    // A raw line break inside a value would split one message over two lines and break every
    // reader that goes line by line.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find(R"("message": "say \"hi\"")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("quote\"key": "back\\slash")"), std::string::npos) << line;
    EXPECT_NE(line.find("\"utf8\": \"\xe4\xbd\xa0\xe5\xa5\xbd\""), std::string::npos) << line;

    // With its default arguments parse throws on bad UTF-8 or a raw control character, so getting
    // past this call is itself a check on the "broken" and "ctrl" values.
    const auto parsed = nlohmann::json::parse(line);  // invalid UTF-8 was replaced, not kept
    EXPECT_EQ(parsed["frame"], 3);
    EXPECT_EQ(parsed["message"], "say \"hi\"");
    EXPECT_EQ(parsed["params"]["quote\"key"], "back\\slash");
    EXPECT_EQ(parsed["params"]["lines"], "a\nb\tc");
    EXPECT_EQ(parsed["params"]["ctrl"], "\x01");
    EXPECT_EQ(parsed["params"]["utf8"], "\xe4\xbd\xa0\xe5\xa5\xbd");
}

TEST_F(MessageLogTest, WithoutAFileMessagesStillReachTheLog) {
    MessageFile messages([] { return 0L; });
    EXPECT_FALSE(messages.writesFile());
    messages.send("popShare", {{"score", "1"}});
    EXPECT_EQ(logged_, (std::vector<std::string>{R"(message popShare {"score": "1"})"}));
}

TEST_F(MessageLogTest, UnwritableFileIsLoggedOnceAndMessagesStillLogged) {
    MessageFile messages([] { return 0L; }, "/nonexistent/dir/m.jsonl");
    EXPECT_FALSE(messages.writesFile());
    // Nothing was sent yet: the one line comes from the constructor.
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_NE(logged_[0].find("/nonexistent/dir/m.jsonl"), std::string::npos);
    messages.send("showAd");
    EXPECT_EQ(logged_.back(), "message showAd");
}

// /dev/full opens normally but refuses each write with ENOSPC, so the failure shows at the first
// send and not at construction. The expected log gives the order: showAd is logged, then the
// failed write is told, then rate is logged with no second complaint.
TEST_F(MessageLogTest, AFailedWriteIsToldOnceAndKeptForTheHost) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    MessageFile messages([] { return 0L; }, "/dev/full");
    EXPECT_TRUE(messages.writesFile());
    EXPECT_TRUE(messages.writeFailure().empty());
    messages.send("showAd");
    messages.send("rate");
    EXPECT_FALSE(messages.writesFile());
    // The reason is still the first error's text after the second send.
    EXPECT_EQ(messages.writeFailure(), std::strerror(ENOSPC));
    EXPECT_EQ(logged_, (std::vector<std::string>{"message showAd",
                                                 "messages: writing /dev/full failed (" +
                                                     messages.writeFailure() +
                                                     "); later messages only go to the log",
                                                 "message rate"}));
}

}  // namespace
}  // namespace bk::host
