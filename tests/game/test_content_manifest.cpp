// Every content file the game code loads, found through the game's own search paths and
// opened the way the engine opens it. Add a row to kManifest whenever the code names a new file;
// EveryFileNamedInTheCodeIsInTheManifest fails until you do.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GameScenes.h"
#include "GamesPicker.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/NodeGraph.h"
#include "bk/Plist.h"
#include "shared/ZefHelper.h"
#include "support/Stage.h"

namespace {

// Selects the branch of the switch in IsFoundAndOpensAsTheCodeUsesIt. Music and Effect share
// checkSound(), which loads the first as a Mix_Music and the second as a Mix_Chunk.
enum class Kind { Picture, NodeGraph, Music, Effect, Font, Plist };

// One row of the manifest. The setters below return the row itself, so they can be chained onto
// the temporary that file() returns; the row is then copied into its list before that temporary
// ends. Timelines and tags are read by checkNodeGraph() and the pixel sizes by checkPicture(), so
// setting them on a row of another kind checks nothing.
struct ContentFile {
    std::string name;
    Kind kind = Kind::Picture;
    // Also the first part of the row's test name and of its identity: endNode.ccbi is listed under
    // three scenes, and that makes three separate rows rather than duplicates.
    std::string scene = "main";           // whose search paths find it
    bool localised = false;               // loaded through convertToLocalFile: a "_cn" variant too
    std::vector<std::string> timelines;   // run by name
    // {50, 3} means the child tagged 50 of the root, then the child tagged 3 of that node. Each
    // path starts again at the root.
    std::vector<std::vector<int>> tags;   // paths of getChildByTag from the root
    // Zero means the size is free. checkPicture() looks at the width alone to decide whether to
    // compare both, so set the two together through pixels().
    int pixelWidth = 0, pixelHeight = 0;  // when the code depends on the exact size

