/*
 * Picks the guide texts of one variant and language out of a fixed table. Each row holds a
 * variant, a segment number and both texts, and guideTextsFor filters the rows into a map keyed by
 * segment. A variant without rows gives an empty map.
 */
#include "PellixRules.h"

#include <vector>

namespace pellix {

namespace {
struct GuideRow {
    int variant;
    int segment;
    // Text size goes by bytes: in UTF-8 "祝你好运" takes 12, so guideTextSize gives 30, while "冷静"
    // takes 6 and gets 50.
    const char* chinese;
    const char* english;
};

// The two columns are not translations of each other everywhere; each is used as it stands.
const std::vector<GuideRow>& guideRows() {
    // Built at the first call and kept, so the returned reference stays valid.
    static const std::vector<GuideRow> rows = {
        {5, 1, "嘿！", "Hey!"},
        {5, 13, "你觉得你能走多远？", "How far can you make it?"},
        {5, 50, "这才刚刚开始！", "It is just the begining"},
        {5, 70, "非常棒！", "GREAT!"},
        {5, 100, "小心", "Don't rush"},
        {5, 120, "冷静", "Keep Calm...."},
        {5, 140, "别挂掉噢", "You did a great job"},
        {5, 160, "来点绿色", "Just don't die."},
        {5, 180, "来笑一个", "I love Green Dots"},
        {6, 6, "祝你好运", "Good luck."},
        {7, 1, "得算算我们走了多远", "I'll count how far we get"},
        {7, 3, "1..", "1.."},
        {7, 5, "2..", "2.."},
        {7, 7, "3..", "3.."},
        {7, 9, "4..", "4.."},
        {7, 11, "5..", "5.."},
        {7, 13, "6..", "6.."},
        {7, 15, "7..", "7.."},
        {7, 17, "8..", "8.."},
        {7, 19, "好吧，不数了", "Oh.I'm done doing this."},
        {7, 21, "你自己数吧", "You are on your own now."},
        {8, 2, "快加速了哦", "Will speed up soon."},
        {8, 10, "You rock!", "You rock!"},
        {8, 15, "且行且珍惜", "To the moon!"},
        {8, 55, "To the moon!", "To the moon!"},
        {8, 85, "To the moon!", "To the moon!"},
        {9, 10, "非常好", "Great"},
        {9, 15, "且行且珍惜", "You rock!"},
        {9, 35, "Very good!", "Very good!"},
        {9, 55, "To the moon!", "To the moon!"},
        {9, 85, "Wondeful!", "Wondeful!"},
    };
    return rows;
}
}  // namespace

std::map<int, std::string> guideTextsFor(int variant, bool chinese) {
    std::map<int, std::string> texts;
    for (const GuideRow& row : guideRows()) {
        // Assignment means a later row with the same variant and segment would replace the earlier
        // one. Variant 6 in English gives the single entry 6, "Good luck."
        if (row.variant == variant) texts[row.segment] = chinese ? row.chinese : row.english;
    }
    return texts;
}

}  // namespace pellix
