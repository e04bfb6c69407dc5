// The activation of the command "Quorvane LE": binds the host tables, surveys
// the scene, refuses one that allows no run, builds the workspace and hands
// over to the clone driver.
#pragma once

#include <cstdint>

#include "host/lwhost.h"

ActivateFunc CloneActivate;

// A survey count can go on to the build: at most 0xFFFFFFFC, so that the
// point map's count + 1 and the saturation mark stay apart.
inline bool SurveyCountUsable(uint32_t count) { return count < 0xFFFFFFFDu; }
