/*
 * Holds the limits of the slider settings as one table and applies it to a configuration, each row
 * naming its field by a member pointer, so a new slider needs only a new row.
 */
#include "settings/SliderRanges.h"

#include <algorithm>

QList<SliderRange> sliderRanges() {
    using S = ServerSettings;
    return {
        {"netPortSlider", &S::netPort, 1024, 65535},      {"maxPlayersSlider", &S::maxPlayers, 1, 64},
        {"minPingSlider", &S::minPing, 0, 999},           {"maxPingSlider", &S::maxPing, 0, 999},
        {"maxReconnectSlider", &S::maxReconnect, 0, 99},  {"joinTimeSlider", &S::joinTime, 0, 300},
        {"respawnTimeSlider", &S::respawnTime, 0, 300},   {"spectateTimeSlider", &S::spectateTime, 0, 3600},
        {"kickTimeSlider", &S::kickTime, 0, 3600},        {"muteMessagesSlider", &S::muteMessages, 0, 20},
        {"unmuteTimeSlider", &S::unmuteTime, 0, 300},     {"fragLimitSlider", &S::fragLimit, 0, 500},
        {"timeLimitSlider", &S::timeLimit, 0, 300},       {"roundLimitSlider", &S::roundLimit, 0, 100},
        {"captureLimitSlider", &S::captureLimit, 0, 100},
    };
}

void keepSlidersInRange(ServerSettings& settings) {
    // A netPort of 80 becomes 1024 and one of 70000 becomes 65535. std::clamp requires that a
    // row's minimum is not above its maximum.
    for (const SliderRange& range : sliderRanges())
        settings.*range.value = std::clamp(settings.*range.value, range.minimum, range.maximum);
}