    ContentFile& local() {
        localised = true;
        return *this;
    }
    ContentFile& withTimelines(std::vector<std::string> names) {
        timelines = std::move(names);
        return *this;
    }
    ContentFile& withTags(std::vector<std::vector<int>> paths) {
        tags = std::move(paths);
        return *this;
    }
    ContentFile& pixels(int w, int h) {
        pixelWidth = w;
        pixelHeight = h;
        return *this;
    }
};

// The scene stays "main" unless the caller overwrites it, as the lists for the other scenes do.
ContentFile file(const std::string& name, Kind kind) {
    ContentFile entry;
    entry.name = name;
    entry.kind = kind;
    return entry;
}

std::vector<ContentFile> ships() {
    std::vector<ContentFile> rows;
    for (const char* name :
         {"bk_ship.ccbi", "bk_ship_00_01.ccbi", "bk_ship_01.ccbi", "bk_ship_01_01.ccbi",
          "bk_ship_02.ccbi", "bk_ship_02_01.ccbi", "bk_ship_03.ccbi", "bk_ship_03_01.ccbi",
          "bk_ship_04.ccbi", "bk_ship_04_01.ccbi"}) {
        // Each ship must have both timelines; a graph with just one of them fails its row.
        rows.push_back(file(name, Kind::NodeGraph).withTimelines({"go", "stop"}));
    }
    return rows;
}

// The one-dot scene, found through its own folder "pellix" ahead of "publish".
std::vector<ContentFile> pellixFiles() {
    std::vector<ContentFile> rows = {
        file("pelx_bg.png", Kind::Picture),
        file("pelx_logo.png", Kind::Picture),
        file("pelx_taptostart.png", Kind::Picture).local(),
        file("pelx_yellow_dot.png", Kind::Picture),
        file("pelx_yellow_dot_tail.png", Kind::Picture),
        file("pelx_score.png", Kind::Picture),
        file("pelx_button_stop.png", Kind::Picture),
        file("pelx_bule_dot.png", Kind::Picture),
        file("pelx_combo_bg.png", Kind::Picture),
        file("pelx_mark_cross.png", Kind::Picture),
        file("pelx_mark_ring.png", Kind::Picture),
        file("pelx_mark_bar.png", Kind::Picture),
        file("pelx_stop_bg.png", Kind::Picture),
        file("pelx_button_line.png", Kind::Picture),
        file("pelx_button_music.png", Kind::Picture),
        file("pelx_button_sound.png", Kind::Picture),
        file("pelx_button_replay.png", Kind::Picture),
        file("pelx_button_play.png", Kind::Picture),
        file("pelx_word_bestscore.png", Kind::Picture).local(),
        file("pelx_yellow_dot_halo.ccbi", Kind::NodeGraph).withTimelines({"halo"}),
        file("pelx_word_guide.ccbi", Kind::NodeGraph).local(),
        file("endNode.ccbi", Kind::NodeGraph)
            .local()
            .withTags({{5}, {6}, {9}, {50, 3}, {50, 4}, {50, 5}, {50, 6}}),
        file("ab_par.plist", Kind::Plist),
        file("p_bomb.plist", Kind::Plist),
        file("bestscore.plist", Kind::Plist),
        file("hit_green.mp3", Kind::Effect),
        file("hit_blue_01.mp3", Kind::Effect),
        file("hit_blue_02.mp3", Kind::Effect),
        file("hit_red.mp3", Kind::Effect),
        file("codefont.ttf", Kind::Font),
        file("codefontbold.ttf", Kind::Font),
        file("yh.ttf", Kind::Font),
    };
    // These names can't come from a counter: number 03 carries a suffix and there is no 22 in the
    // list.
    for (const char* mode :
         {"pelx_mode_01.ccbi", "pelx_mode_02.ccbi", "pelx_mode_03_rotate.ccbi", "pelx_mode_04.ccbi",
          "pelx_mode_05.ccbi", "pelx_mode_06.ccbi", "pelx_mode_07.ccbi",        "pelx_mode_08.ccbi",
          "pelx_mode_09.ccbi", "pelx_mode_10.ccbi", "pelx_mode_11.ccbi",        "pelx_mode_12.ccbi",
          "pelx_mode_13.ccbi", "pelx_mode_14.ccbi", "pelx_mode_15.ccbi",        "pelx_mode_16.ccbi",
          "pelx_mode_17.ccbi", "pelx_mode_18.ccbi", "pelx_mode_19.ccbi",        "pelx_mode_20.ccbi",
          "pelx_mode_21.ccbi", "pelx_mode_23.ccbi", "pelx_mode_24.ccbi",        "pelx_mode_25.ccbi",
          "pelx_mode_26.ccbi", "pelx_mode_27.ccbi", "pelx_mode_28.ccbi"}) {
        rows.push_back(file(mode, Kind::NodeGraph));
    }
    // Runs after both the fixed list and the mode loop, so that it reaches every row. A row added
    // below this line would keep the scene "main" and be looked up through the wrong search paths.
    for (ContentFile& row : rows) row.scene = "pellix";
    return rows;
}

// The shipyard names its ship pictures "bk_shop_ship0%d.png" with the ship's number, 1 to 10.
std::vector<ContentFile> shipyardShipImages() {
    std::vector<ContentFile> rows;
    // The 0 is fixed text and not padding, so ship 1 gives bk_shop_ship01.png and ship 10 gives
    // bk_shop_ship010.png.
    for (int n = 1; n <= 10; ++n) {
        rows.push_back(file("bk_shop_ship0" + std::to_string(n) + ".png", Kind::Picture));
    }
    return rows;
}

// The circle-avoiding scene's files, found through its own search paths.
ContentFile drimbleFile(const std::string& name, Kind kind) {
    // Sets the scene at creation, so the list below needs no pass over its rows afterwards.
    ContentFile entry = file(name, kind);
    entry.scene = "drimble";
    return entry;
}

std::vector<ContentFile> drimbleFiles() {
    return {
        drimbleFile("bk.plist", Kind::Plist),
        drimbleFile("dm_bg_02.png", Kind::Picture),
        drimbleFile("dm_bg_01_1.png", Kind::Picture),
        drimbleFile("dm_bg_01_2.png", Kind::Picture),
        drimbleFile("dm_pointline.png", Kind::Picture),
        drimbleFile("dm_word_score.png", Kind::Picture).local(),
        drimbleFile("dm_word_tap_to_start.png", Kind::Picture).local(),
        drimbleFile("dm_button_stop.png", Kind::Picture),
        drimbleFile("dm_layer_bg.png", Kind::Picture),
        drimbleFile("dm_button_music.png", Kind::Picture),
        drimbleFile("dm_button_sound.png", Kind::Picture),
        drimbleFile("dm_button_small_replay.png", Kind::Picture),
        drimbleFile("dm_button_play.png", Kind::Picture),
        drimbleFile("dm_smoke.ccbi", Kind::NodeGraph),
        drimbleFile("dm_circles.ccbi", Kind::NodeGraph),
        drimbleFile("endNode.ccbi", Kind::NodeGraph)
            .local()
            .withTags({{11}, {14}, {15}, {50, 3}, {50, 4}, {50, 5}, {50, 6}}),
        drimbleFile("bg_bottom_par.plist", Kind::Plist),
        drimbleFile("point.plist", Kind::Plist),
        drimbleFile("p_bomb.plist", Kind::Plist),
        drimbleFile("robotaurci.ttf", Kind::Font),
        drimbleFile("running.mp3", Kind::Effect),
        drimbleFile("boom.mp3", Kind::Effect),
    };
}

// The obstacle patterns of the rounds; those without "noA" in their name play their timeline.
std::vector<ContentFile> patterns() {
    std::vector<ContentFile> rows;
    for (const char* name : {"test_m_01.ccbi", "test_m_02.ccbi", "test_m_03.ccbi", "test_m_04.ccbi",
                             "test_m_01_gold.ccbi", "test_m_03_gold.ccbi", "test_m_04_gold.ccbi",
                             "test_m_05_noA.ccbi", "test_m_05_noA_gold.ccbi", "test_m_06_noA.ccbi",
                             "test_m_07_noA_hori.ccbi", "test_m_08_noA.ccbi", "test_m_09_noA.ccbi",
                             "test_m_010_noA.ccbi", "test_m_012_noA.ccbi", "test_m_013_noA.ccbi"}) {
        ContentFile row = file(name, Kind::NodeGraph);
        // The name decides the check: test_m_03_gold.ccbi must have "Default Timeline", while
        // test_m_05_noA_gold.ccbi is loaded without asking for a timeline. A new pattern file
        // needs "noA" in its name if it has none.
        if (std::string(name).find("noA") == std::string::npos)
            row.withTimelines({"Default Timeline"});
        rows.push_back(row);
    }
    return rows;
}

// Names the row in failure messages instead of a byte dump.
void PrintTo(const ContentFile& entry, std::ostream* os) {
    *os << entry.scene << ":" << entry.name;
}

// One place for every file name the code loads, by scene.
std::vector<ContentFile> manifest() {
    // The order of the rows must be the same on every call. testName() builds its own copy and
    // looks rows up by the index that the test framework took from another call.
    std::vector<ContentFile> rows = {
        // Main game: title, head-up display, globe.
        file("bk_logo_bg.png", Kind::Picture),
        file("bk_logo.png", Kind::Picture).local(),
        file("bk_button_shipyard.png", Kind::Picture).local(),
        file("bk_button_setting.png", Kind::Picture).local(),
        file("bk_button_moregame.png", Kind::Picture).local(),
        file("bk_button_facebook.png", Kind::Picture),
        file("bk_button_stop.png", Kind::Picture),
        file("bk_ui_heart.png", Kind::Picture),
        file("bk_ui_coin.png", Kind::Picture),
        file("bk_earth.png", Kind::Picture),
        file("bk_earth_land.png", Kind::Picture),
        file("bk_guide.png", Kind::Picture),
        // The game tells a pattern's coins from its obstacles by this size (17.5 x 17 points).
        file("bk_coin.png", Kind::Picture).pixels(35, 34),
        file("bk_bg_change.ccbi", Kind::NodeGraph),
        file("bk_sunmoon.ccbi", Kind::NodeGraph),
        file("bk_earthmove.ccbi", Kind::NodeGraph),
        file("bk_earthmove01.ccbi", Kind::NodeGraph),
        file("bk_earth_shadow.ccbi", Kind::NodeGraph),
        file("bk_genera.ccbi", Kind::NodeGraph).withTimelines({"Default Timeline"}),
        file("bk_captain.ccbi", Kind::NodeGraph),
        file("bgm.mp3", Kind::Music),
        file("start.mp3", Kind::Effect),
        file("sailing.mp3", Kind::Effect),
        file("ws.ttf", Kind::Font),
        file("yh.ttf", Kind::Font),
        file("Strings.plist", Kind::Plist),
        // Main game: rounds, collisions and scoring.
        file("bk_earth_box.ccbi", Kind::NodeGraph).withTimelines({"down"}),
        file("bk_boom.ccbi", Kind::NodeGraph),
        file("bk_shipboom.ccbi", Kind::NodeGraph),
        file("coin.mp3", Kind::Effect),
        file("drop.mp3", Kind::Effect),
        file("drop_water.mp3", Kind::Effect),
        file("boom.mp3", Kind::Effect),
        // Main game: game over and the pause menu.
        file("endNode.ccbi", Kind::NodeGraph)
            .local()
            .withTags({{2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {67}, {68}}),
        file("bk_pause_menu.ccbi", Kind::NodeGraph),
        file("fail.mp3", Kind::Effect),
        // Shipyard and its dialog.
        file("shop.ccbi", Kind::NodeGraph).withTags({{66}, {77}, {11}, {5}, {4}, {3}}),
        file("shopCell.ccbi", Kind::NodeGraph).withTags({{1}, {2}, {3}, {30}, {31}}),
        file("bk_shop_logo_cn.png", Kind::Picture),
        file("bk_shop_draw.png", Kind::Picture),
        file("bk_ui_window.png", Kind::Picture),
        file("bk_ui_yes.png", Kind::Picture),
        file("bk_ui_no.png", Kind::Picture),
    };
    // The host's games picker, opened from the main game's title.
    for (const std::string& name : bk::host::gamesPickerFiles())
        rows.push_back(file(name, Kind::Picture));
    // The helper lists arrive with their scenes already set, so their rows are copied in
    // unchanged.
    for (ContentFile& ship : ships()) rows.push_back(ship);
    for (ContentFile& pattern : patterns()) rows.push_back(pattern);
    for (ContentFile& row : pellixFiles()) rows.push_back(row);
    for (ContentFile& image : shipyardShipImages()) rows.push_back(image);
    for (ContentFile& entry : drimbleFiles()) rows.push_back(entry);
    // Line-following scene.
    for (const char* name : {"other/TouchPad.png", "other/player_green_dot.png", "Icon-40.png"}) {
        // file() gives the scene "main", so the row just added is corrected through back(). The
        // folder is part of the name here, because that is how the name is looked up.
        rows.push_back(file(name, Kind::Picture));
        rows.back().scene = "tundrel";
    }
    // The numbers have no leading zero: other/path0.png up to other/path23.png, 24 rows.
    for (int n = 0; n <= 23; ++n) {
        rows.push_back(file("other/path" + std::to_string(n) + ".png", Kind::Picture));
        rows.back().scene = "tundrel";
    }
    return rows;
}

// The search paths of the game's start-up (AppDelegate) for a first scene.
void useStartUpSearchPaths(bk::FileUtils& files, const std::string& scene) {
    // Shared by the fixture and the table tests, so both resolve a name in the same way.
    // BK_CONTENT_DIR comes from the build.
    files.setDefaultRoot(BK_CONTENT_DIR);
    useContentSearchPaths(files, scene);
}

// Google Test wants names that are unique and made of letters, digits and underscores. The row
// main:bk_coin.png becomes main_bk_coin_png, and other/path0.png of the scene tundrel becomes
// tundrel_other_path0_png.
std::string testName(const ::testing::TestParamInfo<ContentFile>& info) {
    std::string name = info.param.scene + "_" + info.param.name;
    for (char& c : name) {
        // The cast matters where char is signed: std::isalnum is undefined for negative values
        // other than EOF.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    // A row listed twice would stop the whole test binary; FilesAreListedOnce names it instead.
    // Made once: every one of the hundreds of test processes names every row at start.
    static const std::vector<ContentFile> rows = manifest();
    // Looks only at the rows before this one, so the first of two equal rows keeps the plain name
    // and the later one gets its index added, for example _40 for the row at index 40.
    for (std::size_t i = 0; i < info.index; ++i) {
        if (rows[i].scene == info.param.scene && rows[i].name == info.param.name) {
            return name + "_" + std::to_string(info.index);
        }
    }
    return name;
}

// A file that can't be opened gives an empty vector and no error. checkMp3Frames() then answers
// "only 0 frames", so the sound check still fails.
std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Walks the MPEG audio frames from the first to the end of the file; an empty string when every
// byte belongs to a layer III frame (after an optional ID3v2 tag, before an optional ID3v1 tag).
std::string checkMp3Frames(const std::vector<unsigned char>& d) {
    // Bit rates in kbit/s for layer III, indexed by the four rate bits of the header. The first
    // table serves MPEG-1, the second MPEG-2 and 2.5. Index 15 has no entry, so it must be refused
    // before the lookup.
    static const int kRatesV1[15] = {0,   32,  40,  48,  56,  64,  80, 96,
                                     112, 128, 160, 192, 224, 256, 320};
    static const int kRatesV2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    // The row is the header's two version bits: 0 is MPEG-2.5, 1 is reserved, 2 is MPEG-2 and 3 is
    // MPEG-1. The zeros of the reserved row would be divided by if that version got past the check
    // below.
    static const int kSampleRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    std::size_t p = 0;
    if (d.size() >= 10 && d[0] == 'I' && d[1] == 'D' && d[2] == '3') {
        // An ID3v2 size holds seven bits in each of its four bytes and leaves out the tag's own
        // 10-byte header. Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the first frame is
        // expected at byte 267.
        p = 10 + ((std::size_t{d[6]} << 21) | (std::size_t{d[7]} << 14) | (std::size_t{d[8]} << 7) |
                  d[9]);
    }
    std::size_t end = d.size();
    // An ID3v1 tag is the last 128 bytes of a file and starts with "TAG". It is cut off here
    // because the walk would otherwise stop at it as a missing frame header.
    if (end >= 128 && d[end - 128] == 'T' && d[end - 127] == 'A' && d[end - 126] == 'G') end -= 128;
    int frames = 0;
    while (p < end) {
        // The length is tested first, so the four header bytes can be read without passing the
        // end. A frame starts with eleven set bits: all of the first byte and the top three of the
        // second. Up to three stray bytes after the last frame are reported here too.
        if (p + 4 > end || d[p] != 0xFF || (d[p + 1] & 0xE0) != 0xE0) {
            return "no frame header at byte " + std::to_string(p) + " after " +
                   std::to_string(frames) + " frames";
        }
        // With a second byte of 0xFB the version bits are 3 (MPEG-1) and the layer bits are 1,
        // which stands for layer III. The lowest bit, the checksum flag, is not looked at.
        const int version = (d[p + 1] >> 3) & 3, layer = (d[p + 1] >> 1) & 3;
        const int rateIndex = d[p + 2] >> 4, srIndex = (d[p + 2] >> 2) & 3;
        const int padding = (d[p + 2] >> 1) & 1;
        // This also protects the arithmetic below. Rate index 0 has no fixed bit rate and would
        // give a length of zero, so the walk would not move on; index 15 and sample rate index 3
        // lie outside the tables.
        if (version == 1 || layer != 1 || rateIndex == 0 || rateIndex == 15 || srIndex == 3) {
            return "not a layer III frame at byte " + std::to_string(p);
        }
        const int bitRate = (version == 3 ? kRatesV1 : kRatesV2)[rateIndex] * 1000;
        const int sampleRate = kSampleRates[version][srIndex];
        // A frame holds 1152 samples in MPEG-1 and 576 in the other versions; divided by 8 bits
        // that gives the factors 144 and 72. At 128 kbit/s and 44100 Hz, 144 * 128000 / 44100
        // rounds down to 417 bytes, or 418 with padding. The rounding down is part of the format.
        p += static_cast<std::size_t>((version == 3 ? 144 : 72) * bitRate / sampleRate + padding);
        ++frames;
    }
    // The loop ends once p reaches or passes the end, so a difference here means it went past: the
    // last frame was cut short, or the ID3v2 size is larger than the file.
    if (p != end) return "the last frame runs past the end of the file";
    if (frames < 2) return "only " + std::to_string(frames) + " frames";
    return {};
}

// Code points of a UTF-8 text; -1 for a broken sequence.
std::vector<long> codePoints(const std::string& s) {
    std::vector<long> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of the sequence through its leading ones: 110 means 2
        // bytes, 1110 means 3 and 11110 means 4. A stray continuation byte (10...) matches none of
        // these and gets 0.
        const std::size_t len = c < 0x80         ? 1
                                : (c >> 5) == 6  ? 2
                                : (c >> 4) == 14 ? 3
                                : (c >> 3) == 30 ? 4
                                                 : 0;
        // Moves on by a single byte after a bad lead byte or a sequence cut off by the end, so the
        // valid text that follows is still read.
        if (len == 0 || i + len > s.size()) {
            out.push_back(-1);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte, and each further byte adds six. For E4
        // B8 AD the lead byte gives 4, then 4 << 6 | 0x38 is 0x138, and 0x138 << 6 | 0x2D is
        // 0x4E2D.
        long cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Characters of `text` the font has no glyph for (line breaks and tabs are not drawn).
std::string missingGlyphs(TTF_Font* font, const std::string& text) {
    // Stays empty when the font covers the whole text, so callers compare the result with "".
    // Otherwise it lists each missing character by its code, such as " U+4E2D", once for every
    // time it occurs.
    std::string missing;
    for (long cp : codePoints(text)) {
        if (cp == '\n' || cp == '\r' || cp == '\t') continue;
        // The sign is tested before the cast: a broken sequence comes in as -1 and counts as
        // missing without the font being asked for a meaningless code.
        if (cp < 0 || !TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp))) {
            char hex[16];
            std::snprintf(hex, sizeof hex, " U+%04lX", cp);
            missing += hex;
        }
    }
    return missing;
}

// Can be called by each test that needs fonts; TTF_Init runs only when the library is not up yet.
bool startTtf() {
    return TTF_WasInit() || TTF_Init() == 0;
}

// SDL_mixer on the dummy driver, so a test never makes a sound; closed again at the end.
class HeadlessMixer {
public:
    // Starts SDL audio, then the MP3 decoder, then the device, and stops at the first step that
    // fails, keeping that step's message in error_. A flag is set only after its step has worked.
    // The driver variable is set first because SDL reads it while audio starts, and the 1 replaces
    // a value already in the environment.
    HeadlessMixer() {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error_ = SDL_GetError();
            return;
        }
        audio_ = true;
        // Mix_Init returns the set of decoders that are ready, so the MP3 bit is what has to be
        // tested.
        if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
            error_ = Mix_GetError();
            return;
        }
        mp3_ = true;
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            error_ = Mix_GetError();
            return;
        }
        open_ = true;
    }
    // Undoes the steps in reverse order, and just those whose flag is set, so a mixer that failed
    // halfway cleans up correctly.
    ~HeadlessMixer() {
        if (open_) Mix_CloseAudio();
        if (mp3_) Mix_Quit();
        if (audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // A copy would carry the same flags, and its destructor would close the audio a second time.
    HeadlessMixer(const HeadlessMixer&) = delete;
    HeadlessMixer& operator=(const HeadlessMixer&) = delete;
    bool isOpen() const { return open_; }
    const std::string& error() const { return error_; }

private:
    bool audio_ = false, mp3_ = false, open_ = false;
    std::string error_;
};

// Google Test builds a new fixture for each row, so every row gets its own stage, log and search
// paths. The check functions return void because the ASSERT macros need that. A failed ASSERT
// leaves only the check it is in, and the test then goes on with the row's next name.
class ContentManifest : public ::testing::TestWithParam<ContentFile> {
protected:
    ContentManifest() { useStartUpSearchPaths(files(), GetParam().scene); }
    // The body runs before the member stage is destroyed, so the helper is taken down while the
    // stage still exists.
    ~ContentManifest() override { ZefHelper::destroyInstance(); }

    bk::FileUtils& files() { return stage.director().files(); }

    // The name as the code passes it and, for localised files, the Chinese variant the game
    // asks for on a Chinese device.
    std::vector<std::string> namesOf(const ContentFile& entry) {
        std::vector<std::string> names = {entry.name};
        if (entry.localised) {
            bk::Device& device = stage.director().device();
            // The language is changed just for the one conversion call and then put back, so the
            // checks that follow run with the device as it was.
            const std::string language = device.language;
            device.language = "zh-Hans";
            names.push_back(ZefHelper::convertToLocalFile(entry.name));
            device.language = language;
        }
        return names;
    }

    void checkPicture(const ContentFile& entry, const std::string& path) {
        SDL_Surface* picture = IMG_Load(path.c_str());
        ASSERT_NE(picture, nullptr) << "does not decode: " << IMG_GetError();
        EXPECT_GT(picture->w, 0);
        EXPECT_GT(picture->h, 0);
        if (entry.pixelWidth > 0) {
            EXPECT_EQ(picture->w, entry.pixelWidth);
            EXPECT_EQ(picture->h, entry.pixelHeight);
        }
        SDL_FreeSurface(picture);
    }

    // Takes the name rather than the resolved path, so the loader has to find the file itself, as
    // it does in the game. The log is cleared first so that the lines tested below come from this
    // load alone.
    void checkNodeGraph(const ContentFile& entry, const std::string& name) {
        stage.clearLog();
        bk::Ref<bk::Node> owner = bk::Node::create();
        bk::Ref<bk::Node> root = bk::loadNodeGraph(name, owner.get());
        // A picture, font or particle file it names that is missing or broken logs too.
        EXPECT_THAT(stage.logLines(), ::testing::IsEmpty());
        ASSERT_NE(root, nullptr);
        bk::AnimationManager* anim = bk::animationManagerOf(root.get());
        ASSERT_NE(anim, nullptr);
        // The failure message prints the timelines the graph does have, which shows a renamed one
        // at once.
        for (const std::string& timeline : entry.timelines) {
            EXPECT_TRUE(anim->hasSequence(timeline))
                << "no timeline \"" << timeline
                << "\"; it has: " << ::testing::PrintToString(anim->getSequenceNames());
        }
        for (const std::vector<int>& path : entry.tags) {
            const bk::Node* node = root.get();
            std::string walked = "root";
            for (int tag : path) {
                // The tag is added before the lookup, so the message ends with the tag that was
                // not found: "root > 50 > 4" means that 50 exists but has no child 4. The break
                // keeps the null node from being searched further.
                walked += " > " + std::to_string(tag);
                node = node->getChildByTag(tag);
                if (!node) break;
            }
            EXPECT_NE(node, nullptr) << "no node at tags " << walked;
        }
    }

    void checkSound(const ContentFile& entry, const std::string& path) {
        const std::vector<unsigned char> bytes = readAll(path);
        // The length test comes first because size() - 4 would wrap around for a name shorter than
        // four characters.
        if (entry.name.size() > 4 && entry.name.substr(entry.name.size() - 4) == ".mp3") {
            EXPECT_EQ(checkMp3Frames(bytes), "");
        }
        // Must be open before the loads below, since SDL_mixer converts a chunk to the format of
        // the opened device. It lives until the function ends, after the sound has been freed.
        HeadlessMixer mixer;
        if (!mixer.isOpen()) {
            // Without an audio device only the frame walk above checks the file.
            std::cerr << "[ note ] no audio (" << mixer.error() << "); " << entry.name
                      << " is not decoded\n";
            // Returns without a failure, so a machine with no usable audio still passes the row on
            // the frame walk alone.
            return;
        }
        if (entry.kind == Kind::Music) {
            Mix_Music* music = Mix_LoadMUS(path.c_str());
            ASSERT_NE(music, nullptr) << "does not decode: " << Mix_GetError();
            // The duration is in seconds. SDL_mixer returns a negative number when it can't tell,
            // and that fails here as well.
            EXPECT_GT(Mix_MusicDuration(music), 0.1);
            Mix_FreeMusic(music);
        } else {
            // The final 1 lets SDL_mixer close the opened file itself, whether or not the load
            // works. A chunk is decoded into memory as a whole, so alen is the size of the decoded
            // sound in bytes.
            Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
            ASSERT_NE(chunk, nullptr) << "does not decode: " << Mix_GetError();
            EXPECT_GT(chunk->alen, 0u);
            Mix_FreeChunk(chunk);
        }
    }

    void checkFont(const std::string& path) {
        ASSERT_TRUE(startTtf()) << TTF_GetError();
        TTF_Font* font = TTF_OpenFont(path.c_str(), 20);
        ASSERT_NE(font, nullptr) << "does not open: " << TTF_GetError();
        // One letter shows that the font has a usable character map. StringsAreCoveredByTheirFonts
        // tests ws.ttf and yh.ttf against the real texts.
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, 'A'));
        TTF_CloseFont(font);
    }

