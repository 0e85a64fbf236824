// The app's half of the platform messages on the desktop, with fake services: what is kept,
// copied or opened, and the note that says so; a picture kept whole and never over another.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <vector>

#include "DesktopServices.h"
#include "MessageLog.h"
#include "PlatformAnswers.h"
#include "support/Processes.h"
#include "support/files_test_util.h"

namespace bk::host {
namespace {

// Stands in for the desktop's services: each one records its argument and then answers with fail.
// The lambdas capture this, so a Fakes must outlive the PlatformAnswers built from its services.
struct Fakes {
    std::vector<std::string> kept, copied, opened;
    std::string fail;  // what every service answers; "" works
    PlatformServices services() {
        // The comma operator records first and then yields fail as the result, so a failing
        // service still counts as having been called.
        return {[this](const std::string& p) { return kept.push_back(p), fail; },
                [this](const std::string& t) { return copied.push_back(t), fail; },
                [this](const std::string& a) { return opened.push_back(a), fail; }};
    }
};

// Empty parameters become no parameters, so message("popRate") carries nullopt rather than an
// empty map.
bk::PlatformMessage message(const std::string& name, bk::MessageParams params = {}) {
    return {name, params.empty() ? std::nullopt : std::optional<bk::MessageParams>(params)};
}

TEST(PlatformAnswers, EachMessageIsAnsweredWithWhatTheHostHas) {
    const std::string data = "/data/brakkel/";
    // One of the four links survives: openFacebook is not a web address, popRank has a space in
    // it, and moreApps is left out although its address has the same form as popRate's.
    const Links links = parseLinks(R"({"popRate": "https://example.org/rate",
        "openFacebook": "file:///etc/passwd", "popRank": "https://example.org/rank x",
        "moreApps": "https://example.org/more"})");
    EXPECT_EQ(links, (Links{{"popRate", "https://example.org/rate"}}));
    // failing makes the fake services answer with an error; a note of nullopt means the player is
    // told nothing.
    struct Case {
        bk::PlatformMessage sent;
        bool failing;
        std::optional<Note> note;
    };
    const std::vector<Case> cases = {
        {message("popShare", {{"dir", data + "share.jpg"}, {"score", "7"}}), false,
         Note::PictureKept},
        {message("popShare", {{"dir", data + "share.jpg"}, {"score", "7"}}), true,
         Note::PictureNotKept},
        {message("popShare", {{"dir", "/etc/passwd"}, {"score", "7"}}), false, Note::NotAvailable},
        {message("popShare", {{"word", "I sailed 12 rounds"}}), false, Note::Copied},
        {message("popShare", {{"word", "I sailed 12 rounds"}}), true, Note::NotCopied},
        {message("popRate"), false, Note::Opened},
        {message("popRate"), true, Note::NotOpened},
        {message("moreApps"), false, std::nullopt},            // the window session's games picker
        {message("openFacebook"), false, Note::NotAvailable},  // its address was refused
        {message("popRank"), false, Note::NotAvailable},
        {message("showFullScreenAds"), false, std::nullopt},
        {message("popWindow"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.name + (c.failing ? " (failing)" : ""));
        // Fresh fakes for each case, so the count of calls below belongs to this message alone.
        Fakes fakes;
        fakes.fail = c.failing ? "no room" : "";
        PlatformAnswers answers(fakes.services(), links, data);
        EXPECT_EQ(answers.answer(c.sent), c.note);
        // A message that a service handles must use exactly one service once, even when it fails:
        // the failing popShare expects PictureNotKept with a count of 1. NotAvailable or no note
        // means no service was touched, which is what keeps /etc/passwd from being copied.
        const std::size_t used = fakes.kept.size() + fakes.copied.size() + fakes.opened.size();
        const bool serviced = c.note && *c.note != Note::NotAvailable;
        EXPECT_EQ(used, serviced ? 1u : 0u);
        // These loops run over what was recorded, so they check nothing when a service was not
        // used; the count above covers that.
        for (const std::string& kept : fakes.kept) EXPECT_EQ(kept, data + "share.jpg");
        for (const std::string& text : fakes.copied) EXPECT_EQ(text, "I sailed 12 rounds");
        for (const std::string& address : fakes.opened)
            EXPECT_EQ(address, "https://example.org/rate");
    }
    EXPECT_EQ(noteText(Note::PictureKept, "en"), "Picture saved to Pictures");
    EXPECT_EQ(noteText(Note::Copied, "en"), "Copied to the clipboard");
    EXPECT_EQ(noteText(Note::NotAvailable, "en"), "Not available in this version");
    // Checks only that the Chinese text is a different one, so rewording it does not break the
    // test.
    EXPECT_NE(noteText(Note::NotAvailable, "zh-Hans"), noteText(Note::NotAvailable, "en"));
    EXPECT_TRUE(parseLinks("not json").empty());
}

TEST(PlatformAnswers, APictureIsKeptWholeUnderANewName) {
    bk::testing::TempDir dir;
    std::filesystem::create_directory(dir / "Pictures");
    const std::string picture(50000, 'j');
    bk::testing::writeFile(dir / "share.jpg", picture);
    // The time is fixed so that both copies want the same name and the second has to find another.
    const std::time_t when = 1798000000;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(keepPictureIn(dir / "Pictures", dir / "share.jpg", when), "");
    const std::vector<std::string> kept = bk::testing::listFolder(dir / "Pictures");
    ASSERT_EQ(kept.size(), 2u);  // the second beside the first, never over it
    for (const std::string& name : kept) {
        // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
        // rest of the name open.
        EXPECT_EQ(name.rfind("Brakkel 20", 0), 0u) << name;
        EXPECT_EQ(bk::testing::readFile(dir / ("Pictures/" + name)), picture);
    }
    // A missing folder is reported as an error text.
    EXPECT_NE(keepPictureIn(dir / "nowhere", dir / "share.jpg", when), "");

    // A full disk: a failure, and no short copy left.
    std::filesystem::create_directory(dir / "Full");
    // The limit on file size plays the full disk: with 1000 bytes allowed, the picture of 50000
    // fails partway. The old limits are saved because this changes the whole test process.
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error that the copy can report.
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit drops. A process without privileges cannot raise its hard limit again,
    // so lowering that one would make the restore below fail.
    const rlimit small{1000, before.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and the limit put back before anything is checked, so the test's own
    // output is not held to 1000 bytes. The limit goes back before the signal's handling, so no
    // write can meet the default action while the limit is small.
    const std::string why = keepPictureIn(dir / "Full", dir / "share.jpg", when);
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldSignal);
    EXPECT_NE(why, "");
    EXPECT_TRUE(bk::testing::listFolder(dir / "Full").empty());
}

// A copy cut short by the end of the process (here the file-size limit's signal, as a kill would)
// never stands under a picture's name: it is written beside it and moved into place whole.
TEST(PlatformAnswers, APictureCutShortIsNeverKeptUnderItsName) {
    bk::testing::TempDir dir;
    std::filesystem::create_directory(dir / "Pictures");
    bk::testing::writeFile(dir / "share.jpg", std::string(50000, 'j'));
    // The signal is meant to kill the process doing the copy, so the copy runs in a child and the
    // parent looks at what is left.
    const bk::testing::Finished done = bk::testing::runInChild(
        [&] {
            // The hard limit may drop here too, as the child ends without needing it back.
            const rlimit small{1000, 1000};
            // An ignored signal stays ignored across a fork, so the default action is set
            // explicitly. If the setup fails, 126 comes back as a normal exit, and the first
            // assertion below stops the test and shows that code.
            if (::signal(SIGXFSZ, SIG_DFL) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &small) != 0)
                return 126;
            keepPictureIn(dir / "Pictures", dir / "share.jpg", 1798000000);
            return 0;
        },
        {std::chrono::seconds(20), 0});
    // A normal exit means the copy finished or the setup failed, and then the folder would prove
    // nothing. For a child ended by a signal, code holds the signal's number.
    ASSERT_FALSE(done.exited) << "the copy was not cut short: " << done.code;
    ASSERT_EQ(done.code, SIGXFSZ);
    // An unfinished file may remain under another name, since a killed process cannot tidy up;
    // what must not exist is one ending in .jpg.
    for (const std::string& name : bk::testing::listFolder(dir / "Pictures"))
        EXPECT_NE(name.substr(name.size() - 4), ".jpg") << name << " is a short picture";
}

// share.jpg is the game's own file: a link in its place is never followed, wherever it points.
TEST(PlatformAnswers, ALinkAtTheSharedPictureIsNotFollowed) {
    bk::testing::TempDir dir;
    std::filesystem::create_directory(dir / "Pictures");
    // The link's target exists and can be read, so a refusal can only come from the link itself
    // and not from a missing file.
    bk::testing::writeFile(dir / "elsewhere.jpg", "not the game's picture");
    ASSERT_EQ(::symlink((dir / "elsewhere.jpg").c_str(), (dir / "share.jpg").c_str()), 0);
    const std::string why = keepPictureIn(dir / "Pictures", dir / "share.jpg", 1798000000);
    // The reason is checked as well as the failure, so an unrelated error does not pass for the
    // refusal.
    EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
    EXPECT_TRUE(bk::testing::listFolder(dir / "Pictures").empty());
}

TEST(PlatformAnswers, OnlyTheWritableFoldersSharePictureIsOffered) {
    auto share = [](const std::string& dir) {
        return bk::PlatformMessage{"popShare", bk::MessageParams{{"dir", dir}, {"score", "3"}}};
    };
    // The folder may be given with or without its closing slash; both give the same picture.
    EXPECT_EQ(bk::host::sharedPictureOf(share("/data/share.jpg"), "/data"), "/data/share.jpg");
    EXPECT_EQ(bk::host::sharedPictureOf(share("/data/share.jpg"), "/data/"), "/data/share.jpg");
    EXPECT_FALSE(bk::host::sharedPictureOf(share("/data/settings.json"), "/data"));
    EXPECT_FALSE(bk::host::sharedPictureOf(share("/content/publish/ws.ttf"), "/data"));
    // This path starts with the folder and ends in share.jpg, yet leads out of it through "..", so
    // matching the two ends alone would not be enough.
    EXPECT_FALSE(bk::host::sharedPictureOf(share("/data/../etc/share.jpg"), "/data"));
    EXPECT_FALSE(bk::host::sharedPictureOf(share("/data/share.jpg"), ""));
    // The main game's text share carries no picture.
    EXPECT_FALSE(bk::host::sharedPictureOf({"popShare", bk::MessageParams{{"word", "I sailed 12"}}},
                                           "/data"));
    // A share can arrive with no parameters at all, so their presence has to be checked before dir
    // is looked up.
    EXPECT_FALSE(bk::host::sharedPictureOf({"popShare", std::nullopt}, "/data"));
    EXPECT_FALSE(bk::host::sharedPictureOf({"popWindow", std::nullopt}, "/data"));
}

// Joins PlatformAnswers to a real MessageLog through answerWith, and checks that the notes and the
// callbacks both work from the same sends. The lambdas hold references to used, notes and answers,
// so these are declared ahead of the sends that fill them.
TEST(PlatformAnswers, EachShareIsAnsweredOnceAndTheDesktopsAnswersStillCome) {
    std::vector<std::string> used;
    std::vector<bk::host::Note> notes;
    bk::host::PlatformServices services;
    // An empty result stands for success, hence the notes PictureKept and Copied below.
    services.keepPicture = [&](const std::string& p) { return used.push_back("keep " + p), ""; };
    services.copyText = [&](const std::string& t) { return used.push_back("copy " + t), ""; };
    services.openAddress = [&](const std::string& a) { return used.push_back("open " + a), ""; };
    bk::host::MessageLog messages([] { return 7L; });
    // The links are empty, so popRate has no address to open: it gives NotAvailable and leaves no
    // "open" entry in used.
    messages.setAnswer(bk::host::answerWith(bk::host::PlatformAnswers(services, {}, "/data"),
                                            [&](bk::host::Note note) { notes.push_back(note); }));
    int answers = 0;
    messages.registerCallback("test", "callBackFromNative", nullptr,
                              [&](const auto&) { ++answers; });
    messages.send("popShare", {{"dir", "/data/share.jpg"}, {"score", "9"}});
    messages.send("popShare", {{"word", "hello"}});
    messages.send("popWindow");
    messages.send("popRate");
    // Four messages lead to two service calls, three notes and one callback; popWindow adds no
    // note.
    EXPECT_EQ(used, (std::vector<std::string>{"keep /data/share.jpg", "copy hello"}));
    EXPECT_EQ(notes,
              (std::vector<bk::host::Note>{bk::host::Note::PictureKept, bk::host::Note::Copied,
                                           bk::host::Note::NotAvailable}));
    EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace bk::host
