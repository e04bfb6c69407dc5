// Scan callbacks of the pre-flight survey. Each always returns EDERR_NONE.
// Counters saturate: they rise by one only while at most 0xFFFFFFFE.
#pragma once

#include "host/lwhost.h"

// Counts polygons whose flags carry EDDF_SELECT; counter is a uint32_t.
EDError CountSelected(void *counter, const EDPolygonInfo *polygon);
// Counts every element visited; counter is a uint32_t. One for each scan kind.
EDError CountAll(void *counter, const EDPointInfo *point);
EDError CountAll(void *counter, const EDPolygonInfo *polygon);
// Raises an int32_t maximum to the polygon's numPnts when that is not smaller.
EDError TrackMaxPolySize(void *maximum, const EDPolygonInfo *polygon);
