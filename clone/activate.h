// clone/: the command "Quorvane LE" itself, the part users install. It uses
// the C++ standard library alone and sees its host only through
// host/lwhost.h; nothing of the simulator or the tool reaches it. The
// activation (this file) surveys the scene and builds the workspace
// (clone_job.h); the driver (driver.h) walks the targets, placing each copy
// (placement.h) and copying points and polygons (point_map.h,
// polygon_copy.h) inside one mesh edit under a progress monitor.
//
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