    void checkPlist(const std::string& name) {
        stage.clearLog();
        // Read by name through the row's search paths. Both results count: the value must not be
        // null, and the reader must not have logged a complaint.
        const bk::Value plist = bk::readPlistFile(files(), name);
        EXPECT_FALSE(plist.isNull());
        EXPECT_THAT(stage.logLines(), ::testing::IsEmpty());
    }

    bk::test::Stage stage;
};

TEST_P(ContentManifest, IsFoundAndOpensAsTheCodeUsesIt) {
    const ContentFile& entry = GetParam();
    // A localised row goes through everything twice, with the plain name and the Chinese one. The
    // trace adds the current name to each failure message.
    for (const std::string& name : namesOf(entry)) {
        SCOPED_TRACE(name);
        const std::string path = files().fullPathForFilename(name);
        // This ASSERT stands in the test body itself, so a name that isn't found ends the row at
        // once and a later variant is not tried.
        ASSERT_FALSE(path.empty())
            << name << " is not found through the search paths of \"" << entry.scene << "\"";
        // Has no default, so a compiler that warns about unhandled enum values points here when
        // Kind gets a new one.
        switch (entry.kind) {
            case Kind::Picture:
                checkPicture(entry, path);
                break;
            case Kind::NodeGraph:
                checkNodeGraph(entry, name);
                break;
            case Kind::Music:
            case Kind::Effect:
                checkSound(entry, path);
                break;
            case Kind::Font:
                checkFont(path);
                break;
            case Kind::Plist:
                checkPlist(name);
                break;
        }
    }
}

