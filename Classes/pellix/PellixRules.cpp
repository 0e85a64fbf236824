/*
 * Chooses the texts shown between the dot segments from a fixed table with three language columns.
 * guideTextsFor filters the table by variant and returns a map from segment number to text, which
 * spawnSegment searches with its running segment count.
 */
#include "PellixRules.h"

#include <vector>

#include "shared/GameFonts.h"

namespace pellix {

namespace {
// Length matters when editing a text: guideTextSize counts bytes, and a Chinese character takes
// three in UTF-8, so four of them (12 bytes) already get the smaller size.
struct GuideRow {
    int variant;
    int segment;
    const char* simplified;
    const char* traditional;  // OpenCC's s2twp conversion of the simplified text
    const char* english;
};

// The Chinese and English columns are not translations of each other everywhere; each is used as it
// stands.
const std::vector<GuideRow>& guideRows() {
    // Built once, on the first call, and shared by later ones.
    static const std::vector<GuideRow> rows = {
        {5, 1, "嘿！", "嘿！", "Hey!"},
        {5, 13, "你觉得你能走多远？", "你覺得你能走多遠？", "How far can you make it?"},
        {5, 50, "这才刚刚开始！", "這才剛剛開始！", "It is just the begining"},
        {5, 70, "非常棒！", "非常棒！", "GREAT!"},
        {5, 100, "小心", "小心", "Don't rush"},
        {5, 120, "冷静", "冷靜", "Keep Calm...."},
        {5, 140, "别挂掉噢", "別掛掉噢", "You did a great job"},
        {5, 160, "来点绿色", "來點綠色", "Just don't die."},
        {5, 180, "来笑一个", "來笑一個", "I love Green Dots"},
        {6, 6, "祝你好运", "祝你好運", "Good luck."},
        {7, 1, "得算算我们走了多远", "得算算我們走了多遠", "I'll count how far we get"},
        {7, 3, "1..", "1..", "1.."},
        {7, 5, "2..", "2..", "2.."},
        {7, 7, "3..", "3..", "3.."},
        {7, 9, "4..", "4..", "4.."},
        {7, 11, "5..", "5..", "5.."},
        {7, 13, "6..", "6..", "6.."},
        {7, 15, "7..", "7..", "7.."},
        {7, 17, "8..", "8..", "8.."},
        {7, 19, "好吧，不数了", "好吧，不數了", "Oh.I'm done doing this."},
        {7, 21, "你自己数吧", "你自己數吧", "You are on your own now."},
        {8, 2, "快加速了哦", "快加速了哦", "Will speed up soon."},
        {8, 10, "You rock!", "You rock!", "You rock!"},
        {8, 15, "且行且珍惜", "且行且珍惜", "To the moon!"},
        {8, 55, "To the moon!", "To the moon!", "To the moon!"},
        {8, 85, "To the moon!", "To the moon!", "To the moon!"},
        {9, 10, "非常好", "非常好", "Great"},
        {9, 15, "且行且珍惜", "且行且珍惜", "You rock!"},
        {9, 35, "Very good!", "Very good!", "Very good!"},
        {9, 55, "To the moon!", "To the moon!", "To the moon!"},
        {9, 85, "Wondeful!", "Wondeful!", "Wondeful!"},
    };
    return rows;
}
}  // namespace

// A variant without rows gives an empty map, and spawnSegment then uses modes only. For variant 5
// and segment 13, "en" gives "How far can you make it?".
std::map<int, std::string> guideTextsFor(int variant, const std::string& language) {
    const bool chinese = game::isChineseLanguage(language);
    const bool traditional = chinese && game::isTraditionalChinese(language);
    std::map<int, std::string> texts;
    for (const GuideRow& row : guideRows()) {
        if (row.variant != variant) continue;
        // Assigning by segment number means that a later row with the same variant and number
        // would replace the earlier one.
        texts[row.segment] = traditional ? row.traditional : chinese ? row.simplified : row.english;
    }
    return texts;
}

}  // namespace pellix
