// The shipyard through the brakkel binary: a bought ship is the one the next game sails, and a
// host killed at any moment of a run of purchases leaves a settings file that is whole.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/RunHost.h"
#include "support/files_test_util.h"

#ifdef BK_HOST_BINARY

using bk::testing::Ended;
using bk::testing::Launch;
using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;

namespace {

// Taps at 640 x 960 (design points): the title's shipyard button, the select buttons of the
// first cells, the dialog's buttons and the shipyard's way back.
constexpr const char* kOpenShipyard = "5 down 0 290 450\n7 up 0 290 450\n";
const int kCellY[] = {359, 289, 219, 149};
constexpr int kSelectX = 279;

std::string tap(int frame, int x, int y) {
    return std::to_string(frame) + " down 0 " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(frame + 3) + " up 0 " + std::to_string(x) + " " + std::to_string(y) +
           "\n";
}

// The host on `dir`'s touches and data for `frames` frames, with `extra` arguments.
Launch hostLaunch(const TempDir& dir, int frames, const std::vector<std::string>& extra = {}) {
    Launch launch = bk::testing::hostLaunch(
        {"--headless", "--frames", std::to_string(frames), "--seed", "7", "--data", dir / "data",
         "--input", dir / "touches.txt", "--log", dir / "log.txt"},
        dir / "out.txt");
    launch.args.insert(launch.args.end(), extra.begin(), extra.end());
    launch.env["BRAKKEL_DRAW"] = "shots";  // only the shot frames are drawn
    return launch;
}

struct Shot {
    SDL_Surface* surface = nullptr;
    explicit Shot(const std::string& path) : surface(IMG_Load(path.c_str())) {
        if (surface) {
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(surface);
            surface = rgba;
        }
    }
    ~Shot() {
        if (surface) SDL_FreeSurface(surface);
    }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    uint32_t at(int x, int y) const {
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        uint32_t pixel;
        std::memcpy(&pixel, row + x * 4, 4);
        return pixel;
    }
};

// Pixels that differ inside the box around the ship on the title screen (it floats above the
// globe, under the title's coin balance).
int shipAreaDifference(const Shot& a, const Shot& b) {
    int differ = 0;
    for (int y = 230; y < 360; ++y)
        for (int x = 240; x < 400; ++x) differ += a.at(x, y) != b.at(x, y);
    return differ;
}

}  // namespace

TEST(ShipyardEndToEnd, TheNextGameSailsTheBoughtShip) {
    // Three runs with the same taps: buy ship 1 and confirm; the same, cancelled; ship 1 owned
    // and equipped beforehand, cancelled. Each goes back to the title screen and is shot there.
    const struct {
        const char* name;
        const char* settings;
        int dialogButtonX;
    } runs[] = {
        {"bought", R"({"mKey": 300})", 230},
        {"cancelled", R"({"mKey": 300})", 90},
        {"owned before", R"({"mKey": 50, "sU:1": true, "sIndex": 1})", 90},
    };
    TempDir dirs[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(runs[i].name);
        const TempDir& dir = dirs[i];
        writeFile(dir / "data/settings.json", runs[i].settings);
        writeFile(dir / "touches.txt", std::string(kOpenShipyard) + tap(40, kSelectX, kCellY[1]) +
                                           tap(80, runs[i].dialogButtonX, 110) + tap(120, 34, 439));
        const Ended host =
            bk::testing::run(hostLaunch(dir, 200, {"--shot", "-1:" + (dir / "last.png")}));
        ASSERT_TRUE(host.ok()) << host << "\n" << readFile(dir / "out.txt");
    }
    const auto bought = nlohmann::json::parse(readFile(dirs[0] / "data/settings.json"));
    EXPECT_EQ(bought["mKey"], 50);
    EXPECT_EQ(bought["sU:1"], true);
    EXPECT_EQ(bought["sIndex"], 1);
    const auto cancelled = nlohmann::json::parse(readFile(dirs[1] / "data/settings.json"));
    EXPECT_EQ(cancelled["mKey"], 300);
    EXPECT_FALSE(cancelled.contains("sIndex"));

    Shot boughtShot(dirs[0] / "last.png"), cancelledShot(dirs[1] / "last.png"),
        ownedShot(dirs[2] / "last.png");
    ASSERT_TRUE(boughtShot.surface && cancelledShot.surface && ownedShot.surface);
    EXPECT_GT(shipAreaDifference(boughtShot, cancelledShot), 500);  // not ship 0
    EXPECT_EQ(shipAreaDifference(boughtShot, ownedShot), 0);        // ship 1
}

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the saved settings hold `key`: the run has got that far.
bool waitForKey(bk::testing::Process& host, const TempDir& dir, const std::string& key) {
    return host.waitUntil(
        [&] {
            return readFile(dir / "data/settings.json").find('"' + key + '"') != std::string::npos;
        },
        std::chrono::seconds(30), std::chrono::microseconds(100));
}

}  // namespace