// Makes one test per row, such as
// Game/ContentManifest.IsFoundAndOpensAsTheCodeUsesIt/main_bk_coin_png, which can be picked out
// with a filter.
INSTANTIATE_TEST_SUITE_P(Game, ContentManifest, ::testing::ValuesIn(manifest()), testName);

TEST(ContentManifestTable, FilesAreListedOnce) {
    std::set<std::string> seen, twice;
    for (const ContentFile& entry : manifest()) {
        // The key includes the scene, so yh.ttf may stand under both main and pellix. The second
        // part of insert()'s result is false when the key was already there.
        if (!seen.insert(entry.scene + "/" + entry.name).second) twice.insert(entry.name);
    }
    EXPECT_THAT(twice, ::testing::IsEmpty());
}

// Names built at run time (the "_cn" variants) are covered by the rows' flags instead. Files the
// game writes rather than loads (the screenshot it shares) are no content.
TEST(ContentManifestTable, EveryFileNamedInTheCodeIsInTheManifest) {
    std::set<std::string> listed = {"share.jpg"};
    // Names are collected without their scene: a file listed for one scene counts as listed
    // wherever the code names it.
    for (const ContentFile& entry : manifest()) listed.insert(entry.name);
    // Matches a whole string literal that ends in a content extension; group 1 is the name without
    // its quotes. A format such as "bk_shop_ship0%d.png" does not match, because % is not among
    // the allowed characters, so such names need rows made by hand. The custom raw string
    // delimiter is needed because the pattern itself contains a bracket followed by a quote.
    const std::regex literal(R"re("([A-Za-z0-9_./-]+\.(png|jpg|ccbi|plist|mp3|wav|ogg|ttf))")re");
    std::set<std::string> missing;
    for (const auto& item :
         std::filesystem::recursive_directory_iterator(BK_SOURCE_DIR "/Classes")) {
        if (!item.is_regular_file()) continue;
        std::ifstream in(item.path());
        std::stringstream text;
        text << in.rdbuf();
        // Kept in a variable because the regex iterators point into this string for the whole
        // loop. The text is searched as it is, so names in source comments count as well.
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), literal), end; it != end; ++it) {
            const std::string name = (*it)[1];
            if (!listed.count(name))
                missing.insert(name + " (" + item.path().filename().string() + ")");
        }
    }
    EXPECT_THAT(missing, ::testing::IsEmpty()) << "add these to manifest()";
}

