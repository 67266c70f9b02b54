#pragma once

#include "settings/ServerSettings.h"

#include <QList>

// The range of every setting that the settings form shows with a slider. The slider keeps its
// value inside its range whatever the field or a document says, and the launch reads the slider,
// so a run started without the form must move the values into the same ranges.
struct SliderRange {
    const char* slider; // the slider's name in the settings window
    int ServerSettings::*value;
    int minimum;
    int maximum;
};

QList<SliderRange> sliderRanges();

// Moves every slider value into its range, as the form's sliders do; the fields' texts stay.
void keepSlidersInRange(ServerSettings& settings);
