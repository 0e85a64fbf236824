/*
 * Tests the text form of a recorded touch run in both directions, and the player that deals its
 * events out by frame. Most parsing tests use strings in memory with a made-up script name, which
 * the error text must begin with; the round trip goes through a real file, from the writer to the
 * reader. A parse gives either events or an error: each malformed script here must leave the event
 * list empty. The player tests ask for rising frames on one player, because it keeps its place
 * between calls.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "OutputFile.h"
#include "TouchScript.h"

namespace bk::host {
namespace {

using Kind = TouchEvent::Kind;

TouchEvent touch(long frame, Kind kind, int id, float x, float y) {
    return {frame, kind, id, x, y};
}
// Background, foreground and quit lines carry no touch, so the id and coordinates are zero here,
// to match what the parser gives for them.
TouchEvent app(long frame, Kind kind) {
    return {frame, kind, 0, 0.0f, 0.0f};
}

// Unique per test and process: ctest runs tests in parallel processes.
// A writer as the host makes one: the file opened as a checked output, or why not.
TouchScriptWriter writerFor(const std::string& path) {
    // The reason travels into the writer along with the file, so a failed open still yields a
    // writer that can be asked about it.
    std::string why;
    FILE* file = openOutput(path, OutputMode::Replace, why);
    return TouchScriptWriter(path, file, why);
}

// Call this only from a running test: current_test_info() is null outside one.
std::filesystem::path tempFile(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("bk_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "_" + std::to_string(::getpid()) + "_" + name);
}

TEST(TouchScript, ParsesEveryKindWithCommentsAndBlankLines) {
    // The lines mix leading spaces, tabs, a CRLF ending and a comment with no space after its
    // hash. Frames 0, 3 and 20 occur twice, so equal frames must be accepted and keep their order.
    const char* text =
        "# a recorded run\n"
        "\n"
        "0 down 0 160 240   # finger on the centre\n"
        "  0   down\t1 10.5 -2.25\r\n"
        "3 move 0 1e2 240.125\n"
        "3 up 0 100 240\n"
        "4 cancel 1 10.5 -2.25\n"
        "   \t \n"
        "10 background\n"
        "20 foreground #back\n"
        "20 quit";  // no newline at the end
    auto result = parseTouchScript(text, "run.txt");
    ASSERT_TRUE(result.ok()) << result.error;
    // 1e2 must come out as 100. The fractions (10.5, -2.25, 240.125) are exact in binary, so exact
    // comparison is fair.
    const std::vector<TouchEvent> expected = {touch(0, Kind::Down, 0, 160, 240),
                                              touch(0, Kind::Down, 1, 10.5f, -2.25f),
                                              touch(3, Kind::Move, 0, 100, 240.125f),
                                              touch(3, Kind::Up, 0, 100, 240),
                                              touch(4, Kind::Cancel, 1, 10.5f, -2.25f),
                                              app(10, Kind::Background),
                                              app(20, Kind::Foreground),
                                              app(20, Kind::Quit)};
    EXPECT_EQ(result.events, expected);
}

TEST(TouchScript, AByteOrderMarkIsSkipped) {
    // One text starts with a comment and the other with an event: a mark left in place would hide
    // the hash of the first and spoil the frame number of the second.
    const std::string plain = "# taps\n0 down 0 160 240\n2 up 0 160 240\n";
    for (const std::string& text : {plain, std::string("0 down 0 160 240\n2 up 0 160 240\n")}) {
        auto withMark = parseTouchScript("\xEF\xBB\xBF" + text, "s");
        ASSERT_TRUE(withMark.ok()) << withMark.error;
        EXPECT_EQ(withMark.events, parseTouchScript(text, "s").events);
    }
    // Only at the very start: elsewhere it is a stray word, reported as one.
    auto later = parseTouchScript(
        "0 quit\n\xEF\xBB\xBF"
        "1 quit\n",
        "s");
    // rfind with position 0 is a starts-with test. The literal above is split after the mark
    // because a hex escape swallows every hex digit that follows, here the 1 of the frame.
    EXPECT_EQ(later.error.rfind("s:2: bad frame", 0), 0u) << later.error;
}

TEST(TouchScript, EmptyAndCommentOnlyScriptsHaveNoEvents) {
    for (const char* text : {"", "\n\n", "# nothing\n   # more\n"}) {
        auto result = parseTouchScript(text, "x");
        EXPECT_TRUE(result.ok()) << result.error;
        EXPECT_TRUE(result.events.empty());
    }
}

TEST(TouchScript, ErrorsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"0 down 0 1 2\n\n# c\nfive down 0 1 2\n", "s.txt:4: bad frame 'five'"},
        {"-1 down 0 1 2\n", "s.txt:1: bad frame '-1'"},
        {"1.5 quit\n", "s.txt:1: bad frame '1.5'"},
        {"99999999999999999999999 quit\n", "s.txt:1: bad frame"},
        {"7\n", "s.txt:1: frame 7 has no event"},
        {"0 tap 0 1 2\n", "s.txt:1: unknown event 'tap'"},
        {"0 DOWN 0 1 2\n", "s.txt:1: unknown event 'DOWN'"},
        {"0 down 0 1\n", "s.txt:1: down needs ID X Y"},
        {"0 move\n", "s.txt:1: move needs ID X Y"},
        {"0 down 0 1 2 3\n", "s.txt:1: unexpected '3'"},
        {"0 quit now\n", "s.txt:1: unexpected 'now'"},
        {"0 down -1 1 2\n", "s.txt:1: bad touch id '-1'"},
        {"0 down a 1 2\n", "s.txt:1: bad touch id 'a'"},
        {"0 down 0 x 2\n", "s.txt:1: bad coordinate 'x'"},
        {"0 down 0 1 nan\n", "s.txt:1: bad coordinate 'nan'"},
        {"0 down 0 inf 1\n", "s.txt:1: bad coordinate 'inf'"},
        {"0 down 0 1e99 1\n", "s.txt:1: coordinate '1e99' is out of range"},
        {"0 down 0 1 1e308\n", "s.txt:1: coordinate '1e308' is out of range"},
        {"0 down 0 -1e39 1\n", "s.txt:1: coordinate '-1e39' is out of range"},
        {"0 down 0 1,5 1\n", "s.txt:1: bad coordinate '1,5'"},
        {"5 down 0 1 2\n5 up 0 1 2\n4 quit\n", "s.txt:3: frame 4 comes after frame 5"},
    };
    for (const auto& c : cases) {
        auto result = parseTouchScript(c.text, "s.txt");
        EXPECT_FALSE(result.ok()) << c.text;
        // Holds for the last case too, where two good lines come before the bad one.
        EXPECT_TRUE(result.events.empty());
        EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << c.text << "-> " << result.error;
    }
}

TEST(TouchScript, ErrorTextStaysPrintableAndShort) {
    // The frame word is 202 bytes long, so a message below 120 has to shorten it. The explicit
    // length 2 takes exactly the two unprintable bytes.
    const std::string text = "0 " + std::string("\x01\xff", 2) + std::string(200, 'z') + "\n";
    auto result = parseTouchScript(text, "s");
    ASSERT_FALSE(result.ok());
    EXPECT_LT(result.error.size(), 120u);
    // Where char is signed, 0xff is negative and fails the lower bound; where it is unsigned, it
    // fails the upper one.
    for (char c : result.error) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
}

TEST(TouchScript, MissingFileIsAnError) {
    auto result = readTouchScript("/nonexistent/dir/script.txt");
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error.rfind("/nonexistent/dir/script.txt: cannot read", 0), 0u)
        << result.error;
}

TEST(TouchScript, WrittenScriptReadsBackToTheSameEvents) {
    // 0.1 and 1/3 have no exact binary form, so they survive only if enough digits are written.
    // The smallest normal float and 3.4e38 try both ends of the range. Frames must not fall, or
    // the reader would refuse the script.
    const std::vector<TouchEvent> events = {
        touch(0, Kind::Down, 0, 160.0f, 240.0f),
        touch(0, Kind::Down, 7, 0.1f, 1.0f / 3.0f),
        touch(1, Kind::Move, 0, -12.345678f, 479.99997f),
        touch(1, Kind::Move, 7, std::numeric_limits<float>::min(), 3.4e38f),
        touch(2, Kind::Up, 0, 1e-7f, 123456.79f),
        touch(2, Kind::Cancel, 7, 0.0f, -0.0f),
        app(50, Kind::Background),
        app(51, Kind::Foreground),
        app(1000000, Kind::Quit),
    };
    const auto path = tempFile("round_trip.txt");
    {
        // The block ends the writer's life before the file is read, so the result doesn't depend
        // on when the writer flushes.
        TouchScriptWriter writer = writerFor(path.string());
        ASSERT_TRUE(writer.ok());
        for (const auto& e : events) writer.write(e);
    }
    auto result = readTouchScript(path.string());
    ASSERT_TRUE(result.ok()) << result.error;
    // Must stop the test on a mismatch, since the loop indexes both lists.
    ASSERT_EQ(result.events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(result.events[i], events[i]) << formatTouchEvent(events[i]);
        // Bit-exact, not just equal within a tolerance.
        EXPECT_EQ(std::signbit(result.events[i].y), std::signbit(events[i].y));
    }
    std::filesystem::remove(path);
}

TEST(TouchScript, FormatIsTheDocumentedLine) {
    EXPECT_EQ(formatTouchEvent(touch(12, Kind::Down, 0, 160, 240)), "12 down 0 160 240");
    EXPECT_EQ(formatTouchEvent(touch(15, Kind::Move, 3, 170.5f, 0.25f)), "15 move 3 170.5 0.25");
    EXPECT_EQ(formatTouchEvent(app(300, Kind::Background)), "300 background");
    EXPECT_EQ(formatTouchEvent(app(600, Kind::Quit)), "600 quit");
}

TEST(TouchScript, WriterToUnwritablePathIsNotOk) {
    TouchScriptWriter writer = writerFor("/nonexistent/dir/out.txt");
    EXPECT_FALSE(writer.opened());
    EXPECT_FALSE(writer.ok());
    writer.write(app(0, Kind::Quit));  // harmless
}

TEST(TouchScript, WriterOnAFullDiskSaysWhy) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TouchScriptWriter writer = writerFor("/dev/full");
    // /dev/full opens normally and refuses each write with ENOSPC, so opened() stays true while
    // ok() turns false. A write left in a buffer would not have failed yet, so ok() must already
    // reflect the device's answer.
    EXPECT_TRUE(writer.opened());
    writer.write(app(0, Kind::Quit));
    EXPECT_FALSE(writer.ok());
    EXPECT_EQ(writer.failure(), std::strerror(ENOSPC));
}

TEST(TouchScriptPlayer, HandsOutEachFramesEventsInOrderOnce) {
    const std::vector<TouchEvent> events = {
        touch(2, Kind::Down, 0, 1, 1), touch(2, Kind::Down, 1, 2, 2), touch(2, Kind::Move, 0, 3, 3),
        touch(5, Kind::Up, 0, 3, 3), app(9, Kind::Quit)};
    TouchScriptPlayer player(events);
    EXPECT_TRUE(player.eventsFor(0).empty());
    EXPECT_TRUE(player.eventsFor(1).empty());
    EXPECT_EQ(player.eventsFor(2), (std::vector<TouchEvent>{events[0], events[1], events[2]}));
    EXPECT_TRUE(player.eventsFor(2).empty());  // already handed out
    EXPECT_TRUE(player.eventsFor(3).empty());
    // Frames 5 and 9 still wait; an empty answer for one frame doesn't mean the end.
    EXPECT_FALSE(player.finished());
    // A skipped frame's events arrive late rather than never.
    EXPECT_EQ(player.eventsFor(7), (std::vector<TouchEvent>{events[3]}));
    EXPECT_EQ(player.eventsFor(9), (std::vector<TouchEvent>{events[4]}));
    EXPECT_TRUE(player.finished());
    EXPECT_TRUE(player.eventsFor(10).empty());
}

// A player made without a script has nothing left to give from the start.
TEST(TouchScriptPlayer, EmptyPlayerIsFinished) {
    TouchScriptPlayer player;
    EXPECT_TRUE(player.finished());
    EXPECT_TRUE(player.eventsFor(0).empty());
}

}  // namespace
}  // namespace bk::host