// Every text the game can show is drawn by its font: the English keys in ws.ttf, the
// Chinese translations in yh.ttf.
TEST(ContentManifestTable, StringsAreCoveredByTheirFonts) {
    bk::test::Stage stage;
    bk::FileUtils& files = stage.director().files();
    useStartUpSearchPaths(files, "main");
    const bk::Value strings = bk::readPlistFile(files, "Strings.plist");
    const bk::ValueVector& list = strings["translations"].asArray();
    // Without this an empty or renamed list would pass, since the loop below would have nothing to
    // check.
    ASSERT_FALSE(list.empty());

    ASSERT_TRUE(startTtf()) << TTF_GetError();
    // The size of 20 has no effect on the result: whether a glyph exists depends on the character
    // alone.
    TTF_Font* latin = TTF_OpenFont(files.fullPathForFilename("ws.ttf").c_str(), 20);
    TTF_Font* chinese = TTF_OpenFont(files.fullPathForFilename("yh.ttf").c_str(), 20);
    ASSERT_NE(latin, nullptr);
    ASSERT_NE(chinese, nullptr);
    for (const bk::Value& element : list) {
        // The English text is itself the key, so it is the key that has to be covered by ws.ttf.
        const std::string key = element["key"].asString();
        EXPECT_FALSE(key.empty());
        EXPECT_EQ(missingGlyphs(latin, key), "") << "ws.ttf lacks glyphs of \"" << key << "\"";
        // Both Chinese scripts are drawn with yh.ttf, so that one font must hold the simplified
        // and the traditional characters.
        for (const char* code : {"zh-Hans", "zh-Hant"}) {
            const std::string zh = element["translations"][code].asString();
            EXPECT_FALSE(zh.empty()) << "no " << code << " text for \"" << key << "\"";
            EXPECT_EQ(missingGlyphs(chinese, zh), "") << "yh.ttf lacks glyphs of \"" << zh << "\"";
        }
    }
    TTF_CloseFont(latin);
    TTF_CloseFont(chinese);
}

