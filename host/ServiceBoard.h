#pragma once
// The board behind the Rank button while a score service is set: the service's top ten of the
// running scene, all time or this week, the player's own row marked (and below the ten, with
// the rows around it where they fit, when it is not among them), and the player's name, set
// once, typed into a field on the board. While the board asks it says so; when the service
// cannot be reached it shows the runs kept on this device instead. Like the local board it is a
// layer over the running scene, so the run's end and its panel are still there when it closes.
//
//   ServiceBoardSetup setup;
//   setup.link = &link;
//   setup.scene = "main";
//   setup.title = "Brakkel";
//   setup.localRows = boardRows(store.entries(), "main");
//   setup.close = [] { ... };
//   runningScene->addChild(makeServiceBoard(std::move(setup)), kRunBoardZ, kRunBoardTag);
#include <SDL.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "NameEntry.h"
#include "RunBoard.h"
#include "ScoreLink.h"
#include "bk/ControlButton.h"
#include "bk/Label.h"
#include "bk/Scene.h"

namespace bk::host {

struct ServiceBoardSetup {
    std::string language = "en";
    std::function<std::string(const std::string&)> localize;
    ScoreLink* link = nullptr;                 // configured; outlives the board
    std::string scene;                         // the service's name of the running scene
    std::string title;                         // the scene's name as shown
    std::vector<BoardRow> localRows;           // this device's, shown when the service fails
    std::function<std::string(int)> shipName;  // the main game's ship by its index, shown
    std::function<void()> close;               // the way back was tapped
    // The name field takes the keyboard (true) or gives it back; `field` is where it is, in
    // the running scene's design points.
    std::function<void(bool on, Rect field)> textInput;
};

// Children of the board, by tag.
inline constexpr int kServiceBoardAllTimeTag = 2;
inline constexpr int kServiceBoardWeekTag = 3;
inline constexpr int kServiceBoardSetNameTag = 4;
inline constexpr int kServiceBoardNameOkTag = 5;

class ServiceBoard : public ColorLayer {
public:
    explicit ServiceBoard(ServiceBoardSetup setup);
    // Lays the board out for the director's visible size and asks for the first tab.
    void start();

    enum class State { Loading, Service, Local };
    State state() const;
    BoardPeriod period() const { return period_; }
    void showPeriod(BoardPeriod period);

    // A line of the table as shown.
    struct Line {
        std::string rank, name, ship, score;
        bool mine = false;
        bool gap = false;  // the break between the top rows and the player's
    };
    const std::vector<Line>& lines() const { return lines_; }
    const std::string& statusLine() const { return status_; }

    // --- the name ---
    bool offersName() const;
    bool entering() const { return entering_; }
    bool sendingName() const { return sending_; }
    void startEntry();
    void cancelEntry();
    void submitEntry();
    // A window event while the field has the keyboard: true when it was the field's (every
    // keyboard and text event then is).
    bool takeEvent(const SDL_Event& event);
    // The page's text box: its whole text now, and whether Enter or Escape ended it.
    void entryText(const std::string& text);
    const NameField& field() const { return field_; }
    const std::string& entryMessage() const { return message_; }
    // Where the field is, in design points.
    Rect fieldRect() const;

    bool onTouchBegan(Touch*) override { return true; }
    void onExit() override;

private:
    struct Fetched {
        int ask = 0;  // of the latest question; 0: not asked
        std::optional<BoardReply> reply;
    };
    std::string text(const std::string& english) const;
    Ref<LabelTTF> label(const std::string& words, float size, Color3B colour, Vec2 at, Vec2 anchor,
                        Node* parent = nullptr, int z = 1);
    Ref<ControlButton> button(const std::string& words, float size, Size box, Vec2 at, int tag);
    void fetch(BoardPeriod period);
    void answered(const NameReply& reply, const std::string& name);
    void takeKeyboard(bool on);
    void refresh();
    void layTable();
    void layLine(const Line& line, float y);
    Line lineOf(const ServiceBoardRow& row) const;
    float tableBottom() const;

    ServiceBoardSetup setup_;
    std::string font_;
    Size visible_;
    BoardPeriod period_ = BoardPeriod::AllTime;
    Fetched fetched_[2];
    int asks_ = 0;
    std::vector<Line> lines_;
    std::string status_;
    bool entering_ = false, sending_ = false, named_ = false;
    bool refused_ = false;  // the message says why a name was not taken
    NameField field_;
    std::string message_;

    Ref<Node> table_;
    Ref<LabelTTF> statusLabel_, fieldLabel_, messageLabel_;
    Ref<ControlButton> tabs_[2], setName_, nameOk_;
    Ref<ColorLayer> tabMark_, fieldBox_;
};

Ref<ServiceBoard> makeServiceBoard(ServiceBoardSetup setup);

}  // namespace bk::host