TEST(ShipyardEndToEnd, AHostKilledDuringPurchasesLeavesTheOldOrTheNewThreeKeys) {
    // Ships 1, 2 and 3 bought one after another from 10000 coins, 60 frames apart.
    const int prices[] = {0, 250, 900, 2000};
    std::string script = kOpenShipyard;
    for (int ship = 1; ship <= 3; ++ship) {
        const int frame = 40 + (ship - 1) * 60;
        script += tap(frame, kSelectX, kCellY[ship]) + tap(frame + 30, 230, 110);
    }
    constexpr int kFrames = 230;
    auto prepare = [&](const TempDir& dir) {
        writeFile(dir / "data/settings.json", R"({"mKey": 10000})");
        writeFile(dir / "touches.txt", script);
    };

    // How long one purchase takes to follow the one before, here.
    double cycleSeconds = 0;
    {
        TempDir dir;
        prepare(dir);
        bk::testing::Process host(hostLaunch(dir, kFrames));
        ASSERT_TRUE(host.started()) << host.wait();
        ASSERT_TRUE(waitForKey(host, dir, "sU:1"));
        const auto first = Clock::now();
        ASSERT_TRUE(waitForKey(host, dir, "sU:3"));
        cycleSeconds = std::chrono::duration<double>(Clock::now() - first).count() / 2;
        const Ended ended = host.wait();
        ASSERT_TRUE(ended.ok()) << ended << "\n" << readFile(dir / "out.txt");
        const auto done = nlohmann::json::parse(readFile(dir / "data/settings.json"));
        EXPECT_EQ(done["mKey"], 10000 - 250 - 900 - 2000);
        EXPECT_EQ(done["sIndex"], 3);
    }

    // Each kill waits for a purchase to be saved, then strikes around the moment the next one
    // is due, where a purchase written in parts would show.
    std::set<int> statesSeen;
    const double offsets[] = {-0.2, -0.03, -0.005, 0.005, 0.03, 0.2};
    for (int k = 0; k < 12; ++k) {
        const int after = 1 + k / 6;  // purchases made when the wait ends
        const double delay = cycleSeconds * (1 + offsets[k % 6]);
        SCOPED_TRACE("after purchase " + std::to_string(after) + ", " +
                     std::to_string(delay * 1000) + " ms");
        TempDir dir;
        prepare(dir);
        bk::testing::Process host(hostLaunch(dir, kFrames));
        ASSERT_TRUE(host.started()) << host.wait();
        ASSERT_TRUE(waitForKey(host, dir, "sU:" + std::to_string(after)));
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        host.kill(SIGKILL);
        host.wait();

        // The ships bought so far are a prefix of 1, 2, 3, paid for, the last one equipped.
        const std::string text = readFile(dir / "data/settings.json");
        const auto saved = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(saved.is_discarded()) << text;
        int bought = 0, spent = 0;
        while (bought < 3 && saved.value("sU:" + std::to_string(bought + 1), false)) {
            ++bought;
            spent += prices[bought];
        }
        for (int ship = bought + 1; ship <= 3; ++ship)
            EXPECT_FALSE(saved.value("sU:" + std::to_string(ship), false)) << text;
        EXPECT_EQ(saved.value("mKey", -1), 10000 - spent) << text;
        EXPECT_EQ(saved.value("sIndex", 0), bought) << text;
        statesSeen.insert(bought);
    }
    // Where the kills fell depends on the machine's load, so it is only reported.
    if (statesSeen.size() < 2)
        std::cerr << "[ note ] every kill found the same purchases saved; timing was off\n";
}

#endif