// Each traditional Chinese picture (hant/F/...) stands in for a simplified one of the same name
// and size, and a traditional device's search paths find it first.
TEST(ContentManifestTable, TraditionalPicturesStandInForTheSimplifiedOnes) {
    const std::filesystem::path hant = std::filesystem::path(BK_CONTENT_DIR) / "hant";
    int pictures = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(hant)) {
        if (item.path().extension() != ".png") continue;
        ++pictures;
        // For hant/F/x.png this is F/x.png. Its first part, F, selects the scene below, and the
        // same relative path under the content root is the simplified picture.
        const std::filesystem::path rel = std::filesystem::relative(item.path(), hant);
        SCOPED_TRACE(rel.string());
        const std::string folder = rel.begin()->string();
        const std::filesystem::path simplified = std::filesystem::path(BK_CONTENT_DIR) / rel;
        SDL_Surface* a = IMG_Load(item.path().c_str());
        SDL_Surface* b = IMG_Load(simplified.c_str());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr) << "no simplified picture " << simplified;
        EXPECT_EQ(a->w, b->w);
        EXPECT_EQ(a->h, b->h);
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);

        // A new stage for each picture, so the language and search paths set for one folder don't
        // carry over to the next.
        bk::test::Stage stage;
        stage.director().device().language = "zh-Hant";
        // A folder that is no scene of its own is searched with the paths of "main".
        useStartUpSearchPaths(stage.director().files(),
                              findGameScene(folder) ? folder : std::string("main"));
        // Only the bare file name is looked up, so it is the order of the search paths that has to
        // pick the traditional copy. Comparing as paths rather than strings ignores doubled
        // separators.
        EXPECT_EQ(std::filesystem::path(
                      stage.director().files().fullPathForFilename(rel.filename().string())),
                  item.path());
    }
    // Fails when the folder holds no PNG files, where the loop would otherwise pass without
    // comparing a single picture.
    EXPECT_GT(pictures, 0);
}

