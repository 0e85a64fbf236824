// The strings file into the ship catalogue: whatever "Strings.plist" holds, the game starts with
// all ten ships, their numbers as the table has them and a name for each (the key itself on an
// English device), a text with a number in it still shows that number, and the log's lines about
// the file stay single lines.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "ScratchFolder.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "shared/LocalizedNumber.h"
#include "shared/ZefHelper.h"

namespace {

const std::string& folder() {
    return fuzz::scratchFolder();
}

std::vector<ShipInfo> catalogueFor(const std::string& language) {
    ZefHelper::destroyInstance();
    bk::Director::getInstance().device().language = language;
    return ZefHelper::getInstance()->getAllShipInfos();
}

// The English catalogue with no strings file at all: what every read must keep but the names.
const std::vector<ShipInfo>& plainCatalogue() {
    static const std::vector<ShipInfo> ships = [] {
        bk::FileUtils& files = bk::Director::getInstance().files();
        files.setDefaultRoot("/nonexistent-folder");
        std::vector<ShipInfo> table = catalogueFor("en");
        files.setDefaultRoot(folder());
        return table;
    }();
    return ships;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Whatever the file holds, what the log says of it stays on one line.
    bk::setLogSink([](const std::string& line) {
        if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    });
    fuzz::makeScratchFolder("strings");
    if (plainCatalogue().size() != ZefHelper::kShipCount) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(folder() + "/Strings.plist", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    bk::Director::getInstance().files().purgeCachedEntries();

    const std::vector<ShipInfo>& table = plainCatalogue();
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        const std::vector<ShipInfo> ships = catalogueFor(language);
        if (ships.size() != table.size()) std::abort();
        for (std::size_t i = 0; i < ships.size(); ++i) {
            const ShipInfo& ship = ships[i];
            const ShipInfo& plain = table[i];
            if (ship.name.empty() || ship.shipFile != plain.shipFile || ship.hp != plain.hp ||
                ship.price != plain.price || ship.speedFactor != plain.speedFactor)
                std::abort();
            if (language[0] == 'e' && ship.name != plain.name) std::abort();
        }
        for (const char* key : {"BEST %d", "Total %d"}) {
            const std::string shown = game::localizedNumber(key, 40961);
            if (shown.find("40961") == std::string::npos) std::abort();
        }
    }
    ZefHelper::destroyInstance();
    return 0;
}
