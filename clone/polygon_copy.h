// The polygon pass of one copy: every background polygon rebuilt from the
// copies of its points, with its type, surface, point order and the values
// its corners hold for it in particular (moved with the copy as
// value_motion.h says).
#pragma once

#include "host/lwhost.h"

// Polygon-scan callback (user data: the CloneJob), run after the point pass
// has filled and sorted the point map.
EDError CopyPolygon(void *job, const EDPolygonInfo *polygon);
