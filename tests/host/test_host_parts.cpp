// The host's decisions that need no window: content folder, window size, touch ids, shots,
// background and foreground, and the scene registry.
#include <gtest/gtest.h>

#include "ContentFolder.h"
#include "FingerIds.h"
#include "GlDriverWarmUp.h"
#include "Lifecycle.h"
#include "MessageLog.h"
#include "OutputFile.h"
#include "PointerTouches.h"
#include "SceneRegistry.h"
#include "ShotPlan.h"
#include "WindowSize.h"
#include "support/files_test_util.h"

namespace bk::host {
namespace {

using bk::testing::TempDir;

TEST(HostContentDir, OverrideThenBesideTheExecutableThenTheBuild) {
    TempDir dir;
    std::filesystem::create_directories(dir / "override");
    std::filesystem::create_directories(dir / "bin/content");
    std::filesystem::create_directories(dir / "built");
    // Kept in a variable because findContentDir takes a plain pointer, and the text must outlive
    // the call.
    const std::string overridden = dir / "override";

    // All three folders exist at this point, so the result shows the order of preference. It ends
    // in a slash although the argument did not.
    EXPECT_EQ(findContentDir(overridden.c_str(), dir / "bin", dir / "built"), dir / "override/");
    // The folder of the executable may come with a slash, as here, or without one, and the result
    // has no doubled slash.
    EXPECT_EQ(findContentDir(nullptr, dir / "bin/", dir / "built"), dir / "bin/content/");
    std::filesystem::create_directories(dir / "prefix/bin");
    std::filesystem::create_directories(dir / "prefix/share/brakkel/content");
    // This bin has no content folder of its own, so the installed layout beside it is tried. The
    // ".." stays in the path, which is compared as text.
    EXPECT_EQ(findContentDir(nullptr, dir / "prefix/bin/", dir / "built"),
              dir / "prefix/bin/../share/brakkel/content/");
    // An empty override counts as none, and "elsewhere" does not exist, which leaves the build's
    // folder.
    EXPECT_EQ(findContentDir("", dir / "elsewhere", dir / "built"), dir / "built/");
    // An override that is no folder is passed over, and nothing found is "".
    const std::string missing = dir / "missing";
    EXPECT_EQ(findContentDir(missing.c_str(), "", dir / "built"), dir / "built/");
    EXPECT_EQ(findContentDir(missing.c_str(), "", dir / "nothing"), "");
}

// The GL driver loaded ahead is Mesa's only when one file serves every Mesa driver name: a
// software driver of its own would be loaded for nothing on a machine with a GPU.
TEST(HostGlDriverWarmUp, MesasSharedDriverFileOnly) {
    TempDir dir;
    bk::testing::writeFile(dir / "lib/dri/swrast_dri.so", "driver");
    // A hard link gives one file two names, which is what the check looks for; "alone" holds the
    // software driver under a single name and must not be picked.
    std::filesystem::create_hard_link(dir / "lib/dri/swrast_dri.so", dir / "lib/dri/iris_dri.so");
    bk::testing::writeFile(dir / "alone/swrast_dri.so", "software driver");
    bk::testing::writeFile(dir / "other/swrast_dri.so", "driver");
    std::filesystem::create_hard_link(dir / "other/swrast_dri.so", dir / "other/radeonsi_dri.so");
    // The EGL library is never created here and is still expected in the answers, so it is listed
    // without a check that it is there.
    const std::string lib = dir / "lib", egl = dir / "lib/libEGL_mesa.so.0";
    // An empty driversPath means the "dri" folder under libDir. A given one replaces it: with
    // "alone" only the library is left, although lib/dri would have qualified. It may also list
    // several folders, parted by colons.
    const struct {
        std::string libDir, driversPath;
        std::vector<std::string> files;
    } cases[] = {
        {"", "", {}},  // no Mesa library: nothing
        {lib, "", {egl, dir / "lib/dri/swrast_dri.so"}},
        {lib, dir / "alone", {egl}},
        {lib, dir / "other" + ":" + (dir / "alone"), {egl, dir / "other/swrast_dri.so"}},
        {lib, dir / "missing", {egl}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glDriverFiles(GlInterface::Egl, c.libDir, c.driversPath), c.files)
            << c.libDir << " " << c.driversPath;
    // Through GLX only the first library differs; the driver file is the same.
    const std::vector<std::string> glx{dir / "lib/libGLX_mesa.so.0", dir / "lib/dri/swrast_dri.so"};
    EXPECT_EQ(glDriverFiles(GlInterface::Glx, lib, ""), glx);
}

TEST(HostWindowSize, DefaultShrinksToTheLargestTwoByThreeThatFits) {
    HostOptions defaults;
    HostOptions given;
    given.width = 1000;
    given.height = 500;
    given.sizeGiven = true;
    struct Case {
        const HostOptions* options;
        int usableW, usableH;
        PixelSize expected;
    };
    // Whole steps of 2 x 3 pixels keep the shape exact: a height of 728 holds 242 steps, giving
    // 484 x 726, and a width of 500 holds 250, giving 500 x 750. More room than needed, as with
    // 1920 x 1080, does not enlarge the default.
    const Case cases[] = {
        {&defaults, 1920, 1080, {640, 960}}, {&defaults, 0, 0, {640, 960}},  // unknown screen
        {&defaults, 1366, 728, {484, 726}},                                  // 726 = 242 * 3
        {&defaults, 500, 2000, {500, 750}},                                  // a narrow screen
        {&defaults, 1920, 960, {640, 960}},                                  // exactly tall enough
        {&given, 800, 600, {1000, 500}},  // --size is taken as it is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseWindowSize(*c.options, c.usableW, c.usableH), c.expected)
            << c.usableW << " x " << c.usableH;
    }
}

TEST(HostPaths, OutputsNeedAFolderThatTakesANewFile) {
    TempDir dir;
    // The only entry made in this folder. The count of 1 at the end therefore shows that checking
    // "new.png" created neither that file nor a lasting probe.
    bk::testing::writeFile(dir / "plain", "x");
    // Gives the reason against a path, so empty text means that it can be written.
    const auto whyNot = [](const std::string& path) {
        return checkOutput(path, OutputKind::Whole, bk::Folder()).why;
    };
    EXPECT_EQ(whyFolderUnwritable(dir.path()), "");
    EXPECT_EQ(whyNot(dir / "new.png"), "");
    EXPECT_EQ(whyNot(dir / "plain"), "");  // written over
    // In turn: a folder itself, a missing folder, a plain file used as a folder, a folder that
    // takes no files, no name at all, and a name ending in a slash.
    for (const std::string& bad :
         {dir.path(), std::string(dir / "missing/new.png"), std::string(dir / "plain/x"),
          std::string("/proc/new.png"), std::string(""), dir / "new/"}) {
        EXPECT_NE(whyNot(bad), "") << bad;
    }
    EXPECT_NE(whyFolderUnwritable(dir / "missing"), "");
    EXPECT_NE(whyFolderUnwritable(dir / "plain"), "");
    EXPECT_NE(whyFolderUnwritable("/proc"), "");
    // The probe leaves nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(HostFingerIds, SlotsAreTheLowestFreeAndReused) {
    FingerIds fingers;
    // The system's finger ids may be any numbers, even negative ones; the game gets small slots
    // counted from 1.
    EXPECT_EQ(fingers.press(9000), 1);
    EXPECT_EQ(fingers.press(-5), 2);
    EXPECT_EQ(fingers.press(9000), 1);  // the same finger again
    EXPECT_EQ(fingers.find(-5), 2);
    // Release returns the slot it frees, so the caller can still send the "up" under the right id.
    EXPECT_EQ(fingers.release(9000), 1);
    EXPECT_EQ(fingers.find(9000), std::nullopt);
    EXPECT_EQ(fingers.release(12345), std::nullopt);  // never went down
    // Slot 1 is free again while 2 is still held, so the new finger gets 1 and not 3.
    EXPECT_EQ(fingers.press(77), 1);
    EXPECT_EQ(fingers.ids(), (std::vector<int>{1, 2}));

    FingerIds full;
    for (int i = 0; i < kMaxFingers; ++i) ASSERT_TRUE(full.press(i).has_value());
    // One finger too many gets no slot, and those already down keep theirs.
    EXPECT_EQ(full.press(kMaxFingers), std::nullopt);
    const int highest = kFirstFingerTouchId + kMaxFingers - 1;
    EXPECT_LT(highest, kLeftKeyTouchId) << "finger ids must not meet the arrow keys' ids";
}

TEST(HostArrowKeys, TouchTheLeftAndRightQuarterAtMidHeight) {
    // A quarter of 320 is 80, three quarters are 240. Half of an odd height is not rounded: 569
    // gives 284.5.
    EXPECT_EQ(arrowKeyPoint(false, {320, 480}), Vec2(80, 240));
    EXPECT_EQ(arrowKeyPoint(true, {320, 569}), Vec2(240, 284.5f));
}

TEST(HostShotPlan, FramesAndTheLastAreOwedOnce) {
    // Two shots share frame 3, one is bound to the last frame, and one asks for a frame that does
    // not come.
    ShotPlan plan({{3, "three.png"},
                   {ShotRequest::kLastFrame, "last.png"},
                   {3, "again.png"},
                   {50, "never.png"}});
    EXPECT_FALSE(plan.due(2, false));
    EXPECT_TRUE(plan.due(3, false));
    // One call hands out all shots of the frame in the order they were asked for, and takes them
    // off the plan, so the same call again gives nothing.
    EXPECT_EQ(plan.take(3, false), (std::vector<std::string>{"three.png", "again.png"}));
    EXPECT_TRUE(plan.take(3, false).empty());
    EXPECT_FALSE(plan.due(9, false));
    // The same frame number is due only once the caller says that it is the last.
    EXPECT_TRUE(plan.due(9, true));
    EXPECT_EQ(plan.take(9, true), (std::vector<std::string>{"last.png"}));
    // What is left over is how a caller learns which pictures were never made.
    ASSERT_EQ(plan.untaken().size(), 1u);
    EXPECT_EQ(plan.untaken()[0].file, "never.png");
}

TEST(HostShotPlan, TheLastFrameCanBeANumberedOneToo) {
    ShotPlan plan({{0, "zero.png"}, {ShotRequest::kLastFrame, "last.png"}});
    // One call settles both kinds, so a run of a single frame owes nothing afterwards.
    EXPECT_EQ(plan.take(0, true), (std::vector<std::string>{"zero.png", "last.png"}));
}

TEST(HostLifecycle, TheWindowBringsBackOnlyWhatItSentAway) {
    using C = Lifecycle::Cause;
    using X = Lifecycle::Change;
    Lifecycle life;
    // Each call answers with the change the caller has to carry out; None means that the game is
    // already in that state.
    EXPECT_EQ(life.foreground(C::Window), X::None);  // already in front
    EXPECT_EQ(life.background(C::Window), X::ToBackground);
    EXPECT_EQ(life.background(C::Window), X::None);  // minimised and unfocused: once
    EXPECT_EQ(life.foreground(C::Window), X::ToForeground);

    // A pause from the keyboard outlasts focus coming and going.
    EXPECT_EQ(life.toggle(), X::ToBackground);
    // The window going away during a keyboard pause changes nothing, not even who began the pause;
    // that is why its return on the next line does not end it.
    EXPECT_EQ(life.background(C::Window), X::None);
    EXPECT_EQ(life.foreground(C::Window), X::None);
    EXPECT_TRUE(life.inBackground());
    EXPECT_EQ(life.toggle(), X::ToForeground);

    // The keyboard also ends a pause the window began, and a script ends anything.
    life.background(C::Window);
    // Toggle goes by the state alone: in the background it brings the game back, whoever sent it
    // there.
    EXPECT_EQ(life.toggle(), X::ToForeground);
    life.background(C::Keyboard);
    EXPECT_EQ(life.foreground(C::Script), X::ToForeground);
}

TEST(HostDrawPolicy, OnlyShotsWhenAskedFor) {
    EXPECT_EQ(drawPolicyFromEnv(nullptr), DrawPolicy::EveryFrame);
    // Only the exact word "shots" among these switches to drawing less; unset and "all" both mean
    // every frame.
    EXPECT_EQ(drawPolicyFromEnv("all"), DrawPolicy::EveryFrame);
    EXPECT_EQ(drawPolicyFromEnv("shots"), DrawPolicy::ShotsOnly);
}

TEST(HostPlatformAnswers, PopWindowIsAnsweredAtOnceWithCallBackFromNative) {
    EXPECT_EQ(desktopReplyTo("popWindow"), std::optional<std::string>("callBackFromNative"));
    EXPECT_EQ(desktopReplyTo("popShare"), std::nullopt);
    EXPECT_EQ(desktopReplyTo("callBackFromNative"), std::nullopt);

    // Swallows the log lines while messages are sent; the empty sink at the end undoes this.
    bk::setLogSink([](const std::string&) {});
    MessageLog messages([] { return 0L; });
    int answers = 0;
    // The reply arrives under its own name, so a listener registers for "callBackFromNative" and
    // not for "popWindow". It carries no parameters.
    messages.registerCallback("g", "callBackFromNative", nullptr,
                              [&](const std::optional<MessageParams>& data) {
                                  EXPECT_FALSE(data.has_value());
                                  ++answers;
                              });
    // A message without a desktop reply calls nobody.
    messages.send("popRank");
    EXPECT_EQ(answers, 0);
    messages.send("popWindow");
    // The answer has come by the time send returns; nothing has to be run in between.
    EXPECT_EQ(answers, 1);
    // Removing the group drops its callback, so the count stays at 1 after the next send.
    messages.removeGroup("g");
    messages.send("popWindow");  // nobody listening: nothing happens
    EXPECT_EQ(answers, 1);
    bk::setLogSink({});
}

TEST(HostSceneRegistry, RegisteredNamesMakeTheirScenes) {
    // The registry is shared by the whole process, so it is emptied before and after, lest scenes
    // from other tests mix with these.
    clearSceneRegistry();
    int made = 0;
    registerScene("pellix", [&made] {
        ++made;
        return Ref<Scene>();  // a game without this scene yet
    });
    registerScene("drimble", [] { return Ref<Scene>(); });
    EXPECT_TRUE(isSceneRegistered("pellix"));
    EXPECT_FALSE(isSceneRegistered("tundrel"));
    // Null is what this factory returns and also what an unknown name gives, so the counter is
    // what proves that the factory ran.
    EXPECT_EQ(createRegisteredScene("pellix"), nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(createRegisteredScene("tundrel"), nullptr);
    // The names come back sorted, not in the order of registration.
    EXPECT_EQ(registeredSceneNames(), (std::vector<std::string>{"drimble", "pellix"}));
    // Registering a null factory takes the name out again.
    registerScene("pellix", nullptr);
    EXPECT_FALSE(isSceneRegistered("pellix"));
    clearSceneRegistry();
    EXPECT_TRUE(registeredSceneNames().empty());
}

}  // namespace
}  // namespace bk::host
