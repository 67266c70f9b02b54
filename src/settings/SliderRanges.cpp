/*
 * Ties each slider's name to its ServerSettings member and limits in one table. keepSlidersInRange
 * walks that table and clamps through the member pointers, so a new row takes effect there without
 * further code.
 */
#include "settings/SliderRanges.h"

#include <algorithm>

QList<SliderRange> sliderRanges() {
    using S = ServerSettings;
    // Each row needs a minimum no greater than its maximum, or std::clamp has undefined behaviour.
    return {
        {"setNetPort", &S::setNetPort, 1024, 65535},      {"setMaxPlayers", &S::setMaxPlayers, 1, 64},
        {"setMinPing", &S::setMinPing, 0, 999},           {"setMaxPing", &S::setMaxPing, 0, 999},
        {"setMaxReconnect", &S::setMaxReconnect, 0, 99},  {"setJoinTime", &S::setJoinTime, 0, 300},
        {"setRespawnTime", &S::setRespawnTime, 0, 300},   {"setSpectateTime", &S::setSpectateTime, 0, 3600},
        {"setKickTime", &S::setKickTime, 0, 3600},        {"setMuteMessages", &S::setMuteMessages, 0, 20},
        {"setUnmuteTime", &S::setUnmuteTime, 0, 300},     {"setFragLimit", &S::setFragLimit, 0, 500},
        {"setTimeLimit", &S::setTimeLimit, 0, 300},       {"setRoundLimit", &S::setRoundLimit, 0, 100},
        {"setCaptureLimit", &S::setCaptureLimit, 0, 100},
    };
}

// A setNetPort of 80 becomes 1024, while netPortLabel keeps its text.
void keepSlidersInRange(ServerSettings& settings) {
    for (const SliderRange& range : sliderRanges())
        settings.*range.value = std::clamp(settings.*range.value, range.minimum, range.maximum);
}