// A pattern's child is a coin exactly when it is 17.5 x 17 points, so no other picture may have
// the coin's size: an obstacle drawn with it would be collected instead.
TEST(ContentManifestTable, OnlyTheCoinHasTheCoinSize) {
    std::vector<std::string> coinSized;
    for (const auto& item : std::filesystem::recursive_directory_iterator(BK_CONTENT_DIR)) {
        // Every file called bk_coin.png is left out, in whichever folder it lies.
        if (item.path().extension() != ".png" || item.path().filename() == "bk_coin.png") continue;
        SDL_Surface* picture = IMG_Load(item.path().c_str());
        if (!picture) continue;  // decoding is checked by the manifest rows
        // 35 x 34 pixels at two pixels per point is the 17.5 x 17 points of the coin. Both sides
        // must match, so a picture that shares just one of them is allowed.
        if (picture->w == 35 && picture->h == 34) coinSized.push_back(item.path().string());
        SDL_FreeSurface(picture);
    }
    EXPECT_THAT(coinSized, ::testing::IsEmpty());
}

TEST(ContentManifestTable, Mp3FrameWalkRefusesDamagedFiles) {
    // Two 64 kbit/s MPEG-1 frames at 44.1 kHz: 208 bytes each (no padding).
    std::vector<unsigned char> good(416, 0);
    // 0xFF 0xFB starts an MPEG-1 layer III frame. In 0x50 the rate index is 5, which is 64 kbit/s,
    // the sample rate index is 0 and padding is off: 144 * 64000 / 44100 rounds down to 208, so
    // the second header belongs at byte 208.
    for (std::size_t at : {std::size_t{0}, std::size_t{208}}) {
        good[at] = 0xFF;
        good[at + 1] = 0xFB;
        good[at + 2] = 0x50;
    }
    EXPECT_EQ(checkMp3Frames(good), "");
    // At 406 bytes both headers are still in place, but the second frame would end at 416, so the
    // walk stops past the end.
    std::vector<unsigned char> cut(good.begin(), good.end() - 10);
    EXPECT_THAT(checkMp3Frames(cut), ::testing::HasSubstr("past the end"));
    // Eight bytes are too few for the ID3 test, and 'R' is not 0xFF, so the walk fails at byte 0.
    std::vector<unsigned char> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    EXPECT_THAT(checkMp3Frames(wav), ::testing::HasSubstr("no frame header"));
}

}  // namespace
